// IniFile: an INI document read and written the classic Windows way.
#include "platform/ini_file.h"

#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

namespace {

// The section name of a header line, or nothing when `line` is not one.
std::optional<std::string_view> SectionNameOf(std::string_view line) {
    // Leading blanks are trimmed first, so "  [Main]" is a header. A missing "]" makes the rest of
    // the line the name, and the name is trimmed too, so "[ Main ]" gives "Main".
    line = Trim(line);
    if (line.empty() || line.front() != '[') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    size_t close = line.find(']');
    return Trim(close == std::string_view::npos ? line : line.substr(0, close));
}

// The key name of a key=value line, or nothing when `line` has no "=".
std::optional<std::string_view> KeyNameOf(std::string_view line) {
    // Only the first "=" splits, so in "a=b=c" the key is "a". Blank lines and any other line
    // without "=" are never taken as keys.
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return Trim(line.substr(0, equals));
}

std::string_view ValueOf(std::string_view line) {
    // Callers pass only lines that KeyNameOf accepted, so the find always succeeds here. For "k =
    // 'v w' " the trimmed text is 'v w', and its matching quotes are dropped to give v w.
    // Mismatched quotes stay.
    std::string_view value = Trim(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// "key=value", and "[section]", built by appending: GCC 12 warns falsely about the
// operator+ chains at -O3.
std::string KeyLine(std::string_view key, std::string_view value) {
    std::string line(key);
    line += '=';
    line += value;
    return line;
}

std::string SectionLine(std::string_view section) {
    std::string line = "[";
    line += section;
    line += ']';
    return line;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

}  // namespace

IniFile::IniFile(std::string_view text) {
    // decoded lives outside the branch because text is switched to view it and the loop reads
    // through that view. Each line is then copied into its own string.
    std::string decoded;
    if (text.starts_with(kUtf8Mark)) {
        encoding = Encoding::Utf8WithMark;
        text.remove_prefix(kUtf8Mark.size());
    } else if (text.starts_with(kUtf16LittleEndianMark) || text.starts_with(kUtf16BigEndianMark)) {
        const bool bigEndian = text.starts_with(kUtf16BigEndianMark);
        encoding = bigEndian ? Encoding::Utf16BigEndian : Encoding::Utf16LittleEndian;
        decoded = Utf16ToUtf8(Utf16FromBytes(text.substr(2), bigEndian));
        text = decoded;
    }
    size_t start = 0;
    // A final newline ends the loop without adding an empty line. "a\nb\n" and "a\nb" both give
    // two lines, and empty text gives none.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
}

IniFile IniFile::Load(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text);
    return IniFile(text);
}

// The first matching header wins. A later section of the same name is never read, changed or
// deleted.
size_t IniFile::FindSection(std::string_view section) const {
    for (size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionNameOf(lines[i]);
        if (name && EqualsIgnoringCase(*name, section)) {
            return i;
        }
    }
    return lines.size();
}

// A section runs to the next header or to the end of the document. Blank lines and other lines
// between sections belong to the section above them.
size_t IniFile::SectionEnd(size_t header) const {
    size_t end = header + 1;
    while (end < lines.size() && !SectionNameOf(lines[end])) {
        ++end;
    }
    return end;
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key,
                                        size_t maxLength) const {
    size_t header = FindSection(section);
    if (header == lines.size()) {
        return std::nullopt;
    }
    // The first matching key in the section wins. substr keeps the whole value when maxLength
    // exceeds its length, which is how kWholeValue works.
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        auto name = KeyNameOf(lines[i]);
        if (name && EqualsIgnoringCase(*name, key)) {
            return std::string(ValueOf(lines[i]).substr(0, maxLength));
        }
    }
    return std::nullopt;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
    size_t header = FindSection(section);
    if (header == lines.size()) {
        lines.push_back(SectionLine(section));
        lines.push_back(KeyLine(key, value));
        return;
    }
    size_t end = SectionEnd(header);
    for (size_t i = header + 1; i < end; ++i) {
        auto name = KeyNameOf(lines[i]);
        if (name && EqualsIgnoringCase(*name, key)) {
            // The key keeps its spelling from the file, so setting "KEY" over "Key=1" writes
            // "Key=2". The line is rebuilt, so blanks around "=" and quotes around the old value
            // are not kept.
            lines[i] = KeyLine(*name, value);
            return;
        }
    }
    // New keys go right after the section's last non-blank line, ahead of any blank separator.
    size_t insertAt = end;
    // Example: lines "[a]", "x=1", "", "[b]" with Set("a","y","2"). end is 3, the blank line moves
    // insertAt to 2, and "y=2" lands after "x=1". The bound keeps the key below the header.
    while (insertAt > header + 1 && Trim(lines[insertAt - 1]).empty()) {
        --insertAt;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), KeyLine(key, value));
}

std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> names;
    for (const std::string& line : lines) {
        if (auto name = SectionNameOf(line)) {
            names.emplace_back(*name);
        }
    }
    return names;
}

void IniFile::DeleteSection(std::string_view section) {
    size_t header = FindSection(section);
    // The erase runs from the header to SectionEnd, so blank lines before the next header go too.
    if (header < lines.size()) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                    lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    }
}

std::string IniFile::Text() const {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    switch (encoding) {
        case Encoding::Bytes:
            break;
        case Encoding::Utf8WithMark:
            text.insert(0, kUtf8Mark);
            break;
        case Encoding::Utf16LittleEndian:
        // The whole text, line ends included, goes back to UTF-16 in the byte order it was read
        // in, with its mark put first.
        case Encoding::Utf16BigEndian: {
            const bool bigEndian = encoding == Encoding::Utf16BigEndian;
            text = std::string(bigEndian ? kUtf16BigEndianMark : kUtf16LittleEndianMark) +
                   Utf16ToBytes(Utf8ToUtf16(text), bigEndian);
            break;
        }
    }
    return text;
}

bool IniFile::Save(const std::string& path) const {
    return WriteFileAtomically(path, Text());
}
