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

double ResidentMiB() {
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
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
    if (!LoadBookmarks(2, path, *root, run)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return;
    }
    const double treeMiB = HeapMiB() - heapBefore;

    // What a run does on its own thread at its end.
    std::shared_ptr<const WebLinkTree> tree;
    const double copyMs = Best([&] { tree = std::make_shared<const WebLinkTree>(*root); });
    root.reset();
    const double heapWithCopy = HeapMiB();
    const double copyMiB = heapWithCopy - heapBefore;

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
    const double menuMiB = HeapMiB() - heapWithCopy;
    links->Collapse();

    std::printf("| %s | %zu | %.1f | %.1f | %.2f | %.1f | %zu | %.1f | %.1f | %.1f | %.1f |\n",
                path.c_str(), tree->Size(), treeMiB, copyMs, swapMs, showMs, folderItems,
                folderMs, copyMiB, menuMiB, ResidentMiB());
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
        std::printf("| file | entries | Bookset tree MiB | copy ms (run's thread) | swap ms "
                    "(GUI thread) | menu shown ms | biggest folder items | folder filled and "
                    "laid out ms | copy MiB | open menus MiB | resident MiB |\n");
        std::printf("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
        for (const std::string& file : files) {
            Measure(file, anchor);
        }
    }
    wxEntryCleanup();
    return 0;
}
