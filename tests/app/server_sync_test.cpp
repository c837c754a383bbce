// End-to-end synchronisations with a server: profiles sharing a Bookset through a test server
// on 127.0.0.1, the retry question, the deletion threshold, credentials, proxy and TLS.
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_controller.h"
#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookset_file.h"
#include "platform/file_system.h"
#include "support/bookmark_trees.h"
#include "support/bookset_server.h"
#include "support/forward_proxy.h"
#include "support/recording_host.h"
#include "support/scoped_environment.h"
#include "support/test_http_server.h"

namespace {

using Strings = std::vector<std::string>;
using testing_trees::BooksetXml;
using testing_trees::CollectUrls;
using testing_trees::NetscapeFileOfUrls;

// The user name and password hold '@', ':', '/' and '#', characters with a meaning inside a URL,
// so the tests can tell whether the credentials reach the server exactly as typed.
constexpr char kUser[] = "jo@home";
constexpr char kPassword[] = "p@ss:w/rd#1";
// A nonzero Bookset number shared by every Computer, and the key under which the tests read and
// replace the server's stored copy; a test below sets it to 0 instead.
constexpr int kBookSetId = 5;

// The addresses of the links in a bookmark file or Bookset text, sorted.
Strings UrlsOf(BrowserType kind, const std::string& path) {
    // The tree is read through a FakeRun bound to it, and the addresses are sorted so that
    // comparisons with the literal lists do not depend on the order in the file; duplicates are
    // kept, so an address listed twice appears twice.
    BookmarkNode root;
    testing_trees::FakeRun run(&root);
    LoadBookmarks(kind, path, root, run);
    Strings urls;
    CollectUrls(root, urls);
    std::sort(urls.begin(), urls.end());
    return urls;
}

// Reads Bookset XML from text, such as the copy the server stores, with the same sorting as
// UrlsOf; the parser's result is not checked, so unreadable text shows up as an empty list.
Strings UrlsOfText(const std::string& xml) {
    BookmarkNode root;
    ParseBookset(xml, root);
    Strings urls;
    CollectUrls(root, urls);
    std::sort(urls.begin(), urls.end());
    return urls;
}

// One computer: a profile of its own with one or two Firefox browsers.
class Computer {
public:
    // Every Computer uses the same user, password and Bookset number, so two of them on one server
    // share one Bookset; the profile folder is created up front because the Bookset and the Backup
    // folder live in it.
    Computer(const TempFolder& folder, const std::string& name, const std::string& serverHost)
        : folder(folder), name(name) {
        settings.SyncWithServer = true;
        settings.BookSetID = kBookSetId;
        settings.UserName = kUser;
        settings.Password = kPassword;
        settings.ServerHost = serverHost;
        CreateFolderTree(folder / (name + "/profile"));
    }

    // Registers a Firefox whose bookmarks.html holds `urls`; returns the file.
    std::string AddFirefox(const std::string& browser, const Strings& urls) {
        const std::string file =
            folder.Write(name + "/" + browser + "/bookmarks.html", NetscapeFileOfUrls(urls));
        BrowserEntry entry;
        // Ids start at 1 and follow the order of registration.
        entry.id = static_cast<int32_t>(browsers.size()) + 1;
        entry.Name = browser;
        entry.Type = BrowserType::Firefox;
        entry.BookPath = file;
        browsers.push_back(entry);
        return file;
    }

    // A synchronisation in the caller's thread; true when it completed.
    bool Sync() {
        // A new controller for each run, so nothing but the files, the settings and the host's
        // record carries over from one synchronisation to the next.
        RunController controller(host, settings, browsers, BooksetPath(),
                                 folder / (name + "/profile/Backup"));
        // The start must succeed even for a run that is later cancelled, which is why completion
        // is read separately.
        EXPECT_TRUE(controller.StartSync(true));
        return controller.LastRunCompleted();
    }

    std::string BooksetPath() const { return folder / (name + "/profile/bookmarks.cbm"); }
    Strings Bookset() const { return UrlsOf(BrowserType::BooksetFile, BooksetPath()); }
    Strings Firefox(const std::string& browser = "Firefox") const {
        return UrlsOf(BrowserType::Firefox, folder / (name + "/" + browser + "/bookmarks.html"));
    }

