// Byte-string helpers shared by every layer: ASCII letter case, white space, leading decimals.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The ASCII lower-case form of `c`; every other byte is returned unchanged.
inline char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with ASCII letters lowered and every other byte kept.
std::string LowerAscii(std::string_view text);

// `text` with ASCII letters raised and every other byte kept.
std::string UpperAscii(std::string_view text);

// Eight bytes at once, each lowered as LowerAscii() lowers it.
inline uint64_t LowerAsciiWord(uint64_t word) {
    // Bit 7 of a byte of `atLeastA` is set from 'A' on, of `aboveZ` after 'Z'; bytes of 0x80 and
    // above are no capitals. No sum carries into the next byte.
    const uint64_t low7 = word & 0x7f7f7f7f7f7f7f7full;
    const uint64_t atLeastA = low7 + 0x3f3f3f3f3f3f3f3full;
    const uint64_t aboveZ = low7 + 0x2525252525252525ull;
    const uint64_t capitals = atLeastA & ~aboveZ & ~word & 0x8080808080808080ull;
    return word | (capitals >> 2);
}

// True when both texts are equal once their ASCII letters are lowered. Addresses are compared
// so for every bookmark merged: eight bytes a step.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        uint64_t wordA;
        uint64_t wordB;
        std::memcpy(&wordA, a.data() + i, 8);
        std::memcpy(&wordB, b.data() + i, 8);
        if (wordA != wordB && LowerAsciiWord(wordA) != LowerAsciiWord(wordB)) {
            return false;
        }
    }
    for (; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// True when `text` contains `needle` ignoring ASCII letter case; `needle` must be lower case.
// Linear in the size of `text` for needles that do not start with a letter.
bool ContainsIgnoringCase(std::string_view text, std::string_view lowerNeedle);

// True when `text` starts with `lowerPrefix` ignoring ASCII letter case; `lowerPrefix` must be
// lower case.
inline bool StartsWithIgnoringCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) {
        return false;
    }
    for (size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (LowerAscii(text[i]) != lowerPrefix[i]) {
            return false;
        }
    }
    return true;
}

// Blank, tab, CR, LF, vertical tab and form feed.
inline bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// `text` without white space at its end, or at both ends.
std::string_view TrimEnd(std::string_view text);
std::string_view Trim(std::string_view text);

// Reads a decimal integer the way the C library's strtol does with base 10: leading white space
// skipped, an optional sign, the longest run of digits, the rest ignored. No digits give 0; a
// value outside the 32-bit range gives the nearest limit.
int32_t ReadLeadingDecimal(std::string_view text);

// The same in the 64-bit range.
int64_t ReadLeadingDecimal64(std::string_view text);

// The first position at or after `from` in `text` of any of the bytes `Bytes` (a few), or npos.
// Looks at sixteen bytes a step where the processor compares them at once, else eight: texts to
// be escaped rarely hold any of them.
template <char... Bytes>
size_t FindAnyByte(std::string_view text, size_t from) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kHighs = 0x8080808080808080;
    size_t at = from;
#if defined(__SSE2__)
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        __m128i found = _mm_setzero_si128();
        ((found = _mm_or_si128(found, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Bytes)))), ...);
        if (const int mask = _mm_movemask_epi8(found)) {
            return at + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        }
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= text.size(); at += 8) {
            uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            // A byte of `word` equal to b is a zero byte of word ^ b; of the bits this sets, the
            // lowest always marks a real zero byte.
            const uint64_t found = ((((word ^ (kOnes * static_cast<uint8_t>(Bytes))) - kOnes) &
                                     ~(word ^ (kOnes * static_cast<uint8_t>(Bytes)))) |
                                    ...) &
                                   kHighs;
            if (found != 0) {
                return at + static_cast<size_t>(std::countr_zero(found)) / 8;
            }
        }
    }
    for (; at < text.size(); ++at) {
        if (((text[at] == Bytes) || ...)) {
            return at;
        }
    }
    return std::string_view::npos;
}
