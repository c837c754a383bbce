// The text forms of bookmark names and addresses: the entity escaping of the bookmark files, and
// the text the formatters of those files write.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// `text` with every "&" written as "&amp;" (entities included), then every double quote as
// "&quot;", "<" as "&lt;" and ">" as "&gt;".
std::string EscapeText(std::string_view text);

// Appends EscapeText(text) to `out`.
void AppendEscapedText(std::string& out, std::string_view text);

// Appends `prefix` (` NAME="`), `value` in decimal and a closing quote, unless `value` is 0 or
// less: the dates of the bookmark files, which hold no unknown or negative one.
void AppendPositiveNumberAttribute(std::string& out, std::string_view prefix, int32_t value);

// Decodes "&quot;", "&lt;", "&gt;" and then "&amp;", as four passes in this order would, so
// that a doubly escaped "&amp;lt;" comes out as "&lt;"; no other entity is decoded. With
// `forFileName`, numeric character references ("&#39;", "&#x27;") are decoded too, into UTF-8,
// and the characters a Windows file name cannot hold (\ / : * ? " < > |) are then removed.
std::string UnescapeText(std::string_view text, bool forFileName);

// Sets `target` to UnescapeText(text, forFileName), reusing its storage; `text` may lie in
// `target`.
void AssignUnescapedText(std::string& target, std::string_view text, bool forFileName);

// The text a formatter writes, built whole or handed on in pieces, so that a long text need not
// be held at once. The formatter appends to Text() and calls ElementEnded() after each element.
class FormattedText {
public:
    // A piece is handed on once it holds this much at the end of an element.
    static constexpr size_t kPieceBytes = 256 * 1024;

    // Built whole: Text() holds all of it.
    FormattedText() = default;
    // Handed on: `take` gets each piece in order, and the last at Finish(); it may move the
    // piece away.
    explicit FormattedText(std::function<void(std::string& piece)> take);

    std::string& Text() { return text; }

    void ElementEnded() {
        if (take && text.size() >= kPieceBytes) {
            Pass();
        }
    }

    // Hands on what is left; the formatter calls it at the end of the text.
    void Finish();

private:
    void Pass();

    std::string text;
    std::function<void(std::string& piece)> take;
};
