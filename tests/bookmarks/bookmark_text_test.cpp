// Tests of the entity escaping of names and addresses.
#include "bookmarks/bookmark_text.h"

#include <gtest/gtest.h>

namespace {

TEST(BookmarkTextTest, EscapeText) {
    struct Case {
        std::string text;
        std::string escaped;
    } const kCases[] = {
        {"plain", "plain"},
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"&lt; stays literal", "&amp;lt; stays literal"},
        {"say \"<hi>\"", "say &quot;&lt;hi&gt;&quot;"},
        {std::string("nul\0byte\xff", 9), std::string("nul\0byte\xff", 9)},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(EscapeText(c.text), c.escaped) << c.text;
        EXPECT_EQ(UnescapeText(c.escaped, false), c.text) << c.escaped;
    }
}

TEST(BookmarkTextTest, UnescapeText) {
    struct Case {
        std::string text;
        bool forFileName;
        std::string unescaped;
    } const kCases[] = {
        {"a&amp;b", false, "a&b"},
        {"&amp;lt;", false, "&lt;"},  // doubly escaped comes out once escaped
        {"&quot;&lt;&gt;", false, "\"<>"},
        {"&#38; &apos;", false, "&#38; &apos;"},  // no other entities
        {"Tom &amp; Jerry: the movie?", true, "Tom & Jerry the movie"},
        {"a\\b/c:d*e?f&quot;g&lt;h&gt;i|j", true, "abcdefghij"},
        {" . dots and spaces . ", true, " . dots and spaces . "},
        {"", true, ""},
        // A file name is plain text: numeric references stand for their characters there.
        {"Joe&#39;s &#x2F;&#X2f; &#233;t&#xE9;", true, "Joe's  \xc3\xa9t\xc3\xa9"},
        {"&#39;", false, "&#39;"},
        {"&#0; &#xD800; &#1114112; &#39 &#; &#x; &amp;#39;", true,
         "&#0; &#xD800; &#1114112; &#39 &#; &#x; &#39;"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(UnescapeText(c.text, c.forFileName), c.unescaped) << c.text;
    }
}

}  // namespace