    // The lines of the last run from the one after its header on.
    Strings LastRunLines() const {
        const Strings lines = host.Lines();
        auto header = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
            return line.rfind("------------ ", 0) == 0;
        });
        return Strings(header.base(), lines.end());
    }

    // Fails when the password, as typed or as put into the address, shows in anything the run
    // said or asked.
    void ExpectNoPassword() const { ExpectPasswordNowhere(host.Said(), kPassword, "w/rd"); }

    // Public, so a test can change the settings or script the host between runs.
    AppSettings settings;
    BrowserList browsers;
    RecordingHost host;

private:
    // A reference: the TempFolder must outlive the Computer.
    const TempFolder& folder;
    std::string name;
};

class ServerSyncTest : public ::testing::Test {
protected:
    // Registers the shared user on the shared server; tests that need other credentials or replies
    // start servers of their own.
    ServerSyncTest() { server.AddUser(kUser, kPassword); }

    IsolatedHome home;
    BooksetServer server;
};

TEST_F(ServerSyncTest, TwoProfilesKeepInStepThroughTheServer) {
    Computer one(home.Folder(), "one", server.HostAndPort());
    Computer two(home.Folder(), "two", server.HostAndPort());
    one.AddFirefox("Firefox", {"http://a/", "http://b/"});
    two.AddFirefox("Firefox", {"http://c/"});

    // The server starts empty and "one" has no Bookset yet, so, unlike the cancelled run further
    // down, the expected lines have no "Loading Bookset..." step.
    ASSERT_TRUE(one.Sync());
    EXPECT_EQ(
        one.LastRunLines(),
        (Strings{"Syncronize started.", "Downloading Bookmarks from server...",
                 "- Bookmarks downloaded from server successfully.", "Importing Bookmarks...",
                 "- Firefox Bookmarks imported.", "Importing Favorites...",
                 "Updating Favorites (and deleting missing links if any exist)...",
                 "Saving updated Bookset...", "- Bookset saved.", "Exporting Bookmarks...",
                 "Uploading Bookmarks to server...", "- Bookmarks saved on server successfully.",
                 "- Firefox Bookmarks updated.", "Syncronize completed."}));
    // The stored copy holds a and b only if the server accepted the user and password.
    EXPECT_EQ(UrlsOfText(server.Stored(kUser, kBookSetId)), (Strings{"http://a/", "http://b/"}))
        << "the password reached the server as typed";

    // "two" merges its own c with a and b from the server, and "one" then collects c on its next
    // run.
    ASSERT_TRUE(two.Sync());
    EXPECT_EQ(two.Firefox(), (Strings{"http://a/", "http://b/", "http://c/"}));
    ASSERT_TRUE(one.Sync());
    EXPECT_EQ(one.Firefox(), (Strings{"http://a/", "http://b/", "http://c/"}));

    // A deletion travels the same way.
    home.Folder().Write("one/Firefox/bookmarks.html",
                        NetscapeFileOfUrls({"http://a/", "http://c/"}));
    // After b is removed from one's Firefox, one uploads the smaller set, and two's run must
    // remove b from its Firefox and Bookset and from the server's copy.
    ASSERT_TRUE(one.Sync());
    ASSERT_TRUE(two.Sync());
    EXPECT_EQ(two.Firefox(), (Strings{"http://a/", "http://c/"}));
    EXPECT_EQ(two.Bookset(), (Strings{"http://a/", "http://c/"}));
    EXPECT_EQ(UrlsOfText(server.Stored(kUser, kBookSetId)), (Strings{"http://a/", "http://c/"}));

    EXPECT_EQ(server.Problems(), Strings{});
    one.ExpectNoPassword();
    two.ExpectNoPassword();
}

