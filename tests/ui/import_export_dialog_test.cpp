// Tests of the import/export dialog driven as a user would: each button's chooser, the run it
// starts, a cancelled chooser, and an export over an existing file.
#include "ui/import_export_dialog.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/frame.h>

#include "app/run_controller.h"
#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_node.h"
#include "platform/file_system.h"
#include "support/bookmark_trees.h"
#include "support/gui_driver.h"
#include "support/recording_host.h"
#include "support/scoped_environment.h"

namespace {

using Strings = std::vector<std::string>;
using testing_trees::TopLevelUrls;

// Fixture that drives the import/export dialog inside a scratch home folder. The recorder's choose
// hook logs every folder or file chooser the dialog opens, and the run controller reads and writes
// a bookset file under that home.
class ImportExportTest : public ::testing::Test {
protected:
    // FAVORITES is unset so the variable from the machine running the tests does not reach the
    // code under test; both the home and the profile folder exist before any run.
    ImportExportTest() {
        home.Environment().Unset("FAVORITES");
        CreateFolderTree(home.Home());
        CreateFolderTree(home.Folder() / "profile");
        frame->Show();
        // Each chooser is logged as one "|"-joined line. Folder choosers keep only the
        // wxDD_DIR_MUST_EXIST style bit, file choosers only the open, save and overwrite-prompt
        // bits, so the expected strings do not depend on other style bits.
        recorder.choose = [this](wxDialog& dialog) {
            if (auto* folder = dynamic_cast<wxDirDialog*>(&dialog)) {
                choosers.push_back("folder|" + folder->GetMessage().utf8_string() + "|" +
                                   std::to_string(folder->GetWindowStyle() & wxDD_DIR_MUST_EXIST));
            } else if (auto* file = dynamic_cast<wxFileDialog*>(&dialog)) {
                choosers.push_back("file|" + file->GetMessage().utf8_string() + "|" +
                                   file->GetWildcard().utf8_string() + "|" +
                                   std::to_string(file->GetWindowStyle() &
                                                  (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT)));
            }
            return int(wxID_NONE);
        };
    }
    // Waiting for idle first lets a started import or export finish while the controller, host and
    // frame it was given still exist.
    ~ImportExportTest() override {
        runs.WaitUntilIdle();
        frame->Destroy();
    }

    // Returns null until the frame's button handler has shown the dialog modally, which is what
    // every script step polls for before clicking.
    static ImportExportDialog* OpenDialog() {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<ImportExportDialog*>(window);
            if (dialog != nullptr && dialog->IsModal()) {
                return dialog;
            }
        }
        return nullptr;
    }

    // Presses the dialog's button `label`, then answers its chooser with `typed` (Escape when
    // empty), and returns whether a run started.
    bool Use(bool exportMode, const char* label, const std::string& typed) {
        // Clear drops the steps of an earlier call. The steps below are only queued here, and
        // Drive carries them out around its call to Run.
        script.Clear();
        // The order matters: the button can only be found once the dialog is open, and the
        // chooser's start folder is recorded before the chooser is answered, so startFolders gains
        // one entry per chooser.
        script.WaitFor("the dialog", [] { return OpenDialog() != nullptr; })
            .Then([label] { gui::Click(gui::FindByLabel(OpenDialog(), label)); })
            .WaitFor("the chooser", [this] { return recorder.openChooser != nullptr; })
            .Then([this] { startFolders.push_back(gui::ChooserFolder(recorder)); });
        // An empty answer cancels the chooser. CancelledChooserStartsNothing relies on this to get
        // false back.
        if (typed.empty()) {
            script.Then([this] { gui::CancelChooser(recorder); });
        } else {
            script.Answer(recorder, typed);
        }
        // started is Run's result. Failure is empty when every queued step ran. Waiting for idle
        // makes the run's files and log lines visible before the caller checks them.
        const bool started = script.Drive([this, exportMode] { return Run(exportMode); });
        EXPECT_EQ(script.Failure(), "");
        runs.WaitUntilIdle();
        return started;
    }

    // The frame's Import (or Export) button.
    bool Run(bool exportMode) {
        // The callback hands the browser kind and path settled on in the dialog to StartExport or
        // StartImport, chosen by exportMode.
        return ImportOrExport(
            frame, exportMode, [this, exportMode](BrowserType kind, const std::string& path) {
                return exportMode ? runs.StartExport(kind, path) : runs.StartImport(kind, path);
            });
    }

    // Members are built in this order: home must exist before bookset and runs use its folder, and
    // runs needs runHost, settings, browsers and bookset built first.
    IsolatedHome home;
    // The bookset given to the run controller. After imports, the tests read its top-level URLs
    // from here.
    std::string bookset = home.Folder() / "profile/bookmarks.cbm";
    // The frame is released with Destroy in the destructor, not with delete.
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Corvonest");
    AppSettings settings;
    BrowserList browsers;
    RecordingHost runHost;
    RunController runs{runHost, settings, browsers, bookset, home.Folder() / "profile/Backup"};
    gui::Script script;
    gui::DialogRecorder recorder;
    // One line per chooser opened, in the order they opened, as built by the recorder hook.
    Strings choosers;
    Strings startFolders;
};

