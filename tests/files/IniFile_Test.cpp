/*
 * Checks IniFile's parser, its typed reads, writing, flushing and deleting, first on in-memory
 * texts and then on files in the FilesSandbox folders. Texts go in through ParseText and are read
 * through FindKey, ReadString and ReadInt. Flush(&text) renders the current sections, so a second
 * IniFile can parse the text back, and several tests use this round trip to see what a written
 * entry becomes. The file tests show Load preferring the save area over the bundle and a flush
 * creating nothing in the bundle.
 */
#include "Files/Base/IniFile.h"

#include "Files/Base/Console.h"

#include "FilesSandbox.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

// One parse case. nullopt means FindKey returns null.
struct GrammarCase {
    const char *text;
    const char *section;
    const char *key;
    std::optional<std::string> value; // nullopt: the key is not found
};

TEST(IniFile_ParseText, FollowsTheGrammar) {
    // Rules shown by these cases: ";" after an unquoted value starts a comment, a leading UTF-8
    // byte-order mark is skipped, and keys before any section are dropped. A value that is empty,
    // or only a comment, before a following line leaves the key not found, yet "k=" at the end of
    // the text gives "". A quoted value keeps ";" and "#" and drops what follows its closing
    // quote.
    const GrammarCase cases[] = {
        {"[s]\r\na = b ;c\r\n", "s", "a", "b"},
        {"\xEF\xBB\xBF[s]\r\nk=v\r\n", "s", "k", "v"},
        {"k=early\n[s]\nk2=2", "s", "k", std::nullopt},
        {"[s]\nk=\nn=1", "s", "k", std::nullopt},
        {"[s]\nk=\nn=1", "s", "n", "1"},
        {"[s]\nk= ;only a comment\nn=1", "s", "k", std::nullopt},
        {"[s]\nk=\"\"", "s", "k", ""},
        {"[s]\nk=\"  a b  \" tail\nn=1", "s", "k", "  a b"},
        {"[s]\nk=\"  a b  \" tail\nn=1", "s", "n", "1"},
        {"[s]\nk=  a b \t\n", "s", "k", "a b"},
        {"[s]\nk=\"a;b#c\"", "s", "k", "a;b#c"},
        {"[s]\nk='x\"y'", "s", "k", "x\"y"},
        {"[s]\nk=\"open\nn=1", "s", "k", "open"},
        {"[s]\nk=1\nk=2\n", "s", "k", "2"},
        {"[s]\nk=1\n[s]\nj=2\n", "s", "k", std::nullopt},
        {"[s]\nk=1\n[s]\nj=2\n", "s", "j", "2"},
        {"[s]\nfront\nk=v", "s", "k", std::nullopt},
        {"[s]\nfront\nk=v", "s", "front\nk", "v"},
        {"[s]\n# c = d\n;x=y\nk=v", "s", "c", std::nullopt},
        {"[s]\n# c = d\n;x=y\nk=v", "s", "k", "v"},
        {"[s]\nk=", "s", "k", ""},
        {"[s]\nk", "s", "k", std::nullopt},
        {"[ s ]\nk=v", " s ", "k", "v"},
        {"[s] trailing\nk=v", "s", "trailing\nk", "v"},
        {"[a]\nx=1\n[b]\ny=2", "a", "x", "1"},
        {"[a]\nx=1\n[b]\ny=2", "b", "x", std::nullopt},
        {"[s]\nK=v", "s", "k", std::nullopt},
    };
    for (const GrammarCase &c : cases) {
        IniFile ini;
        EXPECT_TRUE(ini.ParseText(c.text));
        const IniKey *key = ini.FindKey(c.section, c.key);
        SCOPED_TRACE(testing::Message() << "text: " << testing::PrintToString(std::string(c.text)));
        // More rules: the later of two equal keys wins, and a repeated section header leaves only
        // the later section's keys. A line without "=" joins the next line into the key, as does
        // text after "]". Section names keep the spaces inside their brackets, and keys are
        // matched case-sensitively.
        ASSERT_EQ(key != nullptr, c.value.has_value());
        if (key != nullptr) {
            EXPECT_EQ(key->value, *c.value);
        }
    }
}

