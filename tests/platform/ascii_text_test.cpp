// Tests of the byte-string helpers.
#include "platform/ascii_text.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiTextTest, ReadLeadingDecimal) {
    struct Case {
        std::string text;
        int32_t value;
    } const kCases[] = {
        {"42", 42},
        {"  -17abc", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483649", -2147483647 - 1},
        {"999999999999999999999999", 2147483647},
        {"\t\n 12 3", 12},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ReadLeadingDecimal(c.text), c.value) << c.text;
    }
}

TEST(AsciiTextTest, CaseAndWhiteSpace) {
    EXPECT_TRUE(EqualsIgnoringCase("HeLLo\xc3\x84", "hello\xc3\x84"));
    EXPECT_FALSE(EqualsIgnoringCase("\xc3\x84", "\xc3\xa4")) << "only ASCII letters fold";
    EXPECT_FALSE(EqualsIgnoringCase("ab", "abc"));
    EXPECT_TRUE(ContainsIgnoringCase("  <DL><p>", "<dl>"));
    EXPECT_FALSE(ContainsIgnoringCase("<D L>", "<dl>"));
    EXPECT_EQ(Trim(" \t\r\n\v\fx y\f\v\n\r\t "), "x y");
    EXPECT_EQ(TrimEnd("  x  "), "  x");
}

}  // namespace
