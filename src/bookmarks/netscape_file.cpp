// The Netscape bookmark file (bookmarks.html): reader and writer.
#include "bookmarks/netscape_file.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bookmarks/bookmark_merge.h"
#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"
#include "bookmarks/bookmark_text.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"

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

// Below this size a text is parsed in the calling thread: starting a thread would cost more than
// the parse it takes over.
constexpr size_t kParserThreadMinBytes = 256 * 1024;
// Elements per batch of a piece shared out between a parser thread and the merging thread.
constexpr size_t kBatchElements = 64;
// The text of a file read at a time: small enough to be parsed from the cache it was read into.
constexpr size_t kPieceBytes = 256 * 1024;

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

bool IsAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// `text.find(c, from)`, without the call when `c` stands right there: runs of "<" or of quotes
// would otherwise cost a call per byte.
size_t FindFrom(std::string_view text, char c, size_t from) {
    return from < text.size() && text[from] == c ? from : text.find(c, from);
}

// A set of bytes, for scans that test each byte against it.
using ByteSet = std::array<bool, 256>;

constexpr ByteSet MakeByteSet(std::string_view members) {
    ByteSet set{};
    for (char c : members) {
        set[static_cast<uint8_t>(c)] = true;
    }
    return set;
}

// The tags the reader acts on; every other tag is passed over like text.
enum class Tag : uint8_t {
    Other,
    Link,            // <A
    LinkEnd,         // </A
    Folder,          // <H3
    FolderEnd,       // </H3
    Rule,            // <HR
    Item,            // <DT
    ItemEnd,         // </DT
    Description,     // <DD
    DescriptionEnd,  // </DD
    List,            // <DL
    ListEnd,         // </DL
};

// The names of the tags the reader acts on, in lower case, with the tag each gives as a start and
// as an end tag (Other for an end tag that means nothing).
struct TagName {
    std::string_view lowerName;
    Tag start;
    Tag end;
};
constexpr TagName kTagNames[] = {
    {"a", Tag::Link, Tag::LinkEnd},
    {"h3", Tag::Folder, Tag::FolderEnd},
    {"hr", Tag::Rule, Tag::Other},
    {"dt", Tag::Item, Tag::ItemEnd},
    {"dd", Tag::Description, Tag::DescriptionEnd},
    {"dl", Tag::List, Tag::ListEnd},
};
static_assert(std::ranges::all_of(kTagNames,
                                  [](const TagName& tag) {
                                      return !tag.lowerName.empty() && tag.lowerName.size() <= 2;
                                  }),
              "TagAt compares names of one or two letters");

// The tag whose "<" stands at `at`, named in any letter case and followed by anything but a
// letter or digit ("<ABBR>" is no link).
Tag TagAt(std::string_view text, size_t at) {
    size_t name = at + 1;
    const bool end = name < text.size() && text[name] == '/';
    name += end ? 1 : 0;
    if (name >= text.size()) {
        return Tag::Other;
    }
    // Every "<" of a file comes here: the first two letters, read once, tell the names apart.
    const char first = LowerAscii(text[name]);
    const char second = name + 1 < text.size() ? LowerAscii(text[name + 1]) : '\0';
    for (const TagName& tag : kTagNames) {
        const size_t length = tag.lowerName.size();
        const size_t after = name + length;
        if (first == tag.lowerName[0] && (length == 1 || second == tag.lowerName[1]) &&
            after <= text.size() && (after == text.size() || !IsAlphanumeric(text[after]))) {
            return end ? tag.end : tag.start;
        }
    }
    return Tag::Other;
}

// Item and list tags end a title or a description wherever they stand.
bool EndsText(Tag tag) {
    return tag == Tag::Item || tag == Tag::ItemEnd || tag == Tag::Description ||
           tag == Tag::DescriptionEnd || tag == Tag::List || tag == Tag::ListEnd;
}

// Tags that begin an entry: they end a title, and a description when they open one of its lines.
bool StartsEntry(Tag tag) {
    return tag == Tag::Link || tag == Tag::Folder || tag == Tag::Rule;
}

// Where the tag at `at` ends: after its ">", or at the end of its line when it has none.
size_t SkipTag(std::string_view text, size_t at) {
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '>') {
            return i + 1;
        }
        if (IsLineEnd(text[i])) {
            return i;
        }
    }
    return text.size();
}

size_t SkipWhiteSpace(std::string_view text, size_t from) {
    while (from < text.size() && IsWhiteSpace(text[from])) {
        ++from;
    }
    return from;
}

// Applies one attribute of a start tag. The Bookset file's own attributes mean nothing here: they
// are kept as they stand, since this format cannot carry what they would set.
void ApplyAttribute(BookmarkNode& node, std::string_view name, std::string_view value) {
    auto is = [&](std::string_view known) { return EqualsIgnoringCase(name, known); };
    if (is("NAME") || is("IENAME") || is("MOZILLATAGS") || is("DESCRIPTION")) {
        node.AddUninterpretedAttribute(name, value);
    } else {
        node.SetAttribute(name, value);
    }
}

// Where a start tag ended: after its ">" (`closed`), or at the end of its line.
struct StartTagEnd {
    size_t position;
    bool closed;
};

bool QuoteAfter(std::string_view text, size_t at) {
    return at + 1 < text.size() && text[at + 1] == '"';
}