TEST_F(ServerSyncTest, OnlyAServerCopyWithABooksetRaisesTheDeletionThreshold) {
    // remote is the copy put on the server before the second run, after is the expected set on the
    // computer, in both browsers and on the server, and deleted says whether the run logs y as
    // deleted.
    struct Case {
        const char* what;
        bool stored;
        Strings remote;
        Strings after;
        bool deleted;
        bool uploadedBefore = true;
    } const kCases[] = {
        {"the server's copy lacks y", true, {"http://x/"}, {"http://x/"}, true},
        {"the server has no Bookset any more", false, {}, {"http://x/", "http://y/"}, false},
        // Nothing this computer knows was ever on the server: the copy there deletes nothing.
        {"a copy this computer never uploaded lacks y",
         true,
         {"http://x/"},
         {"http://x/", "http://y/"},
         false,
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A fresh server and home for each case, so the upload count and the stored copy start
        // from nothing.
        BooksetServer caseServer;
        caseServer.AddUser(kUser, kPassword);
        IsolatedHome caseHome;
        Computer computer(caseHome.Folder(), "pc", caseServer.HostAndPort());
        computer.AddFirefox("Firefox", {"http://x/", "http://y/"});
        // Two browsers with the same links, so a deletion has to reach both of them.
        computer.AddFirefox("Mozilla", {"http://x/", "http://y/"});
        // The first synchronisation leaves x and y on the server, as the computer knows.
        computer.settings.SyncWithServer = c.uploadedBefore;
        ASSERT_TRUE(computer.Sync());
        ASSERT_EQ(computer.Bookset(), (Strings{"http://x/", "http://y/"}));
        ASSERT_EQ(caseServer.Uploads(), c.uploadedBefore ? 1 : 0);
        if (c.uploadedBefore) {
            ASSERT_EQ(UrlsOfText(caseServer.Stored(kUser, kBookSetId)), computer.Bookset());
        }

        computer.settings.SyncWithServer = true;
        // Store replaces the server's copy behind the computer's back; Forget removes it, so the
        // next download finds no Bookset.
        if (c.stored) {
            caseServer.Store(kUser, kBookSetId, BooksetXml(c.remote));
        } else {
            caseServer.Forget(kUser, kBookSetId);
        }
        ASSERT_TRUE(computer.Sync());
        EXPECT_EQ(computer.Bookset(), c.after);
        EXPECT_EQ(computer.Firefox("Firefox"), c.after);
        EXPECT_EQ(computer.Firefox("Mozilla"), c.after);
        EXPECT_EQ(UrlsOfText(caseServer.Stored(kUser, kBookSetId)), c.after);
        const Strings lines = computer.LastRunLines();
        // Worked cases: after uploading x and y, a server copy with only x deletes y everywhere; a
        // server with no Bookset deletes nothing and gets x and y back; a copy with only x that
        // this computer never uploaded deletes nothing and gains y.
        EXPECT_EQ(
            std::count(lines.begin(), lines.end(), "- Link http://y/ (link:http://y/) Deleted."),
            c.deleted ? 1 : 0);
    }
}

TEST_F(ServerSyncTest, CancelInTheDownloadQuestionLeavesEverythingAsItWas) {
    // Every request gets a 500, so each attempt fails the same way.
    TestHttpServer failing(
        [](const HttpRequest&) { return MakeReply(500, "Internal Server Error"); });
    Computer computer(home.Folder(), "pc", failing.HostAndPort());
    computer.AddFirefox("Firefox", {"http://a/"});
    // A first run kept off the server creates a Bookset, whose bytes are kept to compare after the
    // cancel.
    computer.settings.SyncWithServer = false;
    ASSERT_TRUE(computer.Sync());
    const std::string bookset = home.Folder().Read("pc/profile/bookmarks.cbm");
    // A new link in Firefox, so a run that went on past the download would change the Bookset.
    home.Folder().Write("pc/Firefox/bookmarks.html",
                        NetscapeFileOfUrls({"http://a/", "http://new/"}));

    computer.settings.SyncWithServer = true;
    computer.host.ScriptAnswers({true, false});  // try again once, then Cancel
    EXPECT_FALSE(computer.Sync());
    // Each failed attempt asks once: one retry gives two questions, two logged errors and two
    // requests to the server.
    EXPECT_EQ(computer.host.Questions(), (Strings{"download: Error: 500 Internal Server Error",
                                                  "download: Error: 500 Internal Server Error"}));
    EXPECT_EQ(computer.LastRunLines(),
              (Strings{"Syncronize started.", "Loading Bookset...", "- Bookset loaded.",
                       "Downloading Bookmarks from server...", "Error downloading from server.",
                       "Error downloading from server.", "Synchronization canceled by user."}));
    // Byte for byte: neither the Bookset nor the browser file was written.
    EXPECT_EQ(home.Folder().Read("pc/profile/bookmarks.cbm"), bookset);
    EXPECT_EQ(home.Folder().Read("pc/Firefox/bookmarks.html"),
              NetscapeFileOfUrls({"http://a/", "http://new/"}));
    EXPECT_EQ(failing.Requests().size(), 2u);
}

TEST_F(ServerSyncTest, RetryAfterAFailedDownloadCompletesTheRun) {
    std::atomic<int> requests{0};
    TestHttpServer flaky([&](const HttpRequest& request) {
        // The post-increment makes only the very first request fail with 503, whatever its target.
        if (requests++ == 0) {
            return MakeReply(503, "Service Unavailable");
        }
        if (request.target == "/download/") {
            // The download reply is a zlib-compressed Bookset XML holding one remote link; any
            // other request, such as the upload, gets SUCCESS.
            return MakeReply(200, "OK", ZlibCompress(BooksetXml({"http://remote/"})));
        }
        return MakeReply(200, "OK", "SUCCESS");
    });
    Computer computer(home.Folder(), "pc", flaky.HostAndPort());
    computer.AddFirefox("Firefox", {"http://local/"});
    computer.host.ScriptAnswers({true});
    ASSERT_TRUE(computer.Sync());
    EXPECT_EQ(computer.host.Questions(), (Strings{"download: Error: 503 Service Unavailable"}));
    EXPECT_EQ(computer.Firefox(), (Strings{"http://local/", "http://remote/"}));
    // One answer of "try again" gives a single question and exactly three requests.
    EXPECT_EQ(requests, 3) << "download, download again, upload";
}

TEST_F(ServerSyncTest, CancelInTheUploadQuestionKeepsTheSavedBookset) {
    TestHttpServer answering([](const HttpRequest& request) {
        // The download gets an empty body, and the upload gets SUCCESS followed by a newline; the
        // question expected below shows this reply is taken as an error, whereas the bare SUCCESS
        // in the retry test lets the run complete.
        return MakeReply(200, "OK", request.target == "/download/" ? "" : "SUCCESS\n");
    });
    Computer computer(home.Folder(), "pc", answering.HostAndPort());
    computer.AddFirefox("Firefox", {"http://a/"});
    const std::string firefoxBefore = home.Folder().Read("pc/Firefox/bookmarks.html");
    computer.host.ScriptAnswers({false});
    EXPECT_FALSE(computer.Sync());
    EXPECT_EQ(computer.host.Questions(), (Strings{"upload: Error from server: SUCCESS\n"}));
    const Strings lines = computer.LastRunLines();
    // Guards the end-minus-three arithmetic below.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Strings(lines.end() - 3, lines.end()),
              (Strings{"Exporting Bookmarks...", "Uploading Bookmarks to server...",
                       "Synchronization canceled by user."}));
    // The Bookset was saved before the upload began, so it keeps a even though the run was
    // cancelled.
    EXPECT_EQ(computer.Bookset(), (Strings{"http://a/"}));
    EXPECT_EQ(home.Folder().Read("pc/Firefox/bookmarks.html"), firefoxBefore)
        << "the browsers are written after the upload";
}

