// The measured phases of the benchmark: each runs alone in a child process of its own.
#pragma once

#include <string>
#include <vector>

// Runs the phase named by `arguments[0]` on the files named by the rest, and writes its figures
// to standard output as one line of "key=value" pairs: "time_ns" (wall time of the measured part),
// "cpu_ns" (its user and system time), one "<step>_ns" per step, and the node counts of the tree
// afterwards. Returns the exit status for the process: 0 on success, 1 when a bookmark
// operation failed (said on standard error), 2 for arguments it does not know.
//
// Phases:
//   read KIND PATH                      LoadBookmarks into an empty tree
//   merge|prune|write|sync BOOKSET V1 V2 V3 [OUTPUT_FOLDER]
//                                       a synchronisation of three Netscape files; BOOKSET "-"
//                                       starts empty. merge times reading the Bookset, settling
//                                       and reading the three files; prune then times
//                                       PruneMissing(3); write then times saving the Bookset file
//                                       and the three Netscape files; sync times all of it.
//   reference V1 V2 V3 OUTPUT_FOLDER   the reference merger (reference_merger.h) on three
//                                       Netscape files, written as OUTPUT_FOLDER/firefox-N.html
//   favorites-rewrite FOLDER            reads a Favorites folder and writes it back in place
//   favorites-copy FOLDER TARGET        reads a Favorites folder (not timed) and writes it into
//                                       the empty folder TARGET
//   favorites-backup first|again FOLDER BACKUP_ROOT
//                                       backs up a Favorites folder into BACKUP_ROOT (empty): the
//                                       first generation, or (again) a second one after an
//                                       untimed first, and counts the second's files that are no
//                                       further name of an earlier copy (own_files, own_bytes)
//   make-bookset NETSCAPE_FILE BOOKSET  prepares a Bookset file (nothing timed)
//   make-chromium NETSCAPE_FILE BOOKMARKS
//                                       prepares a Chromium Bookmarks file (nothing timed)
//   roundtrip KIND INPUT OUTPUT         reads INPUT into an empty tree, then writes the tree to
//                                       OUTPUT (for a Chromium file, the file it continues)
//   make-places NETSCAPE_FILE SCHEMA DATABASE
//                                       prepares a places database of Firefox's schema (the
//                                       CREATE statements in SCHEMA) holding the file's tree
//   rewrite KIND PATH                   reads a source and writes the tree back to it unchanged
//   change KIND PATH                    reads a source, changes 1% of its links (a rename, a
//                                       deletion and an addition in every 300) and writes it
int RunPhase(const std::vector<std::string>& arguments);
