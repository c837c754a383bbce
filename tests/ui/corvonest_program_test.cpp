// Tests of the tray program corvonest as a user meets it: started in a home of its own on a
// virtual display with a system tray, its icon clicked with xdotool, its windows looked for.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/product_site.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookset_file.h"
#include "platform/file_system.h"
#include "support/bookmark_trees.h"
#include "support/scoped_environment.h"
#include "support/test_http_server.h"
#include "support/x_desktop.h"

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

constexpr char kFirefoxFile[] =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n"
    "<DL><p>\n"
    "    <DT><H3>Folder F</H3>\n"
    "    <DL><p>\n"
    "        <DT><A HREF=\"http://a.example/\">Link a</A>\n"
    "        <DT><A HREF=\"http://b.example/\">Tom &amp; Jerry</A>\n"
    "    </DL><p>\n"
    "    <DT><A HREF=\"http://c.example/\">Link c</A>\n"
    "</DL><p>\n";

// The tray program `path`, started with `arguments` in the environment of the test (its home,
// its display); killed when the test ends while it still runs.
class TrayProgram {
public:
    // Forks; the child sends both stdout and stderr into `output` (truncated on each start),
    // builds argv with `path` as its first entry, and replaces itself with the program. If fork
    // fails, pid stays -1, so Running() reports false and the destructor does nothing.
    TrayProgram(const std::string& path, const std::vector<std::string>& arguments,
                const std::string& output) {
        pid = fork();
        if (pid == 0) {
            // The child gets SIGKILL when the test process dies, so a crashed test leaves no tray
            // program behind on the shared display.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Both streams go to the same file, which WaitForIcon prints when the icon never
            // shows.
            dup2(file, 1);
            dup2(file, 2);
            // execv wants non-const char pointers; the strings belong to the child's copy of the
            // parent's memory and stay valid until exec replaces it.
            std::vector<char*> argv = {const_cast<char*>(path.c_str())};
            for (const std::string& argument : arguments) {
                argv.push_back(const_cast<char*>(argument.c_str()));
            }
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            // Reached only when execv fails; _exit skips the atexit handlers the child inherited
            // from the test process, and 127 then shows up as the exit status in WaitForExit.
            _exit(127);
        }
    }
    TrayProgram(const TrayProgram&) = delete;
    TrayProgram& operator=(const TrayProgram&) = delete;
    // Kills and then reaps the child, so no zombie is left. A pid already reaped by Running() is
    // -1 and is never signalled.
    ~TrayProgram() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Polls without blocking. Once the child is reaped, pid becomes -1 so later calls return false
    // at once and never wait on a pid that is no longer ours. status keeps the exit code, or -1
    // when a signal ended the child.
    bool Running() {
        if (pid <= 0) {
            return false;
        }
        int result = 0;
        if (waitpid(pid, &result, WNOHANG) == pid) {
            pid = -1;
            status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
            return false;
        }
        return true;
    }

    // The exit status once the program has ended within `timeout`; -1 otherwise.
    int WaitForExit(std::chrono::milliseconds timeout = 20s) {
        // The result of WaitUntil is ignored; Running() is asked again so the answer holds even
        // when the program ended just at the timeout. For example, exit(0) gives 0, while a kill
        // or a program still running gives -1.
        WaitUntil([this] { return !Running(); }, timeout);
        return Running() ? -1 : status;
    }

private:
    // -1 means either no child was started or it has already been reaped.
    pid_t pid = -1;
    int status = -1;
};

