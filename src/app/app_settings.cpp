// AppSettings: loading and saving the settings files.
#include "app/app_settings.h"

#include <utility>

#include "app/browser_list.h"
#include "app/settings_session.h"
#include "platform/data_protection.h"
#include "platform/executable_path.h"
#include "platform/start_at_logon.h"

namespace {

// The master file and the profile settings file both keep the program's keys under this one
// section. Browser sections sit beside it.
constexpr char kSection[] = "Corvonest";

// Flags are saved as the integers 1 and 0 through WriteInt. Loading reads them back with ReadFlag,
// except ProxyReqAuth, which is read as an integer.
int32_t FlagValue(bool on) {
    return on ? 1 : 0;
}

}  // namespace

namespace app_settings_internal {

// A protected value gives whatever UnprotectText put into `clear`, which starts empty. Any other
// value, an empty one included, is taken as the inverted form.
std::string ClearProxyPassword(std::string_view stored) {
    std::string clear;
    if (IsProtectedText(stored)) {
        UnprotectText(stored, clear);
        return clear;
    }
    // The byte goes through unsigned char so that ~ works on its 8 bits: a stored 0xBE gives 0x41,
    // and 0x41 gives 0xBE again.
    for (char c : stored) {
        clear += static_cast<char>(~static_cast<unsigned char>(c));
    }
    return clear;
}

// Unlike ClearProxyPassword, an unprotected value is returned unchanged, byte for byte.
std::string ClearPassword(std::string_view stored) {
    std::string clear;
    if (IsProtectedText(stored)) {
        UnprotectText(stored, clear);
        return clear;
    }
    return std::string(stored);
}

}  // namespace app_settings_internal

void LoadSettingsFiles(SettingsSession& session, const std::string& masterFilePath,
                       const std::string& settingsFilePath, AppSettings& settings,
                       ControlSettings& controls, BrowserList& browsers) {
    // Resetting first makes a key missing from both files read as its default rather than as a
    // value left over from an earlier load.
    settings = AppSettings();
    controls = ControlSettings();
    browsers.clear();

    // The master file is opened first, so the profile settings file opened after it stays the
    // session's open store when loading ends.
    SettingsStore& master = session.OpenSettings(masterFilePath);
    master.SetSection(kSection);
    // Each read passes the freshly reset value as its default, so a missing key keeps the default
    // shown in AppSettings or ControlSettings.
    controls.LoadAtStartup = master.ReadFlag("LoadAtStartup", controls.LoadAtStartup);
    settings.SplashAtStartup = master.ReadFlag("SplashAtStartup", settings.SplashAtStartup);
    settings.ProductSite = ProductSiteAddress(master.ReadString("ProductSite", ""));

    SettingsStore& store = session.OpenSettings(settingsFilePath);
    store.SetSection(kSection);
    settings.SyncAtStartup = store.ReadFlag("SyncAtStartup", settings.SyncAtStartup);
    settings.SyncAtExit = store.ReadFlag("SyncAtExit", settings.SyncAtExit);
    settings.BackupOnSync = store.ReadFlag("BackupOnSync", settings.BackupOnSync);
    settings.MissingAsDeleted = store.ReadFlag("MissingAsDeleted", settings.MissingAsDeleted);
    settings.NumBackups = store.ReadInt("NumBackups", settings.NumBackups);
    settings.UserName = store.ReadString("UserName", "");
    // Passwords are not expanded: no stored form holds a variable, and a clear one may hold "$".
    settings.Password = app_settings_internal::ClearPassword(store.ReadRawString("Password", ""));
    settings.BookSetID = store.ReadInt("BookSetID", settings.BookSetID);
    settings.SyncWithServer = store.ReadFlag("SyncWithServer", settings.SyncWithServer);
    settings.ServerHost = store.ReadString("ServerHost", settings.ServerHost);
    settings.UseProxyServer = store.ReadFlag("UseProxyServer", settings.UseProxyServer);
    settings.ProxyHost = store.ReadString("ProxyHost", "");
    settings.ProxyPort = store.ReadInt("ProxyPort", settings.ProxyPort);
    // Any non-zero integer counts as true, so a stored 2 gives true.
    settings.ProxyReqAuth = store.ReadInt("ProxyReqAuth", 0) != 0;
    settings.ProxyUserName = store.ReadString("ProxyUserName", "");
    settings.ProxyPassword =
        app_settings_internal::ClearProxyPassword(store.ReadRawString("ProxyPassword", ""));
    settings.ProxyExceptions = store.ReadString("ProxyExceptions", "");
    controls.x = store.ReadInt("x", controls.x);
    controls.y = store.ReadInt("y", controls.y);
    settings.SaveLog = store.ReadFlag("SaveLog", settings.SaveLog);
    // Browsers is read while the section is still kSection. The loop below then moves the store
    // from one browser section to the next.
    std::string numbers = store.ReadString("Browsers", "");

    // For example, "1;2;5;" fills sections "Browser 1", "Browser 2" and "Browser 5" into the list
    // in that order. The store is left in the last of these sections.
    for (int32_t number : ParseBrowserNumbers(numbers)) {
        store.SetSection("Browser " + std::to_string(number));
        BrowserEntry entry;
        entry.id = number;
        entry.Name = store.ReadString("Name", "");
        entry.Type = BrowserTypeFromNumber(store.ReadInt("Type", 0));
        entry.BookPath = store.ReadString("BookPath", "");
        entry.AppPath = store.ReadString("AppPath", "");
        browsers.push_back(std::move(entry));
    }
}

