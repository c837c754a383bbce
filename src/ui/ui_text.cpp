// Byte strings of the core shown in windows, and texts typed into windows given back as bytes.
#include "ui/ui_text.h"

#include "platform/translation.h"

wxString UiText(std::string_view bytes) {
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty() && !bytes.empty()) {
        text = wxString::From8BitData(bytes.data(), bytes.size());
    }
    return text;
}

wxString UiTranslated(std::string_view text) {
    return UiText(Translated(text));
}

std::string TextBytes(const wxString& text) {
    return text.utf8_string();
}