// Where the attribute name starting at `from` ends: at a blank, a ">", a line end or an "=" with
// a double quote after it. Tabs belong to names, and a name and its value follow each other, so
// one run is the whole name.
size_t AttributeNameEnd(std::string_view text, size_t from) {
    size_t end = FindAnyByte<'>', '=', ' ', '\n', '\r'>(text, from + 1);
    while (end != std::string_view::npos && text[end] == '=' && !QuoteAfter(text, end)) {
        end = FindAnyByte<'>', '=', ' ', '\n', '\r'>(text, end + 1);
    }
    return end == std::string_view::npos ? text.size() : end;
}

// Applies the attribute `name` = `value` to `node`, unless the name is empty.
void FlushAttribute(BookmarkNode& node, std::string_view name, std::string_view value) {
    // White space closing a name (tabs, say) would be trimmed off with the uninterpreted
    // attributes when written, and the name would mean something else when read back.
    if (!name.empty() && IsWhiteSpace(name.back())) {
        name = TrimEnd(name);
    }
    if (!name.empty()) {
        ApplyAttribute(node, name, value);
    }
}

// Applies the attributes of the start tag whose name ends at `from` to `node`. Names run up to a
// blank, a ">" or an "=" followed by a double quote, and values from that quote to the next one.
// A start tag ends with its line: a value left open there is dropped.
StartTagEnd ReadAttributes(std::string_view text, size_t from, BookmarkNode& node) {
    std::string_view name;
    size_t i = from;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '>') {
            FlushAttribute(node, name, {});
            return {i + 1, true};
        }
        if (IsLineEnd(c)) {
            break;
        }
        if (c == ' ') {
            if (!name.empty()) {
                FlushAttribute(node, name, {});
                name = {};
            }
            ++i;
        } else if (c == '=' && QuoteAfter(text, i)) {
            const size_t valueStart = i + 2;
            const size_t quote = FindAnyByte<'"', '\n', '\r'>(text, valueStart);
            if (quote == std::string_view::npos || text[quote] != '"') {
                return {quote == std::string_view::npos ? text.size() : quote, false};
            }
            // The closing quote ends the attribute: a name run on after it would hold the
            // quote, and come back as another attribute once written.
            FlushAttribute(node, name, text.substr(valueStart, quote - valueStart));
            name = {};
            i = quote + 1;
        } else {
            const size_t end = AttributeNameEnd(text, i);
            name = text.substr(i, end - i);
            i = end;
        }
    }
    FlushAttribute(node, name, {});
    return {i, false};
}

// `name` = `title` in the escaped form names are held in: markup characters that stand bare in
// the file become entities, which mean the same text, while entities stay as they are. Other
// formats could not hold them bare (the Bookset file would end an element there).
void AssignTitle(std::string& name, std::string_view title) {
    name.clear();
    for (size_t bare = FindAnyByte<'<', '>', '"'>(title, 0); bare != std::string_view::npos;
         bare = FindAnyByte<'<', '>', '"'>(title, 0)) {
        name.append(title, 0, bare);
        name += title[bare] == '<' ? "&lt;" : title[bare] == '>' ? "&gt;" : "&quot;";
        title.remove_prefix(bare + 1);
    }
    name.append(title);
}

// Reads the title that follows a start tag into `name` and returns where reading goes on. The
// title runs to the element's end tag (`endTag`, passed over), over lines and markup alike; without
// one, up to the next tag that begins an item, a list or another element, without the white space
// before it.
size_t ReadTitle(std::string_view text, size_t from, Tag endTag, std::string& name) {
    for (size_t at = FindFrom(text, '<', from); at != std::string_view::npos;
         at = text.find('<', at + 1)) {
        const Tag tag = TagAt(text, at);
        if (tag == endTag) {
            AssignTitle(name, text.substr(from, at - from));
            return SkipTag(text, at);
        }
        if (EndsText(tag) || StartsEntry(tag)) {
            AssignTitle(name, TrimEnd(text.substr(from, at - from)));
            return at;
        }
    }
    AssignTitle(name, TrimEnd(text.substr(from)));
    return text.size();
}

// Reads the text of the "<DD>" tag at `at`, without the white space around it, into `description`
// and returns where reading goes on. The text runs over lines and markup up to the next item or
// list tag, or to a line that starts with an element.
size_t ReadDescription(std::string_view text, size_t at, std::string& description) {
    const size_t start = SkipTag(text, at);
    size_t end = text.size();
    size_t resume = end;
    for (size_t i = FindAnyByte<'<', '\n', '\r'>(text, start); i != std::string_view::npos;
         i = FindAnyByte<'<', '\n', '\r'>(text, i)) {
        if (text[i] == '<') {
            const Tag tag = TagAt(text, i);
            if (EndsText(tag)) {
                end = i;
                resume = tag == Tag::DescriptionEnd ? SkipTag(text, i) : i;
                break;
            }
            ++i;
            continue;
        }
        const size_t next = SkipWhiteSpace(text, i);
        if (next < text.size() && text[next] == '<' && StartsEntry(TagAt(text, next))) {
            end = i;
            resume = next;
            break;
        }
        i = next;
    }
    description.assign(Trim(text.substr(start, end - start)));
    return resume;
}

