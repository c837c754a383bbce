// Tests of loading and saving the settings files: hand-written files, defaults, flags, the keys a
// save owns, foreign lines kept byte for byte, password forms and the logon registration.
#include "app/app_settings.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "app/settings_session.h"
#include "platform/data_protection.h"
#include "platform/file_system.h"
#include "support/scoped_environment.h"

namespace {

// Reads a test file from the settings folder of the test data directory into a string.
std::string Fixture(const std::string& name) {
    std::string text;
    ReadWholeFile(std::string(CORVONEST_TEST_DATA) + "/settings/" + name, text);
    return text;
}

// Flips every bit of each byte, so 'A' (0x41) becomes 0xBE; the tests use this as the inverted
// password form the loader also accepts.
std::string Inverted(std::string_view text) {
    std::string inverted;
    for (char c : text) {
        inverted += static_cast<char>(~static_cast<unsigned char>(c));
    }
    return inverted;
}

// `text` with the value of its ProxyPassword line, which is sealed anew each time, as "<sealed>".
std::string MaskSealedPassword(std::string text, std::string* sealed = nullptr) {
    // Only the first sealed ProxyPassword line is masked; when no CRLF follows it, `end` is npos
    // and everything up to the end of the text is taken.
    size_t at = text.find("ProxyPassword=enc1:");
    if (at != std::string::npos) {
        at += std::string_view("ProxyPassword=enc1:").size();
        size_t end = text.find("\r\n", at);
        if (sealed) {
            *sealed = text.substr(at, end - at);
        }
        text.replace(at, end - at, "<sealed>");
    }
    return text;
}

// Each test runs in an isolated home with CORVO_HOME fixed and FAVORITES unset, and the Work
// profile folder is created so a save can write the profile file.
class AppSettingsTest : public ::testing::Test {
protected:
    AppSettingsTest() {
        home.Environment().Set("CORVO_HOME", "/home/alice");
        home.Environment().Unset("FAVORITES");
        CreateFolderTree(home.ProgramData() + "/Profiles/Work");
    }

    // Loads the master and the profile file into settings, control settings and the browser list,
    // opening the session's store.
    void Load() { LoadSettingsFiles(session, master, profile, settings, controls, browsers); }

    // The startup flag is passed apart from the settings because it is written to the master file
    // and drives the logon registration.
    bool Save(bool loadAtStartup) {
        return SaveSettingsFiles(session, master, profile, settings, loadAtStartup);
    }

    std::string Read(const std::string& path) {
        std::string text;
        ReadWholeFile(path, text);
        return text;
    }

