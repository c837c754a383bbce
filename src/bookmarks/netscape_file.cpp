// The Netscape bookmark file (bookmarks.html): line splitting, line reader and writer.
#include "bookmarks/netscape_file.h"

#include <string>

#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"
#include "platform/ascii_text.h"

namespace {

constexpr std::string_view kHeader =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<!-- This is an automatically generated file.\n"
    "     It will be read and overwritten.\n"
    "     DO NOT EDIT! -->\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks</H1>\n"
    "\n"
    "<DL><p>\n";
constexpr std::string_view kListStart = "<DL><p>\n";
constexpr std::string_view kListEnd = "</DL><p>\n";
constexpr std::string_view kToolbarName = "Bookmarks Toolbar Folder";

// Browsers put the description tag at the start of its line; further right it is not one.
constexpr size_t kDescriptionTagReach = 8;

// The description that `line` gives the element on the line above it; empty when it gives none.
std::string_view DescriptionOf(std::string_view line) {
    if (!ContainsIgnoringCase(line.substr(0, kDescriptionTagReach), "<dd>")) {
        return {};
    }
    // The tag itself holds a ">", so there always is one.
    return line.substr(line.find('>') + 1);
}

// ReadNetscape for a `parent` that lies `depth` folders below the first one read into.
bool ReadFolder(const std::vector<std::string_view>& lines, size_t& index, BookmarkNode& parent,
                const BookmarkRun& run, int depth) {
    BookmarkNode node;
    // Folders met at the depth limit are merged but read inline; their list ends are ours to eat.
    size_t inlineLevels = 0;
    for (; index < lines.size(); ++index) {
        if (run.StopRequested()) {
            return false;
        }
        const std::string_view line = lines[index];
        if (ContainsIgnoringCase(line, "<dl>")) {
            continue;
        }
        if (ContainsIgnoringCase(line, "</dl>")) {
            if (inlineLevels == 0) {
                return true;
            }
            --inlineLevels;
            continue;
        }
        if (!ParseNetscapeLine(node, line)) {
            continue;
        }
        // Also replaces a DESCRIPTION attribute: only the line below the element counts.
        node.description = index + 1 < lines.size() ? DescriptionOf(lines[index + 1]) : "";
        BookmarkNode* child = MergeChild(parent, node);
        if (!IsFolderKind(node.kind)) {
            continue;
        }
        if (depth >= kMaxFolderDepth) {
            ++inlineLevels;
            continue;
        }
        ++index;
        if (!ReadFolder(lines, index, *child, run, depth + 1)) {
            return false;
        }
    }
    return true;
}

// Appends ` NAME="value"` with any double quote of the value as an entity, so that the value
// cannot end early; the readers decode it again.
void AppendQuotedAttribute(std::string& out, std::string_view attrName, std::string_view value) {
    out += ' ';
    out += attrName;
    out += "=\"";
    for (char c : value) {
        if (c == '"') {
            out += "&quot;";
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendDateAttribute(std::string& out, std::string_view attrName, int32_t date) {
    if (date > 0) {
        out += ' ';
        out += attrName;
        out += "=\"";
        out += std::to_string(date);
        out += '"';
    }
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string_view::npos;
         end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

bool ReadNetscape(const std::vector<std::string_view>& lines, size_t& index, BookmarkNode& parent,
                  const BookmarkRun& run) {
    return ReadFolder(lines, index, parent, run, 0);
}

bool ParseNetscapeLine(BookmarkNode& node, std::string_view line) {
    enum class State { Outside, TagAttrs, ValueText, Title };

    node.Reset();
    std::string nameBuffer;
    std::string valueBuffer;
    State state = State::Outside;
    char previous = '\0';
    auto flushAttribute = [&] {
        if (!nameBuffer.empty()) {
            node.SetAttribute(nameBuffer, valueBuffer);
        }
        nameBuffer.clear();
        valueBuffer.clear();
    };

    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const char next = i + 1 < line.size() ? line[i + 1] : ' ';
        switch (state) {
            case State::Outside:
                if (c == '<' && (next == 'A' || next == 'a')) {
                    if (node.kind == NodeKind::None) {
                        node.kind = NodeKind::NewLink;
                    }
                    ++i;
                    state = State::TagAttrs;
                } else if (previous == '<' && (c == 'H' || c == 'h') && next == '3') {
                    if (node.kind == NodeKind::None) {
                        node.kind = NodeKind::NewFolder;
                    }
                    ++i;
                    state = State::TagAttrs;
                }
                break;
            case State::TagAttrs:
                if (c == '>') {
                    flushAttribute();
                    state = State::Title;
                } else if (c == '=' && next == '"') {
                    ++i;
                    state = State::ValueText;
                } else if (c == ' ') {
                    flushAttribute();
                } else {
                    nameBuffer += c;
                }
                break;
            case State::ValueText:
                if (c == '"') {
                    state = State::TagAttrs;
                } else {
                    valueBuffer += c;
                }
                break;
            case State::Title:
                if (c == '<') {
                    node.name = valueBuffer;
                    state = State::Outside;
                } else {
                    valueBuffer += c;
                }
                break;
        }
        previous = line[i];
    }

    if (node.kind == NodeKind::NewLink && !node.feedUrl.empty()) {
        node.kind = NodeKind::NewFeed;
    }
    return node.kind != NodeKind::None;
}

bool WriteNetscape(std::string& out, BookmarkNode& parent, int depth) {
    const std::string indent(static_cast<size_t>(depth + 1) * 4, ' ');
    for (BookmarkNode* child = parent.FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        const bool folder = IsFolderKind(child->kind);
        out += indent;
        out += folder ? "<DT><H3" : "<DT><A";
        if (!child->url.empty()) {
            AppendQuotedAttribute(out, "HREF", child->url);
        }
        if (!child->feedUrl.empty()) {
            AppendQuotedAttribute(out, "FEEDURL", child->feedUrl);
        }
        AppendDateAttribute(out, "ADD_DATE", child->addDate);
        AppendDateAttribute(out, "LAST_VISIT", child->lastVisit);
        AppendDateAttribute(out, "LAST_MODIFIED", child->lastModified);
        if (!child->shortcutUrl.empty()) {
            AppendQuotedAttribute(out, "SHORTCUTURL", child->shortcutUrl);
        }
        if (IsToolbarFolder(child->kind)) {
            out += " PERSONAL_TOOLBAR_FOLDER=\"true\"";
        }
        child->mozillaTags.resize(TrimEnd(child->mozillaTags).size());
        if (!child->mozillaTags.empty()) {
            out += ' ';
            out += child->mozillaTags;
        }
        out += '>';
        out += IsToolbarFolder(child->kind) ? kToolbarName : std::string_view(child->name);
        out += folder ? "</H3>\n" : "</A>\n";
        if (!child->description.empty()) {
            out += "<DD>";
            out += child->description;
            out += '\n';
        }
        if (folder) {
            out += indent;
            out += kListStart;
            WriteNetscape(out, *child, depth + 1);
            out += indent;
            out += kListEnd;
        }
    }
    return true;
}

std::string FormatNetscape(BookmarkNode& root) {
    std::string out(kHeader);
    WriteNetscape(out, root, 0);
    out += kListEnd;
    return out;
}
