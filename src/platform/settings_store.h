// SettingsStore: one settings file (INI) held open with a current section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ini_file.h"

// Reads and writes one settings file by the rules of the classic private-profile functions,
// over an IniFile held in memory: writes reach the disk on Flush(), and each flush replaces the
// file atomically, so a crash or a full disk never leaves half a settings file. Section and key
// names compare ignoring ASCII letter case. Not thread-safe; the owner uses it on one thread.
class SettingsStore {
public:
    // Opens `path`; a missing or unreadable file reads as empty and nothing is created until a
    // flush after a write.
    explicit SettingsStore(std::string path);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Makes `name` the current section for the reads and writes that follow.
    void SetSection(std::string_view name);

    // The value of `key` in the current section, at most 1023 characters, blanks around it and
    // one pair of enclosing quotes removed; `defaultValue` when the key is missing or its value
    // is empty. Environment variable references are then expanded (ExpandEnvironmentVariables),
    // in the value found or in the default.
    std::string ReadString(std::string_view key, std::string_view defaultValue) const;

    // Like ReadString() but with no expansion: for values that are not text to the user, such
    // as protected passwords, which an expansion could only damage.
    std::string ReadRawString(std::string_view key, std::string_view defaultValue) const;

    // The decimal number at the start of the value (strtol's reading; no digits give 0);
    // `defaultValue` when the key is missing or its value is empty.
    int32_t ReadInt(std::string_view key, int32_t defaultValue) const;

    // A flag: on only when ReadInt() gives exactly 1.
    bool ReadFlag(std::string_view key, bool defaultValue) const;

    // Sets `key` in the current section to `value` as it is (no quoting or escaping): replaced in
    // place, else added after the section's last line, else the section is added at the end.
    void WriteString(std::string_view key, std::string_view value);

    // Writes `value` in decimal.
    void WriteInt(std::string_view key, int32_t value);

    // Removes the section `name`, its header and all its lines; nothing when it is missing.
    void DeleteSection(std::string_view name);

    // Writes the document to the file when anything changed since the last flush: to a temporary
    // file in the same folder, flushed to disk and renamed over the old one. Nothing is written
    // when the file is read-only (no write permission for its owner) or its folder is missing.
    // True when nothing needed writing or the file was written.
    bool Flush();

    const std::string& Path() const { return path; }

private:
    std::string path;
    IniFile document;
    std::string section;
    bool changed = false;
};