// Reads the link or folder element whose start tag (`tag`) begins at `at` into `node`, after
// resetting it, and returns where reading goes on. `title` is room for the title on its way.
size_t ReadElement(std::string_view text, size_t at, Tag tag, BookmarkNode& node,
                   std::string& title) {
    node.Reset();
    const bool link = tag == Tag::Link;
    node.SetKind(link ? NodeKind::NewLink : NodeKind::NewFolder);
    const StartTagEnd startTag = ReadAttributes(text, at + (link ? 2 : 3), node);
    size_t next = startTag.position;
    if (startTag.closed) {
        next = ReadTitle(text, startTag.position, link ? Tag::LinkEnd : Tag::FolderEnd, title);
        node.SetName(title);
    }
    if (IsToolbarFolder(node.Kind())) {
        // The writer gives it this title whatever it was: reading it back must find the same.
        node.SetName(kToolbarFolderTitle);
    } else if (node.Kind() == NodeKind::NewLink && !node.FeedUrl().empty()) {
        node.SetKind(NodeKind::NewFeed);
    }
    return next;
}

// What the merge acts on, in text order. Text, stray descriptions and unknown tags take no step.
enum class Step : uint8_t {
    Element,    // a link or folder with its description: the next node of the batch
    ListStart,  // <DL
    ListEnd,    // </DL
    ItemStart,  // <DT
};

// Steps parsed from the text with the nodes of their elements, filled and merged over and over:
// clearing it keeps the room of the nodes' strings, except those a new bookmark took into the
// tree, so a parse allocates little where the tree holds its elements already.
class StepBatch {
public:
    explicit StepBatch(size_t elementCapacity)
        : stepCapacity(elementCapacity * kStepsPerElement),
          elements(elementCapacity),
          fileNames(elementCapacity) {
        steps.reserve(stepCapacity);
    }

    void Clear() {
        steps.clear();
        elementCount = 0;
        textEnded = false;
    }

    // Full when either limit is reached, so that text without elements cannot grow it either.
    bool Full() const { return elementCount == elements.size() || steps.size() == stepCapacity; }

    void AddStep(Step step) { steps.push_back(step); }

    // Adds an Element step; its node follows those of the earlier ones.
    BookmarkNode& AddElement() {
        steps.push_back(Step::Element);
        return elements[elementCount++];
    }

    const std::vector<Step>& Steps() const { return steps; }
    size_t Elements() const { return elementCount; }
    BookmarkNode& Element(size_t index) { return elements[index]; }
    // Where an element's node prepared to be appended keeps the file name that worked out.
    std::string& FileName(size_t index) { return fileNames[index]; }

    // Set when the text ended with this batch: none follows.
    bool textEnded = false;

private:
    // An element comes with an item start before it; list tags are a few more.
    static constexpr size_t kStepsPerElement = 4;

    size_t stepCapacity;
    std::vector<Step> steps;
    std::vector<BookmarkNode> elements;
    std::vector<std::string> fileNames;
    size_t elementCount = 0;
};

// Where a text may be cut into pieces that parse, one after another, into the steps the whole text
// gives: at an item tag ("<DT") that begins a line, white space aside. No read crosses it: a start
// tag ends with its line, and titles and descriptions end at item tags.
// The last such place in `text` whose line starts at `from` or later, npos when there is none;
// never 0, which would make an empty piece.
size_t LastPieceCut(std::string_view text, size_t from) {
    const std::string_view lines = text.substr(from);
    for (size_t lineEnd = lines.find_last_of("\n\r"); lineEnd != std::string_view::npos;
         lineEnd = lineEnd == 0 ? std::string_view::npos
                                : lines.find_last_of("\n\r", lineEnd - 1)) {
        size_t tag = from + lineEnd + 1;
        while (tag < text.size() && (text[tag] == ' ' || text[tag] == '\t')) {
            ++tag;
        }
        // The byte after the tag's name must be there to tell "<DT>" from "<DTX".
        if (tag + 3 < text.size() && text[tag] == '<' && TagAt(text, tag) == Tag::Item) {
            return tag;
        }
    }
    return std::string_view::npos;
}

using netscape_file_internal::ReadMoreText;

// How far before the newly read text a cut is looked for: a line end, a few blanks, and a tag.
constexpr size_t kCutLookBack = 64;

// The text of a file in pieces cut where LastPieceCut() allows, read as the parser asks for them:
// a file is parsed while it is read, and only a piece of it is held at a time.
class TextPieces {
public:
    // `readMore` reads the bytes that follow (see ReadMoreText). A piece holds about
    // `pieceBytes`, more where no cut comes sooner.
    TextPieces(ReadMoreText readMore, size_t pieceBytes)
        : readMore(std::move(readMore)), pieceBytes(pieceBytes) {}

    // Bytes a piece is read into.
    struct Buffer {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
    };

