/*
 * Trims, changes case and copies text in buffers the caller owns. The length functions scan back
 * from the end, so blanks inside a text survive.
 */
#include "core/text.h"

#include <cstring>

#include "platform/code_page.h"

bool isGraphicCharacter(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x21 && u <= 0x7E;
}

// "ab c" with a line end after it gives 4; text without graphic characters gives 0.
size_t graphicLength(const char* text, size_t length) {
    while (length > 0 && !isGraphicCharacter(text[length - 1])) --length;
    return length;
}

size_t nameTextLength(const char* text, size_t length) {
    while (length > 0 && !isGraphicCharacter(text[length - 1]) && !CpIsLetter(UCHAR(text[length - 1])))
        --length;
    return length;
}

char raisedLetter(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

void raiseLetters(char* text) {
    for (; *text; ++text) *text = raisedLetter(*text);
}

void lowerLetters(char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = char(text[i] - 'A' + 'a');
}

void lowerNameLetters(char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) text[i] = char(CpLowerCase(UCHAR(text[i])));
}

void copyBounded(char* out, size_t capacity, const char* text) {
    // Capacity must be at least 1, as 0 would wrap to a huge bound. With 75, an 80-character value
    // keeps 74.
    size_t length = strnlen(text, capacity - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}
