// wxProxySettingsDlg: the HTTP kit's dialog for the proxy, and the Settings page's use of it.
#include "ui/wx_proxy_settings_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

#include "app/app_settings.h"
#include "platform/ascii_text.h"
#include "ui/display_text.h"

namespace {

// The checkbox's own identifier, so the event table can route its clicks to OnAuthentication; it
// lies above the range the toolkit reserves for itself.
constexpr int kAuthenticationBox = wxID_HIGHEST + 1;
// Pixels between grid cells; the margin around the grid and the buttons is twice this.
constexpr int kBorder = 5;

}  // namespace

wxBEGIN_EVENT_TABLE(wxProxySettingsDlg, wxDialog)
    EVT_CHECKBOX(kAuthenticationBox, wxProxySettingsDlg::OnAuthentication)
wxEND_EVENT_TABLE()

wxProxySettingsDlg::wxProxySettingsDlg(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title) {
    // Two columns, label on the left and field on the right; only the field column grows, so the
    // fields widen with the dialog.
    auto* grid = new wxFlexGridSizer(2, kBorder, kBorder);
    grid->AddGrowableCol(1);
    // Adds the label and the field as one row and hands the field back, so each member is set in
    // the same statement.
    const auto addRow = [&](const char* label, wxTextCtrl* field) {
        grid->Add(new wxStaticText(this, wxID_ANY, TranslatedText(label)), 0,
                  wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 1, wxEXPAND);
        return field;
    };
    hostField = addRow("Proxy Host:", new wxTextCtrl(this, wxID_ANY));
    // Keeps the host field about 32 characters wide however short its text is.
    hostField->SetMinSize(wxSize(hostField->GetCharWidth() * 32, -1));
    // The validator keeps the port to whole numbers from 0 to 65535, checked when OK is pressed.
    wxIntegerValidator<int> portRule;
    portRule.SetRange(0, 65535);
    portField = addRow("Port:", new wxTextCtrl(this, wxID_ANY, "0", wxDefaultPosition,
                                               wxDefaultSize, 0, portRule));
    // Empty cells in the label column put the checkbox, and later the hint, under the fields.
    grid->AddSpacer(0);
    authenticationBox = new wxCheckBox(this, kAuthenticationBox,
                                       TranslatedText("Proxy Server Requires Authentication"));
    grid->Add(authenticationBox);
    userField = addRow("User Name:", new wxTextCtrl(this, wxID_ANY));
    passwordField = addRow("Password:", new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition,
                                                       wxDefaultSize, wxTE_PASSWORD));
    exceptionsField = addRow("Exceptions:", new wxTextCtrl(this, wxID_ANY));
    grid->AddSpacer(0);
    grid->Add(new wxStaticText(
        this, wxID_ANY, TranslatedText("Hosts reached without the proxy, separated by commas")));

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxEXPAND | wxALL, 2 * kBorder);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 2 * kBorder);
    SetSizerAndFit(column);
    // Runs once here so the user name and password start disabled, matching the unticked box.
    EnableLogin();
    hostField->SetFocus();
}

void wxProxySettingsDlg::SetHost(const std::string& host) {
    // ChangeValue sets the text without raising a text-change event, as do the other setters.
    hostField->ChangeValue(FromBytes(host));
}

void wxProxySettingsDlg::SetPort(int port) {
    portField->ChangeValue(wxString::Format("%d", port));
}

// Setting the box in code raises no click event, so the login fields are enabled or disabled here
// directly.
void wxProxySettingsDlg::SetAuthentication(bool on) {
    authenticationBox->SetValue(on);
    EnableLogin();
}

void wxProxySettingsDlg::SetUser(const std::string& user) {
    userField->ChangeValue(FromBytes(user));
}

void wxProxySettingsDlg::SetPassword(const std::string& password) {
    passwordField->ChangeValue(FromBytes(password));
}

void wxProxySettingsDlg::SetExceptions(const std::string& exceptions) {
    exceptionsField->ChangeValue(FromBytes(exceptions));
}

std::string wxProxySettingsDlg::GetHost() const {
    return hostField->GetValue().utf8_string();
}

int wxProxySettingsDlg::GetPort() const {
    // The typed text is parsed by ReadLeadingDecimal; by the time OK is accepted the validator has
    // held it to 0 through 65535.
    return ReadLeadingDecimal(portField->GetValue().utf8_string());
}

bool wxProxySettingsDlg::GetAuthentication() const {
    return authenticationBox->GetValue();
}

std::string wxProxySettingsDlg::GetUser() const {
    return userField->GetValue().utf8_string();
}

std::string wxProxySettingsDlg::GetPassword() const {
    return passwordField->GetValue().utf8_string();
}

std::string wxProxySettingsDlg::GetExceptions() const {
    return exceptionsField->GetValue().utf8_string();
}

void wxProxySettingsDlg::OnAuthentication(wxCommandEvent&) {
    EnableLogin();
}

// Both login fields follow the box, whether it was clicked or set by SetAuthentication.
void wxProxySettingsDlg::EnableLogin() {
    userField->Enable(authenticationBox->GetValue());
    passwordField->Enable(authenticationBox->GetValue());
}

// A dialog whose icon is not OK keeps its default icon. The settings are read into the fields
// first and written back only after OK, so a cancelled edit leaves every field of `settings`
// untouched.
bool EditProxySettings(wxWindow* parent, const wxIcon& icon, AppSettings& settings) {
    wxProxySettingsDlg dialog(parent, TranslatedText("HTTP Proxy Settings"));
    if (icon.IsOk()) {
        dialog.SetIcon(icon);
    }
    dialog.SetHost(settings.ProxyHost);
    dialog.SetPort(settings.ProxyPort);
    dialog.SetUser(settings.ProxyUserName);
    dialog.SetPassword(settings.ProxyPassword);
    dialog.SetAuthentication(settings.ProxyReqAuth);
    dialog.SetExceptions(settings.ProxyExceptions);
    // Cancel or the close box ends here, before any value is copied back.
    if (dialog.ShowModal() != wxID_OK) {
        return false;
    }
    settings.ProxyHost = dialog.GetHost();
    settings.ProxyPort = dialog.GetPort();
    settings.ProxyReqAuth = dialog.GetAuthentication();
    settings.ProxyUserName = dialog.GetUser();
    settings.ProxyPassword = dialog.GetPassword();
    settings.ProxyExceptions = dialog.GetExceptions();
    return true;
}
