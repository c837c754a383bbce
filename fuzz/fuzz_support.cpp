// What the fuzz targets share: a run to read with, tree descriptions and the property checks.
#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {

namespace {

// ` label=<size>:value`: sizes keep values that hold the separators apart.
void Field(std::string& out, const char* label, const std::string& value) {
    out += ' ';
    out += label;
    out += '=';
    out += std::to_string(value.size());
    out += ':';
    out += value;
}

void DescribeInto(std::string& out, const BookmarkNode& parent, int depth) {
    for (const BookmarkNode* node = parent.FirstChild(); node; node = node->NextSibling()) {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += std::to_string(static_cast<int>(node->kind));
        // Every writer gives the toolbar folder a name of its own; the one held is never used.
        Field(out, "name", IsToolbarFolder(node->kind) ? std::string() : node->name);
        Field(out, "url", node->url);
        Field(out, "feed", node->feedUrl);
        Field(out, "tags", node->mozillaTags);
        Field(out, "key", node->shortcutUrl);
        Field(out, "desc", node->description);
        // No format keeps a date of 0 or less: they all read back as 0.
        for (int32_t date : {node->addDate, node->lastVisit, node->lastModified}) {
            out += ' ' + std::to_string(std::max(date, 0));
        }
        out += '\n';
        DescribeInto(out, *node, depth + 1);
    }
}

void DescribeFileNamesInto(std::string& out, BookmarkNode& parent, int depth) {
    for (BookmarkNode* node = parent.FirstChild(); node; node = node->NextSibling()) {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        // The Favorites writer names the toolbar folder itself.
        Field(out, "ie", IsToolbarFolder(node->kind) ? std::string() : node->IeKey());
        out += '\n';
        DescribeFileNamesInto(out, *node, depth + 1);
    }
}

// `text` with every byte outside printable ASCII as \xNN, so that a report shows what differs.
std::string Visible(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\n' || (c >= 0x20 && c < 0x7f && c != '\\')) {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out;
}

}  // namespace

std::string DescribeTree(const BookmarkNode& root) {
    std::string out;
    DescribeInto(out, root, 0);
    return out;
}

std::string DescribeFileNames(BookmarkNode& root) {
    std::string out;
    DescribeFileNamesInto(out, root, 0);
    return out;
}

bool Checked(std::string_view name) {
    const char* skipped = std::getenv("CORVONEST_FUZZ_SKIP");
    std::string_view rest = skipped != nullptr ? skipped : "";
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        if (rest.substr(0, comma) == name) {
            return false;
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return true;
}

void RequireSame(std::string_view name, const std::string& expected, const std::string& actual) {
    if (expected == actual || !Checked(name)) {
        return;
    }
    std::fprintf(stderr, "\n*** property \"%.*s\" broken\n--- expected:\n%s\n--- actual:\n%s\n",
                 static_cast<int>(name.size()), name.data(), Visible(expected).c_str(),
                 Visible(actual).c_str());
    std::abort();
}

void RequireSameTree(BookmarkNode& expected, BookmarkNode& actual) {
    RequireSame("tree", DescribeTree(expected), DescribeTree(actual));
    RequireSame("ienames", DescribeFileNames(expected), DescribeFileNames(actual));
}

}  // namespace fuzzing
