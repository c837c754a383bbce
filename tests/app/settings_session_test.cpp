// Tests of SettingsSession: one open store, reopened by path ignoring case, flushed on switching.
#include "app/settings_session.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace {

// Two paths in different folders; the Profile folder is created through a placeholder file so that
// the first store can be flushed into it.
TEST(SettingsSessionTest, OneOpenStore) {
    TempFolder folder;
    std::string first = folder / "Profile/corvonest.cps";
    std::string second = folder / "corvonest.cms";
    folder.Write("Profile/.keep", "");

    SettingsSession session;
    EXPECT_EQ(session.Store(), nullptr);
    SettingsStore& store = session.OpenSettings(first);
    store.SetSection("Corvonest");
    store.WriteInt("x", 5);

    // The path differs only in letter case, so the open store and its current section are returned
    // again, and nothing is written yet.
    SettingsStore& same = session.OpenSettings(folder / "PROFILE/Corvonest.CPS");
    EXPECT_EQ(&same, &store) << "the same path in other letter case";
    EXPECT_EQ(same.ReadInt("x", 0), 5) << "kept open, section included";
    EXPECT_EQ(folder.Read("Profile/corvonest.cps"), "") << "not closed";

    // Opening another path first flushes the open store, as INI text with CRLF line ends.
    session.OpenSettings(second);
    EXPECT_EQ(session.StorePath(), second);
    EXPECT_EQ(folder.Read("Profile/corvonest.cps"), "[Corvonest]\r\nx=5\r\n") << "flushed";

    session.Store()->SetSection("Corvonest");
    session.Store()->WriteInt("LoadAtStartup", 0);
    EXPECT_TRUE(session.CloseSettings());
    EXPECT_EQ(session.Store(), nullptr);
    EXPECT_EQ(folder.Read("corvonest.cms"), "[Corvonest]\r\nLoadAtStartup=0\r\n");
    // Closing when nothing is open still succeeds.
    EXPECT_TRUE(session.CloseSettings()) << "nothing open";

    // A store whose folder does not exist can be written in memory, but closing it reports
    // failure.
    session.OpenSettings(folder / "missing/corvonest.cps").WriteInt("x", 1);
    EXPECT_FALSE(session.CloseSettings()) << "its folder is missing";
}

}  // namespace
