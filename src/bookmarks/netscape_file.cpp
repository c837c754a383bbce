// The Netscape bookmark file (bookmarks.html): line splitting, line reader and writer.
#include "bookmarks/netscape_file.h"

#include <array>
#include <charconv>
#include <cstdint>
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

// `line.find(c, from)`, without the call when `c` stands right there: runs of "<" or of quotes
// would otherwise cost a call per byte.
size_t FindFrom(std::string_view line, char c, size_t from) {
    return from < line.size() && line[from] == c ? from : line.find(c, from);
}

// What a line does to the list of the folder being read.
enum class ListMark { None, Start, End };

// Start when `line` holds "<dl>" in any case (wherever an end tag stands), else End when it holds
// "</dl>". Jumps from "<" to "<": lines are long and hold few tags.
ListMark FindListMark(std::string_view line) {
    ListMark mark = ListMark::None;
    for (size_t at = line.find('<'); at != std::string_view::npos;
         at = FindFrom(line, '<', at + 1)) {
        const std::string_view rest = line.substr(at + 1);
        if (StartsWithIgnoringCase(rest, "dl>")) {
            return ListMark::Start;
        }
        if (StartsWithIgnoringCase(rest, "/dl>")) {
            mark = ListMark::End;
        }
    }
    return mark;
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
        const ListMark mark = FindListMark(line);
        if (mark == ListMark::Start) {
            continue;
        }
        if (mark == ListMark::End) {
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

// The characters that may end an attribute name in a start tag.
constexpr std::array<bool, 256> kEndsNameRun = [] {
    std::array<bool, 256> table{};
    table['>'] = table[' '] = table['='] = true;
    return table;
}();

// The scanner's name or value buffer. Its pieces usually follow each other on the line, so it
// holds a view of the line and copies only when a piece does not continue the previous one.
class SpanBuffer {
public:
    bool Empty() const { return text.empty(); }
    std::string_view Text() const { return text; }

    void Append(std::string_view piece) {
        if (piece.empty()) {
            return;
        }
        if (text.empty()) {
            text = piece;
            joined = false;
        } else if (!joined && text.data() + text.size() == piece.data()) {
            text = std::string_view(text.data(), text.size() + piece.size());
        } else {
            if (!joined) {
                storage.assign(text);
                joined = true;
            }
            storage += piece;
            text = storage;
        }
    }

    void Clear() {
        text = {};
        joined = false;
    }

private:
    std::string_view text;
    bool joined = false;  // `text` views `storage` rather than the line
    std::string storage;
};

// Appends `prefix` (` NAME="`), the value with any double quote as an entity, so that the value
// cannot end early (the readers decode it again), and the closing quote.
void AppendQuotedAttribute(std::string& out, std::string_view prefix, std::string_view value) {
    out += prefix;
    for (size_t quote = value.find('"'); quote != std::string_view::npos; quote = value.find('"')) {
        out.append(value, 0, quote);
        out += "&quot;";
        value.remove_prefix(quote + 1);
    }
    out += value;
    out += '"';
}

void AppendDateAttribute(std::string& out, std::string_view prefix, int32_t date) {
    if (date > 0) {
        char digits[16];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, date);
        out += prefix;
        out.append(digits, end.ptr);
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
    SpanBuffer nameBuffer;
    SpanBuffer valueBuffer;
    State state = State::Outside;
    auto flushAttribute = [&] {
        if (!nameBuffer.Empty()) {
            node.SetAttribute(nameBuffer.Text(), valueBuffer.Text());
        }
        nameBuffer.Clear();
        valueBuffer.Clear();
    };
    // The character after position `i`; a blank past the end.
    auto after = [&](size_t i) { return i + 1 < line.size() ? line[i + 1] : ' '; };
    auto isH = [](char c) { return c == 'H' || c == 'h'; };
    auto enterTag = [&](NodeKind tagKind) {
        if (node.kind == NodeKind::None) {
            node.kind = tagKind;
        }
        state = State::TagAttrs;
    };

    // Runs of characters that change nothing but a buffer are taken whole; `i` is where the
    // next character to look at stands.
    size_t i = 0;
    while (i < line.size()) {
        switch (state) {
            case State::Outside: {
                // "H3" counts after any "<", also the one that ended a title; "<A" only when
                // its "<" is looked at here.
                if (i > 0 && line[i - 1] == '<' && isH(line[i]) && after(i) == '3') {
                    enterTag(NodeKind::NewFolder);
                    i += 2;
                    break;
                }
                const size_t open = FindFrom(line, '<', i);
                if (open == std::string_view::npos) {
                    i = line.size();
                } else if (after(open) == 'A' || after(open) == 'a') {
                    enterTag(NodeKind::NewLink);
                    i = open + 2;
                } else {
                    i = open + 1;
                }
                break;
            }
            case State::TagAttrs: {
                const char c = line[i];
                if (c == '>') {
                    flushAttribute();
                    state = State::Title;
                    ++i;
                } else if (c == ' ') {
                    flushAttribute();
                    ++i;
                } else if (c == '=' && after(i) == '"') {
                    state = State::ValueText;
                    i += 2;
                } else {
                    // Tabs and an "=" without a quote after it belong to the name.
                    size_t end = i + 1;
                    while (end < line.size() && (!kEndsNameRun[static_cast<uint8_t>(line[end])] ||
                                                 (line[end] == '=' && after(end) != '"'))) {
                        ++end;
                    }
                    nameBuffer.Append(line.substr(i, end - i));
                    i = end;
                }
                break;
            }
            case State::ValueText: {
                const size_t quote = FindFrom(line, '"', i);
                if (quote == std::string_view::npos) {
                    // The value never ends, so it is never handed over.
                    i = line.size();
                } else {
                    valueBuffer.Append(line.substr(i, quote - i));
                    state = State::TagAttrs;
                    i = quote + 1;
                }
                break;
            }
            case State::Title: {
                const size_t open = FindFrom(line, '<', i);
                if (open == std::string_view::npos) {
                    // A title without a "<" after it is never taken.
                    i = line.size();
                } else {
                    // The value buffer keeps the title: a later value on the line adds to it.
                    valueBuffer.Append(line.substr(i, open - i));
                    node.name = valueBuffer.Text();
                    state = State::Outside;
                    i = open + 1;
                }
                break;
            }
        }
    }

    if (node.kind == NodeKind::NewLink && !node.feedUrl.empty()) {
        node.kind = NodeKind::NewFeed;
    }
    return node.kind != NodeKind::None;
}

bool WriteNetscape(std::string& out, BookmarkNode& parent, int depth) {
    const size_t indent = static_cast<size_t>(depth + 1) * 4;
    for (BookmarkNode* child = parent.FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        const bool folder = IsFolderKind(child->kind);
        out.append(indent, ' ');
        out += folder ? std::string_view("<DT><H3") : std::string_view("<DT><A");
        if (!child->url.empty()) {
            AppendQuotedAttribute(out, " HREF=\"", child->url);
        }
        if (!child->feedUrl.empty()) {
            AppendQuotedAttribute(out, " FEEDURL=\"", child->feedUrl);
        }
        AppendDateAttribute(out, " ADD_DATE=\"", child->addDate);
        AppendDateAttribute(out, " LAST_VISIT=\"", child->lastVisit);
        AppendDateAttribute(out, " LAST_MODIFIED=\"", child->lastModified);
        if (!child->shortcutUrl.empty()) {
            AppendQuotedAttribute(out, " SHORTCUTURL=\"", child->shortcutUrl);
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
        out += IsToolbarFolder(child->kind) ? kToolbarFolderTitle : std::string_view(child->name);
        out += folder ? std::string_view("</H3>\n") : std::string_view("</A>\n");
        if (!child->description.empty()) {
            out += "<DD>";
            out += child->description;
            out += '\n';
        }
        if (folder) {
            out.append(indent, ' ');
            out += kListStart;
            WriteNetscape(out, *child, depth + 1);
            out.append(indent, ' ');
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