    // Sets `piece` to the next piece, which takes the place of the one before (views into that
    // end) unless that was handed over; false once the text ended or reading failed.
    bool Next(std::string_view& piece) {
        if (pieceEnd > 0) {
            std::memmove(buffer.bytes.get(), buffer.bytes.get() + pieceEnd, size - pieceEnd);
            size -= pieceEnd;
            pieceEnd = 0;
        }
        while (!ended && !failed) {
            MakeRoom(size + pieceBytes);
            const ptrdiff_t got = readMore(buffer.bytes.get() + size, pieceBytes);
            if (got < 0) {
                failed = true;
                break;
            }
            const size_t before = size;
            size += static_cast<size_t>(got);
            const std::string_view text(buffer.bytes.get(), size);
            if (got == 0) {
                ended = true;
                pieceEnd = size;
            } else {
                // What was read before holds no cut, but for one whose tag had not come in
                // whole: only the new text and the line it goes on are looked at.
                pieceEnd = LastPieceCut(text, before > kCutLookBack ? before - kCutLookBack : 0);
            }
            if (pieceEnd != std::string_view::npos && pieceEnd > 0) {
                piece = text.substr(0, pieceEnd);
                blank = blank && Trim(piece).empty();
                return true;
            }
            pieceEnd = 0;
        }
        return false;
    }

    // Hands the buffer that holds the piece Next() gave last over in exchange for `spare` (empty,
    // or handed over before), keeping what was read after the piece: the piece, which then views
    // into `spare`, outlives the pieces that follow without being copied.
    void HandOver(Buffer& spare) {
        const size_t rest = size - pieceEnd;
        std::swap(buffer, spare);
        if (buffer.capacity < rest + pieceBytes) {
            buffer.capacity = std::max(rest + pieceBytes, spare.capacity);
            buffer.bytes = std::make_unique_for_overwrite<char[]>(buffer.capacity);
        }
        std::memcpy(buffer.bytes.get(), spare.bytes.get() + pieceEnd, rest);
        size = rest;
        pieceEnd = 0;
    }

    bool Failed() const { return failed; }
    // True while every piece was white space only.
    bool Blank() const { return blank; }

private:
    // Grows the buffer to hold `needed` bytes; the bytes read are read straight into it, so it
    // is never filled with anything else first.
    void MakeRoom(size_t needed) {
        if (needed <= buffer.capacity) {
            return;
        }
        Buffer larger;
        larger.capacity = std::max(needed, buffer.capacity * 2);
        larger.bytes = std::make_unique_for_overwrite<char[]>(larger.capacity);
        if (size > 0) {
            std::memcpy(larger.bytes.get(), buffer.bytes.get(), size);
        }
        buffer = std::move(larger);
    }

    ReadMoreText readMore;
    size_t pieceBytes;
    Buffer buffer;  // the piece given out, then what was read after it
    size_t size = 0;
    size_t pieceEnd = 0;
    bool ended = false;
    bool failed = false;
    bool blank = true;
};

// Spare room in a parsed element's tags worth giving back before the tree may take them.
constexpr size_t kSpareTagRoom = 32;

// The scan of a file's text from tag to tag, into steps. It knows nothing of the tree, so it can
// run ahead of the merge, in a thread of its own.
class NetscapeParser {
public:
    // Parses `text`, then the pieces `more` gives, if any, as if they followed it.
    explicit NetscapeParser(std::string_view text, TextPieces* more = nullptr)
        : text(text), at(text.find('<')), more(more) {}

    // Fills `batch` afresh with the steps that follow those of the previous batch, as many as
    // it holds, and marks it when the text ended.
    // With `prepare`, each element's node is prepared to be appended (PrepareToAppend()), work
    // the merging thread is then spared where the elements are new.
    void Fill(StepBatch& batch, bool prepare) {
        batch.Clear();
        while (!batch.Full() && TextLeft()) {
            const Tag tag = TagAt(text, at);
            switch (tag) {
                case Tag::Link:
                case Tag::Folder: {
                    BookmarkNode& node = batch.AddElement();
                    at = ParseEntry(at, tag, node,
                                    prepare ? &batch.FileName(batch.Elements() - 1) : nullptr);
                    break;
                }
                case Tag::List:
                case Tag::ListEnd:
                    batch.AddStep(tag == Tag::List ? Step::ListStart : Step::ListEnd);
                    at = SkipTag(text, at);
                    break;
                case Tag::Item:
                    batch.AddStep(Step::ItemStart);
                    at = SkipTag(text, at);
                    break;
                case Tag::Description:
                    // A description of nothing; its markup is text all the same.
                    at = ReadDescription(text, at, strayDescription);
                    break;
                default:
                    ++at;
                    break;
            }
            at = FindFrom(text, '<', at);
        }
        batch.textEnded = !TextLeft();
    }

private:
    // True while a tag is left to look at, in this piece or, once it is parsed to its end, in
    // the pieces that follow.
    bool TextLeft() {
        while (at == std::string_view::npos) {
            if (more == nullptr || !more->Next(text)) {
                return false;
            }
            at = text.find('<');
        }
        return true;
    }

    // Parses the element at `at` into `node`; prepares the node to be appended when given where
    // to keep its file name.
    size_t ParseEntry(size_t at, Tag tag, BookmarkNode& node, std::string* fileName) {
        size_t next = ReadElement(text, at, tag, node, title);
        // A new bookmark takes the node's texts into the tree; the room appending the tags left
        // spare would go with them.
        if (node.mozillaTags.capacity() - node.mozillaTags.size() >= kSpareTagRoom) {
            node.mozillaTags.shrink_to_fit();
        }
        const size_t after = SkipWhiteSpace(text, next);
        if (after < text.size() && text[after] == '<' && TagAt(text, after) == Tag::Description) {
            next = ReadDescription(text, after, node.description.Mutable());
        }
        if (fileName != nullptr) {
            node.PrepareToAppend(*fileName);
        }
        return next;
    }

