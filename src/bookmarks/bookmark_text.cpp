// The entity escaping of the bookmark files.
#include "bookmarks/bookmark_text.h"

#include <algorithm>

namespace {

std::string ReplaceAll(std::string_view text, std::string_view from, char to) {
    std::string result;
    result.reserve(text.size());
    size_t start = 0;
    for (size_t found; (found = text.find(from, start)) != std::string_view::npos;
         start = found + from.size()) {
        result.append(text, start, found - start);
        result += to;
    }
    result.append(text, start);
    return result;
}

}  // namespace

std::string EscapeText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '"': escaped += "&quot;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string UnescapeText(std::string_view text, bool forFileName) {
    std::string result(text);
    // Separate passes in this order are part of the format: "&amp;" goes last.
    if (result.find('&') != std::string::npos) {
        result = ReplaceAll(result, "&quot;", '"');
        result = ReplaceAll(result, "&lt;", '<');
        result = ReplaceAll(result, "&gt;", '>');
        result = ReplaceAll(result, "&amp;", '&');
    }
    if (forFileName) {
        constexpr std::string_view kNotInFileNames = "\\/:*?\"<>|";
        std::erase_if(result, [&](char c) { return kNotInFileNames.find(c) != kNotInFileNames.npos; });
    }
    return result;
}
