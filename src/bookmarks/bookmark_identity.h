// Identities of bookmarks by place: which bookmark a node is, the way the merge matches it.
#pragma once

#include <cstdint>
#include <vector>

class BookmarkNode;

// The identity of the tree's root; every other identity is chained from it.
inline constexpr uint64_t kRootIdentity = 0x636f72766f6e6573ull;

// The identity of `child` below a parent whose identity is `parentIdentity`: its kind group
// and the text the merge matches it by, ignoring letter case (the toolbar folder: being the
// toolbar folder; a folder: its escaped name; a link: its address; a feed: its feed address),
// chained through every ancestor. Two nodes that the merge takes for the same bookmark at the
// same place have the same identity. Identities are kept in files: the function never changes.
uint64_t ChildIdentity(uint64_t parentIdentity, const BookmarkNode& child);

// Appends the identities of the nodes below `root` that a bookmark file written from the tree
// gives back when it is read: every folder, link and feed down to kMaxFolderDepth levels (the
// depth the readers keep apart). In depth-first order, duplicates kept.
void CollectIdentities(const BookmarkNode& root, std::vector<uint64_t>& identities);

// Whether a target written from the tree gives `node` back when it is read, at its place in the
// tree, provided its parent comes back; `level` is 1 for the children of the root.
using GivesBack = bool (*)(const BookmarkNode& node, int level);

// CollectIdentities for a target that gives back only the nodes `givesBack` accepts: a node it
// refuses is left out with everything below it.
void CollectIdentities(const BookmarkNode& root, GivesBack givesBack,
                       std::vector<uint64_t>& identities);
