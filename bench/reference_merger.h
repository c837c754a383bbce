// The yardstick of the synchronisation benchmark: a plain C++ merger of Netscape bookmark files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the reference merger produced.
struct ReferenceMergeResult {
    bool ok = false;  // false when a file could not be read or written
    size_t links = 0;
    size_t folders = 0;
};

// Reads the Netscape bookmark files `inputs` one after another into one tree, matching a folder's
// links by address and its folders by title (a newer LAST_MODIFIED wins), and writes the merged
// tree to each of `outputs`. Written the way a competent programmer would write it in
// straightforward C++ (a tag scanner, std::string, std::unordered_map), with none of the repairs,
// limits and bookkeeping of the program's own readers, writers and merge.
ReferenceMergeResult ReferenceMerge(const std::vector<std::string>& inputs,
                                    const std::vector<std::string>& outputs);
