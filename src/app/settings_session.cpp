// SettingsSession: the one settings store a program holds open at a time.
#include "app/settings_session.h"

#include "platform/ascii_text.h"

SettingsSession::~SettingsSession() {
    CloseSettings();
}

SettingsStore& SettingsSession::OpenSettings(const std::string& path) {
    if (store && EqualsIgnoringCase(store->Path(), path)) {
        return *store;
    }
    CloseSettings();
    store = std::make_unique<SettingsStore>(path);
    return *store;
}

bool SettingsSession::CloseSettings() {
    if (!store) {
        return true;
    }
    bool flushed = store->Flush();
    store.reset();
    return flushed;
}
