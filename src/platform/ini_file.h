// IniFile: an INI document (sections of key=value lines) read and written the classic Windows way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Section and key names compare ignoring ASCII letter case. Lines the class does not change are
// kept byte for byte; every line is written with a CR LF ending. A document that starts with a
// byte order mark (UTF-8, or UTF-16 in either byte order, as Windows writes Unicode INI files) is
// held in UTF-8 and written back in its own form; any other is held byte for byte. Not
// thread-safe.
class IniFile {
public:
    // Values read are cut to this many characters, unless asked for whole.
    static constexpr size_t kMaxValueLength = 1023;
    static constexpr size_t kWholeValue = std::string::npos;

    IniFile() = default;

    // Parses `text`, the bytes of a file; lines may end in LF or CR LF.
    explicit IniFile(std::string_view text);

    // The document in `path`; a missing or unreadable file gives an empty document.
    static IniFile Load(const std::string& path);

    // The value of `key` in `section`: everything after the first "=", blanks around it removed,
    // one pair of enclosing quotes dropped, cut to `maxLength` characters. Nothing when the
    // section or key is missing. No environment variables are expanded.
    std::optional<std::string> Get(std::string_view section, std::string_view key,
                                   size_t maxLength = kMaxValueLength) const;

    // Replaces the value of `key` in place, or adds "key=value" after the last line of its
    // section, or adds the section at the end of the document. `value` is written as it is.
    void Set(std::string_view section, std::string_view key, std::string_view value);

    // The names of the sections, in document order.
    std::vector<std::string> SectionNames() const;

    // Removes the header of `section` and all its lines; nothing when it is missing.
    void DeleteSection(std::string_view section);

    // The whole document with CR LF line ends, as the bytes of its file.
    std::string Text() const;

    // Writes Text() to `path` atomically; false when it could not be written.
    bool Save(const std::string& path) const;

private:
    // The form of the document's bytes.
    enum class Encoding : uint8_t { Bytes, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian };

    // Index of the header line of `section`, or lines.size() when missing.
    size_t FindSection(std::string_view section) const;
    // Index one past the last line that belongs to the section whose header is at `header`.
    size_t SectionEnd(size_t header) const;

    std::vector<std::string> lines;
    Encoding encoding = Encoding::Bytes;
};
