// Tests of ExpandEnvironmentVariables: every reference form, unset variables and escapes.
#include "platform/environment_expansion.h"

#include <gtest/gtest.h>

#include "support/scoped_environment.h"

namespace {

TEST(EnvironmentExpansionTest, Expands) {
    ScopedEnvironment environment;
    environment.Set("CORVO_A", "alpha");
    environment.Set("CORVO_EMPTY", "");
    environment.Unset("CORVO_UNSET");
    environment.Unset("FAVORITES");
    struct Case {
        const char* text;
        const char* expanded;
    } const kCases[] = {
        {"%CORVO_A%", "alpha"},
        {"$CORVO_A", "alpha"},
        {"${CORVO_A}", "alpha"},
        {"$(CORVO_A)", "alpha"},
        {"x%CORVO_A%y$CORVO_A.z", "xalphayalpha.z"},
        {"%CORVO_A%%CORVO_A%", "alphaalpha"},
        {"[$CORVO_EMPTY]", "[]"},
        {"%CORVO_UNSET%", "%CORVO_UNSET%"},
        {"$CORVO_UNSET", "$CORVO_UNSET"},
        {"${CORVO_UNSET}", "${CORVO_UNSET}"},
        {"$(CORVO_UNSET)", "$(CORVO_UNSET)"},
        // The closing % of an unset reference does not open another one.
        {"%CORVO_UNSET%CORVO_A%", "%CORVO_UNSET%CORVO_A%"},
        {"\\%CORVO_A%", "%CORVO_A%"},
        {"\\$CORVO_A", "$CORVO_A"},
        {"C:\\dir\\file", "C:\\dir\\file"},
        {"$FAVORITES$", "$FAVORITES$"},
        {"100% and 50%", "100% and 50%"},
        {"%%", "%%"},
        {"$", "$"},
        {"caf\xc3\xa9 %CORVO_A%", "caf\xc3\xa9 alpha"},
        // Latin-1 bytes are not UTF-8; they must come back as they were.
        {"caf\xe9 $CORVO_A \xff", "caf\xe9 alpha \xff"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ExpandEnvironmentVariables(c.text), c.expanded) << c.text;
    }
}

}  // namespace
