// SettingsSession: the one settings store a program holds open at a time.
#pragma once

#include <memory>
#include <string>

#include "platform/settings_store.h"

// At most one settings file is open; opening another flushes and closes the one before. Owned
// by the application object (and by the console front-end); used on one thread.
class SettingsSession {
public:
    SettingsSession() = default;
    SettingsSession(const SettingsSession&) = delete;
    SettingsSession& operator=(const SettingsSession&) = delete;
    // Closes the open store as CloseSettings() does.
    ~SettingsSession();

    // The open store when its file is `path` compared ignoring ASCII letter case (kept as it is,
    // current section included); otherwise the open store is closed and `path` opened. The
    // reference stays valid until the next OpenSettings() of another file or CloseSettings().
    SettingsStore& OpenSettings(const std::string& path);

    // Flushes the open store to disk and releases it; nothing when none is open. False when the
    // flush failed (the unsaved writes are lost).
    bool CloseSettings();

    // The open store, or null.
    SettingsStore* Store() { return store.get(); }

    // The open store's file; empty when none is open.
    std::string StorePath() const { return store ? store->Path() : std::string(); }

private:
    std::unique_ptr<SettingsStore> store;
};
