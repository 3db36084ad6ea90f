// The old date and time of an entry are its local time, second by second,
// also when many entries share a minute and the conversion is taken once.
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/host/entry_status.h"
#include "tests/support/fixture.h"

namespace {

struct Packed {
    unsigned year, month, day, hours, minutes, twosecs;
    bool operator==(const Packed&) const = default;
};

Packed packedBy(time_t seconds) {
    FDATE date{};
    FTIME time{};
    hostfs::packTime(seconds, date, time);
    return Packed{date.year, date.month, date.day, time.hours, time.minutes, time.twosecs};
}

// The fields straight from the local time, clamped as the old fields are.
Packed expectedFor(time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    int year = local.tm_year + 1900;
    if (year < 1980) return Packed{0, 1, 1, 0, 0, 0};
    if (year > 2107) return Packed{127, 12, 31, 23, 59, 29};
    return Packed{unsigned(year - 1980), unsigned(local.tm_mon + 1), unsigned(local.tm_mday),
                  unsigned(local.tm_hour), unsigned(local.tm_min), unsigned(local.tm_sec / 2)};
}

TEST(PackTime, EverySecondOfSharedMinutesGivesItsOwnLocalTime) {
    std::tm start{};
    start.tm_year = 2026 - 1900;
    start.tm_mon = 2;
    start.tm_mday = 29;
    start.tm_hour = 0;
    start.tm_min = 58;
    start.tm_isdst = -1;
    time_t from = std::mktime(&start);
    // Second by second across several minutes and an hour, forwards and then
    // back, and the clamped ends between.
    std::vector<time_t> times;
    for (time_t t = from; t < from + 4 * 60 + 7; ++t) times.push_back(t);
    for (time_t t = from + 3 * 60 + 59; t > from - 61; t -= 7) times.push_back(t);
    times.push_back(0);
    times.push_back(59);
    times.push_back(from + 1);
    times.push_back(4354819200 + 3 * 60 * 60 * 24 * 366);  // after 2107
    times.push_back(4354819200 + 3 * 60 * 60 * 24 * 366 + 13);
    times.push_back(from + 2);
    times.push_back(-61);
    for (time_t t : times) EXPECT_EQ(packedBy(t), expectedFor(t)) << t;
}

TEST(PackTime, ZonesWithChangesOfTheirOffsetKeepEveryMinuteRight) {
    const char* saved = std::getenv("TZ");
    std::string restore = saved ? saved : "";
    for (const char* zone : {"Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe", "UTC"}) {
        setenv("TZ", zone, 1);
        tzset();
        // Around the spring change of 2026 in each zone: every 13 seconds over two days.
        std::tm around{};
        around.tm_year = 2026 - 1900;
        around.tm_mon = 2;
        around.tm_mday = 28;
        around.tm_isdst = -1;
        time_t from = std::mktime(&around);
        for (time_t t = from; t < from + 2 * 24 * 60 * 60; t += 13)
            ASSERT_EQ(packedBy(t), expectedFor(t)) << zone << " " << t;
        std::tm autumn{};
        autumn.tm_year = 2026 - 1900;
        autumn.tm_mon = 9;
        autumn.tm_mday = 3;
        autumn.tm_isdst = -1;
        from = std::mktime(&autumn);
        for (time_t t = from; t < from + 30 * 24 * 60 * 60; t += 59)
            ASSERT_EQ(packedBy(t), expectedFor(t)) << zone << " " << t;
    }
    if (saved) setenv("TZ", restore.c_str(), 1); else unsetenv("TZ");
    tzset();
}

}  // namespace
