// The text forms of bookmark names and addresses: the entity escaping of the bookmark files.
#pragma once

#include <string>
#include <string_view>

// `text` with every "&" written as "&amp;" (entities included), then every double quote as
// "&quot;", "<" as "&lt;" and ">" as "&gt;".
std::string EscapeText(std::string_view text);

// Appends EscapeText(text) to `out`.
void AppendEscapedText(std::string& out, std::string_view text);

// Decodes "&quot;", "&lt;", "&gt;" and then "&amp;", as four passes in this order would, so
// that a doubly escaped "&amp;lt;" comes out as "&lt;"; no other entity is decoded. With
// `forFileName`, numeric character references ("&#39;", "&#x27;") are decoded too, into UTF-8,
// and the characters a Windows file name cannot hold (\ / : * ? " < > |) are then removed.
std::string UnescapeText(std::string_view text, bool forFileName);

// Sets `target` to UnescapeText(text, forFileName), reusing its storage; `text` may lie in
// `target`.
void AssignUnescapedText(std::string& target, std::string_view text, bool forFileName);
