// SourceRecord: what one source held right after Corvonest last wrote it successfully.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bookmarks/browser_type.h"

// A source's bookmarks count as deleted by the user only against this record: a bookmark the
// record holds and the source no longer does was taken out after the write. The record lists the
// identities (ChildIdentity) of the nodes, kept as one file per source in a records folder, named
// after the source's kind and path and headed by both; a record for another kind or path is
// never used. Reads and writes happen on the run's thread.
class SourceRecord {
public:
    SourceRecord() = default;

    // The record of the source `kind` at `path` in `folder`; none (Exists() false) when there is
    // no such file, or it is damaged, or it names another source.
    static SourceRecord Load(const std::string& folder, BrowserType kind, const std::string& path);

    // Replaces the record of that source with `identities` (any order, repeats allowed),
    // atomically, creating `folder` when needed. False when it could not be written; a record
    // that was there stays.
    static bool Save(const std::string& folder, BrowserType kind, const std::string& path,
                     std::vector<uint64_t> identities);

    // Takes the record of that source away, on disk before this returns, so that a write of the
    // source that is cut short leaves it without one. True when no record is left.
    static bool Remove(const std::string& folder, BrowserType kind, const std::string& path);

    // Removes every record in `folder` but those of `sources` (kind and path): a source that is
    // registered again later starts without one rather than with one of long ago.
    static void RemoveAllBut(const std::string& folder,
                             const std::vector<std::pair<BrowserType, std::string>>& sources);

    bool Exists() const { return exists; }

    // For each of `identities`, which must be in ascending order, whether the source held the
    // node with that identity after the write.
    std::vector<bool> HoldsEach(const std::vector<uint64_t>& identities) const;

    // The record's file for that source.
    static std::string FilePath(const std::string& folder, BrowserType kind,
                                const std::string& path);

private:
    std::vector<uint64_t> identities;  // ascending, no repeats
    bool exists = false;
};
