// Benchmark of the tray's web links menu over big Booksets: the copy a run makes at its end, the
// swap on the GUI thread, opening the menu and its biggest folder, and the memory it all holds.
// Needs an X display (tests/ui/with-display gives one); run by bench/run-web-links.
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"
#include "ui/web_link_tree.h"
#include "ui/web_links_menu.h"

namespace {

constexpr int kRepetitions = 5;

struct Target {
    std::string what;
    bool met;
};
std::vector<Target> targets;

class ReadRun : public BookmarkRun {
public:
    const BookmarkNode* Root() const override { return nullptr; }
    bool StopRequested() const override { return false; }
    bool DeleteMissing() const override { return false; }
    int SourceCount() const override { return 1; }
};

// Bytes the allocator has handed out and not taken back.
double HeapMiB() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// The set a file belongs to: the name of its folder, as the generator writes them.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t before =
        slash == std::string::npos || slash == 0 ? std::string::npos : path.rfind('/', slash - 1);
    return slash == std::string::npos ? path : path.substr(before + 1, slash - before - 1);
}

// The best wall time of `work` in milliseconds.
double Best(const std::function<void()>& work) {
    double best = 1e18;
    for (int i = 0; i < kRepetitions; ++i) {
        wxStopWatch watch;
        work();
        best = std::min(best, watch.TimeInMicro().ToDouble() / 1000.0);
    }
    return best;
}

// Milliseconds from asking the toolkit to pop `menu` up until it is on the screen; the menu is
// taken down again at once.
double TimeToShow(wxWindow& anchor, wxMenu& menu) {
    wxStopWatch watch;
    double shown = -1;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { gtk_menu_popdown(GTK_MENU(menu.m_menu)); });
    menu.Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        if (event.GetMenu() == &menu && shown < 0) {
            shown = watch.TimeInMicro().ToDouble() / 1000.0;
            closer.StartOnce(10);
        }
    });
    anchor.PopupMenu(&menu, 0, 0);
    return shown;
}

// The folder (or run of entries) with the most items directly in it, filled.
wxMenu* FillBiggestFolder(WebLinksMenu& links) {
    wxMenu* biggest = nullptr;
    size_t most = 0;
    for (wxMenuItem* item : links.Menu().GetMenuItems()) {
        if (wxMenu* sub = item->GetSubMenu()) {
            links.FillSubMenu(*sub);
            if (sub->GetMenuItemCount() > most) {
                most = sub->GetMenuItemCount();
                biggest = sub;
            }
        }
    }
    // A folder divided into runs: its first run is what opens next.
    if (biggest != nullptr && biggest->GetMenuItemCount() > 0 &&
        biggest->FindItemByPosition(0)->IsSubMenu()) {
        wxMenu* run = biggest->FindItemByPosition(0)->GetSubMenu();
        links.FillSubMenu(*run);
        return run;
    }
    return biggest;
}

void Measure(const std::string& path, wxWindow& anchor) {
    const double heapBefore = HeapMiB();
    auto root = std::make_unique<BookmarkNode>();
    ReadRun run;
    if (!LoadBookmarks(BrowserType::Mozilla, path, *root, run)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return;
    }
    const double treeMiB = HeapMiB() - heapBefore;

    // What a run does on its own thread at its end.
    std::shared_ptr<const WebLinkTree> tree;
    const double copyMs = Best([&] { tree = std::make_shared<const WebLinkTree>(*root); });
    root.reset();
    const double heapWithCopy = HeapMiB();

    // What the GUI thread does when the run's end reaches it, and then when the menu opens.
    std::unique_ptr<WebLinksMenu> links;
    const double swapMs = Best([&] { links = std::make_unique<WebLinksMenu>(tree); });
    const double showMs = TimeToShow(anchor, links->Menu());
    links->Collapse();
    size_t folderItems = 0;
    const double folderMs = Best([&] {
        links->Collapse();
        wxMenu* folder = FillBiggestFolder(*links);
        folderItems = folder != nullptr ? folder->GetMenuItemCount() : 0;
        if (folder != nullptr) {
            // Lays the folder's menu out as showing it does.
            gtk_widget_show_all(folder->m_menu);
            GtkRequisition size;
            gtk_widget_get_preferred_size(folder->m_menu, &size, nullptr);
        }
    });
    const double browsingMiB = HeapMiB() - heapWithCopy;
    links->Collapse();
    const double heldMiB = HeapMiB() - heapBefore;

    std::printf("| %s | %zu | %.1f | %.1f | %.2f | %.1f | %zu | %.1f | %.1f | %.1f |\n",
                FileNameOf(path).c_str(), tree->Size(), treeMiB, copyMs, swapMs, showMs,
                folderItems, folderMs, heldMiB, browsingMiB);
    targets.push_back(
        {FileNameOf(path) + ": the GUI thread's part of the rebuild under 100 ms", swapMs < 100});
    targets.push_back({FileNameOf(path) + ": the menu and its biggest folder open within 1 s",
                       showMs < 1000 && folderMs < 1000});
    targets.push_back({FileNameOf(path) + ": under 50 MiB held for the menu", heldMiB < 50});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s BOOKMARKS.html...\n", argv[0]);
        return 2;
    }
    std::vector<std::string> files(argv + 1, argv + argc);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "an X display is needed\n");
        return 1;
    }
    wxInitAllImageHandlers();
    {
        wxFrame anchor(nullptr, wxID_ANY, "anchor", wxPoint(0, 0), wxSize(10, 10));
        anchor.Show();
        std::printf(
            "| set | entries | run's tree MiB | copy ms | swap ms | menu shown ms | "
            "biggest folder items | folders filled, biggest laid out ms | held MiB | "
            "browsing MiB |\n");
        std::printf("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
        for (const std::string& file : files) {
            Measure(file, anchor);
        }
    }
    std::printf("\n");
    for (const Target& target : targets) {
        std::printf("- %s: %s\n", target.what.c_str(), target.met ? "pass" : "FAIL");
    }
    wxEntryCleanup();
    return 0;
}
