// The Bookset file: the program's own XML bookmark format, read by a small element scanner.
#include "bookmarks/bookset_file.h"

#include <algorithm>

#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_text.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"

namespace {

// A description or folder name holding a double quote cannot stand between the quotes of its
// attribute as it is. It is stored escaped under a name of its own instead, so that everything
// without a double quote keeps its exact form and everything with one reads back unchanged.
constexpr std::string_view kEscapedDescription = "ESCAPED_DESCRIPTION";
constexpr std::string_view kEscapedName = "ESCAPED_NAME";
constexpr std::string_view kEscapedDescriptionPrefix = " ESCAPED_DESCRIPTION=\"";
constexpr std::string_view kEscapedNamePrefix = " ESCAPED_NAME=\"";

enum class ScanState { Text, ElementName, InTag, AttrName, AttrValue, Content, Comment, SkipTag };

bool IsTagSpace(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

void ApplyAttribute(BookmarkNode& node, const std::string& attrName, const std::string& value) {
    if (EqualsIgnoringCase(attrName, "SHORTCUTURL")) {
        node.shortcutUrl = UnescapeText(value, false);
    } else if (EqualsIgnoringCase(attrName, kEscapedDescription)) {
        node.description = UnescapeText(value, false);
    } else if (EqualsIgnoringCase(attrName, kEscapedName) && IsFolderKind(node.Kind())) {
        node.SetName(UnescapeText(value, false));
    } else {
        node.SetAttribute(attrName, value);
    }
}

// Appends `prefix` (` NAME="`), the value as it is, and the closing quote.
void AppendAttribute(std::string& out, std::string_view prefix, std::string_view value) {
    out += prefix;
    out += value;
    out += '"';
}

// Appends `prefix` (` NAME="`), the value escaped, and the closing quote.
void AppendEscapedAttribute(std::string& out, std::string_view prefix, std::string_view value) {
    out += prefix;
    AppendEscapedText(out, value);
    out += '"';
}

// Appends `value` as it is after `prefix`, or escaped after `escapedPrefix` when it holds a
// double quote.
void AppendQuotableAttribute(std::string& out, std::string_view prefix,
                             std::string_view escapedPrefix, std::string_view value) {
    if (value.find('"') == std::string_view::npos) {
        AppendAttribute(out, prefix, value);
    } else {
        AppendEscapedAttribute(out, escapedPrefix, value);
    }
}

// Trimmed as the reader trims a stored name: a name derived from a title with blanks around it
// would otherwise read back as another one. A toolbar folder without one would read back with
// one derived from the title it is written with.
void AppendStoredName(std::string& out, const BookmarkNode& node) {
    // IeKey(), without a copy where the node holds the file name itself.
    std::string derived;
    if (node.IeName().empty()) {
        derived = BookmarkNode::KeyOfName(node.Name());
    }
    std::string_view trimmedKey = Trim(node.IeName().empty() ? derived : node.IeName());
    if (node.Kind() == NodeKind::ToolbarFolder && trimmedKey.empty()) {
        trimmedKey = kToolbarFolderTitle;
    }
    if (!trimmedKey.empty()) {
        AppendEscapedAttribute(out, " IENAME=\"", trimmedKey);
    }
}

// Every attribute of a link or folder but a folder's name, each only when it has a value.
void AppendAttributes(std::string& out, const BookmarkNode& node) {
    AppendStoredName(out, node);
    if (!node.Url().empty()) {
        AppendEscapedAttribute(out, " HREF=\"", node.Url());
    }
    if (!node.FeedUrl().empty()) {
        AppendEscapedAttribute(out, " FEEDURL=\"", node.FeedUrl());
    }
    AppendPositiveNumberAttribute(out, " ADD_DATE=\"", node.addDate);
    AppendPositiveNumberAttribute(out, " LAST_VISIT=\"", node.lastVisit);
    AppendPositiveNumberAttribute(out, " LAST_MODIFIED=\"", node.lastModified);
    // Written whole, trailing line ends included: a description read from a CR LF file ends in
    // its CR, and the next write of that file must give it back.
    if (!node.description.empty()) {
        AppendQuotableAttribute(out, " DESCRIPTION=\"", kEscapedDescriptionPrefix,
                                node.description);
    }
    if (!node.shortcutUrl.empty()) {
        AppendEscapedAttribute(out, " SHORTCUTURL=\"", node.shortcutUrl);
    }
    if (node.Kind() == NodeKind::ToolbarFolder) {
        out += " PERSONAL_TOOLBAR_FOLDER=\"true\"";
    }
    const std::string_view tags = TrimEnd(node.mozillaTags);
    if (!tags.empty()) {
        AppendEscapedAttribute(out, " MOZILLATAGS=\"", tags);
    }
}

void WriteElements(FormattedText& out, const BookmarkNode& parent, int depth);

void WriteLink(std::string& out, const BookmarkNode& link) {
    out += "<link";
    const size_t attributesStart = out.size();
    AppendAttributes(out, link);
    if (out.size() == attributesStart) {
        out += ' ';  // "<link>" alone is no element to the reader
    }
    out += '>';
    out += link.Name();
    out += "</link>\n";
}

// A folder in a folder at nesting `depth`; the caller has indented its start tag.
void WriteFolder(FormattedText& out, const BookmarkNode& folder, int depth) {
    std::string& text = out.Text();
    text += "<folder";
    AppendAttributes(text, folder);
    const std::string_view name = folder.Kind() == NodeKind::ToolbarFolder
                                      ? kToolbarFolderTitle
                                      : std::string_view(folder.Name());
    AppendQuotableAttribute(text, " NAME=\"", kEscapedNamePrefix, name);
    text += ">\n";
    out.ElementEnded();
    WriteElements(out, folder, depth + 1);
    out.Text().append(static_cast<size_t>(depth) + 1, '\t');
    out.Text() += "</folder>\n";
}

void WriteElements(FormattedText& out, const BookmarkNode& parent, int depth) {
    for (const BookmarkNode* node = parent.FirstChild(); node != nullptr;
         node = node->NextSibling()) {
        out.Text().append(static_cast<size_t>(depth) + 1, '\t');
        if (IsFolderKind(node->Kind())) {
            WriteFolder(out, *node, depth);
        } else {
            WriteLink(out.Text(), *node);
        }
        out.ElementEnded();
    }
}

// Reads the elements of one folder, character by character. Each state has a step of its own;
// the states that wait for one character (a stop) take the run before it whole, so their steps
// see that character only. A nested folder is read by a scanner of its own.
class ElementScanner {
public:
    ElementScanner(std::string_view text, size_t& position, BookmarkNode& parent, int depth)
        : text(text), position(position), parent(parent), depth(depth) {}

    // Reads up to the end tag of the folder, which it leaves unread, or to the end of the text.
    void Scan() {
        while (position < text.size()) {
            const char stop = Stop();
            if (stop != '\0' && text[position] != stop) {
                TakeRun(stop);
                continue;
            }
            const char c = text[position];
            Step step = Step::Next;
            switch (state) {
                case ScanState::Text:
                    step = OnTagInText();
                    break;
                case ScanState::ElementName:
                    OnElementName(c);
                    break;
                case ScanState::InTag:
                    OnInTag(c);
                    break;
                case ScanState::AttrName:
                    OnAttributeName(c);
                    break;
                case ScanState::AttrValue:
                    OnAttributeEnd();
                    break;
                case ScanState::Content:
                    step = OnTagInContent();
                    break;
                case ScanState::Comment:
                    OnCommentEnd();
                    break;
                case ScanState::SkipTag:
                    state = ScanState::Text;
                    break;
            }
            if (step == Step::FolderEnd) {
                return;
            }
            previous = c;
            if (step == Step::Next) {
                ++position;
            }
        }
    }

private:
    // What a step leaves to the loop: the next character, this one again, or nothing more.
    enum class Step { Next, Again, FolderEnd };

    // The one character that can change the state, or '\0' where every character can.
    char Stop() const {
        switch (state) {
            case ScanState::AttrValue:
                return '"';
            case ScanState::SkipTag:
            case ScanState::Comment:
                return '>';
            case ScanState::Text:
            case ScanState::Content:
                return '<';
            default:
                return '\0';
        }
    }

    // Takes the characters up to `stop` or the end of the text in one step.
    void TakeRun(char stop) {
        const size_t end = std::min(text.find(stop, position), text.size());
        if (state == ScanState::Content || state == ScanState::AttrValue) {
            valueBuffer.append(text, position, end - position);
        }
        previous = text[end - 1];
        position = end;
    }

    char NextCharacter() const { return position + 1 < text.size() ? text[position + 1] : '\0'; }

    void ClearElement() {
        element.Reset();
        nameBuffer.clear();
        valueBuffer.clear();
    }

    // A "<" between elements: the folder's end tag, a comment or an element.
    Step OnTagInText() {
        if (NextCharacter() == '/') {
            if (inlineFolders == 0) {
                return Step::FolderEnd;  // left for the caller to skip
            }
            --inlineFolders;
            state = ScanState::SkipTag;
        } else if (text.compare(position, 4, "<!--") == 0) {
            state = ScanState::Comment;
        } else {
            ClearElement();
            state = ScanState::ElementName;
        }
        return Step::Next;
    }

    void OnElementName(char c) {
        if (!IsTagSpace(c) && c != '/') {
            nameBuffer += c;
            return;
        }
        const std::string name = LowerAscii(nameBuffer);
        if (name == "folder") {
            element.SetKind(NodeKind::NewFolder);
        } else if (name == "link") {
            element.SetKind(NodeKind::NewLink);
        }
        nameBuffer.clear();
        state = c == '/' ? ScanState::Text : ScanState::InTag;
    }

    void OnInTag(char c) {
        if (c == '>') {
            state = previous == '/' ? ScanState::Text : ScanState::Content;
        } else if (!IsTagSpace(c) && c != '/') {
            nameBuffer += c;
            state = ScanState::AttrName;
        }
    }

    void OnAttributeName(char c) {
        if (c == '"' && previous == '=') {
            state = ScanState::AttrValue;
        } else if (c != '=') {
            nameBuffer += c;
        }
    }

    // The closing quote of an attribute's value.
    void OnAttributeEnd() {
        ApplyAttribute(element, nameBuffer, valueBuffer);
        nameBuffer.clear();
        valueBuffer.clear();
        state = ScanState::InTag;
    }

    // A "<" in an element's content: its end tag, or the first element inside a folder. Anywhere
    // else it is dropped.
    Step OnTagInContent() {
        if (NextCharacter() == '/') {
            EndElement();
            state = ScanState::SkipTag;
            return Step::Next;
        }
        if (!IsFolderKind(element.Kind())) {
            return Step::Next;
        }
        OpenFolder();
        // The child's "<" is read again, by the nested scan or by this one.
        return Step::Again;
    }

    // The end tag of a link or of an empty folder.
    void EndElement() {
        if (IsLink(element.Kind())) {
            element.SetName(valueBuffer);
            if (!element.FeedUrl().empty()) {
                element.SetKind(NodeKind::NewFeed);
            }
        } else if (!IsFolderKind(element.Kind())) {
            return;
        }
        element.ieNameFixed = true;
        MergeChild(parent, element);
        ClearElement();
    }

    // Merges the folder whose content begins and reads that content into it. At the depth limit
    // the content is read here instead, and the folder's end tag counted off.
    void OpenFolder() {
        element.ieNameFixed = true;
        BookmarkNode* folder = MergeChild(parent, element);
        ClearElement();
        if (depth + 1 < kMaxFolderDepth) {
            ElementScanner(text, position, *folder, depth + 1).Scan();
        } else {
            ++inlineFolders;
            state = ScanState::Text;
        }
    }

    void OnCommentEnd() {
        if (previous == '-' && position >= 2 && text.compare(position - 2, 3, "-->") == 0) {
            state = ScanState::Text;
        }
    }

    std::string_view text;
    size_t& position;
    BookmarkNode& parent;
    const int depth;
    ScanState state = ScanState::Text;
    char previous = '\0';
    BookmarkNode element;  // the element being read
    std::string nameBuffer;
    std::string valueBuffer;
    // Folders met at the depth limit, read here as if their content were ours, whose end tags
    // are still to come.
    int inlineFolders = 0;
};

}  // namespace

namespace bookset_file_internal {

void ScanElements(std::string_view text, size_t& position, BookmarkNode& parent, int depth) {
    ElementScanner(text, position, parent, depth).Scan();
}

}  // namespace bookset_file_internal

bool ParseBookset(std::string_view text, BookmarkNode& root) {
    size_t start = text.find("<BookSet");
    text = start == std::string_view::npos ? std::string_view() : text.substr(start);
    size_t tagEnd = text.find('>');
    if (tagEnd != std::string_view::npos) {
        text.remove_prefix(tagEnd + 1);
    }
    size_t position = 0;
    bookset_file_internal::ScanElements(text, position, root, 0);
    return true;
}

bool ReadBooksetFile(const std::string& path, BookmarkNode& root) {
    std::string text;
    return ReadWholeFile(path, text) && ParseBookset(text, root);
}

void FormatBookset(FormattedText& out, const BookmarkNode& root, const std::string& booksetName) {
    // "Corvonnest" as every Bookset ever written has it: files and tools rely on it as written.
    out.Text() +=
        "<?xml version=\"1.0\"?>\n"
        "<!-- WARNING: This is a generated file by Corvonnest.  Do not update while -->\n"
        "<!--          Corvonest is running otherwise updates will be overwritten   -->\n"
        "<BookSet NAME=\"";
    out.Text() += booksetName;
    out.Text() += "\">\n";
    WriteElements(out, root, 0);
    out.Text() += "</BookSet>\n";
    out.Finish();
}

std::string FormatBookset(const BookmarkNode& root, const std::string& booksetName) {
    FormattedText out;
    FormatBookset(out, root, booksetName);
    return std::move(out.Text());
}

bool SaveBookset(const std::string& path, const BookmarkNode& root,
                 const std::string& booksetName) {
    // Written as it is formatted: the whole text of a big Bookset would be tens of megabytes.
    FileReplacement file(path);
    bool appended = true;
    FormattedText out([&](std::string& piece) { appended = file.Append(piece) && appended; });
    FormatBookset(out, root, booksetName);
    return appended && file.Commit();
}
