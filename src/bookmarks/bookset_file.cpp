// The Bookset file: the program's own XML bookmark format, read by a small element scanner.
#include "bookmarks/bookset_file.h"

#include <algorithm>
#include <charconv>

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

// Appends ` NAME="value"` with the value as it is.
void AppendAttribute(std::string& out, std::string_view attrName, std::string_view value) {
    out += ' ';
    out += attrName;
    out += "=\"";
    out += value;
    out += '"';
}

// Appends ` NAME="value"` with the value escaped.
void AppendEscapedAttribute(std::string& out, std::string_view attrName, std::string_view value) {
    out += ' ';
    out += attrName;
    out += "=\"";
    AppendEscapedText(out, value);
    out += '"';
}

void AppendNumber(std::string& out, std::string_view attrName, int32_t value) {
    if (value > 0) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        AppendAttribute(out, attrName, std::string_view(digits, static_cast<size_t>(end - digits)));
    }
}

void WriteElements(std::string& out, const BookmarkNode& parent, int depth) {
    for (const BookmarkNode* node = parent.FirstChild(); node != nullptr;
         node = node->NextSibling()) {
        out.append(static_cast<size_t>(depth) + 1, '\t');
        const bool folder = IsFolderKind(node->Kind());
        out += folder ? "<folder" : "<link";
        const size_t attributesStart = out.size();

        // Trimmed as the reader trims a stored name: a name derived from a title with blanks
        // around it would otherwise read back as another one. A toolbar folder without one
        // would read back with one derived from the title it is written with.
        const bool toolbar = node->Kind() == NodeKind::ToolbarFolder;
        const std::string key = node->IeKey();
        std::string_view trimmedKey = Trim(key);
        if (toolbar && trimmedKey.empty()) {
            trimmedKey = kToolbarFolderTitle;
        }
        if (!trimmedKey.empty()) {
            AppendEscapedAttribute(out, "IENAME", trimmedKey);
        }
        if (!node->Url().empty()) {
            AppendEscapedAttribute(out, "HREF", node->Url());
        }
        if (!node->FeedUrl().empty()) {
            AppendEscapedAttribute(out, "FEEDURL", node->FeedUrl());
        }
        AppendNumber(out, "ADD_DATE", node->addDate);
        AppendNumber(out, "LAST_VISIT", node->lastVisit);
        AppendNumber(out, "LAST_MODIFIED", node->lastModified);
        if (!node->description.empty()) {
            // Written whole, trailing line ends included: a description read from a CR LF
            // file ends in its CR, and the next write of that file must give it back.
            const std::string_view description = node->description;
            if (description.find('"') == std::string_view::npos) {
                AppendAttribute(out, "DESCRIPTION", description);
            } else {
                AppendEscapedAttribute(out, kEscapedDescription, description);
            }
        }
        if (!node->shortcutUrl.empty()) {
            AppendEscapedAttribute(out, "SHORTCUTURL", node->shortcutUrl);
        }
        if (toolbar) {
            out += " PERSONAL_TOOLBAR_FOLDER=\"true\"";
        }
        const std::string_view tags = TrimEnd(node->mozillaTags);
        if (!tags.empty()) {
            AppendEscapedAttribute(out, "MOZILLATAGS", tags);
        }

        if (!folder) {
            if (out.size() == attributesStart) {
                out += ' ';  // "<link>" alone is no element to the reader
            }
            out += '>';
            out += node->Name();
            out += "</link>\n";
            continue;
        }
        std::string_view name = toolbar ? kToolbarFolderTitle : std::string_view(node->Name());
        if (name.find('"') == std::string_view::npos) {
            AppendAttribute(out, "NAME", name);
        } else {
            AppendEscapedAttribute(out, kEscapedName, name);
        }
        out += ">\n";
        WriteElements(out, *node, depth + 1);
        out.append(static_cast<size_t>(depth) + 1, '\t');
        out += "</folder>\n";
    }
}

}  // namespace

