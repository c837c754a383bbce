// Tests of the news download against a loopback HTTP server: the news window and its place,
// the error messages, Cancel, a second click, untrusted links and what the page may not fetch.
#include "ui/product_news_download.h"

#include <functional>
#include <mutex>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "app/app_settings.h"
#include "app/settings_session.h"
#include "platform/file_system.h"
#include "support/gui_driver.h"
#include "support/scoped_environment.h"
#include "support/test_http_server.h"
#include "ui/product_news_dlg.h"
#include "ui/wx_please_wait_dlg.h"

namespace {

using Strings = std::vector<std::string>;

// The served page mixes a web link, a file link, a script link, a relative link, an image and a
// script. Each link uses a large font, which gives the simulated clicks a big target. The &amp; in
// the web link's href reaches the window as a plain &, which is the href the tests search for.
constexpr char kPage[] =
    "<html><body><h1>Fresh news</h1>"
    "<p><font size=\"7\"><a "
    "href=\"http://news.example.invalid/read?a=1&amp;b=2\">Web</a></font></p>"
    "<p><font size=\"7\"><a href=\"file:///etc/passwd\">File</a></font></p>"
    "<p><font size=\"7\"><a href=\"javascript:alert(1)\">Script</a></font></p>"
    "<p><font size=\"7\"><a href=\"/news/older\">Relative</a></font></p>"
    "<img src=\"/news/picture.png\"><script>document.write('ran')</script>"
    "</body></html>";

// Fixture that points the product site at a loopback test server whose reply can be swapped
// between downloads. The server records every request, so tests can check what was fetched.
class NewsTest : public ::testing::Test {
protected:
    // The frame gets a fixed place because the first news window is expected to open at exactly
    // the frame's rectangle.
    NewsTest() {
        frame->SetSize(120, 140, 520, 410);
        frame->Show();
        // Requests arrive at this address; the expected target "GET /news/" shows the download
        // adds that path to it.
        settings.ProductSite = "http://" + server.HostAndPort();
    }
    // news is released before the frame it was given is destroyed.
    ~NewsTest() override {
        news.reset();
        frame->Destroy();
    }

    std::string SettingsPath() const { return home.Folder() / "corvonest.cps"; }

    // The server's handler takes the same mutex to copy the reply, so swapping it here does not
    // overlap a request being answered.
    void SetReply(HttpReply reply) {
        std::lock_guard<std::mutex> lock(mutex);
        this->reply = std::move(reply);
    }
    // Each request as "METHOD target", for example "GET /news/".
    Strings Targets() const {
        Strings targets;
        for (const HttpRequest& request : server.Requests()) {
            targets.push_back(request.method + " " + request.target);
        }
        return targets;
    }
    // Starts a download and waits for its end.
    void Download() {
        // Busy must be true right after Start, so the download ends later. RunUntil pumps events
        // until it does.
        news->Start();
        ASSERT_TRUE(news->Busy());
        ASSERT_TRUE(gui::RunUntil([this] { return !news->Busy(); }));
        gui::RunUntil([] { return false; }, 0.2);  // the window's first drawing
    }
    // Where the link to `href` is on the screen, as the news window shows it.
    wxPoint LinkOnScreen(const wxString& href) {
        // Walks the HTML window's cell tree depth first, siblings through GetNext and children
        // through GetFirstChild, and stops at the first cell whose link has exactly this href.
        wxHtmlWindow* view = news->NewsWindow()->HtmlView();
        std::function<const wxHtmlCell*(const wxHtmlCell*)> find =
            [&](const wxHtmlCell* cell) -> const wxHtmlCell* {
            for (; cell != nullptr; cell = cell->GetNext()) {
                if (cell->GetLink() != nullptr && cell->GetLink()->GetHref() == href) {
                    return cell;
                }
                if (const wxHtmlCell* found = find(cell->GetFirstChild())) {
                    return found;
                }
            }
            return nullptr;
        };
        const wxHtmlCell* cell = find(view->GetInternalRepresentation());
        EXPECT_NE(cell, nullptr) << href;
        if (cell == nullptr) {
            return {};
        }
        // The click point is the middle of the cell: its page position plus half its width and
        // height. That point is then moved by the scroll offset and turned into screen coordinates
        // for the mouse simulator.
        const wxPoint inPage = cell->GetAbsPos() + wxPoint(cell->GetWidth(), cell->GetHeight()) / 2;
        return view->ClientToScreen(view->CalcScrolledPosition(inPage));
    }

