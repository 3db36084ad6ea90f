// Helpers of the host file-system tests: a whole search as a list.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os2.h"

// Turns the search, path-information and current-directory calls into plain values that a test can
// compare in one expectation. A search is copied record by record into entries that compare field
// by field, and the bare name lists are taken from those. Failures come back as values too: an
// empty list, "<error>" or the largest uint64_t.
struct ListedName {
    std::string name;
    USHORT attributes;
    bool link;
    uint64_t size;
    bool operator==(const ListedName&) const = default;
};

// Every entry a search for pattern with mask delivers, in order; the search is
// closed again. result is DosFindFirst's result.
inline std::vector<ListedName> searchAll(const char* pattern, USHORT mask, USHORT* result = nullptr) {
    std::vector<ListedName> names;
    HDIR handle = HDIR_CREATE;
    FILEFINDBUF record{};
    USHORT count = 1;
    USHORT rc = DosFindFirst(pattern, &handle, mask, &record, sizeof record, &count, 0);
    if (result) *result = rc;
    // A failed search leaves no handle to close, so the empty list is returned before
    // DosFindClose.
    if (rc != NO_ERROR) return names;
    // DosFindFirst has already filled the first record, so it is stored before DosFindNext asks
    // for another.
    do {
        names.push_back(ListedName{record.achName, record.attrFile, record.fLink != 0, record.cbFile});
        // DosFindNext reads the number wanted from count and writes back the number delivered, so
        // it is set anew each time.
        count = 1;
    } while (DosFindNext(handle, &record, sizeof record, &count) == NO_ERROR);
    DosFindClose(handle);
    return names;
}

inline std::vector<std::string> namesOf(const std::vector<ListedName>& listed) {
    std::vector<std::string> names;
    for (const auto& entry : listed) names.push_back(entry.name);
    return names;
}

inline std::vector<std::string> searchNames(const char* pattern, USHORT mask = 0x37) {
    return namesOf(searchAll(pattern, mask));
}

inline std::string currentDirectory(USHORT drive = 0) {
    char buffer[256];
    USHORT length = sizeof buffer;
    if (DosQCurDir(drive, buffer, &length) != NO_ERROR) return "<error>";
    return buffer;
}

inline uint64_t sizeByInfo(const char* path, USHORT* result = nullptr) {
    FILESTATUS status{};
    USHORT rc = DosQPathInfo(path, FIL_STANDARD, reinterpret_cast<BYTE*>(&status), sizeof status, 0);
    if (result) *result = rc;
    // The failure value differs from 0, which is the size of an empty file.
    return rc == NO_ERROR ? status.cbFile : uint64_t(-1);
}

// The host names of a folder, sorted.
inline std::vector<std::string> sortedHostNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
