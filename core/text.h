// Small helpers for CP437 text in fixed buffers.
#pragma once

#include <cstddef>

// Graphic characters are 0x21 to 0x7E: blanks, control codes and 0x80 to 0xFF are not.
bool isGraphicCharacter(char c);
// The length of text[0..length) up to and including its last graphic character.
size_t graphicLength(const char* text, size_t length);
// The same, with code page 437's letters (é, Ü, ß ...) counted as graphic:
// names hold them, so a name ends after its last one.
size_t nameTextLength(const char* text, size_t length);
// 'a' to 'z' raised to 'A' to 'Z'; every other character as it is.
char raisedLetter(char c);
// Raises the letters of a NUL-terminated text.
void raiseLetters(char* text);
// Copies at most capacity - 1 characters of text and the terminator into out.
void copyBounded(char* out, size_t capacity, const char* text);
// Lowers 'A' to 'Z' in the first length characters of text.
void lowerLetters(char* text, size_t length);
// Lowers the capitals of names in the first length characters of text: 'A' to
// 'Z' and the capitals of code page 437 that have a small letter there (É, Ü ...).
void lowerNameLetters(char* text, size_t length);
