// Hand-made panel records and screen texts for the panel tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include "core/state.h"
#include "panels/entry.h"
#include "platform/common/cp437.h"

namespace panels_test {

// CP437 bytes as the UTF-8 glyphs that tb::rowText gives.
inline std::string glyphs(const std::string& bytes) {
    std::string out;
    for (char c : bytes) appendUtf8(out, cp437ToUnicode(uint8_t(c)));
    return out;
}

// A finished record: kind, name, extension, size or label, date, time.
inline DirEntry record(char kind, const char* name, const char* extension, const char* size,
                       const char* date = "07-03-89", const char* time = "14:05") {
    DirEntry entry{};
    std::snprintf(entry.text, sizeof entry.text, "%c%-8s%-4s\xB3%9s\xB3%s\xB3%s", kind, name,
                  extension, size, date, time);
    return entry;
}

inline DirEntry fileRecord(const char* name, const char* extension = "") {
    return record(FILE_MARKER, name, extension, "1234");
}

inline DirEntry directoryRecord(const char* name) {
    return record(DIRECTORY_MARKER, name, "", "\x10SUB-DIR\x11");
}

inline DirEntry parentRecord() { return record(DIRECTORY_MARKER, "..", "", "\x10UP--DIR\x11"); }

// The 38 shown characters of a record, as glyphs.
inline std::string shown(const DirEntry& entry) {
    return glyphs(std::string(entry.text + ENTRY_NAME, ENTRY_SHOWN_LENGTH));
}

// The record a panel test fills in at index i: "f00012.txt" for 12.
inline DirEntry numberedRecord(unsigned i) {
    char name[9];
    std::snprintf(name, sizeof name, "f%05u", i);
    return fileRecord(name, ".txt");
}

// Fills a panel with count numbered records, as a listing leaves it.
inline void fillPanel(PanelSide side, unsigned count) {
    Panel& panel = state.panels[side];
    for (unsigned i = 0; i < count; ++i) panel.entries[i] = numberedRecord(i);
    panel.entryCount = uint16_t(count);
    panel.taggedCount = 0;
    panel.topIndex = 0;
    unsigned rows = count < LIST_ROWS ? count : LIST_ROWS;
    panel.bottomIndex = uint16_t(rows > 0 ? rows - 1 : 0);
}

const std::string BLANK_LINE = "            \xB3         \xB3        \xB3      ";

// A whole list row: the frame, the left panel's 38 characters, the frame twice,
// the right panel's, the frame. Texts are glyphs.
inline std::string listRow(const std::string& left, const std::string& right) {
    const std::string bar = glyphs("\xBA");
    return bar + left + bar + bar + right + bar;
}

}  // namespace panels_test

// The index of the entry named name in a panel, or -1.
inline int entryIndexNamed(PanelSide side, const std::string& name) {
    const Panel& panel = state.panels[side];
    for (unsigned i = 0; i < panel.entryCount; ++i) {
        char entryName[FILE_NAME_SIZE];
        entryFileName(&panel.entries[i], entryName);
        if (name == entryName) return int(i);
    }
    return -1;
}
