// Byte-string helpers shared by every layer.
#include "platform/ascii_text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

std::string LowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = LowerAscii(c);
    }
    return lowered;
}

std::string UpperAscii(std::string_view text) {
    std::string raised(text);
    for (char& c : raised) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return raised;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view lowerNeedle) {
    if (lowerNeedle.empty()) {
        return true;
    }
    const char first = lowerNeedle.front();
    const bool firstIsLetter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    if (!firstIsLetter) {
        // A first byte that only matches itself lets memchr jump between the candidates.
        for (size_t at = text.find(first); at != std::string_view::npos;
             at = text.find(first, at + 1)) {
            if (StartsWithIgnoringCase(text.substr(at), lowerNeedle)) {
                return true;
            }
        }
        return false;
    }
    auto found = std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
                             [](char x, char y) { return LowerAscii(x) == y; });
    return found != text.end();
}

std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    return TrimEnd(text);
}

int64_t ReadLeadingDecimal64(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const uint64_t limit =
        negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    auto isDigit = [&text](size_t at) { return text[at] >= '0' && text[at] <= '9'; };
    uint64_t magnitude = 0;
    // Eighteen digits stay below either limit: only a longer run needs checking, digit by digit.
    const size_t unchecked = std::min(text.size(), i + 18);
    if (i + 8 <= unchecked) {
        // Eight digits at a time where eight follow: the dates of a bookmark file have ten.
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (std::endian::native == std::endian::little &&
            ((word & 0xF0F0F0F0F0F0F0F0) |
             (((word + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4)) == 0x3333333333333333) {
            // The first digit is the lowest byte: pairs, then fours, then all eight combine.
            word = ((word & 0x0F0F0F0F0F0F0F0F) * 2561) >> 8;
            word = ((word & 0x00FF00FF00FF00FF) * 6553601) >> 16;
            magnitude = ((word & 0x0000FFFF0000FFFF) * 42949672960001) >> 32;
            i += 8;
        }
    }
    for (; i < unchecked && isDigit(i); ++i) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    for (; i < text.size() && isDigit(i); ++i) {
        const auto digit = static_cast<uint64_t>(text[i] - '0');
        if (magnitude > (limit - digit) / 10) {
            // Out of range whatever digits follow; stopping also keeps the accumulator small.
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

int32_t ReadLeadingDecimal(std::string_view text) {
    return static_cast<int32_t>(std::clamp<int64_t>(ReadLeadingDecimal64(text),
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
