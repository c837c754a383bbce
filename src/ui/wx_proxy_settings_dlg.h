// wxProxySettingsDlg: the HTTP kit's dialog for the proxy, and the Settings page's use of it.
#pragma once

#include <string>

#include <wx/dialog.h>

struct AppSettings;
class wxCheckBox;
class wxIcon;
class wxTextCtrl;

// Host, port, the switch "Proxy Server Requires Authentication" (which enables the user name and
// the password, shown masked), and the hosts reached without the proxy. Filled before it is
// shown and read back after OK; it stores nothing itself. GUI thread.
class wxProxySettingsDlg : public wxDialog {
public:
    wxProxySettingsDlg(wxWindow* parent, const wxString& title);

    void SetHost(const std::string& host);
    void SetPort(int port);
    void SetAuthentication(bool on);
    void SetUser(const std::string& user);
    void SetPassword(const std::string& password);
    void SetExceptions(const std::string& exceptions);

    std::string GetHost() const;
    // The port as typed, read as a decimal number (0 to 65535; OK refuses anything else).
    int GetPort() const;
    bool GetAuthentication() const;
    std::string GetUser() const;
    std::string GetPassword() const;
    std::string GetExceptions() const;

    wxTextCtrl* HostField() const { return hostField; }
    wxTextCtrl* PortField() const { return portField; }
    wxCheckBox* AuthenticationBox() const { return authenticationBox; }
    wxTextCtrl* UserField() const { return userField; }
    wxTextCtrl* PasswordField() const { return passwordField; }
    wxTextCtrl* ExceptionsField() const { return exceptionsField; }

private:
    void OnAuthentication(wxCommandEvent& event);
    void EnableLogin();

    wxTextCtrl* hostField;
    wxTextCtrl* portField;
    wxCheckBox* authenticationBox;
    wxTextCtrl* userField;
    wxTextCtrl* passwordField;
    wxTextCtrl* exceptionsField;

    wxDECLARE_EVENT_TABLE();
};

// "Edit Proxy Settings": the dialog owned by `parent` with `icon`, filled from `settings`; on OK
// the host, port, authentication flag, user name, password and exceptions go back into
// `settings`, in that order (the frame's Save writes them). True on OK; Cancel changes nothing.
bool EditProxySettings(wxWindow* parent, const wxIcon& icon, AppSettings& settings);
