// corvonest-cli: runs a synchronisation, an import or an export of a profile from a terminal, and
// registers or removes its browsers.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <wx/init.h>

#include "app/app_settings.h"
#include "app/browser_flow.h"
#include "app/browser_list.h"
#include "app/browser_type_table.h"
#include "app/profile.h"
#include "app/run_controller.h"
#include "app/settings_session.h"
#include "app/single_instance.h"
#include "cli/console_flow_host.h"
#include "cli/console_host.h"
#include "platform/file_system.h"
#include "platform/instance_lock.h"
#include "platform/process_memory.h"
#include "platform/user_folders.h"
#include "sync/event_log.h"

namespace {

// Exit statuses.
constexpr int kCompleted = 0;
// These values must match the exit-status paragraph of kUsage.
constexpr int kEndedEarly = 1;
constexpr int kUsageError = 2;
constexpr int kAlreadyRunning = 3;
constexpr int kCompletedWithErrors = 4;

// Printed to standard error whenever ParseCommand refuses the words. main then exits with
// kUsageError.
constexpr char kUsage[] =
    "Usage: corvonest-cli [-profile NAME] sync\n"
    "       corvonest-cli [-profile NAME] import KIND PATH\n"
    "       corvonest-cli [-profile NAME] export KIND PATH\n"
    "       corvonest-cli [-profile NAME] browsers\n"
    "       corvonest-cli [-profile NAME] add BROWSER PATH [NAME] [--discard]\n"
    "       corvonest-cli [-profile NAME] remove NAME\n"
    "\n"
    "  sync     synchronise every browser registered in the profile\n"
    "  import   merge the bookmarks of PATH into the profile's Bookset\n"
    "  export   write the profile's Bookset to PATH\n"
    "  browsers list the registered browsers and the browsers found on this system\n"
    "  add      register a browser whose bookmarks are at PATH (its name is NAME, else the\n"
    "           browser's), then bring it and the Bookset into step; --discard deletes its\n"
    "           current bookmarks first, after a copy into the profile's Backup folder\n"
    "  remove   stop synchronising the browser called NAME (its bookmarks stay)\n"
    "\n"
    "KIND is favorites (1), netscape (2), xml (4), chromium (10) or places (11): a Favorites\n"
    "folder, a Netscape bookmark file (bookmarks.html), a Corvonest XML Bookset file, the\n"
    "Bookmarks file of a Chromium-family browser profile (Chromium, Chrome, Brave, Edge, Vivaldi,\n"
    "Opera) or a Firefox profile folder (or its places.sqlite).\n"
    "BROWSER is favorites (1), mozilla (2), netscape6 (6), netscape7 (7), firefox (8),\n"
    "chromium (10) or places (11): PATH is then a Favorites folder ($FAVORITES$ for\n"
    "~/Favorites), the browser's bookmarks.html, the Bookmarks file (or profile folder) of a\n"
    "Chromium-family browser, or a Firefox profile folder (or its places.sqlite); \"browsers\"\n"
    "lists the profiles found.\n"
    "Questions are asked on the terminal; without one they are answered No.\n"
    "\n"
    "Exit status: 0 when the run completed, 1 when it ended early, 2 for a usage error,\n"
    "3 when Corvonest is already running for this user, 4 when the run completed with\n"
    "errors (a source could not be read, or a file, shortcut or backup could not be written;\n"
    "see the lines beginning with \"- Error\").\n";

// Holds the parsed words of one invocation. Fields that the action does not use keep their
// defaults.
struct Command {
    std::optional<std::string> profile;
    std::string action;                    // sync, import, export, browsers, add or remove
    BrowserType kind = BrowserType::None;  // import, export, add
    std::string path;
    std::string name;      // add, remove
    bool discard = false;  // add
};

// The kind named by `word` or by its number, among the kinds that have a word in the column
// `wordOf` of the table (BrowserTypeInfo::browserWord for "add", fileWord for import and export).
std::optional<BrowserType> ParseKindWord(const std::string& word,
                                         const char* BrowserTypeInfo::*wordOf) {
    // Rows are tried in table order and the first match wins. Rows with an empty word in the
    // column are skipped, so their numbers are refused too.
    for (const BrowserTypeInfo& info : BrowserTypes()) {
        const char* own = info.*wordOf;
        // The number is compared as text: "10" matches but "010" does not.
        if (*own != '\0' && (word == own || word == std::to_string(BrowserTypeNumber(info.type)))) {
            return info.type;
        }
    }
    return std::nullopt;
}

// The word "add" takes for `type`; its number for kinds it does not take.
std::string BrowserTypeWord(BrowserType type) {
    const BrowserTypeInfo* info = FindBrowserType(type);
    // ListBrowsers uses this for registered browsers, so a kind that "add" does not take is shown
    // by its number.
    return info != nullptr && *info->browserWord != '\0' ? info->browserWord
                                                         : std::to_string(BrowserTypeNumber(type));
}

// "add BROWSER PATH [NAME] [--discard]" and "remove NAME", from the words after the action.
std::optional<Command> ParseBrowserCommand(Command command, const std::vector<std::string>& rest) {
    std::vector<std::string> words;
    for (const std::string& word : rest) {
        // --discard is taken only by "add" and only once. "remove --discard", a repeated --discard
        // or any other "--" word refuses the command.
        if (command.action == "add" && word == "--discard" && !command.discard) {
            command.discard = true;
        } else if (word.rfind("--", 0) == 0) {
            return std::nullopt;  // an option it does not know, or one given twice
        } else {
            words.push_back(word);
        }
    }
    if (command.action == "remove") {
        if (words.size() != 1 || words[0].empty()) {
            return std::nullopt;
        }
        command.name = words[0];
        return command;
    }
    // "add" needs BROWSER and PATH, and takes at most one NAME. An empty PATH is refused here, an
    // empty NAME below.
    if (words.size() < 2 || words.size() > 3 || words[1].empty()) {
        return std::nullopt;
    }
    auto type = ParseKindWord(words[0], &BrowserTypeInfo::browserWord);
    if (!type) {
        return std::nullopt;
    }
    command.kind = *type;
    command.path = words[1];
    if (words.size() == 3) {
        if (words[2].empty()) {
            return std::nullopt;
        }
        command.name = words[2];
    }
    return command;
}

std::optional<Command> ParseCommand(const std::vector<std::string>& words) {
    Command command;
    size_t next = 0;
    // "-profile" counts only as the first word. A lone "-profile" becomes the action and is then
    // refused at the import/export test.
    if (words.size() >= 2 && words[0] == "-profile") {
        command.profile = words[1];
        next = 2;
    }
    if (next >= words.size()) {
        return std::nullopt;
    }
    command.action = words[next++];
    // Any word after "sync" or "browsers" is a usage error.
    if (command.action == "sync" || command.action == "browsers") {
        return next == words.size() ? std::optional<Command>(command) : std::nullopt;
    }
    if (command.action == "add" || command.action == "remove") {
        return ParseBrowserCommand(command,
                                   std::vector<std::string>(words.begin() + next, words.end()));
    }
    // `next` never exceeds the word count here, so the subtraction cannot wrap. "import"/"export"
    // need exactly KIND and PATH.
    if ((command.action != "import" && command.action != "export") || words.size() - next != 2) {
        return std::nullopt;
    }
    auto kind = ParseKindWord(words[next], &BrowserTypeInfo::fileWord);
    if (!kind || words[next + 1].empty()) {
        return std::nullopt;
    }
    command.kind = *kind;
    command.path = words[next + 1];
    return command;
}

void ListBrowsers(const Profile& profile, const BrowserList& browsers) {
    // Registered browsers are listed first, then the Favorites folder, the program files and the
    // browser profiles found on this system.
    std::printf("Browsers registered in the profile \"%s\":\n", profile.CurrentProfile().c_str());
    if (browsers.empty()) {
        std::printf("  none\n");
    }
    for (const BrowserEntry& entry : browsers) {
        std::printf("  %d. \"%s\" %s %s\n", entry.id, entry.Name.c_str(),
                    BrowserTypeWord(entry.Type).c_str(), entry.BookPath.c_str());
        if (!entry.AppPath.empty()) {
            std::printf("     program %s\n", entry.AppPath.c_str());
        }
    }
    std::printf("Found on this system:\n");
    bool found = false;
    // Asking for the Favorites folder would make it; a listing only looks.
    const std::string favorites = JoinPath(HomeFolder(), "Favorites");
    // With no home folder the joined path would be relative, so nothing is probed.
    if (!HomeFolder().empty() && FolderExists(favorites)) {
        std::printf("  favorites %s\n", favorites.c_str());
        found = true;
    }
    // These kinds are found by their program files.
    for (BrowserType type : {BrowserType::Firefox, BrowserType::Mozilla, BrowserType::Netscape6,
                             BrowserType::Netscape7}) {
        for (const std::string& program : FindInstalledBrowsers(type)) {
            std::printf("  %s program %s\n", BrowserTypeWord(type).c_str(), program.c_str());
            found = true;
        }
    }
    // These kinds are found by their bookmark profiles, each with its browser and profile name.
    for (BrowserType type : {BrowserType::Chromium, BrowserType::FirefoxPlaces}) {
        for (const BrowserProfile& profile : FindBrowserProfiles(type)) {
            std::printf("  %s %s \"%s\" %s\n", BrowserTypeWord(type).c_str(),
                        profile.browser.c_str(), profile.profile.c_str(), profile.bookPath.c_str());
            found = true;
        }
    }
    if (!found) {
        std::printf("  none\n");
    }
}

// EndedEarly leaves the switch and shares the fallback status.
int ExitStatusOf(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Completed:
            return kCompleted;
        case RunOutcome::CompletedWithErrors:
            return kCompletedWithErrors;
        case RunOutcome::EndedEarly:
            break;
    }
    return kEndedEarly;
}

