// ScopedEnvironment and IsolatedHome: environment variables set for one test, restored after it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

// Sets or unsets variables and puts every one back as it was on destruction.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

    void Set(const std::string& name, const std::string& value) {
        Remember(name);
        setenv(name.c_str(), value.c_str(), 1);
    }

    void Unset(const std::string& name) {
        Remember(name);
        unsetenv(name.c_str());
    }

private:
    void Remember(const std::string& name) {
        const char* value = std::getenv(name.c_str());
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// A user of its own below a temporary folder: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME point
// into it (the folders themselves are not created), so a test never touches the real home.
class IsolatedHome {
public:
    IsolatedHome() {
        environment.Set("HOME", folder / "home");
        environment.Set("XDG_DATA_HOME", folder / "data");
        environment.Set("XDG_CONFIG_HOME", folder / "config");
    }

    const TempFolder& Folder() const { return folder; }
    ScopedEnvironment& Environment() { return environment; }
    std::string Home() const { return folder / "home"; }
    std::string DataHome() const { return folder / "data"; }
    std::string ConfigHome() const { return folder / "config"; }
    // The program's data folder below the data home.
    std::string ProgramData() const { return folder / "data/Corvonest"; }

private:
    TempFolder folder;
    ScopedEnvironment environment;
};
