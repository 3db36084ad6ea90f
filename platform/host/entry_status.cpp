/*
 * Turns what the host tells of an entry into the attributes and packed times of the old calls.
 * statusOf fetches an entry's own status and its link target's, and attributesOf builds the
 * attribute bits from the two, asking isReadOnly about the permissions. The user and groups are
 * read once and kept for the run, packTime remembers one minute per thread, and the file systems'
 * answers sit in one shared table.
 */
#include "platform/host/entry_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace hostfs {

// other is emptied before the old descriptor is closed, so a descriptor never has two owners.
Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

int Fd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

// fd must not be the descriptor already held, which would be closed and then kept.
void Fd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

USHORT kindAttribute(mode_t mode) {
    if (S_ISDIR(mode)) return FILE_DIRECTORY;
    if (S_ISREG(mode)) return FILE_ARCHIVED;
    return FILE_SYSTEM;
}

bool userInGroup(gid_t group) {
    // The first getgroups call only counts. The effective group is added because getgroups may
    // leave it out.
    static std::vector<gid_t> groups = [] {
        std::vector<gid_t> list(size_t(std::max(0, getgroups(0, nullptr))));
        int count = getgroups(int(list.size()), list.data());
        list.resize(size_t(std::max(0, count)));
        list.push_back(getegid());
        return list;
    }();
    for (gid_t g : groups) {
        if (g == group) return true;
    }
    return false;
}

}  // namespace

// Null means not asked yet, which differs from a kept answer of false. The pointer goes into the
// vector, so a later keep may invalidate it.
const bool* DeviceAnswers::find(dev_t device, dev_t second) const {
    for (const Answer& known : answers_)
        if (known.device == device && known.second == second) return &known.answer;
    return nullptr;
}

// The first answer for a pair stands; later ones are ignored.
void DeviceAnswers::keep(dev_t device, dev_t second, bool answer) {
    if (answers_.size() < CAPACITY && !find(device, second)) answers_.push_back({device, second, answer});
}

FileSystemAnswers& fileSystemAnswers() {
    static FileSystemAnswers answers;
    return answers;
}

bool statusOf(int folder, const char* hostName, struct stat& own, struct stat& kind, bool& link) {
    if (fstatat(folder, hostName, &own, AT_SYMLINK_NOFOLLOW) != 0) return false;
    link = S_ISLNK(own.st_mode);
    kind = own;
    if (link && fstatat(folder, hostName, &kind, 0) != 0) {
        // For a dangling link everything but the file type, such as size and times, is the link's
        // own.
        kind = own;
        kind.st_mode = S_IFREG | (own.st_mode & 07777);
    }
    return true;
}

timespec realtimeNow() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}

long long monotonicNow() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

void packTime(time_t seconds, FDATE& date, FTIME& time) {
    // The entries of a folder often share their time to the minute. Within
    // one minute only the seconds differ, as long as the zone's offset is a
    // whole number of minutes (zones change their offsets on whole minutes).
    thread_local bool packedAny = false;
    thread_local bool packedClamped = false;
    thread_local time_t packedMinuteStart = 0;  // the first second of the minute packed last
    thread_local FDATE packedDate{};
    thread_local FTIME packedTime{};
    // Compared as unsigned: a time before the minute's start is far beyond it.
    uint64_t sinceMinute = uint64_t(seconds) - uint64_t(packedMinuteStart);
    if (packedAny && sinceMinute < 60) {
        date = packedDate;
        time = packedTime;
        // 37 seconds into the minute gives 18. A clamped time is fixed, seconds included.
        if (!packedClamped) time.twosecs = USHORT(sinceMinute / 2);
        return;
    }
    // Kept positive for times before 1970: -1 gives 59, so its minute starts at -60.
    time_t second = ((seconds % 60) + 60) % 60;
    std::tm local{};
    localtime_r(&seconds, &local);
    int year = local.tm_year + 1900;
    // The year is stored as an offset from 1980, at most 127.
    bool clamped = year < 1980 || year > 2107;
    if (year < 1980) {
        local = std::tm{};
        year = 1980;
        local.tm_mon = 0;
        local.tm_mday = 1;
    } else if (year > 2107) {
        local = std::tm{};
        year = 2107;
        local.tm_mon = 11;
        local.tm_mday = 31;
        local.tm_hour = 23;
        local.tm_min = 59;
        local.tm_sec = 58;
    }
    date.day = USHORT(local.tm_mday);
    date.month = USHORT(local.tm_mon + 1);
    date.year = USHORT(year - 1980);
    // A leap second, 60, is stored as 59 would be, giving 29.
    time.twosecs = USHORT(std::min(local.tm_sec, 59) / 2);
    time.minutes = USHORT(local.tm_min);
    time.hours = USHORT(local.tm_hour);
    // With odd seconds in the zone's offset, local minutes would not start where packedMinuteStart
    // says, so the result is not reused.
    packedAny = clamped || local.tm_gmtoff % 60 == 0;
    packedClamped = clamped;
    packedMinuteStart = time_t(uint64_t(seconds) - uint64_t(second));
    packedDate = date;
    packedTime = time;
}

bool isReadOnly(const struct stat& status) {
    static const uid_t user = geteuid();
    // Root counts an entry as read-only only when nobody has a write bit.
    if (user == 0) return (status.st_mode & 0222) == 0;
    // Only the first class that fits decides: an owner without the write bit gets read-only even
    // where the group may write.
    if (status.st_uid == user) return (status.st_mode & S_IWUSR) == 0;
    if (userInGroup(status.st_gid)) return (status.st_mode & S_IWGRP) == 0;
    return (status.st_mode & S_IWOTH) == 0;
}

USHORT attributesOf(std::string_view hostName, const struct stat& kindStatus,
                    const struct stat& ownStatus, bool link) {
    USHORT attributes = kindAttribute(kindStatus.st_mode);
    if (!hostName.empty() && hostName[0] == '.') attributes |= FILE_HIDDEN;
    // A link's own permission bits say nothing about writing, so its target's are used.
    const struct stat& permissions = link ? kindStatus : ownStatus;
    if (isReadOnly(permissions)) attributes |= FILE_READONLY;
    return attributes;
}

}  // namespace hostfs
