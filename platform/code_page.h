// Code page 437's letters and its own pairs of capital and small letters, by
// which the old system upper-cased names: é and É, ü and Ü, ç and Ç ... A
// letter whose other case the code page does not hold (á, ß, α ...) has no pair.
#pragma once

#include "platform/os2.h"

// Whether the byte is a letter: A to Z, a to z, or one of the letters among
// 0x80 to 0xFF (accented Latin letters, ß, the Greek letters, ª, º, ƒ, ⁿ).
bool CpIsLetter(UCHAR c);
// The capital of a small letter that has one in the code page; any other byte as it is.
UCHAR CpUpperCase(UCHAR c);
// The small letter of a capital that has one in the code page; any other byte as it is.
UCHAR CpLowerCase(UCHAR c);
