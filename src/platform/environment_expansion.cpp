// Environment variable references in settings values, expanded by wxWidgets plus the %NAME% form.
#include "platform/environment_expansion.h"

#include <wx/config.h>
#include <wx/log.h>
#include <wx/string.h>
#include <wx/utils.h>

namespace {

bool IsNameCharacter(wxUniChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// wxExpandEnvVars knows %NAME% only on Windows; that form is done here and everything between
// is handed to it, a backslash escape always together with the character it escapes.
wxString ExpandBothForms(const wxString& input) {
    wxString expanded;
    wxString pending;
    auto flushPending = [&] {
        if (!pending.empty()) {
            wxLogNull quiet;  // it warns about an unclosed ${ or $( on Unix
            expanded += wxExpandEnvVars(pending);
            pending.clear();
        }
    };
    const size_t length = input.length();
    for (size_t i = 0; i < length;) {
        wxUniChar c = input[i];
        if (c == '\\' && i + 1 < length && (input[i + 1] == '%' || input[i + 1] == '$')) {
            pending += c;
            pending += input[i + 1];
            i += 2;
            continue;
        }
        if (c == '%') {
            size_t end = i + 1;
            while (end < length && IsNameCharacter(input[end])) {
                ++end;
            }
            if (end > i + 1 && end < length && input[end] == '%') {
                wxString value;
                if (wxGetEnv(input.Mid(i + 1, end - i - 1), &value)) {
                    flushPending();
                    expanded += value;
                } else {
                    pending += input.Mid(i, end + 1 - i);
                }
                i = end + 1;
                continue;
            }
        }
        pending += c;
        ++i;
    }
    flushPending();
    return expanded;
}

}  // namespace

std::string ExpandEnvironmentVariables(std::string_view text) {
    if (text.find_first_of("%$") == std::string_view::npos) {
        return std::string(text);
    }
    // Latin-1 maps every byte to one character and back, so text that is not UTF-8 survives.
    wxString input = wxString::FromUTF8(text.data(), text.size());
    bool utf8 = !input.empty();
    if (!utf8) {
        input = wxString::From8BitData(text.data(), text.size());
    }

    const wxString expanded = ExpandBothForms(input);

    if (utf8) {
        wxScopedCharBuffer bytes = expanded.utf8_str();
        return std::string(bytes.data(), bytes.length());
    }
    wxScopedCharBuffer bytes = expanded.To8BitData();
    return std::string(bytes.data(), bytes.length());
}