TEST(IniFile_ParseText, TextsWithoutAWholeSectionHeaderHaveNoSections) {
    // "[open" has no closing bracket, so it starts no section.
    for (const char *text : {"k=v\n", "[open\nk=v", "", "   ; only a comment\n"}) {
        IniFile ini;
        EXPECT_TRUE(ini.ParseText(text));
        EXPECT_TRUE(ini.GetSections().empty()) << text;
    }
}

TEST(IniFile_ReadInt, UsesTheLeadingDigits) {
    IniFile ini;
    // ReadInt takes the leading digits and clamps to the int range. "abc" has no digits and gives
    // 0, not the default. Only a missing key gives the default.
    ini.ParseText("[s]\na=12abc\nb=abc\nc= -7\nd=99999999999\ne=-99999999999\n");
    EXPECT_EQ(ini.ReadInt("s", "a", 5), 12);
    EXPECT_EQ(ini.ReadInt("s", "b", 5), 0);
    EXPECT_EQ(ini.ReadInt("s", "c", 5), -7);
    EXPECT_EQ(ini.ReadInt("s", "d", 5), INT_MAX);
    EXPECT_EQ(ini.ReadInt("s", "e", 5), INT_MIN);
    EXPECT_EQ(ini.ReadInt("s", "missing", 5), 5);
    EXPECT_STREQ(ini.ReadString("t", "a", "fallback"), "fallback");
}

TEST(IniFile_Flush, WritesNewestFirstWithCrLf) {
    IniFile ini;
    ini.ParseText("[a]\nx=1\ny=2\n[b]\nz=3\n");
    std::string text;
    EXPECT_TRUE(ini.Flush(&text));
    // Sections and keys come out in reverse of parse order, each line ending in CRLF.
    EXPECT_EQ(text, "[b]\r\nz=3\r\n[a]\r\ny=2\r\nx=1\r\n");

    EXPECT_TRUE(ini.WriteString("a", "x", "10"));  // replaced where it stands
    EXPECT_TRUE(ini.WriteString("a", "w", "new")); // a new key goes first
    EXPECT_TRUE(ini.WriteString("c", "k", "v"));   // and so does a new section
    EXPECT_TRUE(ini.IsDirty());
    EXPECT_TRUE(ini.Flush(&text));
    EXPECT_FALSE(ini.IsDirty()); // cleared even without a file to write
    EXPECT_EQ(text, "[c]\r\nk=v\r\n[b]\r\nz=3\r\n[a]\r\nw=new\r\ny=2\r\nx=10\r\n");
}

TEST(IniFile_Flush, QuotesOnlyValuesThatWouldNotReadBack) {
    // Every value reads back as written. The empty value is written as "" and the value holding
    // double quotes inside single quotes.
    const char *values[] = {"plain value", "it's", "", "a;b", "a#b", " lead", "\ttab", "\"q\""};
    IniFile ini;
    for (size_t i = 0; i < std::size(values); i++)
        ini.WriteString("s", ("k" + std::to_string(i)).c_str(), values[i]);
    std::string text;
    ini.Flush(&text);
    EXPECT_NE(text.find("\r\nk0=plain value\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nk1=it's\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nk2=\"\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nk7='\"q\"'\r\n"), std::string::npos);

    IniFile again;
    again.ParseText(text.c_str());
    for (size_t i = 0; i < std::size(values); i++)
        EXPECT_STREQ(again.ReadString("s", ("k" + std::to_string(i)).c_str(), "<missing>"), values[i]);
}

TEST(IniFile_WriteString, RefusesOnlyAMissingSectionOrKey) {
    IniFile ini;
    EXPECT_FALSE(ini.WriteString(nullptr, "k", "v"));
    // The existing comment holds for the failed call, and the null value is stored as "".
    EXPECT_TRUE(ini.IsDirty()); // marked before the arguments are looked at
    EXPECT_FALSE(ini.WriteString("s", nullptr, "v"));
    EXPECT_TRUE(ini.GetSections().empty());
    EXPECT_TRUE(ini.WriteString("s", "k", nullptr));
    EXPECT_STREQ(ini.ReadString("s", "k", "x"), "");
}