    std::string_view text;
    size_t at;          // the next "<" to look at; npos at the end of `text`
    TextPieces* more;   // what follows `text`, if anything
    std::string title;  // an element's title, before it goes into its node
    std::string strayDescription;
};

// Merges parsed steps into a tree, in text order. Only the thread that owns the tree uses it.
class NetscapeMerger {
public:
    NetscapeMerger(BookmarkNode& root, const BookmarkRun& run) : run(run) {
        lists.push_back({&root, 0, 0});
    }

    // False when the run was asked to stop: it is polled before each element and list tag.
    bool Merge(StepBatch& batch) {
        size_t element = 0;
        appended = 0;
        for (const Step step : batch.Steps()) {
            if (step != Step::ItemStart && run.StopRequested()) {
                return false;
            }
            switch (step) {
                case Step::Element:
                    MergeElement(batch.Element(element), batch.FileName(element));
                    ++element;
                    break;
                case Step::ListStart:
                    ++found;
                    OpenList();
                    break;
                case Step::ListEnd:
                    ++found;
                    CloseList();
                    break;
                case Step::ItemStart:
                    // An item begins: a folder read before it has no list of its own.
                    folderAwaitingList = nullptr;
                    break;
            }
        }
        return true;
    }

    // True when an element or a list was merged.
    bool FoundAny() const { return found > 0; }

    // Elements of the batch merged last that became new nodes.
    size_t Appended() const { return appended; }

private:
    // A list being read: its items go into `folder`. Lists that open no folder of their own (a
    // list without a folder element, or one below the depth limit) are counted in the list that
    // holds them, so that their ends are not taken for its own.
    struct List {
        BookmarkNode* folder;
        int depth;
        size_t inlineLists;
    };

    // Merges `node`, whose file name is `fileName` if it was prepared to be appended.
    void MergeElement(BookmarkNode& node, std::string& fileName) {
        ++found;
        const bool folder = IsFolderKind(node.Kind());
        BookmarkNode& parent = *lists.back().folder;
        const BookmarkNode* last = parent.LastChild();
        BookmarkNode* child = MergeChild(parent, std::move(node), std::move(fileName));
        appended += child != last && child == parent.LastChild() ? 1 : 0;
        folderAwaitingList = folder ? child : nullptr;
    }

    void OpenList() {
        List& current = lists.back();
        if (folderAwaitingList != nullptr && current.depth < kMaxFolderDepth) {
            const int depth = current.depth + 1;
            lists.push_back({folderAwaitingList, depth, 0});
        } else {
            ++current.inlineLists;
        }
        folderAwaitingList = nullptr;
    }

    void CloseList() {
        List& current = lists.back();
        if (current.inlineLists > 0) {
            --current.inlineLists;
        } else if (lists.size() > 1) {
            lists.pop_back();
        }
        folderAwaitingList = nullptr;
    }

    const BookmarkRun& run;
    std::vector<List> lists;                     // the outermost holds the root
    BookmarkNode* folderAwaitingList = nullptr;  // the folder just merged, until its list opens
    size_t found = 0;
    size_t appended = 0;  // elements of the batch being merged that became new nodes
};

// Parses in the calling thread, a batch at a time between merges.
bool ParseAndMerge(NetscapeParser& parser, NetscapeMerger& merger, size_t batchElements) {
    StepBatch batch(batchElements);
    bool appending = true;
    do {
        // Elements likely to be appended are prepared: an element merged unprepared has what
        // preparing works out once worked out twice over.
        parser.Fill(batch, appending);
        if (!merger.Merge(batch)) {
            return false;
        }
        if (batch.Elements() > 0) {
            appending = merger.Appended() * 2 > batch.Elements();
        }
    } while (!batch.textEnded);
    return true;
}

// A piece of the text on its way from the thread that parses it to the merge: the buffer it was
// read into, which it keeps while the pieces after it are read, and its steps.
struct PieceInFlight {
    enum class State { Free, Parsing, Parsed };

    // Parses the text into the batches, which keep their room from the pieces before.
    void Parse(size_t batchElements, bool prepare) {
        NetscapeParser parser(text);
        filled = 0;
        do {
            if (filled == batches.size()) {
                batches.emplace_back(batchElements);
            }
            parser.Fill(batches[filled++], prepare);
        } while (!batches[filled - 1].textEnded);
    }

    State state = State::Free;
    TextPieces::Buffer storage;
    std::string_view text;  // in `storage`
    std::vector<StepBatch> batches;
    size_t filled = 0;
    std::exception_ptr error;  // what parsing it failed with, in a parser thread
};

// The pieces of a text shared out between a parser thread and the merging thread. Pieces parse
// apart from each other (see LastPieceCut), so either thread takes the next piece to come and
// parses it, and the merge takes them back in text order: the parser thread parses ahead, and
// the merge, when the piece it needs next is still being parsed, parses one of those that follow
// instead of waiting. The work then goes to whichever thread has time, and the threads meet once
// a piece instead of once a batch.
class SharedPieces {
public:
    // `first` is the piece `source` gave last, not yet parsed.
    SharedPieces(TextPieces& source, std::string_view first, size_t batchElements)
        : source(source), first(first), batchElements(batchElements), pieces(kPiecesInFlight) {}