TEST_F(ServerSyncTest, WrongPasswordIsReportedWithoutShowingThePassword) {
    // The server knows the user under another password, so the download is refused with 401.
    BooksetServer strict;
    strict.AddUser(kUser, "the right one");
    Computer computer(home.Folder(), "pc", strict.HostAndPort());
    computer.AddFirefox("Firefox", {"http://a/"});
    computer.host.ScriptAnswers({false});
    EXPECT_FALSE(computer.Sync());
    EXPECT_EQ(computer.host.Questions(),
              (Strings{"download: Error: 401 Unauthorized\nYou may have entered an invalid "
                       "Username or Password."}));
    // The error text, the question and the log must all leave the typed password out.
    computer.ExpectNoPassword();
    EXPECT_EQ(strict.Problems(), Strings{});
}

TEST_F(ServerSyncTest, BooksetNumberZeroNeverContactsTheServer) {
    Computer computer(home.Folder(), "pc", server.HostAndPort());
    computer.AddFirefox("Firefox", {"http://a/"});
    // Zero turns server sync off for this run although SyncWithServer is still true: no request
    // reaches the server, and no download step is logged.
    computer.settings.BookSetID = 0;
    ASSERT_TRUE(computer.Sync());
    EXPECT_TRUE(server.Http().Requests().empty());
    const Strings lines = computer.LastRunLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Downloading Bookmarks from server..."), 0);
}

