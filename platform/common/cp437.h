// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of the glyph that a CP437 byte shows (0x00 as a blank).
uint32_t cp437ToUnicode(uint8_t byte);
// The byte whose glyph is the code point, or -1 when CP437 cannot hold it.
// Only printable characters are mapped: 0x20 to 0x7E and 0x80 to 0xFF.
int unicodeToCp437(uint32_t codePoint);
// Writes the UTF-8 form of a code point into out (room for four bytes); its length.
size_t encodeUtf8(uint32_t codePoint, char* out);
// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, uint32_t codePoint);
// CP437 text as UTF-8: 0x00 to 0x7F as they are, every other byte as the
// character its glyph shows.
std::string utf8FromCp437(std::string_view text);
// The code point of the well-formed UTF-8 sequence that begins at text[at],
// with its length in bytes; a length of 0 when none begins there.
uint32_t decodeUtf8(std::string_view text, size_t at, size_t& length);
// UTF-8 text as CP437 for the screen: each character that CP437 cannot show
// (a control character, one outside CP437, a byte that is not UTF-8) becomes
// the given stand-in.
std::string cp437FromUtf8(std::string_view text, char standIn = '?');
