// Tests of BrowserType: the stored numbers and what each kind keeps its bookmarks in.
#include "bookmarks/browser_type.h"

#include <gtest/gtest.h>

namespace {

TEST(BrowserTypeTest, WhatEachKindKeeps) {
    struct Case {
        int32_t number;
        bool netscape;
        bool file;
        bool handled;
    } const kCases[] = {
        {-1, false, false, false},  // a number a hand-edited settings file may hold
        {0, false, false, false},  {1, false, false, true}, {2, true, true, true},
        {3, false, false, false},  {4, false, true, true},  {5, false, false, false},
        {6, true, true, true},     {7, true, true, true},   {8, true, true, true},
        {9, false, false, true},   {10, false, true, true}, {11, false, true, true},
        {12, false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.number);
        const BrowserType type = BrowserTypeFromNumber(c.number);
        EXPECT_EQ(BrowserTypeNumber(type), c.number) << "a number is kept as it was read";
        EXPECT_EQ(IsNetscapeKind(type), c.netscape);
        EXPECT_EQ(IsBookmarkFileKind(type), c.file);
        EXPECT_EQ(IsHandledKind(type), c.handled);
    }
}

}  // namespace
