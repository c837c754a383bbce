// What the fuzz targets share: a run to read with, tree descriptions and the property checks.
#pragma once

#include <string>
#include <string_view>

#include "bookmarks/bookmark_node.h"
#include "bookmarks/bookmark_run.h"

namespace fuzzing {

// A run that never stops, deletes nothing and reads one source into `root`.
class FuzzRun : public BookmarkRun {
public:
    explicit FuzzRun(const BookmarkNode* root) : root(root) {}
    const BookmarkNode* Root() const override { return root; }
    bool StopRequested() const override { return false; }
    bool DeleteMissing() const override { return false; }
    int SourceCount() const override { return 1; }

private:
    const BookmarkNode* root;
};

// Every attribute the formats keep, of every node below `root`, in child order (in any order,
// sorted, with `anyOrder`), but the file name; no name for the toolbar folder, which every
// writer names itself, and dates below 0 as 0. Sighting counts are left out: they count merges,
// which a written file has already done. Non-const: IeKey() trims `ieName`.
std::string DescribeTree(const BookmarkNode& root, bool anyOrder = false);

// The file name (IeKey()) every node below `root` goes by, whether stored or derived from its
// name; none for the toolbar folder, which the Favorites writer names itself.
std::string DescribeFileNames(const BookmarkNode& root, bool anyOrder = false);

// The properties "tree" (DescribeTree) and "ienames" (DescribeFileNames) of two trees that
// must be the same; a Favorites folder has no order, so its trees compare with `anyOrder`.
void RequireSameTree(const BookmarkNode& expected, const BookmarkNode& actual,
                     bool anyOrder = false);

// A folder of this process's own below $TMPDIR (else /tmp) for the files of one input at a
// time, named after `target`; removed when the process ends normally. Empty when it could not
// be made.
const std::string& WorkFolder(const char* target);

// True unless the property `name` is listed in the environment variable CORVONEST_FUZZ_SKIP
// (names separated by commas): properties known to fail can be set aside while the search for
// crashes goes on.
bool Checked(std::string_view name);

// Reports a broken property `name`, showing `expected` and `actual`, and aborts, so that the
// fuzzer keeps the input. Nothing happens when they are equal or the property is not checked.
void RequireSame(std::string_view name, const std::string& expected, const std::string& actual);

}  // namespace fuzzing