// Members are destroyed in reverse order, so the tray goes before the home. Each test's
// TrayProgram is a local, so it is killed before either of them.
class CorvonestProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Links open in a "browser" that writes down what it was given.
        const std::string recorder = home.Folder().Write(
            "record-url", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + OpenedFile() + "\n");
        // The desktop entry's Exec runs the script directly, so it must be executable.
        chmod(recorder.c_str(), 0755);
        home.Folder().Write("data/applications/corvonest-test-browser.desktop",
                            "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder +
                                " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
        home.Folder().Write("config/mimeapps.list",
                            "[Default Applications]\n"
                            "x-scheme-handler/http=corvonest-test-browser.desktop\n"
                            "x-scheme-handler/https=corvonest-test-browser.desktop\n");
    }

    std::string OpenedFile() const { return home.Folder() / "opened.txt"; }
    std::string ProfileFolder(const std::string& name = "Default") const {
        return home.ProgramData() + "/Profiles/" + name;
    }
    // The result of ReadWholeFile is dropped; callers only compare the text, and the polling loops
    // just retry until the wanted content appears.
    std::string Read(const std::string& path) const {
        std::string content;
        ReadWholeFile(path, content);
        return content;
    }

    // A profile whose one browser is a Firefox holding kFirefoxFile; `lines` go into the
    // section "Corvonest".
    void WriteProfile(const std::string& lines = "", const std::string& name = "Default") {
        // Each profile name gets its own bookmark file, for example "Work-firefox/bookmarks.html".
        // `lines` must end in "\r\n" themselves because they are spliced in before "[Browser 1]".
        // For example, WriteProfile("SaveLog=1\r\n") gives
        // "[Corvonest]\r\nBrowsers=1;\r\nSaveLog=1\r\n[Browser 1]...".
        const std::string bookmarks =
            home.Folder().Write(name + "-firefox/bookmarks.html", kFirefoxFile);
        CreateFolderTree(ProfileFolder(name));
        WriteFileAtomically(ProfileFolder(name) + "/corvonest.cps",
                            "[Corvonest]\r\nBrowsers=1;\r\n" + lines +
                                "[Browser 1]\r\nName=Firefox\r\nType=8\r\nBookPath=" + bookmarks +
                                "\r\n");
    }

    // With a tray, waits until it is ready so the program finds it at start-up; after tray.reset()
    // no wait happens and the program starts trayless. Every start truncates the same output.txt.
    std::unique_ptr<TrayProgram> Start(const std::vector<std::string>& arguments = {},
                                       const std::string& program = CORVONEST_PROGRAM) {
        if (tray) {
            EXPECT_TRUE(WaitUntil([&] { return tray->Ready(); }));
        }
        return std::make_unique<TrayProgram>(program, arguments, home.Folder() / "output.txt");
    }

    // Empty when the test has removed the tray.
    std::optional<XWindow> TrayIcon() const {
        return tray ? tray->Icon("Corvonest") : std::nullopt;
    }

    // Waits until the program's icon is in the tray.
    XWindow WaitForIcon() {
        // On timeout the failure carries the program's output, and a default XWindow is returned,
        // because EXPECT lets the test continue.
        std::optional<XWindow> icon;
        EXPECT_TRUE(WaitUntil([&] { return (icon = TrayIcon()).has_value(); }))
            << Read(home.Folder() / "output.txt");
        return icon.value_or(XWindow{});
    }

    // The configuration window and its confirmation dialogs share the title "Corvonest"; only the
    // window type tells them apart.
    static std::optional<XWindow> Frame() {
        return FindWindow([](const XWindow& window) {
            return window.className == "Corvonest" && window.name == "Corvonest" &&
                   window.type == "_NET_WM_WINDOW_TYPE_NORMAL";
        });
    }
    // Matched by substring, so a title that carries more text after "Corvonest Help" still counts.
    static std::optional<XWindow> HelpWindow() {
        return FindWindow([](const XWindow& window) {
            return window.className == "Corvonest" &&
                   window.name.find("Corvonest Help") != std::string::npos;
        });
    }
    static std::optional<XWindow> Dialog(const std::string& name = "Corvonest") {
        return FindWindow([&](const XWindow& window) {
            return window.className == "Corvonest" && window.name == name &&
                   window.type == "_NET_WM_WINDOW_TYPE_DIALOG";
        });
    }

    // Answers the message box on the screen with its default button.
    void AnswerDialog() {
        // Focus comes first so that Return reaches the dialog. Waiting for the dialog to go keeps
        // the next step from seeing the same one. A failed ASSERT only leaves this helper, not the
        // test.
        std::optional<XWindow> dialog;
        ASSERT_TRUE(WaitUntil([&] { return (dialog = Dialog()).has_value(); }));
        ASSERT_TRUE(FocusWindow(*dialog));
        ASSERT_TRUE(PressKeys({"Return"}));
        EXPECT_TRUE(WaitUntil([] { return !Dialog(); }));
    }

    // Opens the command menu with a right click and waits until it shows. A click that comes
    // while the menu before is still closing goes nowhere, as it would for a user: click again.
    void OpenCommandMenu(const XWindow& icon) {
        // Right button (3); three tries of up to 5s each, so about 15s at most before failing.
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSERT_TRUE(ClickAt(icon.CenterX(), icon.CenterY(), 3));
            if (WaitUntil([] { return ShownMenu().has_value(); }, 5s)) {
                return;
            }
        }
        FAIL() << "no command menu";
    }

    // Chooses Exit, the last item of the command menu.
    void ChooseExit(const XWindow& icon) {
        OpenCommandMenu(icon);
        // Relies on Up, pressed with nothing selected, landing on the last item.
        ASSERT_TRUE(PressKeys({"Up", "Return"}));
    }

    // Starts `program` with the splash on, waits for the splash, opens the help from the
    // command menu and exits: the picture and the help book are found where it looks for them.
    void ExpectSplashAndHelp(const std::string& program) {
        // The splash setting lives in the program-wide corvonest.cms, not in the profile. The
        // splash is recognised by its 660 by 300 size, since its title is not checked.
        CreateFolderTree(home.ProgramData());
        WriteFileAtomically(home.ProgramData() + "/corvonest.cms",
                            "[Corvonest]\r\nSplashAtStartup=1\r\n");
        WriteProfile();
        auto running = Start({}, program);
        ASSERT_TRUE(WaitUntil([] {
            return FindWindow([](const XWindow& window) {
                       return window.className == "Corvonest" && window.width == 660 &&
                              window.height == 300;
                   })
                .has_value();
        }));
        Screenshot("splash");
        const XWindow icon = WaitForIcon();

        OpenCommandMenu(icon);
        ASSERT_TRUE(PressKeys({"Down", "Down", "Return"}));  // About, Help
        ASSERT_TRUE(WaitUntil([] { return HelpWindow().has_value(); }));
        Screenshot("help");
        ChooseExit(icon);
        EXPECT_EQ(running->WaitForExit(), 0);
    }

    IsolatedHome home;
    std::unique_ptr<SystemTray> tray = std::make_unique<SystemTray>();
};