// Names are compared exactly, and only the first entry with that name is offered to the flow. A
// refusal by the flow, or no match, gives kEndedEarly.
int RemoveBrowser(BrowserFlow& flow, const BrowserList& browsers, const std::string& name) {
    for (size_t i = 0; i < browsers.size(); ++i) {
        if (browsers[i].Name == name) {
            if (!flow.RemoveSelectedBrowser(i)) {
                return kEndedEarly;
            }
            std::printf("Removed \"%s\".\n", name.c_str());
            return kCompleted;
        }
    }
    std::fprintf(stderr, "No browser called \"%s\" is registered.\n", name.c_str());
    return kEndedEarly;
}

// What a command works on: the profile's files, settings and browsers as they stand.
struct ProfileState {
    Profile profile;
    ProfileFiles files;
    SettingsSession session;
    AppSettings settings;
    ControlSettings controls;
    BrowserList browsers;
};

// Resolving must come first, because the profile decides the file paths that the settings are
// loaded from.
void LoadProfile(const std::string& program, const Command& command, ProfileState& state) {
    // Only the "-profile NAME" pair is the program's command line; the words of the front-end
    // would otherwise count as arguments that set the master file's profile folder aside.
    std::vector<std::string> arguments = {program};
    if (command.profile) {
        arguments.insert(arguments.end(), {"-profile", *command.profile});
    }
    state.profile.Resolve(arguments);
    state.files = state.profile.ResolveProfileFiles();
    LoadSettingsFiles(state.session, state.profile.MasterFilePath(), state.files.settingsFilePath,
                      state.settings, state.controls, state.browsers);
    state.session.CloseSettings();
}

