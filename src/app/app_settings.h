// AppSettings: every per-profile setting in memory, loaded from and saved to the settings files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/browser_entry.h"
#include "app/product_site.h"
#include "sync/connection_settings.h"

class SettingsSession;

// One field per settings key, named after it, with the key's default. Held by the configuration
// frame for the whole run; written on the GUI thread only (load, save, proxy dialog), while a
// run on its worker thread may read SaveLog and the proxy fields.
struct AppSettings {
    bool BackupOnSync = false;
    bool SplashAtStartup = false;
    bool SyncAtStartup = false;
    bool SyncAtExit = false;
    bool MissingAsDeleted = true;
    int32_t NumBackups = 30;
    std::string UserName;
    std::string Password;  // clear text, in memory only
    int32_t BookSetID = 0;
    bool SyncWithServer = false;
    // The synchronisation server, "host[:port]" or "https://host[:port]"; read, never written.
    std::string ServerHost = "localhost";
    bool SaveLog = false;
    bool UseProxyServer = false;
    std::string ProxyHost;
    int32_t ProxyPort = 0;
    bool ProxyReqAuth = false;
    std::string ProxyUserName;
    std::string ProxyPassword;  // clear text, in memory only
    std::string ProxyExceptions;
    // The product web site (master file; read, never written): the news page, the frame's link
    // and the tray's "Corvonest Home".
    std::string ProductSite = kDefaultProductSite;
};

// The loaded values that live in window controls rather than in AppSettings: the "Load at
// startup" box and the configuration frame's position.
struct ControlSettings {
    bool LoadAtStartup = true;
    int32_t x = 50;
    int32_t y = 50;
};

// Loads everything from the master file (LoadAtStartup, SplashAtStartup, ProductSite) and the
// profile settings file (section "Corvonest" in its fixed order, then the browser sections named by
// Browsers, in its order) into `settings`, `controls` and `browsers`, each first reset to its
// defaults. A missing file or key reads as the default; nothing is reported and no file is
// created. Passwords come out in clear text: Password from its protected or plain form,
// ProxyPassword from its protected or bit-inverted form; a protected value that cannot be opened
// (key file missing or unusable, value altered) reads as empty. Afterwards the profile settings
// file is `session`'s open store.
void LoadSettingsFiles(SettingsSession& session, const std::string& masterFilePath,
                       const std::string& settingsFilePath, AppSettings& settings,
                       ControlSettings& controls, BrowserList& browsers);

// Saves what the Settings page owns: RegisterAtLogon(loadAtStartup); LoadAtStartup and
// SplashAtStartup into the master file; SyncAtStartup, SyncAtExit, BackupOnSync, NumBackups,
// MissingAsDeleted, SaveLog, UseProxyServer, ProxyHost, ProxyPort, ProxyReqAuth, ProxyUserName,
// ProxyPassword and ProxyExceptions, in this order, into the profile settings file; then closes
// the store. No other key is touched, and every other line keeps its bytes. ProxyPassword is
// written protected (empty stays empty); when it cannot be protected it is not written at all,
// so it never reaches the file in clear. Each file is replaced atomically. False when a file
// could not be written (the frame does not report it).
bool SaveSettingsFiles(SettingsSession& session, const std::string& masterFilePath,
                       const std::string& settingsFilePath, const AppSettings& settings,
                       bool loadAtStartup);

// The proxy settings of `settings` as every HTTP request of the program applies them (server
// transfers, the news); the time-out is left at the HTTP kit's default.
ConnectionSettings ConnectionSettingsOf(const AppSettings& settings);

// Starts the running program file at logon (`on`) or stops doing so. The registration is never
// read back: the "Load at startup" box follows the master file. Reports nothing.
void RegisterAtLogon(bool on);

namespace app_settings_internal {

// The clear text of a stored ProxyPassword: the protected form, else the earlier form in which
// every byte is inverted.
std::string ClearProxyPassword(std::string_view stored);

// The clear text of a stored Password: the protected form, else plain text.
std::string ClearPassword(std::string_view stored);

}  // namespace app_settings_internal
