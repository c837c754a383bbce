// Bookmark and message bytes as the windows show them.
#pragma once

#include <string>
#include <string_view>

#include <wx/string.h>

// True when `bytes` is well-formed UTF-8: no stray continuation bytes, overlong forms,
// surrogates or code points past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// `bytes` as UTF-8: unchanged when they are valid UTF-8, otherwise every byte taken as the
// character of the same number (ISO 8859-1), so that any bookmark text can be shown.
std::string DisplayUtf8(std::string_view bytes);

// `bytes` as a toolkit string, read as DisplayUtf8() reads them.
wxString FromBytes(std::string_view bytes);

// A file path as a toolkit string that gives the toolkit's file functions the same bytes back.
wxString FromPath(const std::string& path);

// A path typed or chosen in a window as the bytes FromPath() would make it from.
std::string PathBytes(const wxString& path);

// The translation of `text` (UTF-8) as a toolkit string.
wxString TranslatedText(std::string_view text);

// The title of a bookmark as the web links menu shows it: the stored `name` read as
// DisplayUtf8() reads it, its character references decoded ("&amp;", "&lt;", "&gt;", "&quot;",
// "&apos;", "&nbsp;", "&#39;", "&#x27;"; others stay as written), cut to its first 42
// characters followed by "..." when it is longer than 45 characters (code points, never inside
// one), control characters turned into blanks, and every "&" doubled so that the menu shows it
// instead of taking it as a mnemonic. UTF-8; any thread.
std::string MenuTitle(std::string_view name);

namespace display_text_internal {

// `text` (UTF-8) with the character references named above decoded.
std::string DecodeCharacterReferences(std::string_view text);

// `text` (UTF-8) cut to its first `keep` code points followed by "..." when it holds more than
// `limit` code points; unchanged otherwise.
std::string CutToCharacters(std::string_view text, size_t limit, size_t keep);

}  // namespace display_text_internal