    // Declared first because the file paths below are built from it, and members are initialised
    // in declaration order.
    IsolatedHome home;
    std::string master = home.ProgramData() + "/corvonest.cms";
    std::string profile = home.ProgramData() + "/Profiles/Work/corvonest.cps";
    SettingsSession session;
    AppSettings settings;
    ControlSettings controls;
    BrowserList browsers;
};

TEST_F(AppSettingsTest, HandWrittenFilesLoadIntoTheirValues) {
    WriteFileAtomically(master, Fixture("corvonest.cms"));
    WriteFileAtomically(profile, Fixture("corvonest.cps"));
    Load();

    EXPECT_FALSE(controls.LoadAtStartup);
    EXPECT_TRUE(settings.SplashAtStartup);
    EXPECT_TRUE(settings.SyncAtStartup);
    EXPECT_TRUE(settings.SyncAtExit);
    EXPECT_TRUE(settings.BackupOnSync);
    EXPECT_FALSE(settings.MissingAsDeleted);
    EXPECT_EQ(settings.NumBackups, 7);
    EXPECT_EQ(settings.UserName, "alice");
    EXPECT_EQ(settings.Password, "plain pw");
    EXPECT_EQ(settings.BookSetID, 5);
    EXPECT_TRUE(settings.SyncWithServer);
    EXPECT_TRUE(settings.UseProxyServer);
    EXPECT_EQ(settings.ProxyHost, "proxy.example");
    EXPECT_EQ(settings.ProxyPort, 3128);
    EXPECT_TRUE(settings.ProxyReqAuth);
    EXPECT_EQ(settings.ProxyUserName, "carol");
    EXPECT_EQ(settings.ProxyPassword, "proxy pw");
    EXPECT_EQ(settings.ProxyExceptions, "localhost,127.0.0.1");
    EXPECT_EQ(controls.x, 120);
    EXPECT_EQ(controls.y, -40);
    EXPECT_TRUE(settings.SaveLog);

    // Of "1;x;3;;7" the word and the empty item are skipped, leaving the three numbers 1, 3 and 7.
    ASSERT_EQ(browsers.size(), 3u) << "Browsers=1;x;3;;7";
    EXPECT_EQ(browsers[0].id, 1);
    EXPECT_EQ(browsers[0].Name, "Firefox");
    EXPECT_EQ(browsers[0].Type, BrowserType::Firefox);
    // A save writes this path back with %CORVO_HOME% in place of /home/alice, so the variable is
    // expanded on load.
    EXPECT_EQ(browsers[0].BookPath, "/home/alice/.mozilla/firefox/abc.default/bookmarks.html");
    EXPECT_EQ(browsers[0].AppPath, "/usr/bin/firefox");
    EXPECT_EQ(browsers[1].id, 3);
    EXPECT_EQ(browsers[1].Name, "Favorites");
    EXPECT_EQ(browsers[1].Type, BrowserType::InternetExplorer);
    EXPECT_EQ(browsers[1].BookPath, "$FAVORITES$");
    EXPECT_EQ(browsers[1].AppPath, "");
    // Browser 7 has no section of its own, so it loads with an empty name and path and the type
    // None.
    EXPECT_EQ(browsers[2].id, 7) << "a number without its section";
    EXPECT_EQ(browsers[2].Name, "");
    EXPECT_EQ(browsers[2].Type, BrowserType::None);
    EXPECT_EQ(browsers[2].BookPath, "");

    // The profile stays open as the session's store after loading.
    EXPECT_EQ(session.StorePath(), profile) << "the profile file stays open";
}

// Values set before loading show that Load replaces them: NumBackups goes from 3 back to its
// default of 30 and the stray browser entry is dropped.
TEST_F(AppSettingsTest, EmptyProfileLoadsDefaultsAndCreatesNothing) {
    settings.NumBackups = 3;
    browsers.push_back(BrowserEntry{});
    Load();
    session.CloseSettings();

    EXPECT_TRUE(controls.LoadAtStartup);
    EXPECT_FALSE(settings.SplashAtStartup);
    EXPECT_TRUE(settings.MissingAsDeleted);
    EXPECT_EQ(settings.NumBackups, 30);
    EXPECT_EQ(controls.x, 50);
    EXPECT_EQ(controls.y, 50);
    EXPECT_TRUE(browsers.empty());
    EXPECT_EQ(settings.ProxyPassword, "");
    EXPECT_FALSE(PathExists(master));
    EXPECT_FALSE(PathExists(profile));
    // Loading with no files creates neither file nor the protection key.
    EXPECT_FALSE(PathExists(ProtectionKeyPath()));
}

// Most flags are on only for the value 1, spaces around it allowed, so "yes" and "2" turn them
// off. An empty MissingAsDeleted keeps its default of on, and ProxyReqAuth is on for any nonzero
// number and off for text.
TEST_F(AppSettingsTest, FlagsAreOnOnlyWhenExactlyOne) {
    struct Case {
        const char* masterLine;
        const char* profileLine;
        bool (*flag)(const AppSettings&, const ControlSettings&);
        bool on;
    } const kCases[] = {
        {"", "SyncAtStartup=yes", [](auto& s, auto&) { return s.SyncAtStartup; }, false},
        {"", "SyncAtExit=2", [](auto& s, auto&) { return s.SyncAtExit; }, false},
        {"", "SaveLog= 1 ", [](auto& s, auto&) { return s.SaveLog; }, true},
        {"", "MissingAsDeleted=yes", [](auto& s, auto&) { return s.MissingAsDeleted; }, false},
        {"", "MissingAsDeleted=", [](auto& s, auto&) { return s.MissingAsDeleted; }, true},
        {"", "ProxyReqAuth=2", [](auto& s, auto&) { return s.ProxyReqAuth; }, true},
        {"", "ProxyReqAuth=-1", [](auto& s, auto&) { return s.ProxyReqAuth; }, true},
        {"", "ProxyReqAuth=yes", [](auto& s, auto&) { return s.ProxyReqAuth; }, false},
        {"LoadAtStartup=yes", "", [](auto&, auto& c) { return c.LoadAtStartup; }, false},
        {"SplashAtStartup=1", "", [](auto& s, auto&) { return s.SplashAtStartup; }, true},
    };
    // Both files are rewritten for each case and the session is closed, so every Load starts from
    // that case alone.
    for (const Case& c : kCases) {
        WriteFileAtomically(master, std::string("[Corvonest]\r\n") + c.masterLine + "\r\n");
        WriteFileAtomically(profile, std::string("[Corvonest]\r\n") + c.profileLine + "\r\n");
        Load();
        session.CloseSettings();
        EXPECT_EQ(c.flag(settings, controls), c.on) << c.masterLine << c.profileLine;
    }
}

TEST_F(AppSettingsTest, SaveKeepsForeignLinesAndProtectsTheProxyPassword) {
    WriteFileAtomically(master,
                        "; kept\r\n[Corvonest]\r\nCurrentProfile=Work\r\nLoadAtStartup=1\r\n");
    WriteFileAtomically(profile, Fixture("corvonest.cps"));
    Load();
    settings.SyncAtStartup = false;
    settings.NumBackups = 12;
    settings.UseProxyServer = false;
    settings.ProxyHost = "C:\\proxy";
    // The account name and password are changed in memory only; the save keeps the values already
    // in the file.
    settings.UserName = "changed in memory, never written";
    settings.Password = "never written";

    // The fixture's own key order is kept, its keys not owned by the save (the News_ window keys,
    // NextBrowserID and the Browser 2 section, which is not in the Browsers list) stay as they
    // were, and only owned values change.
    const std::string kSaved =
        "[Corvonest]\r\n"
        "SyncAtStartup=0\r\n"
        "SyncAtExit=1\r\n"
        "BackupOnSync=1\r\n"
        "MissingAsDeleted=0\r\n"
        "NumBackups=12\r\n"
        "UserName=alice\r\n"
        "Password=plain pw\r\n"
        "BookSetID=5\r\n"
        "SyncWithServer=1\r\n"
        "UseProxyServer=0\r\n"
        "ProxyHost=C:\\proxy\r\n"
        "ProxyPort=3128\r\n"
        "ProxyReqAuth=1\r\n"
        "ProxyUserName=carol\r\n"
        "ProxyPassword=enc1:<sealed>\r\n"
        "ProxyExceptions=localhost,127.0.0.1\r\n"
        "x=120\r\n"
        "y=-40\r\n"
        "News_x=10\r\n"
        "News_y=20\r\n"
        "News_w=300\r\n"
        "News_h=200\r\n"
        "SaveLog=1\r\n"
        "Browsers=1;x;3;;7\r\n"
        "NextBrowserID=8\r\n"
        "\r\n"
        "[Browser 1]\r\n"
        "Name=Firefox\r\n"
        "Type=8\r\n"
        "BookPath=%CORVO_HOME%/.mozilla/firefox/abc.default/bookmarks.html\r\n"
        "AppPath=/usr/bin/firefox\r\n"
        "\r\n"
        "[Browser 3]\r\n"
        "Name=Favorites\r\n"
        "Type=1\r\n"
        "BookPath=$FAVORITES$\r\n"
        "AppPath=\r\n"
        "\r\n"
        "[Browser 2]\r\n"
        "Name=Removed\r\n"
        "Type=2\r\n";

    std::string firstSeal;
    // Three saves must write the same text. The sealed password stays the same because an
    // unchanged password is not sealed again, and the master file keeps its comment line and gains
    // SplashAtStartup=0.
    for (int save = 0; save < 3; ++save) {
        ASSERT_TRUE(Save(false));
        EXPECT_EQ(session.Store(), nullptr) << "a save closes the store";
        std::string sealed;
        EXPECT_EQ(MaskSealedPassword(Read(profile), &sealed), kSaved) << "save " << save;
        if (save == 0) {
            firstSeal = sealed;
        }
        EXPECT_EQ(sealed, firstSeal) << "an unchanged password is not sealed again";
        EXPECT_EQ(Read(master),
                  "; kept\r\n[Corvonest]\r\nCurrentProfile=Work\r\nLoadAtStartup=0\r\n"
                  "SplashAtStartup=0\r\n");
    }
    // The saved profile holds no inverted form of the proxy password either.
    EXPECT_EQ(Read(profile).find(Inverted("proxy pw")), std::string::npos);

    // Reloading shows the round trip: the sealed password opens again and the changed values
    // survive.
    Load();
    EXPECT_EQ(settings.ProxyPassword, "proxy pw");
    EXPECT_EQ(settings.NumBackups, 12);
    EXPECT_EQ(settings.ProxyHost, "C:\\proxy");
    EXPECT_EQ(settings.UserName, "alice");
    EXPECT_EQ(browsers.size(), 3u);
}

// With no profile on disk, exactly the owned keys are written, in this fixed order.
TEST_F(AppSettingsTest, FreshProfileSaveWritesExactlyTheOwnedKeysInOrder) {
    settings.ProxyPassword = "";
    settings.ProxyExceptions = "a,b";
    ASSERT_TRUE(Save(true));
    EXPECT_EQ(Read(master), "[Corvonest]\r\nLoadAtStartup=1\r\nSplashAtStartup=0\r\n");
    EXPECT_EQ(Read(profile),
              "[Corvonest]\r\n"
              "SyncAtStartup=0\r\n"
              "SyncAtExit=0\r\n"
              "BackupOnSync=0\r\n"
              "NumBackups=30\r\n"
              "MissingAsDeleted=1\r\n"
              "SaveLog=0\r\n"
              "UseProxyServer=0\r\n"
              "ProxyHost=\r\n"
              "ProxyPort=0\r\n"
              "ProxyReqAuth=0\r\n"
              "ProxyUserName=\r\n"
              "ProxyPassword=\r\n"
              "ProxyExceptions=a,b\r\n");
    // An empty password is written empty, so no protection key is needed.
    EXPECT_FALSE(PathExists(ProtectionKeyPath())) << "no key is made for an empty password";
}

// Without a ProductSite line the default site is used, and a trailing slash is dropped from a set
// value. Save never writes the site, so the master file only gains the two startup keys.
TEST_F(AppSettingsTest, ProductSiteComesFromTheMasterFileAndIsNeverWritten) {
    Load();
    EXPECT_EQ(settings.ProductSite, "https://corvonest.example.org");

    const std::string masterText = "[Corvonest]\r\nProductSite=http://127.0.0.1:8080/\r\n";
    WriteFileAtomically(master, masterText);
    Load();
    EXPECT_EQ(settings.ProductSite, "http://127.0.0.1:8080");
    settings.ProductSite = "http://elsewhere";
    ASSERT_TRUE(Save(true));
    EXPECT_EQ(Read(master), masterText + "LoadAtStartup=1\r\nSplashAtStartup=0\r\n");
}

// Spaces are trimmed, https is added when no scheme is given, and trailing slashes are dropped.
// The news page is the address plus "/news/", and the host keeps a port but not the user info or
// the path.
TEST(ProductSiteTest, AddressNewsPageAndHost) {
    struct Case {
        const char* setting;
        const char* address;
        const char* news;
        const char* host;
    } const kCases[] = {
        {"", "https://corvonest.example.org", "https://corvonest.example.org/news/",
         "corvonest.example.org"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080", "http://127.0.0.1:8080/news/",
         "127.0.0.1:8080"},
        {" news.example.com ", "https://news.example.com", "https://news.example.com/news/",
         "news.example.com"},
        {"https://u:p@site.test/corvo//", "https://u:p@site.test/corvo",
         "https://u:p@site.test/corvo/news/", "site.test"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ProductSiteAddress(c.setting), c.address) << c.setting;
        EXPECT_EQ(ProductNewsAddress(c.setting), c.news) << c.setting;
        EXPECT_EQ(ProductSiteHost(c.setting), c.host) << c.setting;
    }
}

// Each stored form is read by both readers: a sealed value opens for both, and an unreadable
// sealed value reads as empty. The proxy reader takes an inverted value back to plain text and
// inverts a plain one, while the account reader returns both as stored.
TEST_F(AppSettingsTest, PasswordForms) {
    std::string sealedX;
    std::string sealedY;
    ASSERT_TRUE(ProtectText("x pw", sealedX));
    ASSERT_TRUE(ProtectText("y pw", sealedY));
    struct Case {
        std::string stored;
        std::string proxyPassword;
        std::string password;
    } const kCases[] = {
        {"", "", ""},
        {sealedX, "x pw", "x pw"},
        {Inverted("proxy pw"), "proxy pw", Inverted("proxy pw")},
        {"plain", Inverted("plain"), "plain"},
        {"enc1:garbage", "", ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(app_settings_internal::ClearProxyPassword(c.stored), c.proxyPassword) << c.stored;
        EXPECT_EQ(app_settings_internal::ClearPassword(c.stored), c.password) << c.stored;
    }

    // A lost key: the sealed values read as empty, and the next save seals with a new key.
    WriteFileAtomically(
        profile, "[Corvonest]\r\nPassword=" + sealedY + "\r\nProxyPassword=" + sealedX + "\r\n");
    // Removing the key leaves sealed values that can no longer be opened.
    ASSERT_TRUE(RemoveFile(ProtectionKeyPath()));
    Load();
    EXPECT_EQ(settings.Password, "");
    EXPECT_EQ(settings.ProxyPassword, "");
    settings.ProxyPassword = "typed again";
    ASSERT_TRUE(Save(true));
    Load();
    EXPECT_EQ(settings.ProxyPassword, "typed again");
    // The account password line is left exactly as it was stored, even after the key was lost and
    // a new one was made.
    EXPECT_NE(Read(profile).find("\r\nPassword=" + sealedY + "\r\n"), std::string::npos)
        << "Password is never written";
}

// The startup entry names the running program by its resolved absolute path; saving with the flag
// off removes the entry and writes LoadAtStartup=0 to the master file.
TEST_F(AppSettingsTest, LoadAtStartupRegistersTheProgramByItsAbsolutePath) {
    std::string entry = home.ConfigHome() + "/autostart/corvonest.desktop";
    ASSERT_TRUE(Save(true));
    std::string text = Read(entry);
    std::string program = std::filesystem::canonical("/proc/self/exe").string();
    EXPECT_NE(text.find("\nExec=" + program + "\n"), std::string::npos) << text;

    ASSERT_TRUE(Save(false));
    EXPECT_FALSE(PathExists(entry));
    EXPECT_NE(Read(master).find("LoadAtStartup=0\r\n"), std::string::npos);
}

}  // namespace