TEST_F(ServerSyncTest, ProxySettingsOfTheProfileCarryTheTransfers) {
    // A local forward proxy that accepts only these credentials; if it fails to start, the test
    // stops and reports why.
    ForwardProxy proxy("gate", "keeper-pass");
    ASSERT_TRUE(proxy.Started()) << proxy.Problem();
    // The exception case points the proxy setting at this port, so it can complete only by going
    // to the server directly.
    const int closedPort = ClosedPort();
    struct Case {
        const char* what;
        int port;
        bool requiresAuth;
        std::string exceptions;
        bool completed;
        bool throughProxy;
    } const kCases[] = {
        {"with the proxy's credentials", proxy.Port(), true, "", true, true},
        {"the server is an exception", closedPort, false, "proxy.invalid,127.0.0.1", true, false},
        {"without credentials", proxy.Port(), false, "", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        IsolatedHome caseHome;
        BooksetServer caseServer;
        caseServer.AddUser(kUser, kPassword);
        Computer computer(caseHome.Folder(), "pc", caseServer.HostAndPort());
        computer.AddFirefox("Firefox", {"http://a/"});
        computer.settings.UseProxyServer = true;
        computer.settings.ProxyHost = "127.0.0.1";
        computer.settings.ProxyPort = c.port;
        computer.settings.ProxyReqAuth = c.requiresAuth;
        computer.settings.ProxyUserName = "gate";
        computer.settings.ProxyPassword = "keeper-pass";
        computer.settings.ProxyExceptions = c.exceptions;
        EXPECT_EQ(computer.Sync(), c.completed);
        const auto requests = caseServer.Http().Requests();
        // A completed run sends two requests, the download and the upload; a run that is stopped
        // at the proxy reaches the server with none.
        EXPECT_EQ(requests.size(), c.completed ? 2u : 0u);
        for (const HttpRequest& request : requests) {
            // The proxy marks what it forwards in the Via header, so the presence of that mark
            // tells whether a request came through the proxy.
            EXPECT_EQ(request.Header("Via").find("tinyproxy") != std::string::npos, c.throughProxy);
        }
        // Without credentials the proxy answers 407, and that is the only question asked.
        if (!c.completed) {
            EXPECT_EQ(computer.host.Questions(),
                      (Strings{"download: Error: 407 Proxy Authentication Required"}));
        }
        EXPECT_EQ(caseServer.Problems(), Strings{});
    }
}

TEST_F(ServerSyncTest, HttpsServerMustShowATrustedCertificate) {
    // The server speaks TLS with a certificate the client is not set up to trust.
    BooksetServer secure(TestHttpServer::Security::Tls);
    secure.AddUser(kUser, kPassword);
    // The https prefix on the host makes the client use TLS, so it fails during connection and no
    // request ever reaches the server.
    Computer computer(home.Folder(), "pc", "https://" + secure.HostAndPort());
    computer.AddFirefox("Firefox", {"http://a/"});
    EXPECT_FALSE(computer.Sync());
    // A plain request to the TLS server would have failed after connecting.
    EXPECT_EQ(computer.host.Questions(), (Strings{"download: Error: Connecting to server"}));
    EXPECT_TRUE(secure.Http().Requests().empty());
}

}  // namespace
