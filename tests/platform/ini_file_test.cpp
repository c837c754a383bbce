// Tests of IniFile: reading, writing in place and deleting sections.
#include "platform/ini_file.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Each line of kDocument tests one reading rule. Line ends are mixed: CRLF lines are followed by
// LF-only lines from "[ Browser 1 ]" on. There is a comment line, blanks around a key and its
// value, paired and unpaired quotes, a second '=', and a section name padded with spaces.
const char kDocument[] =
    "; a comment line\r\n"
    "[Corvonest]\r\n"
    "SyncAtStartup=1\r\n"
    "  UserName  =  someone  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Unpaired=\"x\r\n"
    "Equation=a=b\r\n"
    "Empty=\r\n"
    "\r\n"
    "[ Browser 1 ]\n"
    "Name=Firefox\n"
    "[Other]\r\n"
    "Name=second\r\n";

// Names match without regard to case, and "browser 1" finds "[ Browser 1 ]" with its blanks
// trimmed. Paired double or single quotes are removed and their inner blanks kept, while a lone
// quote stays as written. Only the first '=' splits, "Empty=" gives "" rather than nullopt, and an
// absent key or section gives nullopt.
TEST(IniFileTest, Get) {
    IniFile ini(kDocument);
    struct Case {
        std::string section;
        std::string key;
        std::optional<std::string> value;
    } const kCases[] = {
        {"Corvonest", "SyncAtStartup", "1"},
        {"CORVONEST", "syncatstartup", "1"},
        {"Corvonest", "UserName", "someone"},
        {"Corvonest", "Quoted", "  spaced  "},
        {"Corvonest", "Single", "x"},
        {"Corvonest", "Unpaired", "\"x"},
        {"Corvonest", "Equation", "a=b"},
        {"Corvonest", "Empty", ""},
        {"Corvonest", "Missing", std::nullopt},
        {"browser 1", "Name", "Firefox"},
        {"Other", "name", "second"},
        {"Nowhere", "Name", std::nullopt},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(ini.Get(c.section, c.key), c.value) << c.section << "/" << c.key;
    }
}

// The 2000-character value comes back cut to kMaxValueLength unless kWholeValue asks for all of
// it.
TEST(IniFileTest, GetCutsLongValuesUnlessAskedForThemWhole) {
    IniFile ini("[s]\nk=" + std::string(2000, 'v') + "\n");
    EXPECT_EQ(ini.Get("s", "k"), std::string(IniFile::kMaxValueLength, 'v'));
    EXPECT_EQ(ini.Get("s", "k", IniFile::kWholeValue), std::string(2000, 'v'));
}

// A key that exists is rewritten on its own line, keeping the file's spelling "SyncAtStartup". A
// new key goes after the section's last key and before the blank line. An unknown section is added
// at the end under the name given. Every line is written back with CRLF, including the LF-only
// lines, and "[ Browser 1 ]" keeps its blanks.
TEST(IniFileTest, SetReplacesInPlaceAppendsToSectionOrAddsSection) {
    IniFile ini(kDocument);
    ini.Set("corvonest", "SYNCATSTARTUP", "0");
    ini.Set("Corvonest", "NewKey", "v");
    ini.Set("Browser 1", "Type", "8");
    ini.Set("Browser 2", "Name", "Mozilla");
    EXPECT_EQ(ini.Text(),
              "; a comment line\r\n"
              "[Corvonest]\r\n"
              "SyncAtStartup=0\r\n"
              "  UserName  =  someone  \r\n"
              "Quoted=\"  spaced  \"\r\n"
              "Single='x'\r\n"
              "Unpaired=\"x\r\n"
              "Equation=a=b\r\n"
              "Empty=\r\n"
              "NewKey=v\r\n"
              "\r\n"
              "[ Browser 1 ]\r\n"
              "Name=Firefox\r\n"
              "Type=8\r\n"
              "[Other]\r\n"
              "Name=second\r\n"
              "[Browser 2]\r\n"
              "Name=Mozilla\r\n");
}

// Deletion matches the name ignoring case and padding, removes only that section, and does nothing
// for a name that is absent.
TEST(IniFileTest, DeleteSection) {
    IniFile ini(kDocument);
    ini.DeleteSection("BROWSER 1");
    ini.DeleteSection("absent");
    EXPECT_EQ(ini.Get("Browser 1", "Name"), std::nullopt);
    EXPECT_EQ(ini.Get("Other", "Name"), "second");
    EXPECT_EQ(ini.Get("Corvonest", "SyncAtStartup"), "1");
}

TEST(IniFileTest, EmptyAndMissingDocuments) {
    // Loading a path that cannot exist gives an empty document instead of failing. Set on it then
    // starts a section with CRLF line ends.
    IniFile ini = IniFile::Load("/nonexistent/folder/file.ini");
    EXPECT_EQ(ini.Text(), "");
    ini.Set("InternetShortcut", "URL", "http://x/");
    EXPECT_EQ(ini.Text(), "[InternetShortcut]\r\nURL=http://x/\r\n");
}

// Each byte-order mark is kept on writing, and so are its byte order and width. Get still returns
// UTF-8. The big-endian input has only LF and no final line end, yet the result ends in CRLF.
TEST(IniFileTest, UnicodeFilesAreReadAndWrittenInTheirOwnForm) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string bytes;
        std::string after;  // once URL is set to "http://\xc3\xb1/"
    } const kCases[] = {
        {"UTF-16, little-endian", "\xff\xfe[\0A\0]\0\r\0\n\0U\0R\0L\0=\0\xf1\0\r\0\n\0"s,
         "\xff\xfe[\0A\0]\0\r\0\n\0U\0R\0L\0=\0h\0t\0t\0p\0:\0/\0/\0\xf1\0/\0\r\0\n\0"s},
        {"UTF-16, big-endian", "\xfe\xff\0[\0A\0]\0\n\0U\0R\0L\0=\0\xf1"s,
         "\xfe\xff\0[\0A\0]\0\r\0\n\0U\0R\0L\0=\0h\0t\0t\0p\0:\0/\0/\0\xf1\0/\0\r\0\n"s},
        {"UTF-8 with its mark", "\xef\xbb\xbf[A]\r\nURL=\xc3\xb1\r\n",
         "\xef\xbb\xbf[A]\r\nURL=http://\xc3\xb1/\r\n"},
    };
    for (const Case& c : kCases) {
        IniFile ini(c.bytes);
        EXPECT_EQ(ini.Get("A", "URL"), "\xc3\xb1") << c.what;
        ini.Set("A", "URL", "http://\xc3\xb1/");
        EXPECT_EQ(ini.Text(), c.after) << c.what;
        // The written text is parsed again, so a change that could not be read back fails here.
        EXPECT_EQ(IniFile(ini.Text()).Get("A", "URL"), "http://\xc3\xb1/") << c.what;
    }
}

}  // namespace