// A home without a profile file shows the configuration window. Because the window is open, Exit
// asks first. After exit, the profile file written holds an "x=" entry.
TEST_F(CorvonestProgramTest, ANewUserFindsTheIconInTheTrayAndTheConfigurationOnTheScreen) {
    auto program = Start();
    const XWindow icon = WaitForIcon();
    std::optional<XWindow> frame;
    ASSERT_TRUE(WaitUntil([&] { return (frame = Frame()).has_value(); }));
    Screenshot("first-start");

    // F1 in the configuration window opens the help.
    ASSERT_TRUE(FocusWindow(*frame));
    ASSERT_TRUE(PressKeys({"F1"}));
    EXPECT_TRUE(WaitUntil([] { return HelpWindow().has_value(); }));

    ChooseExit(icon);  // the frame is shown: Exit asks first
    AnswerDialog();
    EXPECT_EQ(program->WaitForExit(), 0);
    EXPECT_NE(Read(ProfileFolder() + "/corvonest.cps").find("x="), std::string::npos);
}

// Each case starts a fresh program and checks, while the command menu is open, whether the
// configuration window is up.
TEST_F(CorvonestProgramTest, CommandLineDecidesWhetherTheConfigurationShows) {
    struct Case {
        Strings arguments;
        bool shown;
    } kCases[] = {
        {{}, false},
        {{"-cmd"}, true},
        {{"-profile", "Work", "-cmd"}, false},  // -cmd only counts as the first argument
        {{"-cmd", "x", "y"}, true},
    };
    // Both profiles exist so that "-profile Work" finds one.
    WriteProfile();
    WriteProfile("", "Work");
    for (const Case& c : kCases) {
        auto program = Start(c.arguments);
        const XWindow icon = WaitForIcon();
        // The menu shows only once start-up is over.
        OpenCommandMenu(icon);
        EXPECT_EQ(Frame().has_value(), c.shown) << ::testing::PrintToString(c.arguments);
        // Escape closes the menu; if the next right click comes while it is still closing,
        // OpenCommandMenu clicks again.
        ASSERT_TRUE(PressKeys({"Escape"}));
        ChooseExit(icon);
        // With the configuration window shown, Exit asks for confirmation, as in the first test.
        if (c.shown) {
            AnswerDialog();
        }
        EXPECT_EQ(program->WaitForExit(), 0);
    }
}

