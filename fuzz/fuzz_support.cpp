// What the fuzz targets share: a run to read with, tree descriptions and the property checks.
#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/ascii_text.h"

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

// Each node on a line of its own, its children's lines below it, indented; with `anyOrder`,
// siblings sorted by their whole description, so that a folder read in another order compares
// equal.
std::string Describe(const BookmarkNode& parent, int depth, bool fileNames, bool anyOrder) {
    std::vector<std::string> children;
    for (const BookmarkNode* node = parent.FirstChild(); node; node = node->NextSibling()) {
        std::string out(static_cast<size_t>(depth) * 2, ' ');
        const bool toolbar = IsToolbarFolder(node->Kind());
        if (fileNames) {
            // The Favorites writer names the toolbar folder itself.
            Field(out, "ie", toolbar ? std::string() : node->IeKey());
        } else {
            out += std::to_string(static_cast<int>(node->Kind()));
            // Every writer gives the toolbar folder a name of its own; the one held is unused.
            Field(out, "name", toolbar ? std::string() : node->Name());
            Field(out, "url", node->Url());
            Field(out, "feed", node->FeedUrl());
            // Every writer leaves out the white space at the end of the tags.
            Field(out, "tags", std::string(TrimEnd(node->mozillaTags)));
            Field(out, "key", node->shortcutUrl);
            Field(out, "desc", node->description);
            // No format keeps a date of 0 or less: they all read back as 0.
            for (int32_t date : {node->addDate, node->lastVisit, node->lastModified}) {
                out += ' ' + std::to_string(std::max(date, 0));
            }
        }
        out += '\n';
        out += Describe(*node, depth + 1, fileNames, anyOrder);
        children.push_back(std::move(out));
    }
    if (anyOrder) {
        std::sort(children.begin(), children.end());
    }
    std::string all;
    for (const std::string& child : children) {
        all += child;
    }
    return all;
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

std::string DescribeTree(const BookmarkNode& root, bool anyOrder) {
    return Describe(root, 0, false, anyOrder);
}

std::string DescribeFileNames(const BookmarkNode& root, bool anyOrder) {
    return Describe(root, 0, true, anyOrder);
}

const std::string& WorkFolder(const char* target) {
    // Removes the folder when the process ends, whatever the input was.
    struct Folder {
        std::string path;
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder = [target] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base && *base ? base : "/tmp") + "/fuzz-" + target + "-XXXXXX";
        return Folder{mkdtemp(pattern.data()) != nullptr ? pattern : std::string()};
    }();
    return folder.path;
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

void RequireSameTree(const BookmarkNode& expected, const BookmarkNode& actual, bool anyOrder) {
    RequireSame("tree", DescribeTree(expected, anyOrder), DescribeTree(actual, anyOrder));
    RequireSame("ienames", DescribeFileNames(expected, anyOrder),
                DescribeFileNames(actual, anyOrder));
}

}  // namespace fuzzing