bool SaveSettingsFiles(SettingsSession& session, const std::string& masterFilePath,
                       const std::string& settingsFilePath, const AppSettings& settings,
                       bool loadAtStartup) {
    // The logon registration comes before any file is written. Its outcome is not reported and
    // does not affect the return value.
    RegisterAtLogon(loadAtStartup);

    SettingsStore& master = session.OpenSettings(masterFilePath);
    master.SetSection(kSection);
    master.WriteInt("LoadAtStartup", FlagValue(loadAtStartup));
    master.WriteInt("SplashAtStartup", FlagValue(settings.SplashAtStartup));
    // The master file is flushed before the session switches to the profile settings file, and its
    // result is kept for the return value.
    bool saved = master.Flush();

    SettingsStore& store = session.OpenSettings(settingsFilePath);
    store.SetSection(kSection);
    store.WriteInt("SyncAtStartup", FlagValue(settings.SyncAtStartup));
    store.WriteInt("SyncAtExit", FlagValue(settings.SyncAtExit));
    store.WriteInt("BackupOnSync", FlagValue(settings.BackupOnSync));
    store.WriteInt("NumBackups", settings.NumBackups);
    store.WriteInt("MissingAsDeleted", FlagValue(settings.MissingAsDeleted));
    store.WriteInt("SaveLog", FlagValue(settings.SaveLog));
    store.WriteInt("UseProxyServer", FlagValue(settings.UseProxyServer));
    store.WriteString("ProxyHost", settings.ProxyHost);
    store.WriteInt("ProxyPort", settings.ProxyPort);
    store.WriteInt("ProxyReqAuth", FlagValue(settings.ProxyReqAuth));
    store.WriteString("ProxyUserName", settings.ProxyUserName);
    // A value that already opens to this password stays: sealing again would change the file
    // on every save. One that cannot be sealed is not written, never written in clear.
    std::string protectedPassword = store.ReadRawString("ProxyPassword", "");
    std::string current;
    // An empty password never counts as unchanged. It goes to the write branch and is written as
    // "". A matching non-empty value writes nothing. If ProtectText fails, nothing is written and
    // the old stored value remains.
    bool unchanged = !settings.ProxyPassword.empty() && UnprotectText(protectedPassword, current) &&
                     current == settings.ProxyPassword;
    if (!unchanged) {
        protectedPassword.clear();
        if (settings.ProxyPassword.empty() ||
            ProtectText(settings.ProxyPassword, protectedPassword)) {
            store.WriteString("ProxyPassword", protectedPassword);
        }
    }
    store.WriteString("ProxyExceptions", settings.ProxyExceptions);
    // CloseSettings is the left operand, so the profile file is closed even when the master file
    // failed to save.
    return session.CloseSettings() && saved;
}

// A field-for-field copy. The password is carried in clear text, as it is held in memory.
ConnectionSettings ConnectionSettingsOf(const AppSettings& settings) {
    ConnectionSettings connection;
    connection.useProxy = settings.UseProxyServer;
    connection.host = settings.ProxyHost;
    connection.port = settings.ProxyPort;
    connection.requiresAuth = settings.ProxyReqAuth;
    connection.user = settings.ProxyUserName;
    connection.password = settings.ProxyPassword;
    connection.exceptions = settings.ProxyExceptions;
    return connection;
}

// The path of the running program is what gets registered, so a moved program file needs a new
// registration.
void RegisterAtLogon(bool on) {
    SetStartAtLogon(on, ExecutablePath());
}
