// Tests of the conversions between UTF-8 and declared charsets, UTF-16 and UTF-7.
#include "platform/text_encoding.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(TextEncodingTest, ConvertsDeclaredCharsetsAsBrowsersReadThem) {
    struct Case {
        const char* charset;
        std::string bytes;
        std::string utf8;
    } const kCases[] = {
        {"windows-1252", "Caf\xe9 \x93q\x94 \x80",
         "Caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d \xe2\x82\xac"},
        {"WINDOWS-1252", "\xe9", "\xc3\xa9"},
        // The five bytes windows-1252 leaves undefined become the characters of their values.
        {"windows-1252", "a\x81z\x9d", "a\xc2\x81z\xc2\x9d"},
        {"iso-8859-1", "\x93\xe9", "\xe2\x80\x9c\xc3\xa9"},
        {"us-ascii", "\xe9", "\xc3\xa9"},
        {"x-mac-roman", "Caf\x8e \xa5", "Caf\xc3\xa9 \xe2\x80\xa2"},
        {"Shift_JIS", "\x93\xfa\x96\x7b \x87\x40", "\xe6\x97\xa5\xe6\x9c\xac \xe2\x91\xa0"},
        {"windows-1251", "\xca\xee\xf4\xe5", "\xd0\x9a\xd0\xbe\xd1\x84\xd0\xb5"},
        {"x-euc-jp", "\xc6\xfc", "\xe6\x97\xa5"},
        // A lead byte without its second byte, inside the text and at its end; markup after it
        // stays markup.
        {"Shift_JIS", "\x93<a>\x93", "\xc2\x93<a>\xc2\x93"},
        {"windows-1252", "", ""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ConvertToUtf8(c.bytes, c.charset), c.utf8) << c.charset << " " << c.bytes;
    }
    for (const char* unknown : {"no-such-charset", "", "UTF-8//IGNORE", "windows-1252//TRANSLIT"}) {
        EXPECT_EQ(ConvertToUtf8("x", unknown), std::nullopt) << unknown;
    }
}

TEST(TextEncodingTest, UnicodeLabels) {
    for (const char* label : {"UTF-8", "utf8", "utf-16", "UTF-16LE", "unicode-1-1-utf-8"}) {
        EXPECT_TRUE(IsUnicodeCharset(label)) << label;
    }
    for (const char* label : {"windows-1252", "Shift_JIS", "x-mac-roman", ""}) {
        EXPECT_FALSE(IsUnicodeCharset(label)) << label;
    }
}

TEST(TextEncodingTest, Utf16BothWays) {
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e";  // a, é, €, G clef
    const std::u16string units = u"a\u00e9\u20ac\U0001D11E";
    EXPECT_EQ(Utf8ToUtf16(text), units);
    EXPECT_EQ(Utf16ToUtf8(units), text);
    for (bool bigEndian : {false, true}) {
        EXPECT_EQ(Utf16FromBytes(Utf16ToBytes(units, bigEndian), bigEndian), units);
    }
    EXPECT_EQ(Utf16ToBytes(u"a\u20ac", false), "a\0\xac\x20"s);
    EXPECT_EQ(Utf16ToBytes(u"a\u20ac", true), "\0a\x20\xac"s);
    EXPECT_EQ(Utf16FromBytes("a\0b"s, false), u"a") << "an odd last byte is dropped";

    // Bytes that are no UTF-8 stand for the characters of their values; lone surrogates for
    // the replacement character.
    EXPECT_EQ(Utf8ToUtf16("\xe9\xc3(\xed\xa0\x80"), u"\u00e9\u00c3(\u00ed\u00a0\u0080");
    EXPECT_EQ(Utf16ToUtf8(u"\xd800x\xdc00"), "\xef\xbf\xbdx\xef\xbf\xbd");
}

TEST(TextEncodingTest, Utf7AsWindowsWritesIt) {
    struct Case {
        std::string text;
        std::string utf7;
    } const kCases[] = {
        {"http://a.example/?q=1&r=2#x", "http://a.example/?q=1&r=2#x"},
        {"1+1", "1+-1"},
        {"\xd0\x9a\xd0\xbe", "+BBoEPg-"},
        // The "-" is left out where the next character could not continue the base64.
        {"/\xd0\x9a?q", "/+BBo?q"},
        {"\xd0\x9a-x", "+BBo--x"},
        {"\xd0\x9a"
         "a",
         "+BBo-a"},
        {"~\\", "+AH4AXA-"},
        {"\xf0\x9d\x84\x9e", "+2DTdHg-"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(EncodeUtf7(c.text), c.utf7) << c.text;
        EXPECT_EQ(DecodeUtf7(c.utf7), c.text) << c.utf7;
    }
    // Other writers' forms read as well: optional characters in base64, no closing "-".
    EXPECT_EQ(DecodeUtf7("a+ACY-b+BBo"), "a&b\xd0\x9a");
    EXPECT_EQ(DecodeUtf7("+"), "");
    EXPECT_EQ(DecodeUtf7("caf\xe9"), std::nullopt);
}

TEST(TextEncodingTest, CutsBetweenCharacters) {
    struct Case {
        std::string text;
        size_t maxBytes;
        std::string cut;
    } const kCases[] = {
        {"abc", 5, "abc"},
        {"abc", 2, "ab"},
        {"a\xc3\xa9", 2, "a"},
        {"a\xc3\xa9", 3, "a\xc3\xa9"},
        {"ab\xe2\x82\xac", 4, "ab"},
        {"\xf0\x9d\x84\x9e", 3, ""},
        {"\xf0\x9d\x84\x9e"
         "b",
         4, "\xf0\x9d\x84\x9e"},
        // No UTF-8 to respect: cut where asked.
        {"a\xe9\xe9\xe9", 2, "a\xe9"},
        {"\xc3\xa9\x80\x80", 3, "\xc3\xa9\x80"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(CutAtCharacter(c.text, c.maxBytes), c.cut) << c.text << " " << c.maxBytes;
    }
}

}  // namespace