// Waits for the start-up synchronisation to finish, so the left-click menu already holds the
// Firefox links.
TEST_F(CorvonestProgramTest, LeftClickShowsTheBooksetAndOpensTheChosenLink) {
    WriteProfile("SyncAtStartup=1\r\nSaveLog=1\r\n");
    auto program = Start();
    const XWindow icon = WaitForIcon();
    ASSERT_TRUE(WaitUntil([&] {
        return Read(ProfileFolder() + "/corvonest.log").find("Syncronize completed.") !=
               std::string::npos;
    }));

    ASSERT_TRUE(ClickAt(icon.CenterX(), icon.CenterY()));
    ASSERT_TRUE(WaitUntil([] { return ShownMenu().has_value(); }));
    // Into "Folder F", down to its second link.
    ASSERT_TRUE(PressKeys({"Down", "Right", "Down"}));
    Screenshot("web-links-menu");
    ASSERT_TRUE(PressKeys({"Return"}));
    ASSERT_TRUE(WaitUntil([&] { return Read(OpenedFile()) == "http://b.example/\n"; }))
        << Read(OpenedFile());

    ASSERT_TRUE(ClickAt(icon.CenterX(), icon.CenterY()));
    ASSERT_TRUE(WaitUntil([] { return ShownMenu().has_value(); }));
    // opened.txt keeps growing, so the expected text is both links in order, one per line.
    ASSERT_TRUE(PressKeys({"Up", "Return"}));  // "Corvonest Home", the last item
    ASSERT_TRUE(WaitUntil([&] {
        return Read(OpenedFile()) ==
               std::string("http://b.example/\n") + kDefaultProductSite + "\n";
    })) << Read(OpenedFile());

    ChooseExit(icon);
    EXPECT_EQ(program->WaitForExit(), 0);
}

// Button 1 clicked twice counts as a double click, which must start one synchronisation and no
// menu.
TEST_F(CorvonestProgramTest, DoubleClickSynchronisesOnceAndOpensNoMenu) {
    WriteProfile("SaveLog=1\r\n");
    auto program = Start();
    const XWindow icon = WaitForIcon();
    ASSERT_TRUE(ClickAt(icon.CenterX(), icon.CenterY(), 1, 2));
    const std::string log = ProfileFolder() + "/corvonest.log";
    ASSERT_TRUE(
        WaitUntil([&] { return Read(log).find("Syncronize completed.") != std::string::npos; }));
    // Longer than the single click's delay: a menu would be up by now.
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(ShownMenu().has_value());
    const std::string text = Read(log);
    // find and rfind are equal only when the line occurs at most once; the completion already
    // awaited rules out zero.
    EXPECT_EQ(text.find("Syncronize started."), text.rfind("Syncronize started.")) << text;
    // The synchronised bookset is written into the profile folder.
    EXPECT_TRUE(IsFile(ProfileFolder() + "/bookmarks.cbm"));

    ChooseExit(icon);
    EXPECT_EQ(program->WaitForExit(), 0);
}

// The handler captures the mutex, condition and flag by reference; the server is declared after
// them, so it is destroyed before them.
TEST_F(CorvonestProgramTest, ExitDuringARunWaitsUntilTheRunIsOver) {
    // The server holds the download until the test lets it go.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    TestHttpServer server([&](const HttpRequest& request) {
        // The upload answers at once, and every other request blocks, so the run stalls on its
        // download.
        if (request.target == "/upload/") {
            return MakeReply(200, "OK", "SUCCESS");
        }
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate catches a release that comes before the wait or a spurious wake-up; 60s
        // keeps a forgotten release from hanging the server for good.
        released.wait_for(lock, 60s, [&] { return release; });
        return MakeReply(200, "OK");
    });
    WriteProfile("SaveLog=1\r\nSyncWithServer=1\r\nBookSetID=1\r\nServerHost=" +
                 server.HostAndPort() + "\r\nUserName=jo\r\nPassword=secret\r\n");
    auto program = Start();
    const XWindow icon = WaitForIcon();
    ASSERT_TRUE(ClickAt(icon.CenterX(), icon.CenterY(), 1, 2));
    ChooseExit(icon);

    // A second after Exit, the program must still be alive because the run is held.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(program->Running());
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    // The notify comes after the lock is dropped, so the woken handler can take it at once.
    released.notify_all();
    EXPECT_EQ(program->WaitForExit(), 0);
    const std::string log = Read(ProfileFolder() + "/corvonest.log");
    EXPECT_NE(log.find("Syncronize completed."), std::string::npos) << log;
    // Exit, once the run is over, still writes the profile with its "x=" entry.
    EXPECT_NE(Read(ProfileFolder() + "/corvonest.cps").find("x="), std::string::npos);
}

