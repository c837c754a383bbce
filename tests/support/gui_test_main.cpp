// The main of the window tests: the toolkit is up with its windows on the test X server, and an
// event loop is active for the whole run, as in the program under test.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

#include "platform/file_system.h"
#include "support/temp_folder.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();  // listing needs no display
    }
    // The toolkit keeps the home folder it first sees (recent files, settings): one of the run's
    // own, as each test sets its own again.
    TempFolder home;
    for (auto [variable, folder] :
         {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "data"},
          std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"}}) {
        CreateFolderTree(home / folder);
        setenv(variable, (home / folder).c_str(), 1);
    }
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    // The default web browser is a stand-in that notes what it was asked to open, whichever way
    // the toolkit looks for it (the desktop's handler for http and https, or $BROWSER); the
    // machine's own applications stay out of sight.
    CreateFolderTree(home / "share");
    for (const char* shared : {"mime", "icons", "themes", "glib-2.0", "fonts"}) {
        symlink((std::string("/usr/share/") + shared).c_str(), (home / "share/" + shared).c_str());
    }
    setenv("XDG_DATA_DIRS", (home / "share").c_str(), 1);
    const std::string browser = home.Write(
        "bin/test-browser", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$CORVONEST_BROWSER_LOG\"\n");
    chmod(browser.c_str(), 0755);
    setenv("BROWSER", browser.c_str(), 1);
    setenv("CORVONEST_BROWSER_LOG", (home / "browser.log").c_str(), 1);
    home.Write("data/applications/test-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + browser +
                   " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    home.Write("config/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n"
               "x-scheme-handler/https=test-browser.desktop\n");
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "The window tests need an X display (run them under xvfb-run).\n");
        return 1;
    }
    wxInitAllImageHandlers();
    int result = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return result;
}