// Every entry is stored as written and reads back so until the file is closed; the text carries
// it unchanged when it can, else the nearest form that reads back, with a log line.
TEST(IniFile_WriteString, KeepsEveryEntryAndWritesTheNearestText) {
    struct Case {
        const char *section, *key, *value;
        const char *readBack; // section, key and value read from the flushed text; null: as written
    };
    // Examples of text that cannot be carried: line breaks become spaces; trailing whitespace is
    // dropped; "=" in a key becomes a space; "[", "#", ";" and outer spaces are stripped from a
    // key; "]" in a section name becomes a space.
    const Case cases[] = {
        {"s", "k", "plain", nullptr},
        {"s", "k", "a\"b'c", nullptr},
        {"s", "k", "'lead", nullptr},
        {"s", "k", "\"lead", nullptr},
        {"s", "k", " a;b ' x", nullptr},
        {"s", "k", "", nullptr},
        {"s", "k", "[v]", nullptr},
        {"s", "", "v", nullptr},
        {"s", "a#b c", "v", nullptr},
        {"s", "a[b]", "v", nullptr},
        {"", "k", "v", nullptr},
        {" [s #;", "k", "v", nullptr},
        {"s", "k", "two\r\nlines", "s|k|two  lines"},
        {"s", "k", "abc  ", "s|k|abc"},
        {"s", "k", "abc\t", "s|k|abc"},
        {"s", "k", " ", "s|k|"},
        {"s", "k", "a\"b'c#d", "s|k|a'b'c#d"},
        {"s", "k", "'a\"\"", "s|k|\"a\"\""},
        {"s", "a=b", "v", "s|a b|v"},
        {"s", "[k", "v", "s|k|v"},
        {"s", "#k", "v", "s|k|v"},
        {"s", ";k", "v", "s|k|v"},
        {"s", " k", "v", "s|k|v"},
        {"s", "k ", "v", "s|k|v"},
        {"s", "k;", "v", "s|k|v"},
        {"s", "k\n[x]", "v", "s|k [x]|v"},
        {"s]", "k", "v", "s |k|v"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.section << "] " << c.key << " = " << c.value);
        IniFile ini;
        EXPECT_TRUE(ini.WriteString(c.section, c.key, c.value));
        EXPECT_STREQ(ini.ReadString(c.section, c.key, "<missing>"), c.value);
        std::string log;
        // The listener catches only the flush's log lines, and quiet mode keeps them out of the
        // test output.
        Console_SetListener(
            [](const tagIConsole *, const char *text, void *to) { *static_cast<std::string *>(to) += text; },
            &log);
        Console_SetQuiet(true);
        std::string text;
        ini.Flush(&text);
        Console_SetQuiet(false);
        Console_SetListener(nullptr, nullptr);
        // A "cannot carry" line appears exactly for the cases that expect a changed read-back.
        EXPECT_EQ(log.find("cannot carry") != std::string::npos, c.readBack != nullptr) << log;

        std::string want =
            c.readBack != nullptr ? c.readBack : std::string(c.section) + "|" + c.key + "|" + c.value;
        IniFile again;
        again.ParseText(text.c_str());
        ASSERT_EQ(again.GetSections().size(), 1u) << text;
        const IniSection &section = again.GetSections()[0];
        ASSERT_EQ(section.keys.size(), 1u) << text;
        EXPECT_EQ(section.name + "|" + section.keys[0].key + "|" + section.keys[0].value, want) << text;
    }
}

TEST(IniFile_Flush, RepeatedNamesKeepTheirValueThroughFlushes) {
    IniFile ini;
    ini.ParseText("[s]\nk=1\nk=2\n[t]\nm=1\n[t]\nm=2\n");
    // After each flush-and-reparse round, both repeated names still give 2.
    for (int flush = 0; flush < 2; ++flush) {
        std::string text;
        ini.Flush(&text);
        ini.ParseText(text.c_str());
        EXPECT_STREQ(ini.ReadString("s", "k", ""), "2") << text;
        EXPECT_STREQ(ini.ReadString("t", "m", ""), "2") << text;
    }
}