    // Parser thread: parses the pieces it takes while a slot is free for them, until the text
    // ended, the merge gave up or a parse failed.
    void ParseAhead() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (!givenUp && !textEnded && !SlotFree()) {
                parserWaiting = true;
                roomForParser.wait(lock, [this] { return givenUp || textEnded || SlotFree(); });
                parserWaiting = false;
            }
            PieceInFlight* piece = givenUp ? nullptr : Take();
            if (piece == nullptr) {
                return;
            }
            // Elements the merge will likely append are prepared to be appended: what preparing
            // works out once, an element merged unprepared works out twice over.
            const bool prepare = appending;
            lock.unlock();
            try {
                piece->Parse(batchElements, prepare);
            } catch (...) {
                piece->error = std::current_exception();
            }
            lock.lock();
            piece->state = PieceInFlight::State::Parsed;
            if (mergeWaiting) {
                pieceParsed.notify_one();
            }
            if (piece->error) {
                return;
            }
        }
    }

    // Merging thread: the next piece in text order, parsed, or nullptr after the last one;
    // rethrows what its parse failed with.
    PieceInFlight* NextToMerge() {
        std::unique_lock lock(mutex);
        for (;;) {
            PieceInFlight& next = pieces[merged % pieces.size()];
            if (merged < taken && next.state == PieceInFlight::State::Parsed) {
                if (next.error) {
                    std::rethrow_exception(next.error);
                }
                return &next;
            }
            if (merged == taken && textEnded) {
                return nullptr;
            }
            if (PieceInFlight* piece = SlotFree() ? Take() : nullptr) {
                lock.unlock();
                piece->Parse(batchElements, appending);
                lock.lock();
                piece->state = PieceInFlight::State::Parsed;
                continue;
            }
            if (merged == taken && textEnded) {
                return nullptr;
            }
            mergeWaiting = true;
            pieceParsed.wait(lock);
            mergeWaiting = false;
        }
    }

    // Merging thread: gives back the piece NextToMerge() gave; `mostlyAppended` tells whether
    // most of its elements became new nodes.
    void Merged(bool mostlyAppended) {
        std::lock_guard lock(mutex);
        pieces[merged % pieces.size()].state = PieceInFlight::State::Free;
        ++merged;
        appending = mostlyAppended;
        if (parserWaiting) {
            roomForParser.notify_one();
        }
    }

    // Merging thread: wants no more pieces; the parser thread stops after the one it parses.
    void GiveUp() {
        std::lock_guard lock(mutex);
        givenUp = true;
        roomForParser.notify_one();
    }

private:
    // Pieces parsed or being parsed ahead of the merge at most: a few, for the threads to run
    // apart without holding much of the file.
    static constexpr size_t kPiecesInFlight = 4;

    bool SlotFree() const { return taken - merged < pieces.size(); }

    // Under the lock: reads the next piece into the next slot, or marks the text ended. The
    // file is read in order, so one thread reads at a time.
    PieceInFlight* Take() {
        std::string_view text = first;
        first = {};
        if (text.data() == nullptr && (textEnded || !source.Next(text))) {
            textEnded = true;
            roomForParser.notify_one();
            pieceParsed.notify_one();
            return nullptr;
        }
        PieceInFlight& piece = pieces[taken % pieces.size()];
        source.HandOver(piece.storage);
        piece.text = text;
        piece.state = PieceInFlight::State::Parsing;
        ++taken;
        return &piece;
    }

    TextPieces& source;
    std::string_view first;
    const size_t batchElements;
    std::mutex mutex;
    std::condition_variable roomForParser;
    std::condition_variable pieceParsed;
    std::vector<PieceInFlight> pieces;  // piece n in slot n % size
    size_t taken = 0;                   // pieces taken to parse so far
    size_t merged = 0;                  // pieces merged so far
    bool textEnded = false;
    bool givenUp = false;
    bool parserWaiting = false;
    bool mergeWaiting = false;
    bool appending = true;  // most elements of the piece merged last became new nodes
};

// Parses the pieces of `source`, from `first` on, in a parser thread of its own and in the
// calling thread (see SharedPieces), while the calling thread merges them.
bool ParseBesideMerge(TextPieces& source, std::string_view first, NetscapeMerger& merger,
                      size_t batchElements) {
    SharedPieces shared(source, first, batchElements);
    std::thread parserThread;
    try {
        parserThread = std::thread([&shared] { shared.ParseAhead(); });
    } catch (const std::system_error&) {
        // No thread to be had: the calling thread parses every piece itself.
    }
    // However the merge ends (stopped, done, or thrown out of), the parser is told and waited
    // for before the pieces go away.
    struct StopAndJoin {
        SharedPieces& shared;
        std::thread& thread;
        ~StopAndJoin() {
            shared.GiveUp();
            if (thread.joinable()) {
                thread.join();
            }
        }
    } stopAndJoin{shared, parserThread};
    while (PieceInFlight* piece = shared.NextToMerge()) {
        size_t elements = 0;
        size_t appended = 0;
        for (size_t i = 0; i < piece->filled; ++i) {
            StepBatch& batch = piece->batches[i];
            if (!merger.Merge(batch)) {
                return false;
            }
            elements += batch.Elements();
            appended += merger.Appended();
        }
        shared.Merged(appended * 2 > elements);
    }
    return true;
}

