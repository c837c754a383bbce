// Byte strings of the core shown in windows, and texts typed into windows given back as bytes.
#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

// `bytes` as shown: UTF-8 when they are, else each byte as one character.
wxString UiText(std::string_view bytes);

// The translation of `text` (UTF-8), ready for a window.
wxString UiTranslated(std::string_view text);

// What the user typed or chose, as UTF-8 bytes.
std::string TextBytes(const wxString& text);
