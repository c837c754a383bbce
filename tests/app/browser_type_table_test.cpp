// Tests of the table of browser types: names, the console's words.
#include "app/browser_type_table.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// Numbers that name no kind show "Unknown" and have an empty wizard label.
TEST(BrowserTypeTableTest, Names) {
    struct Case {
        int number;
        const char* displayName;
        const char* wizardLabel;
    } const kCases[] = {
        {0, "Unknown", ""},
        {1, "Internet Explorer", "Internet Explorer"},
        {2, "Mozilla", "Mozilla (1.2 or newer)"},
        {3, "Opera", "Opera (7 or newer)"},
        {4, "Unknown", ""},
        {5, "Unknown", ""},
        {6, "Netscape 6", "Netscape 6"},
        {7, "Netscape 7", "Netscape 7"},
        {8, "Firefox", "Firefox"},
        {9, "Unknown", ""},
        {10, "Chromium", "Chromium, Chrome, Brave, Edge, Vivaldi, Opera"},
        {11, "Firefox (places)", "Firefox (places database)"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(BrowserTypeDisplayName(BrowserTypeFromNumber(c.number)), c.displayName);
        EXPECT_EQ(BrowserTypeWizardLabel(BrowserTypeFromNumber(c.number)), c.wizardLabel);
    }
}

TEST(BrowserTypeTableTest, EachWordNamesOneKind) {
    // The member pointer runs one loop over both word columns; each non-empty word must be unique
    // within its column and contain at least one non-digit.
    for (const char* BrowserTypeInfo::*column :
         {&BrowserTypeInfo::browserWord, &BrowserTypeInfo::fileWord}) {
        std::set<std::string> words;
        for (const BrowserTypeInfo& info : BrowserTypes()) {
            const std::string word = info.*column;
            if (!word.empty()) {
                EXPECT_TRUE(words.insert(word).second) << word << " names two kinds";
                EXPECT_NE(word.find_first_not_of("0123456789"), std::string::npos)
                    << word << " could be taken for a kind's number";
            }
        }
    }
    // None and an unused number have no entry in the table.
    EXPECT_EQ(FindBrowserType(BrowserType::None), nullptr);
    EXPECT_EQ(FindBrowserType(BrowserTypeFromNumber(5)), nullptr);
}

}  // namespace
