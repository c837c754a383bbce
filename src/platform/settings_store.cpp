// SettingsStore: one settings file held open with a current section.
#include "platform/settings_store.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/ascii_text.h"
#include "platform/environment_expansion.h"

namespace {

// A file that exists without its owner's write permission: the private-profile functions refuse
// to write it, and a rename over it would quietly undo the user's protection.
bool IsReadOnlyFile(const std::string& path) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(path, error);
    return !error && std::filesystem::is_regular_file(status) &&
           (status.permissions() & std::filesystem::perms::owner_write) ==
               std::filesystem::perms::none;
}

}  // namespace

// document reads this->path, the member, because the parameter has been moved from. This relies on
// path being declared before document, since members are initialised in declaration order.
SettingsStore::SettingsStore(std::string path)
    : path(std::move(path)), document(IniFile::Load(this->path)) {}

void SettingsStore::SetSection(std::string_view name) {
    section = name;
}

std::string SettingsStore::ReadRawString(std::string_view key,
                                         std::string_view defaultValue) const {
    // An empty value counts as missing, so "Key=" gives defaultValue. Values are cut to
    // IniFile::kMaxValueLength.
    std::optional<std::string> value = document.Get(section, key);
    if (!value || value->empty()) {
        return std::string(defaultValue);
    }
    return *value;
}

std::string SettingsStore::ReadString(std::string_view key, std::string_view defaultValue) const {
    // Expansion runs after the default is chosen, so defaultValue is expanded too.
    return ExpandEnvironmentVariables(ReadRawString(key, defaultValue));
}

int32_t SettingsStore::ReadInt(std::string_view key, int32_t defaultValue) const {
    std::optional<std::string> value = document.Get(section, key);
    if (!value || value->empty()) {
        return defaultValue;
    }
    return ReadLeadingDecimal(*value);
}

bool SettingsStore::ReadFlag(std::string_view key, bool defaultValue) const {
    // Only exactly 1 is true: "2" reads false. A missing key with defaultValue true gives 1 and so
    // reads true.
    return ReadInt(key, defaultValue ? 1 : 0) == 1;
}

void SettingsStore::WriteString(std::string_view key, std::string_view value) {
    std::string before = document.Text();
    document.Set(section, key, value);
    // Comparing the text before and after means that writing a key with the value it already has
    // leaves changed as it was. Once set, changed stays set until a successful Flush.
    changed = changed || document.Text() != before;
}

void SettingsStore::WriteInt(std::string_view key, int32_t value) {
    WriteString(key, std::to_string(value));
}

void SettingsStore::DeleteSection(std::string_view name) {
    std::string before = document.Text();
    document.DeleteSection(name);
    changed = changed || document.Text() != before;
}

bool SettingsStore::Flush() {
    if (!changed) {
        return true;
    }
    // A missing file is not read-only, so it can be created. On failure changed stays true, so a
    // later Flush tries again.
    if (IsReadOnlyFile(path) || !document.Save(path)) {
        return false;
    }
    changed = false;
    return true;
}
