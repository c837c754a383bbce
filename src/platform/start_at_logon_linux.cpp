// Starting a program at logon through an autostart desktop entry in the XDG configuration folder.
#include "platform/start_at_logon.h"

#include <cerrno>

#include "platform/file_system.h"
#include "platform/user_folders.h"

namespace start_at_logon_internal {

std::string QuoteExecArgument(std::string_view argument) {
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    if (argument.find_first_of(kReserved) == std::string_view::npos) {
        quoted = argument;
    } else {
        quoted = "\"";
        for (char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') {
                quoted += '\\';
            }
            quoted += c;
        }
        quoted += '"';
    }
    // The string-value escapes come on top of the quoting (a literal backslash ends up as four),
    // and a percent sign would start a field code.
    std::string value;
    for (char c : quoted) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            case '%':
                value += "%%";
                break;
            default:
                value += c;
        }
    }
    return value;
}

}  // namespace start_at_logon_internal

std::string StartAtLogonEntryPath() {
    std::string config = ConfigFolder();
    return config.empty() ? std::string() : JoinPath(config, "autostart/corvonest.desktop");
}

bool SetStartAtLogon(bool on, const std::string& programPath) {
    std::string entry = StartAtLogonEntryPath();
    if (entry.empty()) {
        return false;
    }
    if (!on) {
        return RemoveFile(entry) || errno == ENOENT;
    }
    if (programPath.empty() || programPath.front() != '/' || !CreateFolderTree(FolderOf(entry))) {
        return false;
    }
    std::string text = "[Desktop Entry]\nType=Application\nName=Corvonest\n";
    text += "Exec=" + start_at_logon_internal::QuoteExecArgument(programPath) + "\n";
    text += "Terminal=false\nX-GNOME-Autostart-enabled=true\n";
    return WriteFileAtomically(entry, text);
}