// Imports an HTML file and a Favorites folder, exports the bookset as XML, then imports that XML
// back. It checks the URLs, the log lines and each chooser's settings.
TEST_F(ImportExportTest, EachButtonStartsARunOfItsKind) {
    const std::string html = home.Folder().Write(
        "in/bookmarks.html", testing_trees::NetscapeFileOfUrls({"http://html/"}));
    const std::string favorites = home.Folder() / "in/Favs";
    home.Folder().Write("in/Favs/Fav.url", "[InternetShortcut]\r\nURL=http://fav/\r\n");
    ASSERT_TRUE(Use(false, "bookmarks.html", html));
    ASSERT_TRUE(Use(false, "Favorites Folder", favorites));
    EXPECT_EQ(TopLevelUrls(BrowserType::BooksetFile, bookset),
              (Strings{"http://fav/", "http://html/"}));

    const std::string xml = home.Folder() / "out/export.xml";
    CreateFolderTree(home.Folder() / "out");
    ASSERT_TRUE(Use(true, "Corvonest XML", xml));
    EXPECT_EQ(TopLevelUrls(BrowserType::BooksetFile, xml),
              (Strings{"http://fav/", "http://html/"}));
    // Importing the file just exported checks that the export can be read back as an import
    // source.
    ASSERT_TRUE(Use(false, "Corvonest XML", xml));

    const Strings lines = runHost.Lines();
    for (const char* line :
         {"- Mozilla Import Bookmarks imported.", "- Internet Explorer Import Favorites imported.",
          "Export completed.", "- Corvonest XML Import Bookmarks imported."}) {
        // The log lines come from all four runs. Each expected line must appear somewhere in the
        // log, in any order.
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
    const std::string html_ = "Bookmarks file (*.html)|*.html|All files (*.*)|*.*|";
    // Four choosers in call order: HTML import opens a file, the Favorites import picks a folder
    // that must exist, the XML export saves with an overwrite prompt, and the XML import opens a
    // file.
    EXPECT_EQ(choosers,
              (Strings{"file|Browse Bookmarks File|" + html_ + std::to_string(wxFD_OPEN),
                       "folder|Select a Directory|" + std::to_string(wxDD_DIR_MUST_EXIST),
                       "file|Browse Corvonest XML File|Corvonest XML (*.xml)|*.xml|All files "
                       "(*.*)|*.*|" +
                           std::to_string(wxFD_SAVE | wxFD_OVERWRITE_PROMPT),
                       "file|Browse Corvonest XML File|Corvonest XML (*.xml)|*.xml|All files "
                       "(*.*)|*.*|" +
                           std::to_string(wxFD_OPEN)}));
}

TEST_F(ImportExportTest, CancelledChooserStartsNothing) {
    for (const char* label : {"Favorites Folder", "bookmarks.html", "Corvonest XML"}) {
        EXPECT_FALSE(Use(false, label, "")) << label;
        EXPECT_FALSE(Use(true, label, "")) << label;
    }
    EXPECT_TRUE(runHost.Lines().empty());
    // Three buttons in both modes give six choosers, all cancelled. The empty log shows that no
    // run wrote anything.
    EXPECT_EQ(choosers.size(), 6u);

    // The dialog's close box, as the window manager sends it.
    script.Clear();
    // Closing the dialog itself, rather than one of its choosers, must also make Run return false.
    script.WaitFor("the dialog", [] { return OpenDialog() != nullptr; }).Then([] {
        OpenDialog()->Close();
    });
    EXPECT_FALSE(script.Drive([this] { return Run(false); }));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_TRUE(runHost.Lines().empty());
}

TEST_F(ImportExportTest, ExportAsksBeforeReplacingAFile) {
    const std::string html =
        home.Folder().Write("in/bookmarks.html", testing_trees::NetscapeFileOfUrls({"http://in/"}));
    // The import first gives the bookset a URL, so the later export has content to write.
    ASSERT_TRUE(Use(false, "bookmarks.html", html));
    // The target already holds text. It still reads "keep me" afterwards only if the refused
    // export left it alone.
    const std::string target = home.Folder().Write("out/bookmarks.html", "keep me");
    std::string question;

    // Escape answers the question No, a second one closes the chooser.
    script.Clear();
    // This script waits for the overwrite question after the chooser is answered. It copies the
    // question's text before pressing Escape, because NativeQuestion returns empty once the
    // question is gone.
    script.WaitFor("the dialog", [] { return OpenDialog() != nullptr; })
        .Then([] { gui::Click(gui::FindByLabel(OpenDialog(), "bookmarks.html")); })
        .WaitFor("the chooser", [this] { return recorder.openChooser != nullptr; })
        .Answer(recorder, target)
        .WaitFor("the question", [&] { return !gui::NativeQuestion().empty(); })
        .Then([&] { question = gui::NativeQuestion(); })
        .Shot("export-replace-question")
        .Then([] { gui::PressInNativeQuestion(WXK_ESCAPE); })
        .WaitFor("the question answered", [] { return gui::NativeQuestion().empty(); })
        .Then([this] { gui::CancelChooser(recorder); });
    // Refusing the replace starts no run, so Run returns false.
    EXPECT_FALSE(script.Drive([this] { return Run(true); }));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_NE(question.find("already exists"), std::string::npos) << question;
    EXPECT_EQ(home.Folder().Read("out/bookmarks.html"), "keep me");

    // Return takes the question's default, Replace.
    script.Clear();
    script.WaitFor("the dialog", [] { return OpenDialog() != nullptr; })
        .Then([] { gui::Click(gui::FindByLabel(OpenDialog(), "bookmarks.html")); })
        .WaitFor("the chooser", [this] { return recorder.openChooser != nullptr; })
        .Answer(recorder, target)
        .WaitFor("the question", [] { return !gui::NativeQuestion().empty(); })
        .Then([] { gui::PressInNativeQuestion(WXK_RETURN); });
    EXPECT_TRUE(script.Drive([this] { return Run(true); }));
    EXPECT_EQ(script.Failure(), "");
    // Drive returns once the run has started; waiting for idle lets the export finish before the
    // target is read back as a Mozilla bookmarks file.
    runs.WaitUntilIdle();
    EXPECT_EQ(TopLevelUrls(BrowserType::Mozilla, target), Strings{"http://in/"});
}

}  // namespace