// Appends `prefix` (` NAME="`), the value with any double quote as an entity, so that the value
// cannot end early, and the closing quote. An `address` is decoded when read: there an "&" that
// would start a decoded entity is written as one too.
void AppendQuotedAttribute(std::string& out, std::string_view prefix, std::string_view value,
                           bool address = false) {
    out += prefix;
    for (size_t at = FindAnyByte<'"', '&'>(value, 0); at != std::string_view::npos;
         at = FindAnyByte<'"', '&'>(value, 0)) {
        out.append(value, 0, at);
        if (value[at] == '"') {
            out += "&quot;";
        } else if (address &&
                   (value.substr(at).starts_with("&amp;") || value.substr(at).starts_with("&lt;") ||
                    value.substr(at).starts_with("&gt;") ||
                    value.substr(at).starts_with("&quot;"))) {
            out += "&amp;";
        } else {
            out += '&';
        }
        value.remove_prefix(at + 1);
    }
    out += value;
    out += '"';
}

// Appends the start tag of `node`'s element ("<DT><A ...>" or "<DT><H3 ...>"), with its
// `mozillaTags` trimmed at the end.
void AppendStartTag(std::string& out, const BookmarkNode& node) {
    out += IsFolderKind(node.Kind()) ? std::string_view("<DT><H3") : std::string_view("<DT><A");
    if (!node.Url().empty()) {
        AppendQuotedAttribute(out, " HREF=\"", node.Url(), true);
    }
    if (!node.FeedUrl().empty()) {
        AppendQuotedAttribute(out, " FEEDURL=\"", node.FeedUrl(), true);
    }
    AppendPositiveNumberAttribute(out, " ADD_DATE=\"", node.addDate);
    AppendPositiveNumberAttribute(out, " LAST_VISIT=\"", node.lastVisit);
    AppendPositiveNumberAttribute(out, " LAST_MODIFIED=\"", node.lastModified);
    if (!node.shortcutUrl.empty()) {
        AppendQuotedAttribute(out, " SHORTCUTURL=\"", node.shortcutUrl);
    }
    if (IsToolbarFolder(node.Kind())) {
        out += " PERSONAL_TOOLBAR_FOLDER=\"true\"";
    }
    const std::string_view tags = TrimEnd(node.mozillaTags);
    if (!tags.empty()) {
        out += ' ';
        out += tags;
    }
    out += '>';
}

// The charset a META tag of the head declares ("windows-1252" of CONTENT="text/html;
// charset=windows-1252", or of charset="..."); empty when none does. The head ends where the first
// list or element starts. For a `text` that may go on, `settled` tells whether what follows could
// still change the answer: not once a charset or the end of the head was found.
std::string_view DeclaredCharset(std::string_view text, bool* settled = nullptr) {
    static constexpr ByteSet kInLabel =
        MakeByteSet("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.:");
    if (settled != nullptr) {
        *settled = true;
    }
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const Tag tag = TagAt(text, at);
        if (tag == Tag::List || StartsEntry(tag)) {
            return {};
        }
        if (!StartsWithIgnoringCase(text.substr(at + 1), "meta")) {
            continue;
        }
        const std::string_view meta = text.substr(at, SkipTag(text, at) - at);
        for (size_t name = 0; name + 7 <= meta.size(); ++name) {
            if (!StartsWithIgnoringCase(meta.substr(name), "charset")) {
                continue;
            }
            size_t value = SkipWhiteSpace(meta, name + 7);
            if (value >= meta.size() || meta[value] != '=') {
                continue;
            }
            value = SkipWhiteSpace(meta, value + 1);
            while (value < meta.size() && (meta[value] == '"' || meta[value] == '\'')) {
                ++value;
            }
            size_t end = value;
            while (end < meta.size() && kInLabel[static_cast<uint8_t>(meta[end])]) {
                ++end;
            }
            if (end > value) {
                return meta.substr(value, end - value);
            }
        }
    }
    if (settled != nullptr) {
        *settled = false;
    }
    return {};
}

}  // namespace

bool ReadNetscape(std::string_view text, BookmarkNode& root, const BookmarkRun& run) {
    return netscape_file_internal::ReadNetscape(text, root, run,
                                                netscape_file_internal::ReadMode::BySize);
}

bool ReadNetscapeFile(const std::string& path, BookmarkNode& root, const BookmarkRun& run) {
    FileReader file(path);
    if (!file.IsOpen()) {
        return false;
    }
    using netscape_file_internal::ReadMode;
    return netscape_file_internal::ReadNetscapeInPieces(
        [&file](char* into, size_t room) { return file.Read(into, room); }, root, run,
        file.SizeWhenOpened() >= kParserThreadMinBytes ? ReadMode::ParserThread
                                                       : ReadMode::CallingThread,
        kPieceBytes);
}

bool ParseNetscapeElement(BookmarkNode& node, std::string_view text) {
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        const Tag tag = TagAt(text, at);
        if (tag == Tag::Link || tag == Tag::Folder) {
            std::string title;
            ReadElement(text, at, tag, node, title);
            return true;
        }
    }
    node.Reset();
    return false;
}

