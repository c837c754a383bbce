// The merge of bookmark trees: the one way nodes enter a tree, and the deletion of what is missing.
#pragma once

#include <string>
#include <vector>

#include "bookmarks/bookmark_node.h"

// The first child of `parent`, in child order, that is the same bookmark as `node`, or nullptr.
// Links match by address, folders by escaped name, feeds by feed address (all ignoring letter
// case), toolbar folders always; across a Favorites folder, feeds meet links and folders through
// the Favorites file name, and so does a folder read from a Favorites folder with a folder whose
// name lost characters to the file system; for such a folder a child written under its file name
// comes first. An empty ieName names no file and meets nothing. Changes nothing except that
// children's ieName may be trimmed.
BookmarkNode* FindMatch(BookmarkNode& parent, const BookmarkNode& node);

// Combines `source` into `target`, a node of a tree, and counts one more sighting of `target`.
// The copy modified last wins the name and the texts; dates keep the larger value; a fixed
// Favorites file name beats a longer one. `url`, children and (except for a new feed address)
// `kind` are never changed. Callers holding `target`'s parent use MergeChild instead, which
// keeps the parent's index in step.
void MergeAttributes(BookmarkNode& target, const BookmarkNode& source);

// The node of `parent` that now stands for `node`: its match merged with `node`, or a copy of
// `node` (attributes only) appended as a new child. Never nullptr; `node` stays the caller's and
// its children are not looked at.
BookmarkNode* MergeChild(BookmarkNode& parent, const BookmarkNode& node);

// MergeChild for a `node` the caller gives up: a new child takes its texts instead of copies of
// them. `node` must be Reset() before it is used again.
BookmarkNode* MergeChild(BookmarkNode& parent, BookmarkNode&& node);

// MergeChild for a `node` prepared with PrepareToAppend(), which made `preparedFileName`: a new
// child takes that as well (see BookmarkNode::AppendChild).
BookmarkNode* MergeChild(BookmarkNode& parent, BookmarkNode&& node, std::string&& preparedFileName);

// Deletes below `node` every settled node (not ToolbarFolder, not of a new kind) seen fewer than
// `threshold` times, appending its name and address (the feed address for a feed, empty for a
// folder) to `names` and `addresses` in depth-first order; then settles every remaining node
// below and including `node` and sets its count to 0. A threshold of 0 only settles.
void PruneMissing(BookmarkNode& node, int threshold, std::vector<std::string>& names,
                  std::vector<std::string>& addresses);

namespace bookmark_merge_internal {

// The matching rule of FindMatch for one child `child` and an incoming `node`.
bool IsSameBookmark(BookmarkNode& child, const BookmarkNode& node);

}  // namespace bookmark_merge_internal
