// Places databases for tests: Firefox's schema, its real data, queries and a consistency check.
#include "support/places_fixture.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include <sqlite3.h>

#include "bookmarks/places_database.h"

namespace places_fixture {

namespace {

// Builds and checks places SQLite databases for tests. ReadData loads SQL files from the test data
// folder, and yields an empty string when a file is missing. ForEachRow opens a database, creating
// it if needed, runs each statement of a script in turn, and passes every result row as strings to
// a callback; Execute and Query wrap it. CreateEmpty builds a schema of a given version with the
// six root folders, and CreateFromFirefox loads a full dump. Consistent runs SQL queries that must
// return no rows, plus per-row checks in C++, and gathers every fault into one gtest failure.
std::string ReadData(const std::string& name) {
    std::ifstream in(std::string(CORVONEST_TEST_DATA) + "/places/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `sql` on `path`, handing every row to `row`.
template <typename RowFunction>
bool ForEachRow(const std::string& path, const std::string& sql, RowFunction row) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here too.
        sqlite3_close(db);
        return false;
    }
    const char* rest = sql.c_str();
    bool ok = true;
    while (ok && *rest != '\0') {
        sqlite3_stmt* statement = nullptr;
        // Compiles only the next statement and moves `rest` past it, so the loop walks a
        // multi-statement script. A tail of only whitespace or comments yields a null statement
        // and ends the loop.
        ok = sqlite3_prepare_v2(db, rest, -1, &statement, &rest) == SQLITE_OK;
        if (!ok || statement == nullptr) {
            break;
        }
        int result;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<std::string> columns;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                // NULL columns become empty strings, so callers cannot tell NULL from ''.
                columns.emplace_back(text ? text : "");
            }
            row(columns);
        }
        // Any end other than SQLITE_DONE stops the script; later statements do not run.
        ok = result == SQLITE_DONE;
        sqlite3_finalize(statement);
    }
    if (!ok) {
        // Reports through the current test with the first 200 characters of the script, then
        // returns false.
        ADD_FAILURE() << sqlite3_errmsg(db) << " in: " << sql.substr(0, 200);
    }
    sqlite3_close(db);
    return ok;
}

}  // namespace

bool Execute(const std::string& path, const std::string& sql) {
    return ForEachRow(path, sql, [](const std::vector<std::string>&) {});
}

std::string Query(const std::string& path, const std::string& sql) {
    std::string out;
    // Rows (1,a) and (2,b) give "1|a\n2|b\n". A failure is already reported by ForEachRow and
    // yields whatever rows came before it.
    ForEachRow(path, sql, [&out](const std::vector<std::string>& columns) {
        for (size_t i = 0; i < columns.size(); ++i) {
            out += (i ? "|" : "") + columns[i];
        }
        out += '\n';
    });
    return out;
}

bool CreateEmpty(const std::string& path, int version) {
    std::string schema;
    // The statements as Firefox made them, less the tables SQLite keeps for itself.
    const std::string all = ReadData("schema-v" + std::to_string(version) + ".sql");
    size_t start = 0;
    while (start < all.size()) {
        // Pieces end at ";\n", terminator kept, and the last piece runs to the end. For "CREATE
        // TABLE a(x);\nCREATE TABLE sqlite_stat1(y);\n" only the first piece is kept.
        size_t end = all.find(";\n", start);
        end = end == std::string::npos ? all.size() : end + 2;
        const std::string statement = all.substr(start, end - start);
        if (statement.find("CREATE TABLE sqlite_") == std::string::npos) {
            schema += statement;
        }
        start = end;
    }
    // Empty when the versioned file is missing or holds only sqlite_ tables.
    if (schema.empty()) {
        return false;
    }
    // The root row has parent 0, and the five folders under it take positions 0 to 4, which
    // satisfies the position check in Consistent.
    return Execute(
        path,
        "PRAGMA journal_mode = WAL;" + schema + "PRAGMA user_version = " + std::to_string(version) +
            ";"
            "INSERT INTO moz_bookmarks (id, type, parent, position, title, dateAdded, "
            "lastModified, guid, syncStatus, syncChangeCounter) VALUES "
            "(1, 2, 0, 0, '', 1700000000000000, 1700000000000000, 'root________', 1, 1),"
            "(2, 2, 1, 0, 'menu', 1700000000000000, 1700000000000000, 'menu________', 1, 1),"
            "(3, 2, 1, 1, 'toolbar', 1700000000000000, 1700000000000000, 'toolbar_____', 1, 1),"
            "(4, 2, 1, 2, 'tags', 1700000000000000, 1700000000000000, 'tags________', 1, 1),"
            "(5, 2, 1, 3, 'unfiled', 1700000000000000, 1700000000000000, 'unfiled_____', 1, 1),"
            "(6, 2, 1, 4, 'mobile', 1700000000000000, 1700000000000000, 'mobile______', 1, 1);");
}

