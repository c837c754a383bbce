// Tests of the start-at-logon entry: Exec quoting by the desktop-entry rules, writing, removal.
#include "platform/start_at_logon.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "support/scoped_environment.h"

namespace {

// Reads an Exec value back as a desktop environment does: string escapes first, then one
// argument's quoting, then %% field escapes. Empty when the value is not one argument.
std::string ReadExecArgument(const std::string& value) {
    // First undoes the string escapes of the desktop-entry format: \s is a space, any other
    // escaped character stands for itself, and a lone trailing backslash is copied.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            char next = value[++i];
            unescaped += next == 'n'   ? '\n'
                         : next == 't' ? '\t'
                         : next == 'r' ? '\r'
                         : next == 's' ? ' '
                                       : next;
        } else {
            unescaped += value[i];
        }
    }
    std::string argument;
    if (!unescaped.empty() && unescaped.front() == '"') {
        if (unescaped.size() < 2 || unescaped.back() != '"') {
            return "";
        }
        for (size_t i = 1; i + 1 < unescaped.size(); ++i) {
            char c = unescaped[i];
            // i + 2 < size keeps the closing quote from being taken as an escaped character.
            if (c == '\\' && i + 2 < unescaped.size() &&
                std::string_view("\"`$\\").find(unescaped[i + 1]) != std::string_view::npos) {
                c = unescaped[++i];
            } else if (std::string_view("\"`$\\").find(c) != std::string_view::npos) {
                return "";  // must have been escaped
            }
            argument += c;
        }
    } else {
        // Without quotes, any reserved character means the value is not one argument.
        if (unescaped.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos) {
            return "";  // reserved characters need quotes
        }
        argument = unescaped;
    }
    std::string fields;
    // "%%" becomes "%", and any other '%' is a field code, which a path must never contain.
    for (size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] == '%') {
            if (i + 1 >= argument.size() || argument[i + 1] != '%') {
                return "";  // a field code
            }
            ++i;
        }
        fields += argument[i];
    }
    return fields;
}

// Quotes are added only when a reserved character needs them, and a quote inside is escaped.
// Backslashes are doubled twice, once for quoting and once for the string escapes, and % is
// doubled.
TEST(StartAtLogonTest, QuoteExecArgument) {
    struct Case {
        const char* path;
        const char* quoted;
    } const kCases[] = {
        {"/usr/bin/corvonest", "/usr/bin/corvonest"},
        {"/opt/my apps/corvonest", "\"/opt/my apps/corvonest\""},
        {"/opt/a$b", "\"/opt/a\\\\$b\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/say \"hi\"", "\"/opt/say \\\\\"hi\\\\\"\""},
        {"/opt/100%/corvonest", "/opt/100%%/corvonest"},
        {"/opt/it's", "\"/opt/it's\""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(start_at_logon_internal::QuoteExecArgument(c.path), c.quoted) << c.path;
    }
    // These paths are checked by reading the result back with ReadExecArgument, not by an exact
    // expected text.
    const char* const kAwkward[] = {
        "/opt/tab\there", "/opt/new\nline", "/opt/`tick`",  "/opt/a;b&c|d",
        "/opt/~user/*?#", "/opt/(x)<y>",    "/opt/%x 100%", "/opt/\\$\"all\"\\",
    };
    for (const char* path : kAwkward) {
        EXPECT_EQ(ReadExecArgument(start_at_logon_internal::QuoteExecArgument(path)), path) << path;
    }
}

// The entry lives under the config home. Enabling writes a fixed desktop entry whose Exec is
// quoted, and disabling deletes it. Disabling when no entry exists still succeeds. A relative
// program path is refused, and no file is left behind.
TEST(StartAtLogonTest, WritesAndRemovesTheEntry) {
    IsolatedHome home;
    std::string entry = home.ConfigHome() + "/autostart/corvonest.desktop";
    EXPECT_EQ(StartAtLogonEntryPath(), entry);

    ASSERT_TRUE(SetStartAtLogon(true, "/opt/Corvo Nest/corvonest"));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(entry, text));
    EXPECT_EQ(text,
              "[Desktop Entry]\nType=Application\nName=Corvonest\n"
              "Exec=\"/opt/Corvo Nest/corvonest\"\nTerminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");

    EXPECT_TRUE(SetStartAtLogon(false, "/opt/Corvo Nest/corvonest"));
    EXPECT_FALSE(PathExists(entry));
    EXPECT_TRUE(SetStartAtLogon(false, "")) << "a missing entry is no error";

    EXPECT_FALSE(SetStartAtLogon(true, "corvonest")) << "a relative path would not start";
    EXPECT_FALSE(PathExists(entry));
}

TEST(StartAtLogonTest, ConfigFolderFallsBackToHome) {
    IsolatedHome home;
    // A relative XDG_CONFIG_HOME is treated as unset, so both fall back to HOME/.config.
    home.Environment().Set("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(StartAtLogonEntryPath(), home.Home() + "/.config/autostart/corvonest.desktop");
    home.Environment().Unset("XDG_CONFIG_HOME");
    EXPECT_EQ(StartAtLogonEntryPath(), home.Home() + "/.config/autostart/corvonest.desktop");
}

}  // namespace
