// The characters of names: UTF-8 inside, code page 437 at the old calls.
#include "platform/host/name_text.h"

#include "platform/code_page.h"
#include "platform/common/cp437.h"

namespace hostfs {

// The caller keeps at below text.size(). The length is at least 1 even for a malformed byte, so
// loops that advance by it always end.
NameCharacter nameCharacterAt(std::string_view text, size_t at) {
    uint8_t byte = uint8_t(text[at]);
    if (byte < 0x80) return NameCharacter{byte, 1, true};
    size_t length = 0;
    uint32_t codePoint = decodeUtf8(text, at, length);
    if (length == 0) return NameCharacter{byte, 1, false};
    return NameCharacter{codePoint, unsigned(length), true};
}

namespace {

// The character's byte in code page 437 above 0x7F, or -1.
int highByteOf(uint32_t codePoint) {
    // ASCII is turned away here because each caller handles it in a branch of its own or leaves it
    // as it is.
    if (codePoint < 0x80) return -1;
    int byte = unicodeToCp437(codePoint);
    return byte >= 0x80 ? byte : -1;
}

}  // namespace

uint32_t capitalOf(uint32_t codePoint) {
    if (codePoint >= 'a' && codePoint <= 'z') return codePoint - 'a' + 'A';
    int byte = highByteOf(codePoint);
    // The change of case goes through the code page: é (U+00E9) is byte 0x82, its capital byte
    // 0x90, which is É (U+00C9). A character without a high byte there comes back unchanged.
    return byte < 0 ? codePoint : cp437ToUnicode(CpUpperCase(UCHAR(byte)));
}

uint32_t smallLetterOf(uint32_t codePoint) {
    if (codePoint >= 'A' && codePoint <= 'Z') return codePoint - 'A' + 'a';
    int byte = highByteOf(codePoint);
    return byte < 0 ? codePoint : cp437ToUnicode(CpLowerCase(UCHAR(byte)));
}

bool allowedInShortName(uint32_t codePoint) {
    if (codePoint < 0x80) {
        char c = char(codePoint);
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '~';
    }
    int byte = highByteOf(codePoint);
    // A letter passes only if it is its own capital, so é is refused while É and ß pass.
    return byte >= 0 && CpIsLetter(UCHAR(byte)) && CpUpperCase(UCHAR(byte)) == UCHAR(byte);
}

size_t characterCount(std::string_view text) {
    size_t count = 0;
    for (size_t at = 0; at < text.size(); at += nameCharacterAt(text, at).length) ++count;
    return count;
}

// The cut never splits a sequence: for "é~1" and a count of 2 it gives 3 bytes. A count beyond the
// end gives the whole size.
size_t bytesOfCharacters(std::string_view text, size_t count) {
    size_t at = 0;
    for (size_t i = 0; i < count && at < text.size(); ++i) at += nameCharacterAt(text, at).length;
    return at;
}

namespace {

template <typename Map>
std::string mapped(std::string_view text, Map map) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        NameCharacter c = nameCharacterAt(text, at);
        // A malformed byte is copied raw, since encoding its value would change the name: 0xFF
        // would become the two bytes C3 BF.
        if (c.valid)
            appendUtf8(out, map(c.codePoint));
        else
            out += text[at];
        at += c.length;
    }
    return out;
}

}  // namespace

std::string capitalized(std::string_view text) { return mapped(text, capitalOf); }

std::string smallLettered(std::string_view text) { return mapped(text, smallLetterOf); }

std::string nameFromCp437(const char* text) { return utf8FromCp437(text); }

std::string nameToCp437(std::string_view text) { return cp437FromUtf8(text); }

}  // namespace hostfs
