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

TEST(AsciiTextTest, ReadLeadingDecimal64) {
    struct Case {
        std::string text;
        int64_t value;
    } const kCases[] = {
        {"1700000000123456", 1700000000123456},
        {" -42x", -42},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-9223372036854775809", INT64_MIN},
        {"99999999999999999999999999", INT64_MAX},
        {"x1", 0},
        {"999999999999999999", 999999999999999999},
        {"0000000000000000000000042", 42},
        // Eight digits read at once, and runs that are not eight digits though eight bytes follow.
        {"12345678", 12345678},
        {"1234567890", 1234567890},
        {"1234567x9", 1234567},
        {"1234567/9", 1234567},
        {"1234567:9", 1234567},
        {"-98765432", -98765432},
        {"\xb1\xb2\xb3\xb4\xb5\xb6\xb7\xb8", 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ReadLeadingDecimal64(c.text), c.value) << c.text;
    }
}

TEST(AsciiTextTest, FindAnyByteFindsTheFirstOfThemFromWhereItStarts) {
    // Every length up to a few steps, a byte sought at every position, looked for from before,
    // at and after it; the bytes next to those sought and those above ASCII are passed over.
    for (size_t length = 0; length <= 40; ++length) {
        const std::string plain(length, '\xa6');
        EXPECT_EQ((FindAnyByte<'&', '\xa5', '\xa7'>(plain, 0)), std::string_view::npos);
        std::string near = plain;
        for (size_t i = 0; i < length; ++i) {
            near[i] = "%'\xa5\xa7"[i % 4];
        }
        EXPECT_EQ((FindAnyByte<'&', '\xa6'>(near, 0)), std::string_view::npos) << length;
        for (size_t at = 0; at < length; ++at) {
            for (const char sought : {'&', '\xa5', '\xa7'}) {
                std::string text = plain;
                text[at] = sought;
                text.back() = '&';  // a later one must not be taken for it
                for (const size_t from : {size_t{0}, at, at + 1}) {
                    const size_t expected =
                        from <= at ? at : (at + 1 < length ? length - 1 : std::string_view::npos);
                    EXPECT_EQ((FindAnyByte<'&', '\xa5', '\xa7'>(text, from)), expected)
                        << "length " << length << ", at " << at << ", from " << from;
                }
            }
        }
    }
}

TEST(AsciiTextTest, CaseAndWhiteSpace) {
    EXPECT_TRUE(EqualsIgnoringCase("HeLLo\xc3\x84", "hello\xc3\x84"));
    EXPECT_FALSE(EqualsIgnoringCase("\xc3\x84", "\xc3\xa4")) << "only ASCII letters fold";
    EXPECT_FALSE(EqualsIgnoringCase(std::string(8, '\xc4'), std::string(8, '\xe4')))
        << "not in whole words either";
    EXPECT_FALSE(EqualsIgnoringCase("ab", "abc"));
    // Long enough for whole words and a tail: every byte is compared, letters folded, the bytes
    // around the capitals ("@", "[", "`", "{") and those above ASCII not.
    const std::string upper = "HTTP://EXAMPLE.ORG/@[`{\xc3\x84/AZ";
    const std::string lower = "http://example.org/@[`{\xc3\x84/az";
    EXPECT_TRUE(EqualsIgnoringCase(upper, lower));
    for (size_t i = 0; i < upper.size(); ++i) {
        for (const char other : {'a', '`', '@', '\xe4'}) {
            std::string changed = upper;
            changed[i] = other;
            EXPECT_EQ(EqualsIgnoringCase(changed, lower), LowerAscii(other) == lower[i])
                << "byte " << i << " made " << other;
        }
    }
    EXPECT_TRUE(ContainsIgnoringCase("  <DL><p>", "<dl>"));
    EXPECT_FALSE(ContainsIgnoringCase("<D L>", "<dl>"));
    EXPECT_EQ(Trim(" \t\r\n\v\fx y\f\v\n\r\t "), "x y");
    EXPECT_EQ(TrimEnd("  x  "), "  x");
}

}  // namespace
