// Tests of "Edit Proxy Settings" driven as a user would: the values reach the next request (a
// real proxy on 127.0.0.1 carries the news download) and the settings file only with Save.
#include "ui/wx_proxy_settings_dlg.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/textctrl.h>

#include "app/app_settings.h"
#include "app/settings_session.h"
#include "platform/file_system.h"
#include "support/forward_proxy.h"
#include "support/gui_driver.h"
#include "support/scoped_environment.h"
#include "support/test_http_server.h"
#include "ui/product_news_download.h"

namespace {

class ProxyDialogTest : public ::testing::Test {
protected:
    ProxyDialogTest() { gui::ShowFrame(frame); }
    ~ProxyDialogTest() override { frame->Destroy(); }

    static wxProxySettingsDlg* OpenDialog() {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxProxySettingsDlg*>(window);
            if (dialog != nullptr && dialog->IsModal()) {
                return dialog;
            }
        }
        return nullptr;
    }
    // typed and shown differ when the field filters its input. For example, typing "8x0" into the
    // port field shows "80".
    void Type(std::function<wxTextCtrl*(wxProxySettingsDlg*)> field, const std::string& typed,
              const std::string& shown) {
        script.Then([field, typed] { gui::TypeInto(field(OpenDialog()), typed); })
            .WaitFor("\"" + shown + "\" in the field", [field, shown] {
                return field(OpenDialog())->GetValue().utf8_string() == shown;
            });
    }

    IsolatedHome home;
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Corvonest");
    AppSettings settings;
    gui::Script script;
    gui::DialogRecorder recorder;
};

TEST_F(ProxyDialogTest, ValuesServeTheNextRequestAndReachTheFileWithSave) {
    // The proxy accepts only the login "gate" with "keeper-pass", so the news request below
    // succeeds only if the dialog's values reach it.
    ForwardProxy proxy("gate", "keeper-pass");
    ASSERT_TRUE(proxy.Started()) << proxy.Problem();
    TestHttpServer server(
        [](const HttpRequest&) { return MakeReply(200, "OK", "<html><body>News</body></html>"); });
    settings.UseProxyServer = true;
    // The product site points at the local server, so the news download goes to it through the
    // proxy.
    settings.ProductSite = "http://" + server.HostAndPort();
    const std::string settingsPath = home.Folder() / "corvonest.cps";
    // ProgramData must exist because SaveSettingsFiles later writes corvonest.cms there.
    CreateFolderTree(home.ProgramData());

    // Both start opposite to the expected results, so a step that never runs makes the checks
    // fail.
    bool loginEnabledBefore = true;
    bool loginEnabledAfter = false;
    script.WaitFor("the dialog", [] { return OpenDialog() != nullptr; }).Then([&] {
        wxProxySettingsDlg* dialog = OpenDialog();
        EXPECT_EQ(dialog->GetTitle(), "HTTP Proxy Settings");
        EXPECT_EQ(dialog->PortField()->GetValue(), "0");
        // At this point no login has been set up, and the user and password fields must be
        // disabled until the box is ticked.
        EXPECT_TRUE(dialog->PasswordField()->HasFlag(wxTE_PASSWORD));
        loginEnabledBefore =
            dialog->UserField()->IsEnabled() || dialog->PasswordField()->IsEnabled();
    });
    Type([](wxProxySettingsDlg* d) { return d->HostField(); }, "127.0.0.1", "127.0.0.1");
    Type([](wxProxySettingsDlg* d) { return d->PortField(); }, "8x0", "80");
    const std::string port = std::to_string(proxy.Port());
    // Typing the real port replaces the "80" left by the previous step, because the wait requires
    // the field to equal port exactly.
    Type([](wxProxySettingsDlg* d) { return d->PortField(); }, port, port);
    script.Then([] { gui::Click(OpenDialog()->AuthenticationBox()); })
        .WaitFor("the login enabled", [&] {
            loginEnabledAfter = OpenDialog()->UserField()->IsEnabled() &&
                                OpenDialog()->PasswordField()->IsEnabled();
            return loginEnabledAfter;
        });
    Type([](wxProxySettingsDlg* d) { return d->UserField(); }, "gate", "gate");
    Type([](wxProxySettingsDlg* d) { return d->PasswordField(); }, "keeper-pass", "keeper-pass");
    Type([](wxProxySettingsDlg* d) { return d->ExceptionsField(); }, "intranet,example.test",
         "intranet,example.test");
    script.Shot("proxy-dialog").Then([] { gui::Click(OpenDialog()->FindWindow(wxID_OK)); });
    // Drive returns what EditProxySettings returns, which is true after OK, while the queued steps
    // fill in the dialog.
    ASSERT_TRUE(script.Drive([&] { return EditProxySettings(frame, wxNullIcon, settings); }));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_FALSE(loginEnabledBefore);
    EXPECT_TRUE(loginEnabledAfter);
    EXPECT_EQ(settings.ProxyHost, "127.0.0.1");
    EXPECT_EQ(settings.ProxyPort, proxy.Port());
    EXPECT_TRUE(settings.ProxyReqAuth);
    EXPECT_EQ(settings.ProxyUserName, "gate");
    EXPECT_EQ(settings.ProxyPassword, "keeper-pass");
    EXPECT_EQ(settings.ProxyExceptions, "intranet,example.test");

    // The next request goes through the proxy with its login.
    SettingsSession session;
    ProductNewsDownload news(frame, session, settingsPath, settings);
    news.Start();
    // gui::RunUntil processes events until the download is no longer busy. It fails if that never
    // happens.
    ASSERT_TRUE(gui::RunUntil([&] { return !news.Busy(); }));
    EXPECT_TRUE(recorder.messages.empty()) << recorder.messages[0].message;
    ASSERT_NE(news.NewsWindow(), nullptr);
    // Passing through the proxy shows up in its log as a GET with the absolute URL to the test
    // server.
    EXPECT_NE(proxy.Log().find("GET http://" + server.HostAndPort() + "/news/"), std::string::npos)
        << proxy.Log();
    // The dialog only changes settings in memory; the file appears only with SaveSettingsFiles.
    EXPECT_FALSE(PathExists(settingsPath)) << "nothing is written before Save";

    ASSERT_TRUE(SaveSettingsFiles(session, home.ProgramData() + "/corvonest.cms", settingsPath,
                                  settings, true));
    std::string saved;
    ASSERT_TRUE(ReadWholeFile(settingsPath, saved));
    EXPECT_NE(saved.find("ProxyHost=127.0.0.1\r\n"), std::string::npos);
    EXPECT_NE(saved.find("ProxyPort=" + port + "\r\n"), std::string::npos);
    EXPECT_NE(saved.find("ProxyReqAuth=1\r\n"), std::string::npos);
    // The password is written with an "enc1:" prefix, and the plain text appears nowhere in the
    // file.
    EXPECT_NE(saved.find("ProxyPassword=enc1:"), std::string::npos);
    EXPECT_EQ(saved.find("keeper-pass"), std::string::npos) << "stored protected";
}

