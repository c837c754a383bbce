// The main of the window tests: the toolkit with its GUI is up for the whole run, on the display
// the test runner gives, with an event loop active as in the program; modal dialogs are answered
// by script, assertions fail the test, and the run has a home and a web browser of its own.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include "platform/file_system.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

namespace {

void FailOnAssert(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message) {
    ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << function.utf8_str() << ": "
                                          << condition.utf8_str() << " " << message.utf8_str();
}

// The toolkit keeps the home folder it first sees (recent files, settings): one of the run's own,
// as each test sets its own again. The default web browser is a stand-in that notes what it was
// asked to open, whichever way the toolkit looks for it (the desktop's handler for http and
// https, or $BROWSER); the machine's own applications stay out of sight.
void IsolateTheRun(const TempFolder& run) {
    for (auto [variable, folder] :
         {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "data"},
          std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"}}) {
        CreateFolderTree(run / folder);
        setenv(variable, (run / folder).c_str(), 1);
    }
    setenv("GSETTINGS_BACKEND", "memory", 1);
    CreateFolderTree(run / "share");
    for (const char* shared : {"mime", "icons", "themes", "glib-2.0", "fonts"}) {
        symlink((std::string("/usr/share/") + shared).c_str(), (run / "share/" + shared).c_str());
    }
    setenv("XDG_DATA_DIRS", (run / "share").c_str(), 1);
    const std::string browser = run.Write(
        "bin/test-browser", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$CORVONEST_BROWSER_LOG\"\n");
    chmod(browser.c_str(), 0755);
    setenv("BROWSER", browser.c_str(), 1);
    setenv("CORVONEST_BROWSER_LOG", (run / "browser.log").c_str(), 1);
    run.Write("data/applications/test-browser.desktop",
              "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + browser +
                  " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    run.Write("config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n"
              "x-scheme-handler/https=test-browser.desktop\n");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    TempFolder run;
    IsolateTheRun(run);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "The window tests need an X display (tests/ui/with-display).\n");
        return 1;
    }
    wxInitAllImageHandlers();
    wxSetAssertHandler(FailOnAssert);
    ScriptedDialogs::Instance();
    int failed = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        failed = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return failed;
}
