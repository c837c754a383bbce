// Small tree builders, one recursive tree comparison and a scripted run, shared by the tests.
#include "support/bookmark_trees.h"

#include <algorithm>
#include <sstream>

#include "bookmarks/bookmark_files.h"
#include "bookmarks/bookset_file.h"

namespace testing_trees {

std::unique_ptr<BookmarkNode> MakeNode(NodeKind kind, const std::string& name,
                                       const std::string& url) {
    auto node = std::make_unique<BookmarkNode>();
    node->SetKind(kind);
    node->SetName(name);
    node->SetUrl(url);
    return node;
}

// The raw pointer is read before the move, since `node` is empty afterwards. This lets a caller
// keep adding below the new node.
BookmarkNode* Add(BookmarkNode& parent, NodeKind kind, const std::string& name,
                  const std::string& url) {
    auto node = MakeNode(kind, name, url);
    BookmarkNode* added = node.get();
    parent.AppendChild(std::move(node));
    return added;
}

namespace {

// Each child gets one line, indented two blanks per depth level, followed by its own subtree
// before its next sibling, so lines come in pre-order. The kind is printed as its integer value.
void DescribeInto(std::ostringstream& out, const BookmarkNode& parent, int depth) {
    for (const BookmarkNode* n = parent.FirstChild(); n != nullptr; n = n->NextSibling()) {
        out << std::string(static_cast<size_t>(depth) * 2, ' ') << static_cast<int>(n->Kind())
            << " name=[" << n->Name() << "] url=[" << n->Url() << "]";
        // An attribute is printed only when non-empty, so an empty value and an absent one look
        // the same.
        auto field = [&](const char* label, const std::string& value) {
            if (!value.empty()) {
                out << ' ' << label << "=[" << value << ']';
            }
        };
        field("feed", n->FeedUrl());
        field("tags", n->mozillaTags);
        field("key", n->shortcutUrl);
        field("desc", n->description);
        field("ie", n->IeName());
        // The three dates are printed together as soon as any of them is non-zero, for example "
        // dates=0/5/0".
        if (n->addDate || n->lastVisit || n->lastModified) {
            out << " dates=" << n->addDate << '/' << n->lastVisit << '/' << n->lastModified;
        }
        out << " seen=" << n->seenCount << (n->ieNameFixed ? " fixed" : "")
            << (n->FromFavorites() ? " fav" : "") << '\n';
        DescribeInto(out, *n, depth + 1);
    }
}

}  // namespace

// Rendering starts with the children of `root` at depth 0. The root node's own attributes are
// never printed.
std::string Describe(const BookmarkNode& root) {
    std::ostringstream out;
    DescribeInto(out, root, 0);
    return out.str();
}

::testing::AssertionResult SameTree(const BookmarkNode& expected, const BookmarkNode& actual) {
    // The trees are compared through their renderings, so only what DescribeInto prints counts. On
    // a mismatch, both full renderings go into the failure message.
    std::string want = Describe(expected);
    std::string got = Describe(actual);
    if (want == got) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected tree:\n" << want << "actual tree:\n" << got;
}

std::vector<const BookmarkNode*> Children(const BookmarkNode& parent) {
    std::vector<const BookmarkNode*> children;
    for (const BookmarkNode* n = parent.FirstChild(); n != nullptr; n = n->NextSibling()) {
        children.push_back(n);
    }
    return children;
}

// The stack `open` holds the folders being filled, innermost last. Its bottom is `parent`, which
// no "]" may pop. Words are split at any whitespace by operator>>.
void AddOutline(BookmarkNode& parent, std::string_view outline) {
    std::vector<BookmarkNode*> open = {&parent};
    std::istringstream words{std::string(outline)};
    for (std::string word; words >> word;) {
        if (word == "]") {
            if (open.size() == 1) {
                ADD_FAILURE() << "a \"]\" closes no folder in: " << outline;
                return;
            }
            open.pop_back();
        } else if (word.size() > 2 && word.compare(word.size() - 2, 2, ":[") == 0) {
            open.push_back(Add(*open.back(), NodeKind::Folder, word.substr(0, word.size() - 2)));
        } else {
            const size_t equals = word.find('=');
            const std::string name = word.substr(0, equals);
            const std::string url =
                equals == std::string::npos ? "http://" + name + "/" : word.substr(equals + 1);
            Add(*open.back(), NodeKind::Link, name, url);
        }
    }
    // Folders left open are reported, but the nodes added so far stay in the tree.
    if (open.size() != 1) {
        ADD_FAILURE() << "a folder is left open in: " << outline;
    }
}

std::unique_ptr<BookmarkNode> TreeOf(std::string_view outline) {
    auto root = std::make_unique<BookmarkNode>();
    AddOutline(*root, outline);
    return root;
}

namespace {

void OutlineInto(std::string& out, const BookmarkNode& parent) {
    for (const BookmarkNode* n = parent.FirstChild(); n != nullptr; n = n->NextSibling()) {
        // `out` is shared through the recursion, so only the very first word of the whole outline
        // goes without a leading blank.
        out += out.empty() ? "" : " ";
        if (IsFolderKind(n->Kind())) {
            out += n->Name() + ":[";
            OutlineInto(out, *n);
            out += " ]";
        } else {
            out += n->Name();
            if (n->Url() != "http://" + n->Name() + "/") {
                out += "=" + n->Url();
            }
        }
    }
}

}  // namespace

std::string OutlineOf(const BookmarkNode& root) {
    std::string out;
    OutlineInto(out, root);
    return out;
}

// Folders add nothing themselves, only their descendants, in pre-order.
void CollectUrls(const BookmarkNode& folder, std::vector<std::string>& urls) {
    for (const BookmarkNode* node = folder.FirstChild(); node; node = node->NextSibling()) {
        if (IsFolderKind(node->Kind())) {
            CollectUrls(*node, urls);
        } else {
            urls.push_back(node->Url());
        }
    }
}

// Only the direct children of the root are listed, folders included. Sorting makes the result
// independent of load order. Problems the run collected are dropped with it.
std::vector<std::string> TopLevelUrls(BrowserType kind, const std::string& path) {
    BookmarkNode root;
    FakeRun run(&root);
    LoadBookmarks(kind, path, root, run);
    std::vector<std::string> urls;
    for (const BookmarkNode* node : Children(root)) {
        urls.push_back(node->Url());
    }
    std::sort(urls.begin(), urls.end());
    return urls;
}

// Titles and addresses are inserted as given, with no escaping.
std::string NetscapeFile(const Links& links) {
    std::string text =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n"
        "<DL><p>\n";
    for (const auto& [title, url] : links) {
        text += "    <DT><A HREF=\"" + url + "\">" + title + "</A>\n";
    }
    return text + "</DL><p>\n";
}

std::string NetscapeFileOfUrls(const std::vector<std::string>& urls) {
    Links links;
    for (const std::string& url : urls) {
        links.emplace_back("Link " + url, url);
    }
    return NetscapeFile(links);
}

// Each link is built in a tree, then serialised by FormatBookset under the name "Default".
std::string BooksetXml(const std::vector<std::string>& urls) {
    BookmarkNode root;
    for (const std::string& url : urls) {
        Add(root, NodeKind::Link, "Link " + url, url);
    }
    return FormatBookset(root, "Default");
}

}  // namespace testing_trees
