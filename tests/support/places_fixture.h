// Places databases for tests: Firefox's schema, its real data, queries and a consistency check.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace places_fixture {

// The schema versions whose CREATE statements Firefox ESR made (tests/data/places).
constexpr int kSchemaVersions[] = {80, 86};

// Creates the database `path` with the tables Firefox of schema `version` made and the six roots
// Firefox starts with. False when it could not be created.
bool CreateEmpty(const std::string& path, int version);

// Creates the database `path` from the dump of a profile that Firefox ESR 140 made by importing
// tests/data/places/firefox140_import.html.
bool CreateFromFirefox(const std::string& path);

// Runs `sql` (any number of statements); false on the first error.
bool Execute(const std::string& path, const std::string& sql);

// The rows of `sql`, one line each, columns separated by "|", NULL as empty.
std::string Query(const std::string& path, const std::string& sql);

// Every bookkeeping rule Firefox relies on: gapless positions under every parent, foreign_count,
// url_hash, rev_host and the origin of every page, valid and unique guids, links on existing
// pages, folders and separators without one, an integral file.
::testing::AssertionResult Consistent(const std::string& path);

}  // namespace places_fixture
