// Small tree builders, one recursive tree comparison and a scripted run, shared by the tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"
#include "bookmarks/browser_type.h"

namespace testing_trees {

// A fresh node of `kind` with `name` (escaped form) and `url`.
std::unique_ptr<BookmarkNode> MakeNode(NodeKind kind, const std::string& name,
                                       const std::string& url = "");

// Appends a node to `parent` through AppendChild and returns it.
BookmarkNode* Add(BookmarkNode& parent, NodeKind kind, const std::string& name,
                  const std::string& url = "");

// One line per node, indented by depth: kind, name, url and every other non-empty attribute.
// Handy in failure messages and for comparing whole trees.
std::string Describe(const BookmarkNode& root);

// Succeeds when both trees hold the same nodes with the same attributes in the same order.
::testing::AssertionResult SameTree(const BookmarkNode& expected, const BookmarkNode& actual);

// The children of `parent` as a list, in order.
std::vector<const BookmarkNode*> Children(const BookmarkNode& parent);

// A tree stated in one line, such as "Tech:[ Blog News=http://n/ ] Empty:[ ] Home": words apart
// by blanks; "Name:[" opens a folder that "]" closes, and any other word is a link, its address
// "http://Name/" unless "=address" follows the name. Names hold no blanks, ':', '=' or brackets.
// A test fails (ADD_FAILURE) at a malformed outline.
void AddOutline(BookmarkNode& parent, std::string_view outline);
std::unique_ptr<BookmarkNode> TreeOf(std::string_view outline);

// The outline of the tree below `root` as TreeOf() reads it: every folder kind as a folder, every
// other kind as a link; other attributes are left out.
std::string OutlineOf(const BookmarkNode& root);

// Appends the addresses of the nodes below `folder` that are not folders, depth first.
void CollectUrls(const BookmarkNode& folder, std::vector<std::string>& urls);

// The addresses of the top-level nodes of the bookmarks at `path`, read as `kind` says, sorted.
std::vector<std::string> TopLevelUrls(BrowserType kind, const std::string& path);

// Title and address of a link.
using Links = std::vector<std::pair<std::string, std::string>>;

// A Netscape bookmark file holding `links` at its top level, in order.
std::string NetscapeFile(const Links& links);

// A Netscape bookmark file, or the text of a Bookset named "Default", holding a link titled
// "Link <url>" for each of `urls`, in order.
std::string NetscapeFileOfUrls(const std::vector<std::string>& urls);
std::string BooksetXml(const std::vector<std::string>& urls);

// A run with settable answers.
class FakeRun : public BookmarkRun {
public:
    explicit FakeRun(const BookmarkNode* root = nullptr) : root(root) {}

    const BookmarkNode* Root() const override { return root; }
    bool StopRequested() const override { return stop; }
    bool DeleteMissing() const override { return deleteMissing; }
    int SourceCount() const override { return sources; }
    void ReportProblem(const std::string& line) const override { problems.push_back(line); }

    const BookmarkNode* root;
    bool stop = false;
    bool deleteMissing = false;
    int sources = 1;
    mutable std::vector<std::string> problems;
};

}  // namespace testing_trees