void WriteNetscape(FormattedText& out, const BookmarkNode& parent, int depth) {
    const size_t indent = static_cast<size_t>(depth + 1) * 4;
    for (const BookmarkNode* child = parent.FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        std::string& text = out.Text();
        const bool folder = IsFolderKind(child->Kind());
        text.append(indent, ' ');
        AppendStartTag(text, *child);
        text +=
            IsToolbarFolder(child->Kind()) ? kToolbarFolderTitle : std::string_view(child->Name());
        text += folder ? std::string_view("</H3>\n") : std::string_view("</A>\n");
        if (!child->description.empty()) {
            text += "<DD>";
            text += child->description;
            text += '\n';
        }
        if (folder) {
            text.append(indent, ' ');
            text += kListStart;
            out.ElementEnded();
            WriteNetscape(out, *child, depth + 1);
            out.Text().append(indent, ' ');
            out.Text() += kListEnd;
        }
        out.ElementEnded();
    }
}

void FormatNetscape(FormattedText& out, const BookmarkNode& root) {
    out.Text() += kHeader;
    WriteNetscape(out, root, 0);
    out.Text() += kListEnd;
    out.Finish();
}

std::string FormatNetscape(const BookmarkNode& root) {
    FormattedText out;
    FormatNetscape(out, root);
    return std::move(out.Text());
}

namespace netscape_file_internal {

namespace {

// Merges the text `first` and what the pieces `more` give after it (if any) into `root`, parsed
// in the calling thread, or with `parserThread` in a thread of its own as well (then `more` is
// needed). False when the run was asked to stop; `foundAny` tells whether an element or a list
// was merged.
bool ParseInto(std::string_view first, TextPieces* more, BookmarkNode& root, const BookmarkRun& run,
               bool parserThread, size_t batchElements, bool& foundAny) {
    NetscapeMerger merger(root, run);
    bool merged = false;
    if (parserThread) {
        merged = ParseBesideMerge(*more, first, merger,
                                  batchElements == 0 ? kBatchElements : batchElements);
    } else {
        // Without a thread of its own the parse takes one element at a time: batches would only
        // hold more nodes.
        NetscapeParser parser(first, more);
        merged = ParseAndMerge(parser, merger, batchElements == 0 ? 1 : batchElements);
    }
    if (!merged) {
        return false;
    }
    // The file keeps no file names: what the titles give must not hang on the order in which
    // twins were merged, or reading the file written from this tree would give others.
    root.RenumberStaleFileNames();
    foundAny = merger.FoundAny();
    return true;
}

}  // namespace

bool ReadNetscape(std::string_view text, BookmarkNode& root, const BookmarkRun& run, ReadMode mode,
                  size_t batchElements) {
    // Every file written declares UTF-8, so a file in another charset is read into UTF-8. One that
    // declares UTF-8 or nothing is taken byte for byte, and goes back out as it came.
    std::string converted;
    const std::string_view charset = DeclaredCharset(text);
    if (!charset.empty() && !IsUnicodeCharset(charset)) {
        if (std::optional<std::string> utf8 = ConvertToUtf8(text, charset)) {
            converted = std::move(*utf8);
            text = converted;
        }
    }
    const bool parserThread = mode == ReadMode::ParserThread ||
                              (mode == ReadMode::BySize && text.size() >= kParserThreadMinBytes);
    // The threads share the text in the pieces a file is read in.
    size_t handedOver = 0;
    TextPieces pieces(
        [text, &handedOver](char* into, size_t room) {
            const size_t count = text.copy(into, room, handedOver);
            handedOver += count;
            return static_cast<ptrdiff_t>(count);
        },
        kPieceBytes);
    std::string_view first = text;
    const bool shared = parserThread && pieces.Next(first);
    bool foundAny = false;
    return ParseInto(first, shared ? &pieces : nullptr, root, run, shared, batchElements,
                     foundAny) &&
           (foundAny || Trim(text).empty());
}

bool ReadNetscapeInPieces(const ReadMoreText& readMore, BookmarkNode& root, const BookmarkRun& run,
                          ReadMode mode, size_t pieceBytes, size_t batchElements) {
    TextPieces pieces(readMore, pieceBytes);
    std::string_view first;
    if (!pieces.Next(first)) {
        return !pieces.Failed();  // an empty text, read as ReadNetscape reads it
    }
    bool settled = false;
    const std::string_view charset = DeclaredCharset(first, &settled);
    if (!settled || (!charset.empty() && !IsUnicodeCharset(charset))) {
        // Converting takes the whole text, and so does a head longer than a piece.
        std::string whole(first);
        for (std::string_view piece; pieces.Next(piece);) {
            whole += piece;
        }
        return !pieces.Failed() && ReadNetscape(whole, root, run, mode, batchElements);
    }
    bool foundAny = false;
    // A read that failed half way leaves the elements merged before it, each whole: the run
    // learns that the source could not be read, and neither deletes nor overwrites for it.
    return ParseInto(first, &pieces, root, run, mode != ReadMode::CallingThread, batchElements,
                     foundAny) &&
           !pieces.Failed() && (foundAny || pieces.Blank());
}

}  // namespace netscape_file_internal