TEST(IniFile_Delete, RemovesTheNewestMatch) {
    IniFile ini;
    // A failed delete leaves the dirty flag unset. The successful delete removes only the newer k,
    // and the flush shows j before k=1 because of the reverse order.
    ini.ParseText("[s]\nk=1\nk=2\nj=3\n[t]\nm=4\n");
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_FALSE(ini.DeleteKey("s", "none"));
    EXPECT_FALSE(ini.DeleteKey("none", "k"));
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_TRUE(ini.DeleteKey("s", "k"));
    EXPECT_TRUE(ini.IsDirty());
    EXPECT_STREQ(ini.ReadString("s", "k", ""), "1"); // the older entry shows again
    EXPECT_FALSE(ini.DeleteSection("u"));
    EXPECT_TRUE(ini.DeleteSection("t"));
    std::string text;
    ini.Flush(&text);
    EXPECT_EQ(text, "[s]\r\nj=3\r\nk=1\r\n");
}

using IniFileSaved = FilesSandbox;

TEST_F(IniFileSaved, LoadPrefersTheSaveAreaAndLogsWhenAsked) {
    Put(bundle + "/cfg.ini", "[s]\r\nk=bundle\r\n");
    IniFile ini;
    // With no copy in the save area, the bundle copy loads. Later, the save copy wins, and passing
    // true logs its contents.
    EXPECT_TRUE(ini.Load("cfg.ini", false));
    EXPECT_STREQ(ini.ReadString("s", "k", ""), "bundle");

    Put(save + "/cfg.ini", "[s]\r\nk=save\r\n");
    logged.clear();
    EXPECT_TRUE(ini.Load("cfg.ini", true));
    EXPECT_STREQ(ini.ReadString("s", "k", ""), "save");
    EXPECT_NE(logged.find("cfg.ini file contents: [s]\r\nk=save\r\n\n"), std::string::npos);

    // A failed load leaves no sections.
    EXPECT_FALSE(ini.Load("missing.ini", false));
    EXPECT_TRUE(ini.GetSections().empty());
}

TEST_F(IniFileSaved, SystemCommandFlushesWithoutBeingStored) {
    IniFile ini;
    // This load fails, but the backslash name is still used for flushing: the file lands in
    // save/sub/cfg.ini.
    EXPECT_FALSE(ini.Load("sub\\cfg.ini", false));
    ini.WriteString("s", "k", "v");
    // Only key INI_FILE_FLUSH with value NOW in section SYSTEM_COMMAND flushes, and the command
    // itself is never stored.
    EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "OTHER", "NOW"));
    EXPECT_EQ(Get(save + "/sub/cfg.ini"), "");
    EXPECT_TRUE(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_EQ(Get(save + "/sub/cfg.ini"), "[s]\r\nk=v\r\n");
    EXPECT_EQ(ini.FindSection("SYSTEM_COMMAND"), nullptr);
    EXPECT_FALSE(Directory_Exists((bundle + "/sub").c_str())); // nothing made outside the save area
}

TEST_F(IniFileSaved, FailedFlushKeepsTheDirtyFlag) {
    // A plain file takes the save area's path, so creating the folder and flushing fail.
    Put(root + "/share/Test Game", "a file where the save area should be");
    IniFile ini;
    ini.Load("cfg.ini", false);
    ini.WriteString("s", "k", "v");
    EXPECT_FALSE(ini.Flush());
    EXPECT_TRUE(ini.IsDirty());
    // The flush command passes the failure back through WriteString.
    EXPECT_FALSE(ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));

    std::remove((root + "/share/Test Game").c_str());
    EXPECT_TRUE(ini.Flush());
    EXPECT_FALSE(ini.IsDirty());
    EXPECT_EQ(Get(save + "/cfg.ini"), "[s]\r\nk=v\r\n");
}

} // namespace