    IsolatedHome home;
    std::mutex mutex;
    // By default the server answers 200 with kPage as HTML; the failure tests replace this reply
    // through SetReply.
    HttpReply reply = MakeReply(200, "OK", kPage, "Content-Type: text/html\r\n");
    // Each request gets a copy of the reply current at that moment.
    TestHttpServer server{[this](const HttpRequest&) {
        std::lock_guard<std::mutex> lock(mutex);
        return reply;
    }};
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Corvonest");
    SettingsSession session;
    AppSettings settings;
    // Built from frame, session and settings, so those members must be declared above it.
    std::unique_ptr<ProductNewsDownload> news =
        std::make_unique<ProductNewsDownload>(frame, session, SettingsPath(), settings);
    gui::DialogRecorder recorder;
};

TEST_F(NewsTest, NewsIsShownAtItsPlaceAndTheWindowIsKept) {
    ASSERT_TRUE(server.Started());
    Download();
    ProductNewsDlg* window = news->NewsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetTitle(), "Corvonest News");
    EXPECT_EQ(window->StatusText()->GetLabel(), "Get the latest Corvonest News!");
    const wxString text = window->HtmlView()->ToText();
    EXPECT_TRUE(text.Contains("Fresh news")) << text;
    EXPECT_FALSE(text.Contains("ran")) << "no script runs";
    // With no saved place, the first window takes the frame's rectangle.
    EXPECT_EQ(window->GetRect(), frame->GetRect()) << "the frame's place the first time";
    // Only the page itself is requested; the image and links it names are not.
    EXPECT_EQ(Targets(), Strings{"GET /news/"}) << "nothing the page names is fetched";
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(news->PleaseWait(), nullptr);
    gui::Screenshot("news-window");

    // Closed, downloaded again: the same window, where it was left.
    window->SetSize(300, 200, 430, 330);
    gui::RunUntil([] { return false; }, 0.3);  // the display moves it in its own time
    // After Close the window is only hidden, so the next download must reuse the same object at
    // the rectangle it was left at.
    gui::Click(gui::FindByLabel(window, "Close"));
    ASSERT_TRUE(gui::RunUntil([window] { return !window->IsShown(); }));
    Download();
    EXPECT_EQ(news->NewsWindow(), window);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(window->GetRect(), wxRect(300, 200, 430, 330));

    // The frame's close notes the place; the next program finds the window there again.
    const std::optional<wxRect> geometry = news->CloseNewsWindow();
    ASSERT_TRUE(geometry);
    EXPECT_EQ(*geometry, wxRect(300, 200, 430, 330));
    EXPECT_FALSE(news->CloseNewsWindow()) << "forgotten once closed";
    // A new ProductNewsDownload reads the window's place from these News_x, News_y, News_w and
    // News_h keys in the Corvonest section, as the check at the end shows.
    SettingsStore& store = session.OpenSettings(SettingsPath());
    store.SetSection("Corvonest");
    store.WriteInt("News_x", geometry->x);
    store.WriteInt("News_y", geometry->y);
    store.WriteInt("News_w", geometry->width);
    store.WriteInt("News_h", geometry->height);
    session.CloseSettings();
    window->Destroy();
    // The fresh object has no window yet, so the rectangle it uses can only come from the settings
    // file.
    news = std::make_unique<ProductNewsDownload>(frame, session, SettingsPath(), settings);
    Download();
    ASSERT_NE(news->NewsWindow(), nullptr);
    EXPECT_EQ(news->NewsWindow()->GetRect(), wxRect(300, 200, 430, 330));
}

// Each failing reply must give exactly one error box with the program's caption, and no news
// window. A redirect counts as a failure, and a body one byte over kMaxPageBytes is refused as too
// large.
TEST_F(NewsTest, FailureShowsItsMessageAndNoWindow) {
    struct Case {
        HttpReply reply;
        std::string message;
    } const kCases[] = {
        {MakeReply(404, "Not Found"), "Downloading news error: 404 Not Found"},
        {MakeReply(500, "Internal Server Error", "oops"),
         "Downloading news error: 500 Internal Server Error"},
        {MakeReply(301, "Moved Permanently", "", "Location: http://elsewhere/\r\n"),
         "Downloading news error: 301 Moved Permanently"},
        {MakeReply(200, "OK", std::string(ProductNewsDownload::kMaxPageBytes + 1, 'x')),
         "Downloading news error: Response too large"},
    };
    for (const Case& c : kCases) {
        SetReply(c.reply);
        recorder.messages.clear();
        Download();
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].message, c.message);
        EXPECT_EQ(recorder.messages[0].caption, "Corvonest");
        EXPECT_TRUE(recorder.messages[0].style & wxICON_ERROR);
        EXPECT_EQ(news->NewsWindow(), nullptr);
    }

    // Here the failure comes from connecting, not from an HTTP status.
    settings.ProductSite = "http://127.0.0.1:1";  // nobody listens there
    recorder.messages.clear();
    Download();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].message, "Downloading news error: Connecting to server");
}

