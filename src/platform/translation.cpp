// Translated: the translation catalogue's text for a message, as a UTF-8 byte string.
#include "platform/translation.h"

#include <wx/intl.h>

std::string Translated(std::string_view text) {
    return wxGetTranslation(wxString::FromUTF8(text.data(), text.size())).utf8_string();
}
