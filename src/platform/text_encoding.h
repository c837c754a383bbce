// Text in other encodings than UTF-8: declared charsets (through iconv), UTF-16 and UTF-7.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The bytes of `text` in `charset`, named as documents declare it ("windows-1252", "Shift_JIS",
// "x-mac-roman"; ignoring case), converted to UTF-8. Labels mean what browsers take them for:
// "iso-8859-1" and "us-ascii" are read as windows-1252, "Shift_JIS" as its Windows form. A byte
// that does not convert becomes the character of its own value (U+0080 to U+00FF), as browsers
// read the bytes windows-1252 leaves undefined: the result is valid UTF-8 and the byte can still
// be told. Nothing when the charset is unknown.
std::optional<std::string> ConvertToUtf8(std::string_view text, std::string_view charset);

// True for the labels of UTF-8, and of UTF-16 and UTF-32: a document whose declaration can be
// read as bytes is not in those, and browsers take it for UTF-8.
bool IsUnicodeCharset(std::string_view charset);

// The length of the valid UTF-8 sequence at `at`, its character in `c`; 0 when none starts there
// (overlong forms and surrogates are no valid sequences).
inline size_t DecodeUtf8At(std::string_view text, size_t at, char32_t& c) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    size_t length;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, c = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (size_t i = at + 1; i < at + length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    return c < minimum || c > 0x10FFFF || surrogate ? 0 : length;
}

// Appends the UTF-8 form of the character `c` (at most U+10FFFF) to `out`.
void AppendUtf8(std::string& out, char32_t c);

// `text` in UTF-16. A byte that is no part of a valid UTF-8 sequence stands for the character of
// its own value, as in ConvertToUtf8.
std::u16string Utf8ToUtf16(std::string_view text);

// `text` in UTF-8; a surrogate without its pair becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The UTF-16 code units of `bytes` in the given byte order (an odd last byte is dropped), and
// back.
std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian);
std::string Utf16ToBytes(std::u16string_view text, bool bigEndian);

// `text` in UTF-7 as Windows writes it: printable ASCII except "+", "\" and "~" stands for itself,
// as do tab, CR and LF; "+" is written "+-"; everything else is the base64 of its UTF-16 after a
// "+", ended by a "-" unless the next character cannot be read as base64.
std::string EncodeUtf7(std::string_view text);

// UTF-7 text in UTF-8; every form of the standard is read. Nothing when `text` holds a byte that
// UTF-7 never has (above 0x7F).
std::optional<std::string> DecodeUtf7(std::string_view text);

// The longest start of `text` of at most `maxBytes` bytes that does not end inside a UTF-8
// sequence. Bytes that are no valid UTF-8 are cut anywhere.
std::string_view CutAtCharacter(std::string_view text, size_t maxBytes);
