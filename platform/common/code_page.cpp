// Code page 437's letters and case pairs.
#include "platform/code_page.h"

namespace {

struct CasePair {
    UCHAR small;
    UCHAR capital;
};

// Every pair of small and capital letter that both stand in code page 437.
const CasePair CASE_PAIRS[] = {
    {0x87, 0x80},  // ç Ç
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
    {0xE5, 0xE4},  // σ Σ
    {0xED, 0xE8},  // φ Φ
};

bool isHighLetter(UCHAR c) {
    return (c >= 0x80 && c <= 0x9A) ||  // Ç ü é ... Ö Ü
           c == 0x9F ||                  // ƒ
           (c >= 0xA0 && c <= 0xA7) ||   // á í ó ú ñ Ñ ª º
           (c >= 0xE0 && c <= 0xEB) ||   // α ß Γ π Σ σ µ τ Φ Θ Ω δ
           c == 0xED || c == 0xEE ||     // φ ε
           c == 0xFC;                    // ⁿ
}

}  // namespace

bool CpIsLetter(UCHAR c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isHighLetter(c); }

UCHAR CpUpperCase(UCHAR c) {
    if (c < 0x80) return c >= 'a' && c <= 'z' ? UCHAR(c - 'a' + 'A') : c;
    for (const CasePair& pair : CASE_PAIRS)
        if (pair.small == c) return pair.capital;
    return c;
}

UCHAR CpLowerCase(UCHAR c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? UCHAR(c - 'A' + 'a') : c;
    for (const CasePair& pair : CASE_PAIRS)
        if (pair.capital == c) return pair.small;
    return c;
}