TEST_F(ProxyDialogTest, CancelChangesNothing) {
    settings.ProxyHost = "proxy.example.test";
    settings.ProxyPort = 3128;
    settings.ProxyReqAuth = true;
    settings.ProxyUserName = "me";
    settings.ProxyPassword = "secret";
    // This copy is compared field by field after Cancel.
    const AppSettings before = settings;
    std::string shownPassword;
    script.WaitFor("the dialog", [] { return OpenDialog() != nullptr; }).Then([&] {
        wxProxySettingsDlg* dialog = OpenDialog();
        EXPECT_EQ(dialog->GetHost(), "proxy.example.test");
        EXPECT_EQ(dialog->PortField()->GetValue(), "3128");
        EXPECT_TRUE(dialog->AuthenticationBox()->GetValue());
        EXPECT_TRUE(dialog->UserField()->IsEnabled());
        // The dialog shows the stored password, so GetPassword must give back "secret".
        shownPassword = dialog->GetPassword();
    });
    Type([](wxProxySettingsDlg* d) { return d->HostField(); }, "other", "other");
    script.Shot("proxy-dialog-filled").Then([] {
        gui::Click(OpenDialog()->FindWindow(wxID_CANCEL));
    });
    // Cancel makes EditProxySettings return false, and the host typed as "other" must not reach
    // settings.
    EXPECT_FALSE(script.Drive([&] { return EditProxySettings(frame, wxNullIcon, settings); }));
    EXPECT_EQ(script.Failure(), "");
    EXPECT_EQ(shownPassword, "secret");
    EXPECT_EQ(settings.ProxyHost, before.ProxyHost);
    EXPECT_EQ(settings.ProxyPort, before.ProxyPort);
    EXPECT_EQ(settings.ProxyPassword, before.ProxyPassword);
}

}  // namespace
