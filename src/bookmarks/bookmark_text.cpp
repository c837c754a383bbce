// The entity escaping of the bookmark files.
#include "bookmarks/bookmark_text.h"

#include <array>
#include <charconv>
#include <cstring>
#include <functional>

#include "platform/ascii_text.h"
#include "platform/text_encoding.h"

namespace {

// The characters a Windows file name cannot hold, by byte value.
constexpr std::array<bool, 256> kNotInFileNames = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view("\\/:*?\"<>|")) {
        table[c] = true;
    }
    return table;
}();

bool NotInFileNames(char c) {
    return kNotInFileNames[static_cast<unsigned char>(c)];
}

// The character that the entity at the start of `text` stands for, and the entity's length;
// 0 when no decoded entity starts there.
size_t DecodeEntityAt(std::string_view text, char& decoded) {
    struct Entity {
        std::string_view text;
        char decoded;
    };
    static constexpr Entity kEntities[] = {
        {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
    for (const Entity& entity : kEntities) {
        if (text.starts_with(entity.text)) {
            decoded = entity.decoded;
            return entity.text.size();
        }
    }
    return 0;
}

// The character of the numeric character reference ("&#39;", "&#x27;") at the start of `text`,
// and the reference's length; 0 when none starts there.
size_t DecodeCharacterReferenceAt(std::string_view text, char32_t& decoded) {
    if (!text.starts_with("&#")) {
        return 0;
    }
    const bool hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
    char32_t value = 0;
    size_t i = hex ? 3 : 2;
    const size_t digitsStart = i;
    for (; i < text.size() && i - digitsStart < 8; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            digit = (c | 0x20) - 'a' + 10;
        } else {
            break;
        }
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    const bool valid = i > digitsStart && i < text.size() && text[i] == ';' && value > 0 &&
                       value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
    if (!valid) {
        return 0;
    }
    decoded = value;
    return i + 1;
}

// True when `text` lies in `target`'s characters.
bool Overlaps(const std::string& target, std::string_view text) {
    const std::less<const char*> before;
    return !text.empty() && !before(text.data(), target.data()) &&
           before(text.data(), target.data() + target.size());
}

}  // namespace

void AppendEscapedText(std::string& out, std::string_view text) {
    size_t start = 0;
    for (size_t at = FindAnyByte<'&', '"', '<', '>'>(text, 0); at != std::string_view::npos;
         at = FindAnyByte<'&', '"', '<', '>'>(text, start)) {
        out.append(text, start, at - start);
        switch (text[at]) {
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '<':
                out += "&lt;";
                break;
            default:
                out += "&gt;";
                break;
        }
        start = at + 1;
    }
    out.append(text, start);
}

std::string EscapeText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    AppendEscapedText(escaped, text);
    return escaped;
}

std::string UnescapeText(std::string_view text, bool forFileName) {
    std::string result;
    AssignUnescapedText(result, text, forFileName);
    return result;
}

void AssignUnescapedText(std::string& target, std::string_view text, bool forFileName) {
    if (Overlaps(target, text)) {
        target = UnescapeText(text, forFileName);
        return;
    }
    const size_t firstAmp = text.find('&');
    if (firstAmp == std::string_view::npos) {
        if (!forFileName) {
            target.assign(text);
            return;
        }
        // Names without entities, the usual case: one pass that drops what files cannot hold.
        target.clear();
        size_t start = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (NotInFileNames(text[i])) {
                target.append(text, start, i - start);
                start = i + 1;
            }
        }
        target.append(text, start);
        return;
    }
    // One scan decodes what the format's four passes ("&amp;" last) decode: the entities cannot
    // overlap, and no decoded character can complete another entity, so "&amp;lt;" still gives
    // "&lt;". The decoded text is no longer than the text: room for it is taken at once.
    target.clear();
    target.reserve(text.size());
    size_t start = 0;
    for (size_t amp = firstAmp; amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
        char decoded;
        const size_t length = DecodeEntityAt(text.substr(amp), decoded);
        if (length == 0 && forFileName) {
            // A file name is plain text: a character some browsers write as a reference (an
            // apostrophe as "&#39;") is itself there.
            char32_t character;
            if (const size_t reference = DecodeCharacterReferenceAt(text.substr(amp), character)) {
                target.append(text, start, amp - start);
                AppendUtf8(target, character);
                start = amp + reference;
                amp = start - 1;
            }
            continue;
        }
        if (length == 0) {
            continue;
        }
        target.append(text, start, amp - start);
        target += decoded;
        start = amp + length;
        amp = start - 1;
    }
    target.append(text, start);
    if (forFileName) {
        std::erase_if(target, NotInFileNames);
    }
}

void AppendPositiveNumberAttribute(std::string& out, std::string_view prefix, int32_t value) {
    if (value <= 0) {
        return;
    }
    // Built apart and appended at once: three appends of a few bytes cost more than the number.
    char text[64];
    size_t start = 0;
    if (prefix.size() <= sizeof text - 12) {  // room for ten digits and the quote
        std::memcpy(text, prefix.data(), prefix.size());
        start = prefix.size();
    } else {
        out += prefix;
    }
    char* end = std::to_chars(text + start, text + sizeof text - 1, value).ptr;
    *end++ = '"';
    out.append(text, end);
}

FormattedText::FormattedText(std::function<void(std::string& piece)> take) : take(std::move(take)) {
    // Room for an element that runs past a piece's size, so the piece seldom grows.
    text.reserve(kPieceBytes + kPieceBytes / 4);
}

void FormattedText::Finish() {
    if (take && !text.empty()) {
        Pass();
    }
}

void FormattedText::Pass() {
    take(text);
    text.clear();
    text.reserve(kPieceBytes + kPieceBytes / 4);
}