// "add" and "remove", through the flow the window's wizard and list use.
int ChangeBrowsers(const Command& command, ProfileState& state, RunController& controller) {
    // The flow's import callback counts as success only when the new-browser import both started
    // and completed.
    ConsoleFlowHost flowHost({command.kind, command.path, command.name, command.discard},
                             FindInstalledBrowsers, stdin, stdout, stderr);
    BrowserFlow flow(flowHost, state.session, state.files.settingsFilePath,
                     state.profile.BackupFolder(), state.settings, state.browsers, [&controller] {
                         return controller.RunImportNewBrowser() && controller.LastRunCompleted();
                     });
    if (command.action == "remove") {
        return RemoveBrowser(flow, state.browsers, command.name);
    }
    NewBrowser browser;
    if (!flowHost.RunWizard(true, state.browsers, browser)) {
        std::fprintf(stderr, "Nothing was registered.\n");
        return kEndedEarly;
    }
    // Register is reached only after every wizard check has passed.
    if (!flow.Register(browser)) {
        std::fprintf(stderr, "The settings file %s could not be written.\n",
                     state.files.settingsFilePath.c_str());
        return kEndedEarly;
    }
    // The exit status reflects the controller's last run, so a registration whose import had
    // errors exits with 4.
    return ExitStatusOf(controller.LastRunOutcome());
}

