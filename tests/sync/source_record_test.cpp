// Tests of SourceRecord: what a source held after its last write, kept as a file per source.
#include "sync/source_record.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/temp_folder.h"

namespace {

// FileNameAndHeaderCarryTheKindsStoredNumber shows that this kind is stored as 8.
constexpr BrowserType kFirefox = BrowserType::Firefox;

TEST(SourceRecordTest, HoldsWhatWasSavedForThatSourceOnly) {
    TempFolder temp;
    const std::string folder = temp / "profile/Records";
    const std::string path = "/home/jo/bookmarks.html";
    // Loading a record that was never saved gives one that reports no existence rather than an
    // error.
    EXPECT_FALSE(SourceRecord::Load(folder, kFirefox, path).Exists()) << "none yet";

    // The saved identities are unsorted and repeat 10, and ~0ull is the largest 64-bit value.
    // HoldsEach answers each query in order: {0, 10, 10, 15, 20, 30, 31, max} gives false, true,
    // true, false, true, true, false, true.
    ASSERT_TRUE(SourceRecord::Save(folder, kFirefox, path, {30, 10, 20, 10, ~0ull}));
    const SourceRecord record = SourceRecord::Load(folder, kFirefox, path);
    ASSERT_TRUE(record.Exists());
    EXPECT_EQ(record.HoldsEach({0, 10, 10, 15, 20, 30, 31, ~0ull}),
              (std::vector<bool>{false, true, true, false, true, true, false, true}));
    EXPECT_EQ(record.HoldsEach({}), std::vector<bool>{});

    // A record is found only under the same kind and the exact path it was saved with.
    EXPECT_FALSE(SourceRecord::Load(folder, BrowserType::Mozilla, path).Exists()) << "another kind";
    EXPECT_FALSE(SourceRecord::Load(folder, kFirefox, path + "x").Exists()) << "another path";

    // Records of other sources stand beside it.
    ASSERT_TRUE(SourceRecord::Save(folder, kFirefox, "/other", {}));
    // A record saved with no identities exists but holds nothing.
    const SourceRecord empty = SourceRecord::Load(folder, kFirefox, "/other");
    EXPECT_TRUE(empty.Exists());
    EXPECT_EQ(empty.HoldsEach({10}), std::vector<bool>{false});
    // Saving the second record left the first one's contents in place.
    EXPECT_EQ(SourceRecord::Load(folder, kFirefox, path).HoldsEach({10}), std::vector<bool>{true});
}

TEST(SourceRecordTest, ADamagedRecordIsNone) {
    TempFolder temp;
    const std::string folder = temp.Path();
    const std::string path = "/b.html";
    ASSERT_TRUE(SourceRecord::Save(folder, kFirefox, path, {1, 2, 3}));
    const std::string file = SourceRecord::FilePath(folder, kFirefox, path);
    std::string good;
    ASSERT_TRUE(ReadWholeFile(file, good));
    // The file ends with the three identities, 8 bytes each, so `data` is where the first one
    // starts. The count line "nodes 3\n" ends just before it: data-1 is its '\n' and data-2 its
    // digit.
    const size_t data = good.size() - 3 * 8;
    std::string unsorted = good;
    // Swaps the first byte of the first and second identities, which the test expects to break
    // their ascending order.
    std::swap(unsorted[data], unsorted[data + 8]);
    struct Case {
        const char* what;
        std::string content;
    } const kCases[] = {
        {"empty", ""},
        {"cut in the identities", good.substr(0, good.size() - 1)},
        {"cut in the header", good.substr(0, data - 3)},
        {"a byte too many", good + "x"},
        {"out of order", unsorted},
        {"another format", "Corvonest source record 2" + good.substr(good.find('\n'))},
        {"a count that is no number", good.substr(0, data - 2) + "x\n" + good.substr(data)},
    };
    for (const Case& c : kCases) {
        // Each case overwrites the same file, so each case is read on its own.
        ASSERT_TRUE(WriteFileAtomically(file, c.content));
        EXPECT_FALSE(SourceRecord::Load(folder, kFirefox, path).Exists()) << c.what;
    }
    ASSERT_TRUE(WriteFileAtomically(file, good));
    EXPECT_TRUE(SourceRecord::Load(folder, kFirefox, path).Exists()) << "the good one reads";

    // Under another source's name (as when two paths hash alike) it is not that source's.
    ASSERT_TRUE(WriteFileAtomically(SourceRecord::FilePath(folder, kFirefox, "/c.html"), good));
    EXPECT_FALSE(SourceRecord::Load(folder, kFirefox, "/c.html").Exists());
}

TEST(SourceRecordTest, FileNameAndHeaderCarryTheKindsStoredNumber) {
    TempFolder temp;
    const std::string folder = temp.Path();
    ASSERT_TRUE(SourceRecord::Save(folder, kFirefox, "/b.html", {}));
    const std::string file = SourceRecord::FilePath(folder, kFirefox, "/b.html");
    // A record's file name starts with the kind's stored number and '-', here 8 and, below, 9.
    EXPECT_EQ(FileNameOf(file).substr(0, 2), "8-");
    std::string content;
    ASSERT_TRUE(ReadWholeFile(file, content));
    // With no identities the file is just these four text lines, ending at the count line.
    EXPECT_EQ(content, "Corvonest source record 1\nkind 8\npath /b.html\nnodes 0\n");
    EXPECT_EQ(
        FileNameOf(SourceRecord::FilePath(folder, BrowserType::Remote, "/b.html")).substr(0, 2),
        "9-");
}

TEST(SourceRecordTest, RemovedRecordsAreGone) {
    TempFolder temp;
    const std::string folder = temp.Path();
    ASSERT_TRUE(SourceRecord::Save(folder, kFirefox, "/a.html", {1}));
    ASSERT_TRUE(SourceRecord::Save(folder, kFirefox, "/b.html", {2}));
    ASSERT_TRUE(SourceRecord::Save(folder, BrowserType::InternetExplorer, "/Favorites", {3}));
    ASSERT_TRUE(SourceRecord::Save(folder, BrowserType::Remote, "http://jo:@server/#5", {4}));
    temp.Write("notes.txt", "not a record");

    EXPECT_TRUE(SourceRecord::Remove(folder, kFirefox, "/a.html"));
    EXPECT_FALSE(SourceRecord::Load(folder, kFirefox, "/a.html").Exists());
    // Removing a record that is already gone still returns true.
    EXPECT_TRUE(SourceRecord::Remove(folder, kFirefox, "/a.html")) << "nothing left to remove";

    // RemoveAllBut keeps only the records of the listed (kind, path) pairs. Files that are not
    // records, such as notes.txt, are left alone.
    SourceRecord::RemoveAllBut(folder, {{BrowserType::InternetExplorer, "/Favorites"},
                                        {BrowserType::Remote, "http://jo:@server/#5"}});
    EXPECT_FALSE(SourceRecord::Load(folder, kFirefox, "/b.html").Exists());
    EXPECT_EQ(
        SourceRecord::Load(folder, BrowserType::InternetExplorer, "/Favorites").HoldsEach({3}),
        std::vector<bool>{true});
    EXPECT_EQ(
        SourceRecord::Load(folder, BrowserType::Remote, "http://jo:@server/#5").HoldsEach({4}),
        std::vector<bool>{true});
    EXPECT_EQ(temp.Read("notes.txt"), "not a record") << "other files are not records";
}

}  // namespace
