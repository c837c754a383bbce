// Bookmark and message bytes as the windows show them.
#include "ui/display_text.h"

#include <cstdint>
#include <optional>

#include "platform/text_encoding.h"
#include "platform/translation.h"

namespace {

// The length of the UTF-8 sequence that starts at `text[at]` when it is well-formed, else 0.
size_t SequenceLength(std::string_view text, size_t at) {
    // DecodeUtf8At's decoded character is thrown away; only the length it returns matters here,
    // with 0 standing for a malformed sequence.
    char32_t ignored = 0;
    return DecodeUtf8At(text, at, ignored);
}

// The character a reference names (the text between "&" and ";"), if it is one we decode.
std::optional<uint32_t> ReferencedCharacter(std::string_view reference) {
    struct Named {
        std::string_view name;
        uint32_t point;
    };
    // Named references match exactly and with letter case, so "&AMP;" stays as written.
    static constexpr Named kNamed[] = {{"amp", '&'},  {"lt", '<'},    {"gt", '>'},
                                       {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xa0}};
    for (const Named& named : kNamed) {
        if (reference == named.name) {
            return named.point;
        }
    }
    // Anything that is not named must be numeric: "#" followed by at least one more character.
    if (reference.size() < 2 || reference[0] != '#') {
        return std::nullopt;
    }
    const bool hex = reference[1] == 'x' || reference[1] == 'X';
    const std::string_view digits = reference.substr(hex ? 2 : 1);
    // At most eight digits keeps `point` inside uint32_t: eight hex digits reach 0xFFFFFFFF at
    // most, eight decimal ones 99999999, so nothing wraps before the range check below.
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    uint32_t point = 0;
    for (char c : digits) {
        int value = -1;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        }
        if (value < 0) {
            return std::nullopt;
        }
        // Example: "#x27" is hex with digits "27", giving 2*16+7 = 39, the apostrophe; "#39" gives
        // the same.
        point = point * (hex ? 16 : 10) + static_cast<uint32_t>(value);
    }
    const bool surrogate = point >= 0xd800 && point <= 0xdfff;
    // Zero, values past the last Unicode code point and surrogate halves are refused, so such a
    // reference stays in the text unchanged.
    if (point == 0 || point > 0x10ffff || surrogate) {
        return std::nullopt;
    }
    return point;
}

}  // namespace

// Steps from sequence to sequence; one malformed sequence makes the whole text invalid, and empty
// text is valid.
bool IsValidUtf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = SequenceLength(bytes, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string DisplayUtf8(std::string_view bytes) {
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string text;
    // Each byte becomes at most two UTF-8 bytes (one below 0x80, two from 0x80 up), so this
    // reserve is enough.
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        AppendUtf8(text, static_cast<unsigned char>(c));
    }
    return text;
}

wxString FromBytes(std::string_view bytes) {
    // Going through DisplayUtf8() first means FromUTF8 is only ever handed well-formed UTF-8.
    const std::string text = DisplayUtf8(bytes);
    return wxString::FromUTF8(text.data(), text.size());
}

wxString FromPath(const std::string& path) {
    return wxString(path.c_str(), *wxConvFileName);
}

std::string PathBytes(const wxString& path) {
    const wxCharBuffer bytes = path.mb_str(*wxConvFileName);
    // A path the file-name conversion cannot express yields a null buffer, which becomes an empty
    // string.
    return bytes.data() != nullptr ? std::string(bytes.data(), bytes.length()) : std::string();
}

wxString TranslatedText(std::string_view text) {
    const std::string translated = Translated(text);
    return wxString::FromUTF8(translated.data(), translated.size());
}

std::string MenuTitle(std::string_view name) {
    // References are decoded before cutting, so "&amp;" counts as one character; the cut comes
    // before "&" is doubled, so the limit counts characters as shown. Example: 50 characters
    // become the first 42 plus "...".
    const std::string shown = display_text_internal::CutToCharacters(
        display_text_internal::DecodeCharacterReferences(DisplayUtf8(name)), 45, 42);
    std::string title;
    title.reserve(shown.size() + 4);
    for (char c : shown) {
        // A tab would start an accelerator and a line break a second line.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        title += control ? ' ' : c;
        // The extra "&" follows the first, so "A&B" becomes "A&&B".
        if (c == '&') {
            title += '&';
        }
    }
    return title;
}

namespace display_text_internal {

std::string DecodeCharacterReferences(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    size_t at = 0;
    // Text before each "&" is copied as is; then the text up to the next ";" is tried as a
    // reference.
    for (size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', at)) {
        decoded.append(text, at, amp - at);
        const size_t end = text.find(';', amp + 1);
        // References are short; a far ";" belongs to something else.
        const auto point = end != std::string_view::npos && end - amp <= 10
                               ? ReferencedCharacter(text.substr(amp + 1, end - amp - 1))
                               : std::nullopt;
        // On failure only the "&" is taken, so a reference that starts inside the skipped text is
        // still found. Example: "&&amp;" first tries "&amp" and fails, then decodes "amp", giving
        // "&&".
        if (point) {
            AppendUtf8(decoded, *point);
            at = end + 1;
        } else {
            decoded += '&';
            at = amp + 1;
        }
    }
    // The rest after the last "&", or the whole text when it holds none.
    decoded.append(text, at);
    return decoded;
}

std::string CutToCharacters(std::string_view text, size_t limit, size_t keep) {
    size_t characters = 0;
    size_t keepBytes = 0;
    // A malformed byte counts as one character and is stepped over alone; `keepBytes` records the
    // byte offset where character number `keep` begins.
    for (size_t at = 0; at < text.size(); ++characters) {
        if (characters == keep) {
            keepBytes = at;
        }
        const size_t length = SequenceLength(text, at);
        at += length == 0 ? 1 : length;
    }
    // Example with 45 and 42: a 46-character text is cut at the byte where its 43rd character
    // starts and "..." is appended.
    if (characters <= limit) {
        return std::string(text);
    }
    return std::string(text.substr(0, keepBytes)) + "...";
}

}  // namespace display_text_internal
