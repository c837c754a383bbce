// Firefox's own bookmark store, the places.sqlite database of a profile: reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class BookmarkNode;
class BookmarkRun;

// The tree shape is the one Firefox's HTML export gives: the bookmarks menu's children are the
// top level, the toolbar is the ToolbarFolder, the unfiled bookmarks are a top-level folder
// "Other Bookmarks" and the mobile bookmarks a top-level folder "Mobile Bookmarks" (both only
// when not empty). Keywords become `shortcutUrl`, their post data and the tags of a link's page
// the items POST_DATA and TAGS of `mozillaTags`. Separators, descriptions and favicons are not
// in the tree; separators stay where they are when the database is written.

// The database that `path` stands for: `path` itself, or its places.sqlite when it is a folder.
std::string PlacesDatabasePath(const std::string& path);

// True when a running Firefox holds the profile of `path` (a profile folder or its
// places.sqlite): another process holds a lock on the profile's .parentlock file. The file
// itself stays after Firefox exits and proves nothing.
bool IsPlacesProfileLocked(const std::string& path);

// True when the writer stores `node` (with its subtree) in the database; a node it cannot store
// is skipped with everything below it, and the next read will not show it. `atTopLevel` says
// that `node` is a child of the tree's root: only there is a ToolbarFolder the toolbar. Links
// need an address Firefox accepts (a scheme, no control characters, a host for the web schemes,
// at most 65536 bytes); feeds are not stored.
bool PlacesCanHold(const BookmarkNode& node, bool atTopLevel);

// True when a database written from a tree gives `node` back when it is read, at its place in
// the tree, provided its parent comes back (`level` is 1 for the children of the root): what
// PlacesCanHold() accepts, but not a top-level "Other Bookmarks" or "Mobile Bookmarks" folder
// holding nothing the database can hold (such a folder is written as that root of the
// database, which is read only when it holds something).
bool PlacesGivesBack(const BookmarkNode& node, int level);

// Merges the bookmarks of the database `path` into `root`. False, with a line explaining why
// reported through `run`, when the profile is in use, the file is missing, not a database, of
// a schema version the program does not know, damaged, or fails the address check; false also
// when the run was asked to stop (what was merged stays). The database is only read.
bool ReadPlaces(const std::string& path, BookmarkNode& root, const BookmarkRun& run);

// Makes the bookmarks of the database `path` what the tree below `root` holds, changing only
// the rows that differ, in one transaction; everything else in the database is left as it was,
// and a database that differs in nothing is not written at all. False, with nothing written and a
// line reported through `run`, in every case where ReadPlaces refuses, and when any statement fails
// (the transaction is then rolled back).
bool WritePlaces(const std::string& path, const BookmarkNode& root, const BookmarkRun& run);

// Copies the database `path` to `target` (a new file, replaced atomically) through SQLite's
// backup, which sees a consistent state even while another connection writes. False on failure.
bool BackUpPlaces(const std::string& path, const std::string& target);

namespace places_database_internal {

// Firefox's url_hash of an address.
int64_t PlacesUrlHash(std::string_view url);

// moz_places.rev_host: the host in lower case, reversed, followed by "."; "." without a host.
// Up to schema version 80 Firefox keeps the port with the host; later versions drop it.
std::string PlacesReversedHost(std::string_view url, int schemaVersion);

// moz_origins.prefix and moz_origins.host of an address, as Firefox's SQL functions give them.
std::string PlacesOriginPrefix(std::string_view url);
std::string PlacesOriginHost(std::string_view url);

// A fresh item identifier: 12 characters of base64url from 9 random bytes.
std::string NewPlacesGuid();

// The title Firefox shows for a node's escaped `name`, and back.
std::string PlacesTitleFromName(std::string_view name);
std::string PlacesNameFromTitle(std::string_view title);

// True for the schema versions (PRAGMA user_version) the program reads and writes.
bool IsKnownPlacesSchema(int version);

}  // namespace places_database_internal
