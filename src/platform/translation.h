// Translated: the translation catalogue's text for a message, as a UTF-8 byte string.
#pragma once

#include <string>
#include <string_view>

// The translation of `text` (UTF-8) in the catalogue of the running program, or `text` itself
// when there is none. Any thread.
std::string Translated(std::string_view text);