// "sync", "import" and "export": one run, waited for.
int RunAndWait(const Command& command, const ProfileState& state, RunController& controller) {
    // The run is started by one of three calls. When it does not start, only an empty browser list
    // gets its own message; other refusals exit quietly with kEndedEarly.
    bool started = false;
    if (command.action == "sync") {
        started = controller.StartSync(false);
        if (!started && state.browsers.empty()) {
            std::fprintf(stderr, "No browser is registered in the profile \"%s\" (%s).\n",
                         state.profile.CurrentProfile().c_str(),
                         state.files.settingsFilePath.c_str());
        }
    } else if (command.action == "import") {
        started = controller.StartImport(command.kind, command.path);
    } else {
        started = controller.StartExport(command.kind, command.path);
    }
    if (!started) {
        return kEndedEarly;
    }
    // The outcome is read only after the run has finished, so it belongs to this run.
    controller.WaitUntilIdle();
    return ExitStatusOf(controller.LastRunOutcome());
}

int Run(const std::string& program, const Command& command) {
    // The lock lives for the whole of Run, listing included. A second instance is turned away
    // before any profile file is read.
    InstanceLock lock;
    if (!ClaimSingleInstance(lock)) {
        std::fprintf(stderr,
                     "Corvonest is already running for this user; close it before using "
                     "corvonest-cli.\n");
        return kAlreadyRunning;
    }

    ProfileState state;
    LoadProfile(program, command, state);
    // Listing needs neither the log nor the controller, so it returns before they are made.
    if (command.action == "browsers") {
        ListBrowsers(state.profile, state.browsers);
        return kCompleted;
    }

    // The host is declared after the log, so it is destroyed first and unregisters itself as the
    // log's view while the log still exists.
    EventLog log;
    log.SetFilePath(state.files.logFilePath);
    log.SetSaveToFile(state.settings.SaveLog);
    ConsoleHost host(log, stdin, stdout, stderr);
    // The controller reports through the host, so it is declared after the host and destroyed
    // before it.
    RunController controller(host, state.settings, state.browsers, state.files.booksetFilePath,
                             state.profile.BackupFolder());
    if (command.action == "add" || command.action == "remove") {
        return ChangeBrowsers(command, state, controller);
    }
    return RunAndWait(command, state, controller);
}

}  // namespace

int main(int argc, char** argv) {
    // Called before the toolkit starts, ahead of any other work.
    GrowMemoryInLargeSteps();
    wxInitializer toolkit(argc, argv);
    // A failed toolkit start ends the program before the command line is even parsed.
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "corvonest-cli: the toolkit could not be initialised.\n");
        return kEndedEarly;
    }
    // The program's own path is left out of the words, and Run receives it separately for
    // LoadProfile.
    const std::vector<std::string> words(argv + 1, argv + argc);
    const auto command = ParseCommand(words);
    if (!command) {
        std::fputs(kUsage, stderr);
        return kUsageError;
    }
    return Run(argv[0], *command);
}