TEST_F(NewsTest, CancelDuringASlowAnswerShowsNothing) {
    // NoReply keeps the request open, so the please-wait box stays up long enough to be clicked.
    SetReply(NoReply());
    news->Start();
    ASSERT_NE(news->PleaseWait(), nullptr);
    ASSERT_TRUE(gui::RunUntil([this] { return server.Requests().size() == 1; }));
    EXPECT_FALSE(frame->IsEnabled()) << "the box is modal to the program";
    news->Start();  // a second click while it runs
    gui::Screenshot("news-please-wait");
    wxPleaseWaitDlg* box = news->PleaseWait();
    // After Cancel the box either shows the cancelling text or is already gone. The loop stops on
    // either, and the next check requires that the text was seen.
    gui::Click(box->FindWindow(wxID_CANCEL));
    wxStaticText* message = nullptr;
    ASSERT_TRUE(gui::RunUntil([&] {
        if (news->PleaseWait() == nullptr) {
            return true;
        }
        message = dynamic_cast<wxStaticText*>(
            gui::FindByLabel(news->PleaseWait(), "Canceling, please wait..."));
        return message != nullptr;
    }));
    EXPECT_NE(message, nullptr) << "the box says it is cancelling";
    ASSERT_TRUE(gui::RunUntil([this] { return !news->Busy(); }));
    gui::RunUntil([] { return false; }, 0.3);
    // A cancelled download shows no error and no window, and gives the frame its input back.
    EXPECT_TRUE(recorder.messages.empty()) << recorder.messages[0].message;
    EXPECT_EQ(news->NewsWindow(), nullptr);
    EXPECT_EQ(news->PleaseWait(), nullptr);
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_EQ(server.Requests().size(), 1u) << "the second click was ignored";
}

// Clicks every link in turn with simulated mouse events. Only the http link may reach the browser,
// and no click may change the page or cause another request to the server.
TEST_F(NewsTest, OnlyWebLinksOpenInTheBrowser) {
    Download();
    ASSERT_NE(news->NewsWindow(), nullptr);
    const size_t visitsBefore = gui::BrowserVisits().size();
    const wxString page = news->NewsWindow()->HtmlView()->ToText();
    for (const char* href : {"file:///etc/passwd", "javascript:alert(1)", "/news/older",
                             "http://news.example.invalid/read?a=1&b=2"}) {
        wxUIActionSimulator simulator;
        simulator.MouseMove(LinkOnScreen(href));
        simulator.MouseClick();
        gui::RunUntil([] { return false; }, 0.3);
    }
    // The visit can arrive after the clicks are done, so the test waits for it. It then waits one
    // more second so a stray later visit would also be counted.
    ASSERT_TRUE(gui::RunUntil([&] { return gui::BrowserVisits().size() > visitsBefore; }));
    gui::RunUntil([] { return false; }, 1);
    const Strings visits = gui::BrowserVisits();
    // Only visits after visitsBefore are compared, so entries recorded before this test do not
    // count.
    EXPECT_EQ(Strings(visits.begin() + long(visitsBefore), visits.end()),
              Strings{"http://news.example.invalid/read?a=1&b=2"});
    EXPECT_EQ(news->NewsWindow()->HtmlView()->ToText(), page) << "the page stays as it was";
    EXPECT_EQ(Targets(), Strings{"GET /news/"});
}

TEST(NewsLinkTest, WebAddressesOnly) {
    struct Case {
        const char* link;
        std::optional<std::string> opened;
    } const kCases[] = {
        {"http://example.org/a?b=1", "http://example.org/a?b=1"},
        {"HTTPS://example.org/", "HTTPS://example.org/"},
        {" https://example.org/x y\"z ", "https://example.org/x%20y%22z"},
        {"http://example.org/'\\<>`\x01", "http://example.org/%27%5C%3C%3E%60%01"},
        {"http://", std::nullopt},
        {"https:///etc/passwd", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"/relative", std::nullopt},
        {"ftp://example.org/", std::nullopt},
        {"mailto:a@example.org", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(product_news_dlg_internal::WebLinkToOpen(c.link), c.opened) << c.link;
    }
}

}  // namespace
