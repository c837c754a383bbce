// Small tree builders, one recursive tree comparison and a scripted run, shared by the tests.
#include "support/bookmark_trees.h"

#include <sstream>

namespace testing_trees {

std::unique_ptr<BookmarkNode> MakeNode(NodeKind kind, const std::string& name,
                                       const std::string& url) {
    auto node = std::make_unique<BookmarkNode>();
    node->kind = kind;
    node->name = name;
    node->url = url;
    return node;
}

BookmarkNode* Add(BookmarkNode& parent, NodeKind kind, const std::string& name,
                  const std::string& url) {
    auto node = MakeNode(kind, name, url);
    BookmarkNode* added = node.get();
    parent.AppendChild(std::move(node));
    return added;
}

namespace {

void DescribeInto(std::ostringstream& out, const BookmarkNode& parent, int depth) {
    for (const BookmarkNode* n = parent.FirstChild(); n != nullptr; n = n->NextSibling()) {
        out << std::string(static_cast<size_t>(depth) * 2, ' ') << static_cast<int>(n->kind)
            << " name=[" << n->name << "] url=[" << n->url << "]";
        auto field = [&](const char* label, const std::string& value) {
            if (!value.empty()) {
                out << ' ' << label << "=[" << value << ']';
            }
        };
        field("feed", n->feedUrl);
        field("tags", n->mozillaTags);
        field("key", n->shortcutUrl);
        field("desc", n->description);
        field("ie", n->ieName);
        if (n->addDate || n->lastVisit || n->lastModified) {
            out << " dates=" << n->addDate << '/' << n->lastVisit << '/' << n->lastModified;
        }
        out << " seen=" << n->seenCount << (n->ieNameFixed ? " fixed" : "")
            << (n->fromFavorites ? " fav" : "") << '\n';
        DescribeInto(out, *n, depth + 1);
    }
}

}  // namespace

std::string Describe(const BookmarkNode& root) {
    std::ostringstream out;
    DescribeInto(out, root, 0);
    return out.str();
}

::testing::AssertionResult SameTree(const BookmarkNode& expected, const BookmarkNode& actual) {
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

}  // namespace testing_trees
