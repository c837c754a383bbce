// The yardstick of the synchronisation benchmark: a plain C++ merger of Netscape bookmark files.
#include "reference_merger.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// One bookmark or folder in the merged tree. The two maps index this folder's own children by URL
// and by title, so a repeated entry is merged into the first one instead of being appended. The
// raw pointers stay valid because each child is owned by a unique_ptr, and its target does not
// move when the vector grows.
struct Node {
    bool folder = false;
    std::string title;
    std::string url;
    long long lastModified = 0;
    // Holds every attribute except HREF, which goes to url. LAST_MODIFIED is kept here and is also
    // parsed into lastModified.
    std::vector<std::pair<std::string, std::string>> attributes;  // in file order
    std::string description;
    std::vector<std::unique_ptr<Node>> children;
    std::unordered_map<std::string, Node*> linksByUrl;
    std::unordered_map<std::string, Node*> foldersByTitle;
};

bool ReadFile(const std::string& path, std::string& text) {
    // Opening at the end lets tellg report the file size, so the whole file is read in one call. A
    // failed open or a short read returns false.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return false;
    }
    text.resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    return static_cast<bool>(in.read(text.data(), static_cast<std::streamsize>(text.size())));
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view prefix) {
    // Checks the remaining length first so the loop never reads past the end. Only the text is
    // upper-cased, so prefix must be given in upper case.
    if (text.size() - at < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Parses the attributes of a start tag from `at` up to its ">" into `node`; returns the
// position after the ">".
size_t ParseAttributes(std::string_view text, size_t at, Node& node) {
    while (at < text.size() && text[at] != '>') {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        // A name ends at '=', '>' or whitespace. If none follows, nameEnd is npos, so the loop
        // ends and the caller's next find fails.
        const size_t nameEnd = text.find_first_of("=> \t\r\n", at);
        std::string name(text.substr(at, nameEnd - at));
        at = nameEnd;
        std::string value;
        // A value is read only when '=' is directly followed by a double quote. The closing quote
        // is the next quote with no escape handling; if it is missing, the value takes the rest of
        // the text.
        if (at < text.size() && text[at] == '=' && at + 1 < text.size() && text[at + 1] == '"') {
            const size_t valueEnd = text.find('"', at + 2);
            value = std::string(text.substr(at + 2, valueEnd - at - 2));
            at = valueEnd == std::string_view::npos ? text.size() : valueEnd + 1;
        }
        if (name == "HREF") {
            node.url = std::move(value);
        } else {
            if (name == "LAST_MODIFIED") {
                // atoll yields 0 for an empty or non-numeric value, so such an entry never counts
                // as newer.
                node.lastModified = std::atoll(value.c_str());
            }
            node.attributes.emplace_back(std::move(name), std::move(value));
        }
    }
    return at < text.size() ? at + 1 : at;
}

// Takes what `read` holds into `existing` when it is newer.
void Update(Node& existing, Node& read) {
    // Only a strictly newer time wins, so on a tie the first file read keeps its title, attributes
    // and description. The url and children are never replaced.
    if (read.lastModified > existing.lastModified) {
        existing.title = std::move(read.title);
        existing.lastModified = read.lastModified;
        existing.attributes = std::move(read.attributes);
        existing.description = std::move(read.description);
    }
}

Node* MergeInto(Node& folder, std::unique_ptr<Node> read) {
    // Matching is per folder: folders match by title and links by URL. For example, a "Work"
    // folder under the root in two files becomes one folder holding both sets of entries. On a
    // match the read node is dropped and the survivor is returned, so a later <DD> or <DL>
    // attaches to it.
    auto& index = read->folder ? folder.foldersByTitle : folder.linksByUrl;
    const std::string& key = read->folder ? read->title : read->url;
    auto found = index.find(key);
    if (found != index.end()) {
        Update(*found->second, *read);
        return found->second;
    }
    Node* added = read.get();
    index.emplace(key, added);
    folder.children.push_back(std::move(read));
    return added;
}

// Reads one Netscape file into `root`, merging as it goes.
void ParseInto(std::string_view text, Node& root) {
    // A stack of open folders; new entries go to the back one. The root is never popped.
    std::vector<Node*> open = {&root};
    Node* lastRead = nullptr;  // the element a <DD> or <DL> belongs to
    size_t at = text.find('<');
    while (at != std::string_view::npos) {
        if (StartsWithNoCase(text, at, "<DT><A ") || StartsWithNoCase(text, at, "<DT><H3")) {
            auto node = std::make_unique<Node>();
            // Index 5 is the letter after "<DT><". The offsets 7 and 6 skip "<DT><H3" and
            // "<DT><A".
            node->folder = std::toupper(static_cast<unsigned char>(text[at + 5])) == 'H';
            at = ParseAttributes(text, at + (node->folder ? 7 : 6), *node);
            // The closing tag is matched case-sensitively. If it is missing, the rest of this file
            // is ignored, and entries already merged are kept.
            const size_t end = text.find(node->folder ? "</H3>" : "</A>", at);
            if (end == std::string_view::npos) {
                break;
            }
            node->title = std::string(text.substr(at, end - at));
            at = end;
            lastRead = MergeInto(*open.back(), std::move(node));
        } else if (StartsWithNoCase(text, at, "<DD>") && lastRead != nullptr) {
            // The description runs up to the next '<'. The continue skips the usual find because
            // at already sits on that '<'.
            const size_t end = text.find('<', at + 4);
            std::string_view description = text.substr(at + 4, end - at - 4);
            while (!description.empty() &&
                   std::isspace(static_cast<unsigned char>(description.back()))) {
                description.remove_suffix(1);
            }
            lastRead->description = std::string(description);
            at = end;
            continue;
        } else if (StartsWithNoCase(text, at, "<DL>")) {
            // A <DL> opens a nesting level only right after a folder header.
            if (lastRead != nullptr && lastRead->folder) {
                open.push_back(lastRead);
            }
            lastRead = nullptr;
        } else if (StartsWithNoCase(text, at, "</DL>")) {
            if (open.size() > 1) {
                open.pop_back();
            }
            lastRead = nullptr;
        }
        at = text.find('<', at + 1);
    }
}

void WriteChildren(const Node& folder, int depth, std::string& out, size_t& links,
                   size_t& folders) {
    // Four spaces per level, so the root's children get 4 spaces and their children 8.
    const std::string indent((depth + 1) * 4, ' ');
    for (const auto& child : folder.children) {
        out += indent;
        if (child->folder) {
            out += "<DT><H3";
        } else {
            out += "<DT><A HREF=\"";
            out += child->url;
            out += '"';
        }
        // Attributes are written after HREF in file order, with values as stored and not escaped.
        for (const auto& [name, value] : child->attributes) {
            out += ' ';
            out += name;
            out += "=\"";
            out += value;
            out += '"';
        }
        out += '>';
        out += child->title;
        out += child->folder ? "</H3>\n" : "</A>\n";
        if (!child->description.empty()) {
            out += "<DD>";
            out += child->description;
            out += '\n';
        }
        // Counts are taken while writing the merged tree, so an entry found in several inputs
        // counts once.
        if (child->folder) {
            ++folders;
            out += indent;
            out += "<DL><p>\n";
            WriteChildren(*child, depth + 1, out, links, folders);
            out += indent;
            out += "</DL><p>\n";
        } else {
            ++links;
        }
    }
}

}  // namespace

// Inputs are merged in order: the first file fixes the child order and later files append only
// entries not already present. An unreadable input returns with ok false before anything is
// written.
ReferenceMergeResult ReferenceMerge(const std::vector<std::string>& inputs,
                                    const std::vector<std::string>& outputs) {
    ReferenceMergeResult result;
    Node root;
    for (const std::string& path : inputs) {
        std::string text;
        if (!ReadFile(path, text)) {
            return result;
        }
        ParseInto(text, root);
    }
    std::string out =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n\n<DL><p>\n";
    WriteChildren(root, 0, out, result.links, result.folders);
    out += "</DL><p>\n";
    for (const std::string& path : outputs) {
        // Every output path gets the same text and any existing file is replaced. A failed write
        // stops the loop, leaving earlier outputs written and ok false.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(out.data(), static_cast<std::streamsize>(out.size()));
        if (!file) {
            return result;
        }
    }
    result.ok = true;
    return result;
}
