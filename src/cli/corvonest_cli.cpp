// corvonest-cli: runs a synchronisation, an import or an export of a profile from a terminal.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <wx/init.h>

#include "app/app_settings.h"
#include "app/profile.h"
#include "app/run_controller.h"
#include "app/settings_session.h"
#include "app/single_instance.h"
#include "bookmarks/bookmark_files.h"
#include "cli/console_host.h"
#include "platform/instance_lock.h"
#include "sync/event_log.h"

namespace {

// Exit statuses.
constexpr int kCompleted = 0;
constexpr int kEndedEarly = 1;
constexpr int kUsageError = 2;
constexpr int kAlreadyRunning = 3;
constexpr int kCompletedWithErrors = 4;

constexpr char kUsage[] =
    "Usage: corvonest-cli [-profile NAME] sync\n"
    "       corvonest-cli [-profile NAME] import KIND PATH\n"
    "       corvonest-cli [-profile NAME] export KIND PATH\n"
    "\n"
    "  sync     synchronise every browser registered in the profile\n"
    "  import   merge the bookmarks of PATH into the profile's Bookset\n"
    "  export   write the profile's Bookset to PATH\n"
    "\n"
    "KIND is favorites (1), netscape (2), xml (4), chromium (10) or places (11): a Favorites\n"
    "folder, a Netscape bookmark file (bookmarks.html), a Corvonest XML Bookset file, the\n"
    "Bookmarks file of a Chromium-family browser profile (Chromium, Chrome, Brave, Edge, Vivaldi,\n"
    "Opera) or a Firefox profile folder (or its places.sqlite).\n"
    "\n"
    "Exit status: 0 when the run completed, 1 when it ended early, 2 for a usage error,\n"
    "3 when Corvonest is already running for this user, 4 when the run completed with\n"
    "errors (a source could not be read, or a file, shortcut or backup could not be written;\n"
    "see the lines beginning with \"- Error\").\n";

struct Command {
    std::optional<std::string> profile;
    std::string action;  // sync, import or export
    int kind = 0;
    std::string path;
};

std::optional<int> ParseKind(const std::string& word) {
    if (word == "favorites" || word == "1") {
        return source_kind::kFavorites;
    }
    if (word == "netscape" || word == "2") {
        return source_kind::kMozilla;
    }
    if (word == "xml" || word == "4") {
        return source_kind::kBookset;
    }
    if (word == "chromium" || word == "10") {
        return source_kind::kChromium;
    }
    if (word == "places" || word == "11") {
        return source_kind::kPlaces;
    }
    return std::nullopt;
}

std::optional<Command> ParseCommand(const std::vector<std::string>& words) {
    Command command;
    size_t next = 0;
    if (words.size() >= 2 && words[0] == "-profile") {
        command.profile = words[1];
        next = 2;
    }
    if (next >= words.size()) {
        return std::nullopt;
    }
    command.action = words[next++];
    if (command.action == "sync") {
        return next == words.size() ? std::optional<Command>(command) : std::nullopt;
    }
    if ((command.action != "import" && command.action != "export") || words.size() - next != 2) {
        return std::nullopt;
    }
    auto kind = ParseKind(words[next]);
    if (!kind || words[next + 1].empty()) {
        return std::nullopt;
    }
    command.kind = *kind;
    command.path = words[next + 1];
    return command;
}

int Run(const std::string& program, const Command& command) {
    // Only the "-profile NAME" pair is the program's command line; the words of the front-end
    // would otherwise count as arguments that set the master file's profile folder aside.
    std::vector<std::string> arguments = {program};
    if (command.profile) {
        arguments.insert(arguments.end(), {"-profile", *command.profile});
    }

    InstanceLock lock;
    if (!ClaimSingleInstance(lock)) {
        std::fprintf(stderr,
                     "Corvonest is already running for this user; close it before using "
                     "corvonest-cli.\n");
        return kAlreadyRunning;
    }

    Profile profile;
    profile.Resolve(arguments);
    const ProfileFiles files = profile.ResolveProfileFiles();

    SettingsSession session;
    AppSettings settings;
    ControlSettings controls;
    BrowserList browsers;
    LoadSettingsFiles(session, profile.MasterFilePath(), files.settingsFilePath, settings,
                      controls, browsers);
    session.CloseSettings();

    EventLog log;
    log.SetFilePath(files.logFilePath);
    log.SetSaveToFile(settings.SaveLog);
    ConsoleHost host(log, stdin, stdout, stderr);
    RunController controller(host, settings, browsers, files.booksetFilePath,
                             profile.BackupFolder());

    bool started = false;
    if (command.action == "sync") {
        started = controller.StartSync(false);
        if (!started && browsers.empty()) {
            std::fprintf(stderr,
                         "No browser is registered in the profile \"%s\" (%s).\n",
                         profile.CurrentProfile().c_str(), files.settingsFilePath.c_str());
        }
    } else if (command.action == "import") {
        started = controller.StartImport(command.kind, command.path);
    } else {
        started = controller.StartExport(command.kind, command.path);
    }
    if (!started) {
        return kEndedEarly;
    }
    controller.WaitUntilIdle();
    switch (controller.LastRunOutcome()) {
        case RunOutcome::Completed:
            return kCompleted;
        case RunOutcome::CompletedWithErrors:
            return kCompletedWithErrors;
        case RunOutcome::EndedEarly:
            break;
    }
    return kEndedEarly;
}

}  // namespace

int main(int argc, char** argv) {
    wxInitializer toolkit(argc, argv);
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "corvonest-cli: the toolkit could not be initialised.\n");
        return kEndedEarly;
    }
    const std::vector<std::string> words(argv + 1, argv + argc);
    const auto command = ParseCommand(words);
    if (!command) {
        std::fputs(kUsage, stderr);
        return kUsageError;
    }
    return Run(argv[0], *command);
}