namespace bookset_file_internal {

bool ScanElements(std::string_view text, size_t& position, BookmarkNode& parent, int depth) {
    BookmarkNode scratch;
    std::string nameBuffer;
    std::string valueBuffer;
    ScanState state = ScanState::Text;
    char previous = '\0';
    // Folders met at the depth limit are read in this call as if their content were ours; their
    // end tags are counted off here instead of ending this folder.
    int inlineFolders = 0;

    auto resetScratch = [&] {
        scratch.Reset();
        nameBuffer.clear();
        valueBuffer.clear();
    };

    while (position < text.size()) {
        // A run of characters that cannot change the state is taken in one step.
        const char stop = state == ScanState::AttrValue                                ? '"'
                          : state == ScanState::SkipTag || state == ScanState::Comment ? '>'
                          : state == ScanState::Text || state == ScanState::Content    ? '<'
                                                                                       : '\0';
        if (stop != '\0' && text[position] != stop) {
            const size_t end = std::min(text.find(stop, position), text.size());
            if (state == ScanState::Content || state == ScanState::AttrValue) {
                valueBuffer.append(text, position, end - position);
            }
            previous = text[end - 1];
            position = end;
            continue;
        }
        const char c = text[position];
        const char next = position + 1 < text.size() ? text[position + 1] : '\0';
        bool advance = true;
        switch (state) {
            case ScanState::Text:
                if (c == '<' && next == '/') {
                    if (inlineFolders == 0) {
                        return true;  // our folder's end tag: left for the caller to skip
                    }
                    --inlineFolders;
                    state = ScanState::SkipTag;
                } else if (c == '<' && text.compare(position, 4, "<!--") == 0) {
                    state = ScanState::Comment;
                } else if (c == '<') {
                    resetScratch();
                    state = ScanState::ElementName;
                }
                break;
            case ScanState::ElementName:
                if (IsTagSpace(c) || c == '/') {
                    const std::string element = LowerAscii(nameBuffer);
                    if (element == "folder") {
                        scratch.SetKind(NodeKind::NewFolder);
                    } else if (element == "link") {
                        scratch.SetKind(NodeKind::NewLink);
                    }
                    nameBuffer.clear();
                    state = c == '/' ? ScanState::Text : ScanState::InTag;
                } else {
                    nameBuffer += c;
                }
                break;
            case ScanState::InTag:
                if (c == '>') {
                    state = previous == '/' ? ScanState::Text : ScanState::Content;
                } else if (!IsTagSpace(c) && c != '/') {
                    nameBuffer += c;
                    state = ScanState::AttrName;
                }
                break;
            case ScanState::AttrName:
                if (c == '"' && previous == '=') {
                    state = ScanState::AttrValue;
                } else if (c != '=') {
                    nameBuffer += c;
                }
                break;
            case ScanState::AttrValue:
                if (c == '"') {
                    ApplyAttribute(scratch, nameBuffer, valueBuffer);
                    nameBuffer.clear();
                    valueBuffer.clear();
                    state = ScanState::InTag;
                } else {
                    valueBuffer += c;
                }
                break;
            case ScanState::Content:
                if (c == '<' && next == '/') {
                    if (IsLink(scratch.Kind())) {
                        scratch.SetName(valueBuffer);
                        scratch.ieNameFixed = true;
                        if (!scratch.FeedUrl().empty()) {
                            scratch.SetKind(NodeKind::NewFeed);
                        }
                        MergeChild(parent, scratch);
                        resetScratch();
                    } else if (IsFolderKind(scratch.Kind())) {
                        scratch.ieNameFixed = true;  // an empty folder
                        MergeChild(parent, scratch);
                        resetScratch();
                    }
                    state = ScanState::SkipTag;
                } else if (c == '<') {
                    if (IsFolderKind(scratch.Kind())) {
                        scratch.ieNameFixed = true;
                        BookmarkNode* folder = MergeChild(parent, scratch);
                        resetScratch();
                        // The child's "<" is read again, by the nested scan or by this one.
                        advance = false;
                        if (depth + 1 < kMaxFolderDepth) {
                            if (!ScanElements(text, position, *folder, depth + 1)) {
                                return false;
                            }
                        } else {
                            ++inlineFolders;
                            state = ScanState::Text;
                        }
                    }
                } else {
                    valueBuffer += c;
                }
                break;
            case ScanState::Comment:
                if (c == '>' && previous == '-' && position >= 2 &&
                    text.compare(position - 2, 3, "-->") == 0) {
                    state = ScanState::Text;
                }
                break;
            case ScanState::SkipTag:
                if (c == '>') {
                    state = ScanState::Text;
                }
                break;
        }
        previous = c;
        if (advance) {
            ++position;
        }
    }
    return true;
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
    return bookset_file_internal::ScanElements(text, position, root, 0);
}

bool ReadBooksetFile(const std::string& path, BookmarkNode& root) {
    std::string text;
    return ReadWholeFile(path, text) && ParseBookset(text, root);
}

std::string FormatBookset(const BookmarkNode& root, const std::string& booksetName) {
    // "Corvonnest" as every Bookset ever written has it: files and tools rely on it as written.
    std::string out =
        "<?xml version=\"1.0\"?>\n"
        "<!-- WARNING: This is a generated file by Corvonnest.  Do not update while -->\n"
        "<!--          Corvonest is running otherwise updates will be overwritten   -->\n"
        "<BookSet NAME=\"";
    out += booksetName;
    out += "\">\n";
    WriteElements(out, root, 0);
    out += "</BookSet>\n";
    return out;
}

bool SaveBookset(const std::string& path, const BookmarkNode& root,
                 const std::string& booksetName) {
    return WriteFileAtomically(path, FormatBookset(root, booksetName));
}
