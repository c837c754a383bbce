// CorvoApp: the tray program's application object, from start-up to exit.
#include "ui/corvo_app.h"

#include <string>
#include <vector>

#include <wx/filesys.h>
#include <wx/fs_inet.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/log.h>

#include "app/single_instance.h"
#include "platform/process_memory.h"
#include "ui/corvo_config_frame.h"
#include "ui/desktop_shell.h"
#include "ui/display_text.h"
#include "ui/program_info.h"
#include "ui/splash.h"

// The memory setting and the toolkit choice are made before the base Initialize(), because that
// call is what starts the toolkit.
bool CorvoApp::Initialize(int& argc, wxChar** argv) {
    GrowMemoryInLargeSteps();
    PreferX11Toolkit();
    return wxApp::Initialize(argc, argv);
}

bool CorvoApp::OnInit() {
    // When another copy already holds the lock, returning false here ends the process before any
    // window or settings file is touched.
    if (!ClaimSingleInstance(instanceLock)) {
        return false;
    }
    wxInitAllImageHandlers();
    wxFileSystem::AddHandler(new wxInternetFSHandler);
    // The help book is a zip file of pages.
    wxFileSystem::AddHandler(new wxZipFSHandler);
    const wxString name = TranslatedText("Corvonest");
    SetClassName(name);
    SetAppName(name);
    SetVendorName("Duskfield");

    // The command line is copied as narrow strings in the local character set, the form
    // Profile::Resolve() and the "-cmd" test below work with.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(argv[i].mb_str(wxConvLocal));
    }
    profile.Resolve(arguments);

    // The order matters: ResolveProfileFiles() creates the run controller and fixes the file
    // paths, so LoadSettings() and any run before it would find nothing to work with.
    frame = new CorvoConfigFrame(profile, store, name);
    frame->ResolveProfileFiles();
    frame->LoadSettings();

    if (frame->Settings().SyncAtStartup) {
        frame->StartSync(false);
    } else {
        frame->LoadBookset();
    }

    // A new user starts where browsers are added; without a tray the frame is the way in.
    const bool commandMode = arguments.size() >= 2 && arguments[1] == "-cmd";
    if (commandMode || frame->Browsers().empty() || !frame->HasTrayIcon()) {
        frame->ShowConfiguration();
    }

    if (frame->Settings().SplashAtStartup) {
        wxImage picture;
        {
            // Silences the toolkit's own error box when the picture is missing; an unreadable
            // picture just means no splash.
            wxLogNull quiet;
            picture.LoadFile(FromPath(ProgramFilePath(profile.ProgramFolder(), "corvonest.png")),
                             wxBITMAP_TYPE_PNG);
        }
        if (picture.IsOk()) {
            ShowSplash(wxBitmap(picture), frame);
        }
        // Lets the splash paint before the message loop starts.
        Yield(true);
    }
    return true;
}

int CorvoApp::OnExit() {
    store.CloseSettings();
    instanceLock.Release();
    return 0;
}

CorvoApp* RunningCorvoApp() {
    return dynamic_cast<CorvoApp*>(wxApp::GetInstance());
}
