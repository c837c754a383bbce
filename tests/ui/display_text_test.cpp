// Tests of the texts the windows show: UTF-8 checks and the titles of the web links menu.
#include "ui/display_text.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(DisplayText, TellsWellFormedUtf8FromEverythingElse) {
    struct Case {
        std::string bytes;
        bool valid;
    } kCases[] = {
        {"", true},
        {"plain ASCII", true},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa6", true},  // two, three and four bytes
        {"caf\xe9", false},                                   // ISO 8859-1
        {"\xc3", false},                                      // cut short
        {"\x80", false},                                      // stray continuation byte
        {"\xc0\xaf", false},                                  // overlong "/"
        {"\xed\xa0\x80", false},                              // a surrogate
        {"\xf4\x90\x80\x80", false},                          // past U+10FFFF
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
    }
}

TEST(DisplayText, ShowsBytesThatAreNoUtf8AsIso88591) {
    EXPECT_EQ(DisplayUtf8("caf\xe9"), "caf\xc3\xa9");
    EXPECT_EQ(DisplayUtf8("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(FromBytes("caf\xe9"), wxString::FromUTF8("caf\xc3\xa9"));
}

TEST(DisplayText, MenuTitleShowsWhatTheUserWouldRead) {
    const std::string fortyFive(45, 'x');
    const std::string fortySix(46, 'x');
    const std::string fortyTwo(42, 'x');
    // "é" is two bytes: 46 of them are 92 bytes, cut after 42 characters.
    std::string accents;
    for (int i = 0; i < 46; ++i) {
        accents += "\xc3\xa9";
    }
    struct Case {
        std::string name;
        std::string title;
    } kCases[] = {
        {"Tom &amp; Jerry", "Tom && Jerry"},
        {"Rock &#39;n&#x27; roll", "Rock 'n' roll"},
        {"&lt;b&gt; &quot;quoted&quot; &apos;", "<b> \"quoted\" '"},
        {"no&nbsp;break",
         "no\xc2\xa0"
         "break"},
        {"&amp;lt; stays one level deep", "&&lt; stays one level deep"},
        {"&unknown; &#0; &#xD800; &", "&&unknown; &&#0; &&#xD800; &&"},
        {"Caf\xe9", "Caf\xc3\xa9"},
        {"a\tb\nc", "a b c"},
        {fortyFive, fortyFive},
        {fortySix, fortyTwo + "..."},
        {accents, accents.substr(0, 84) + "..."},
        // Counted as shown: the escaped form is longer than 45, the decoded one is not.
        {"&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp; 0123456789",
         "&&&&&&&&&&&&&&&&&&&& 0123456789"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(MenuTitle(c.name), c.title) << c.name;
    }
}

}  // namespace
