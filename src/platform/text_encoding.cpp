// Text in other encodings than UTF-8: iconv for declared charsets, UTF-16 and UTF-7 by hand.
#include "platform/text_encoding.h"

#include <cerrno>
#include <cstdint>

#include <iconv.h>

#include "platform/ascii_text.h"

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The name iconv knows a charset label by, as browsers read the label.
std::string IconvName(std::string_view label) {
    struct Alias {
        std::string_view label;
        std::string_view name;
    };
    // Browsers read Latin-1 and ASCII labels as windows-1252, Shift_JIS as the Windows code page
    // with its extra characters, and GB2312 as GBK; the Mac labels are Netscape's own.
    static constexpr Alias kAliases[] = {
        {"iso-8859-1", "WINDOWS-1252"},
        {"iso8859-1", "WINDOWS-1252"},
        {"iso_8859-1", "WINDOWS-1252"},
        {"latin1", "WINDOWS-1252"},
        {"l1", "WINDOWS-1252"},
        {"us-ascii", "WINDOWS-1252"},
        {"ascii", "WINDOWS-1252"},
        {"shift_jis", "CP932"},
        {"shift-jis", "CP932"},
        {"sjis", "CP932"},
        {"x-sjis", "CP932"},
        {"ms_kanji", "CP932"},
        {"windows-31j", "CP932"},
        {"x-mac-roman", "MACINTOSH"},
        {"mac", "MACINTOSH"},
        {"x-mac-cyrillic", "MAC-CYRILLIC"},
        {"x-mac-ukrainian", "MAC-CYRILLIC"},
        {"x-mac-ce", "MAC-CENTRALEUROPE"},
        {"x-mac-centraleurroman", "MAC-CENTRALEUROPE"},
        {"gb2312", "GBK"},
        {"x-gbk", "GBK"},
    };
    const std::string lowered = LowerAscii(label);
    for (const Alias& alias : kAliases) {
        if (lowered == alias.label) {
            return std::string(alias.name);
        }
    }
    return lowered;
}

// A conversion to UTF-8 from the charset `label`; (iconv_t)-1 when iconv knows no such charset.
iconv_t OpenToUtf8(std::string_view label) {
    label = Trim(label);
    // Only a plain name: "//" suffixes would ask iconv for other behaviour.
    if (label.empty() || label.find('/') != std::string_view::npos) {
        return reinterpret_cast<iconv_t>(-1);
    }
    iconv_t converter = iconv_open("UTF-8", IconvName(label).c_str());
    // Other "x-" labels are names iconv knows without the prefix ("x-euc-jp").
    if (converter == reinterpret_cast<iconv_t>(-1) && StartsWithIgnoringCase(label, "x-")) {
        converter = iconv_open("UTF-8", IconvName(label.substr(2)).c_str());
    }
    return converter;
}

bool IsBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : 63;
}

constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The characters Windows writes as themselves in UTF-7.
bool IsDirectUtf7(char16_t c) {
    return c == '\t' || c == '\r' || c == '\n' || (c >= 0x20 && c <= 0x7D && c != '+' && c != '\\');
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<std::string> ConvertToUtf8(std::string_view text, std::string_view charset) {
    iconv_t converter = OpenToUtf8(charset);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    char* in = const_cast<char*>(text.data());  // iconv never writes through it
    size_t inLeft = text.size();
    char buffer[16384];
    auto convert = [&](char** from, size_t* fromLeft) {
        char* to = buffer;
        size_t toLeft = sizeof buffer;
        const size_t result = iconv(converter, from, fromLeft, &to, &toLeft);
        const int error = errno;
        out.append(buffer, static_cast<size_t>(to - buffer));
        return result == static_cast<size_t>(-1) ? error : 0;
    };
    while (inLeft > 0) {
        const int error = convert(&in, &inLeft);
        if (error != 0 && error != E2BIG) {
            // A byte that does not convert here, or a sequence the text ends in the middle of.
            AppendUtf8(out, static_cast<uint8_t>(*in));
            ++in;
            --inLeft;
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Charsets that shift between character sets may owe a return to the initial one.
    while (convert(nullptr, nullptr) == E2BIG) {
    }
    iconv_close(converter);
    return out;
}

bool IsUnicodeCharset(std::string_view charset) {
    charset = Trim(charset);
    return StartsWithIgnoringCase(charset, "utf") || StartsWithIgnoringCase(charset, "ucs") ||
           StartsWithIgnoringCase(charset, "unicode") ||
           StartsWithIgnoringCase(charset, "x-unicode");
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        const size_t length = DecodeUtf8At(text, i, c);
        if (length == 0) {
            c = static_cast<uint8_t>(text[i]);
        }
        i += length == 0 ? 1 : length;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacementCharacter;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf16FromBytes(std::string_view bytes, bool bigEndian) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<uint8_t>(bytes[i]);
        const auto second = static_cast<uint8_t>(bytes[i + 1]);
        text += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

std::string Utf16ToBytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string EncodeUtf7(std::string_view text) {
    std::string out;
    bool shifted = false;
    uint32_t bits = 0;  // not yet written, the oldest first
    int bitCount = 0;
    // The "-" that ends a shift is left out before a character that could not continue it.
    auto endShift = [&](char16_t next) {
        if (bitCount > 0) {
            out += kBase64Digits[(bits << (6 - bitCount)) & 0x3F];
        }
        if (next == 0 || next == '-' || (next < 0x80 && IsBase64(static_cast<char>(next)))) {
            out += '-';
        }
        shifted = false;
        bits = 0;
        bitCount = 0;
    };
    for (char16_t unit : Utf8ToUtf16(text)) {
        if (IsDirectUtf7(unit)) {
            if (shifted) {
                endShift(unit);
            }
            out += static_cast<char>(unit);
        } else if (unit == '+' && !shifted) {
            out += "+-";
        } else {
            if (!shifted) {
                out += '+';
                shifted = true;
            }
            bits = (bits << 16) | unit;
            bitCount += 16;
            while (bitCount >= 6) {
                bitCount -= 6;
                out += kBase64Digits[(bits >> bitCount) & 0x3F];
            }
            bits &= (1u << bitCount) - 1;
        }
    }
    if (shifted) {
        endShift(0);
    }
    return out;
}

std::optional<std::string> DecodeUtf7(std::string_view text) {
    std::u16string units;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (static_cast<uint8_t>(c) > 0x7F) {
            return std::nullopt;
        }
        if (c != '+') {
            units += static_cast<char16_t>(c);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '-') {
            units += u'+';
            ++i;
            continue;
        }
        uint32_t bits = 0;
        int bitCount = 0;
        while (i + 1 < text.size() && IsBase64(text[i + 1])) {
            bits = (bits << 6) | static_cast<uint32_t>(Base64Value(text[++i]));
            bitCount += 6;
            if (bitCount >= 16) {
                bitCount -= 16;
                units += static_cast<char16_t>((bits >> bitCount) & 0xFFFF);
                bits &= (1u << bitCount) - 1;
            }
        }
        // The "-" that ends a shift is absorbed; any other character ends it and stands.
        if (i + 1 < text.size() && text[i + 1] == '-') {
            ++i;
        }
    }
    return Utf16ToUtf8(units);
}

std::string_view CutAtCharacter(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    // The sequence that the cut falls into starts at most three bytes before it.
    for (size_t back = 0; back <= 3 && back <= maxBytes; ++back) {
        const size_t start = maxBytes - back;
        const auto byte = static_cast<uint8_t>(text[start]);
        if ((byte & 0xC0) != 0x80) {
            char32_t c;
            if (back > 0 && start + DecodeUtf8At(text, start, c) > maxBytes) {
                return text.substr(0, start);
            }
            break;
        }
    }
    return text.substr(0, maxBytes);
}
