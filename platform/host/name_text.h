// The characters of names inside the host layer. Names there are UTF-8, as
// the host's own; the old calls take and give code page 437, and a short name
// is made of what code page 437 holds: A to Z, 0 to 9, "_", "-", "~" and its
// letters, each in its capital where the code page has one (é as É, ß as it is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hostfs {

// One character of a name: a well-formed UTF-8 sequence, or a byte that
// begins none (valid false, its code point the byte itself).
struct NameCharacter {
    uint32_t codePoint;
    unsigned length;
    bool valid;
};
NameCharacter nameCharacterAt(std::string_view text, size_t at);

// The capital of a character: a to z, and the small letters of code page 437
// that have a capital there; every other character as it is. A capital takes
// as many bytes as its small letter.
uint32_t capitalOf(uint32_t codePoint);
// The small letter of such a capital; every other character as it is.
uint32_t smallLetterOf(uint32_t codePoint);
// Whether the character may stand in a short name as it is.
bool allowedInShortName(uint32_t codePoint);

// The text with every character in its capital (bytes that are no UTF-8 as they are).
std::string capitalized(std::string_view text);
// The text with every capital of a pair in its small letter.
std::string smallLettered(std::string_view text);
// How many characters text holds, and how many bytes its first count take.
size_t characterCount(std::string_view text);
size_t bytesOfCharacters(std::string_view text, size_t count);

// A path or name of the old calls (CP437) as the host layer's text (UTF-8).
std::string nameFromCp437(const char* text);
// A short name or a path of short names as the old calls give it (CP437);
// each character of a short name has its byte there.
std::string nameToCp437(std::string_view text);

}  // namespace hostfs