// Without a tray, Start does not wait and TrayIcon stays empty. The program instead shows a
// message and then the configuration window, whose close button asks before exiting.
TEST_F(CorvonestProgramTest, WithoutATrayTheConfigurationIsTheWayInAndOut) {
    tray.reset();
    WriteProfile();
    auto program = Start();
    std::optional<XWindow> message;
    ASSERT_TRUE(WaitUntil([&] { return (message = Dialog()).has_value(); }));
    Screenshot("no-tray-message");
    AnswerDialog();

    std::optional<XWindow> frame;
    ASSERT_TRUE(WaitUntil([&] { return (frame = Frame()).has_value(); }));
    ASSERT_TRUE(RequestClose(*frame));  // the close button
    AnswerDialog();                     // "Are you sure you want to exit?" Yes
    EXPECT_EQ(program->WaitForExit(), 0);
}

// One folder with 100000 links, written straight into the profile's bookset, so no synchronisation
// is needed.
TEST_F(CorvonestProgramTest, AHundredThousandLinksOpenInTheMenuAndTheProgramKeepsAnswering) {
    BookmarkNode root;
    BookmarkNode* big = testing_trees::Add(root, NodeKind::Folder, "Everything");
    for (int i = 0; i < 100000; ++i) {
        testing_trees::Add(*big, NodeKind::Link, "Page " + std::to_string(i),
                           "http://example.org/" + std::to_string(i));
    }
    WriteProfile();
    WriteFileAtomically(ProfileFolder() + "/bookmarks.cbm", FormatBookset(root, "default"));

    auto program = Start();
    const XWindow icon = WaitForIcon();
    ASSERT_TRUE(ClickAt(icon.CenterX(), icon.CenterY()));
    ASSERT_TRUE(WaitUntil([] { return ShownMenu().has_value(); }));
    // Into the folder and its first run of entries, to the second link there.
    ASSERT_TRUE(PressKeys({"Down", "Right", "Right", "Down", "Return"}));
    // The links are numbered from 0, so the second link is the one ending in /1.
    ASSERT_TRUE(WaitUntil([&] { return Read(OpenedFile()) == "http://example.org/1\n"; }))
        << Read(OpenedFile());

    // Opening the command menu after this proves the program still answers clicks.
    OpenCommandMenu(icon);
    ASSERT_TRUE(PressKeys({"Escape"}));
    ChooseExit(icon);
    EXPECT_EQ(program->WaitForExit(), 0);
}

TEST_F(CorvonestProgramTest, SplashAtStartAndHelpFromTheMenu) {
    ExpectSplashAndHelp(CORVONEST_PROGRAM);
}

// Installs the build under a prefix in the isolated home, checks the installed files, and then
// runs the installed binary through the same splash and help check.
TEST_F(CorvonestProgramTest, InstalledItFindsItsFilesAndIsADesktopCitizen) {
    const std::string prefix = home.Folder() / "usr";
    const std::string command = std::string(CORVONEST_CMAKE) + " --install " + CORVONEST_BUILD_DIR +
                                " --prefix " + prefix + " >/dev/null";
    // The output is discarded; a non-zero result from std::system means the install failed.
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* file :
         {"bin/corvonest", "bin/corvonest-cli", "share/corvonest/corvonest.png",
          "share/corvonest/corvonest.htb", "share/corvonest/license.txt",
          "share/applications/corvonest.desktop", "share/icons/hicolor/16x16/apps/corvonest.png",
          "share/icons/hicolor/32x32/apps/corvonest.png",
          "share/icons/hicolor/48x48/apps/corvonest.png"}) {
        EXPECT_TRUE(IsFile(prefix + "/" + file)) << file;
    }
    const std::string entry = Read(prefix + "/share/applications/corvonest.desktop");
    // The newlines on both sides make these whole-line matches, so "Exec=corvonest-cli" would not
    // count.
    EXPECT_NE(entry.find("\nExec=corvonest\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=corvonest\n"), std::string::npos) << entry;
    ExpectSplashAndHelp(prefix + "/bin/corvonest");
}

}  // namespace
