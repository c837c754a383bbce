// Small tree builders, one recursive tree comparison and a scripted run, shared by the tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"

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