bool CreateFromFirefox(const std::string& path) {
    const std::string dump = ReadData("firefox140.sql");
    // A missing dump returns false without opening the database.
    return !dump.empty() && Execute(path, dump + "PRAGMA user_version = 80;");
}

::testing::AssertionResult Consistent(const std::string& path) {
    std::vector<std::string> faults;
    // Any row a check query returns is a fault, listed under its heading.
    auto check = [&](const std::string& what, const std::string& sql) {
        const std::string rows = Query(path, sql);
        if (!rows.empty()) {
            faults.push_back(what + ":\n" + rows);
        }
    };
    check("integrity", "SELECT * FROM pragma_integrity_check WHERE integrity_check != 'ok'");
    // Each parent's children must hold positions exactly 0 to count-1. For example, 0,1,3 fails on
    // max 3 != 2, and 0,1,1 fails on 2 distinct != 3. The root (parent 0) is skipped.
    check("positions with gaps or twins",
          "SELECT parent, count(*), min(position), max(position) FROM moz_bookmarks "
          "WHERE parent != 0 GROUP BY parent HAVING min(position) != 0 OR "
          "max(position) != count(*) - 1 OR count(DISTINCT position) != count(*)");
    // The parent must exist and be of type 2.
    check("items without a parent",
          "SELECT id FROM moz_bookmarks b WHERE parent != 0 AND NOT EXISTS "
          "(SELECT 1 FROM moz_bookmarks p WHERE p.id = b.parent AND p.type = 2)");
    // foreign_count must equal the number of bookmarks plus keywords that point at the page.
    check("foreign_count",
          "SELECT id, url, foreign_count FROM moz_places h WHERE foreign_count != "
          "(SELECT count(*) FROM moz_bookmarks WHERE fk = h.id) + "
          "(SELECT count(*) FROM moz_keywords WHERE place_id = h.id)");
    // Type 1 rows must have fk and others must not, and each fk must name an existing page.
    check("links without a page, or others with one",
          "SELECT id, type, fk FROM moz_bookmarks b WHERE (type = 1) != (fk IS NOT NULL) OR "
          "(type = 1 AND NOT EXISTS (SELECT 1 FROM moz_places WHERE id = b.fk))");
    check("keywords of a missing page",
          "SELECT keyword FROM moz_keywords k WHERE NOT EXISTS "
          "(SELECT 1 FROM moz_places WHERE id = k.place_id)");

    // Both tables' guids must be exactly 12 characters from this set.
    const std::regex guid("[A-Za-z0-9_-]{12}");
    std::set<std::string> guids;
    ForEachRow(path, "SELECT guid FROM moz_bookmarks UNION ALL SELECT guid FROM moz_places",
               [&](const std::vector<std::string>& row) {
                   if (!std::regex_match(row[0], guid)) {
                       faults.push_back("bad guid [" + row[0] + "]");
                   }
               });
    // Query yields, for example, "52\n", and stoi reads "052" as 52; an empty result becomes "0",
    // which is 0.
    const int version = std::stoi("0" + Query(path, "PRAGMA user_version"));
    ForEachRow(path,
               "SELECT h.url, h.url_hash, h.rev_host, o.prefix, o.host FROM moz_places h "
               "LEFT JOIN moz_origins o ON o.id = h.origin_id",
               [&](const std::vector<std::string>& row) {
                   const std::string& url = row[0];
                   // Recomputes the hash, the reversed host (which depends on the schema version)
                   // and the origin parts with the program's own helpers, and compares them as
                   // text.
                   if (std::to_string(places_database_internal::PlacesUrlHash(url)) != row[1] ||
                       places_database_internal::PlacesReversedHost(url, version) != row[2] ||
                       places_database_internal::PlacesOriginPrefix(url) != row[3] ||
                       places_database_internal::PlacesOriginHost(url) != row[4]) {
                       faults.push_back("page bookkeeping of " + url + ": " + row[1] + " " +
                                        row[2] + " [" + row[3] + "][" + row[4] + "]");
                   }
               });
    if (faults.empty()) {
        return ::testing::AssertionSuccess();
    }
    // Every fault goes on its own line in a single failure.
    auto failure = ::testing::AssertionFailure();
    for (const std::string& fault : faults) {
        failure << fault << "\n";
    }
    return failure;
}

}  // namespace places_fixture
