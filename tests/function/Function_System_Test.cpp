/*
 * Tests the file and process builtins inside a sandbox that has a save area and a bundle
 * directory. It covers file search and attributes, splitting filenames, splitting a command line
 * into words, starting programs and opening addresses, and reading command-line parameters and
 * environment variables. The FileBuiltins fixture supplies the save and bundle paths together with
 * Put, Exists, Text, Real and the logged output. The aliases only give each test group its own
 * name.
 */
#include "FileSandbox.h"

#include <sys/stat.h>

#include <cstdlib>
#include <iterator>
#include <unistd.h>

namespace {

using test::Arg;
using test::Call;

using File_Find = FileBuiltins;
using File_Program = FileBuiltins;
using Filename = FileBuiltins;
using Parameter = FileBuiltins;

// Every name the search gives, in order.
std::vector<std::string> FindAll(const char *mask, double attr) {
    // The loop ends when a name comes back empty, so a mask that matches nothing gives an empty
    // list.
    std::vector<std::string> names;
    for (std::string name = Text("file_find_first", {mask, attr}); !name.empty();
         name = Text("file_find_next"))
        names.push_back(name);
    return names;
}

// Save-area matches come first, then bundle ones, each in an order that ignores case ("b",
// "locked", "Shared"). Shared.txt and shared.txt, one in each place, both appear.
TEST_F(File_Find, ListsTheSaveAreaThenTheBundle) {
    Put(save + "/b.txt", "");
    Put(save + "/Shared.txt", "");
    Put(save + "/locked.txt", "");
    Put(save + "/data/deep.txt", "");
    Put(bundle + "/a.txt", "");
    Put(bundle + "/shared.txt", "");
    Put(bundle + "/readme", "");
    Put(bundle + "/.hidden.txt", "");
    ASSERT_TRUE(Directory_Create((bundle + "/levels").c_str()));
    // Making locked.txt read-only gives it attribute bit 1, which the attr 1 search and the value
    // 33 (32 + 1) rely on.
    ASSERT_EQ(chmod((save + "/locked.txt").c_str(), 0444), 0);
    using Names = std::vector<std::string>;
    struct Case {
        const char *mask;
        double attr;
        Names expected;
    };
    // With attr 0 every plain file matches, hidden or read-only; 16 adds directories, while 1 and
    // 2 list only read-only or only hidden files. "*.*" also matches readme, which has no dot,
    // "?.TXT" ignores case, and a backslash in the mask reaches into a subdirectory.
    const Case cases[] = {
        {"*.txt", 0, {"b.txt", "locked.txt", "Shared.txt", ".hidden.txt", "a.txt", "shared.txt"}},
        {"*",
         16,
         {"b.txt", "data", "locked.txt", "Shared.txt", ".hidden.txt", "a.txt", "levels", "readme",
          "shared.txt"}},
        {"*", 1, {"locked.txt"}},
        {"*", 2, {".hidden.txt"}},
        {"*.*", 0, {"b.txt", "locked.txt", "Shared.txt", ".hidden.txt", "a.txt", "readme", "shared.txt"}},
        {"?.TXT", 0, {"b.txt", "a.txt"}},
        {"data\\*", 0, {"deep.txt"}},
        {"nothing*", 0, {}},
        {"", 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindAll(c.mask, c.attr), c.expected) << c.mask << ", " << c.attr;
    // Once a search has run out, file_find_next keeps answering empty text, and file_find_close
    // ends a pending search at once.
    EXPECT_EQ(Text("file_find_next"), "") << "keeps answering ''";
    Text("file_find_first", {"*.txt", 0});
    Call("file_find_close");
    EXPECT_EQ(Text("file_find_next"), "");

    // A plain file is 32, plus 1 if read-only or 2 if hidden, and a directory is 16; a missing
    // name or a number gives 0. directory_create answers 0 yet still makes both levels of the
    // backslash path under the save area.
    const test::NumberCase attributes[] = {
        {"file_attributes", {"b.txt", 0}, 32},       {"file_attributes", {"locked.txt", 0}, 33},
        {"file_attributes", {".hidden.txt", 0}, 34}, {"file_attributes", {"levels", 0}, 16},
        {"file_attributes", {"missing", 0}, 0},      {"file_attributes", {5, 0}, 0},
        {"directory_exists", {"levels"}, 1},         {"directory_exists", {"data"}, 1},
        {"directory_exists", {"b.txt"}, 0},          {"directory_exists", {"nope"}, 0},
        {"directory_create", {"made\\inner"}, 0},    {"directory_exists", {"made/inner"}, 1},
    };
    test::ExpectNumbers(std::vector<test::NumberCase>(std::begin(attributes), std::end(attributes)));
    EXPECT_TRUE(Directory_Exists((save + "/made/inner").c_str()));
}

// filename_path and filename_dir both drop the trailing separator, "\\\\server\\share" has no
// drive, and numbers or arrays give empty text.
TEST_F(Filename, TakesNamesApart) {
    struct Case {
        const char *name;
        std::vector<Arg> args;
        const char *expected;
    };
    const Case cases[] = {
        {"filename_name", {"C:\\a\\b.txt"}, "b.txt"},
        {"filename_path", {"C:\\a\\b.txt"}, "C:\\a"},
        {"filename_dir", {"C:\\a\\b.txt"}, "C:\\a"},
        {"filename_ext", {"C:\\a\\b.txt"}, ".txt"},
        {"filename_drive", {"C:\\a\\b.txt"}, "C:"},
        {"filename_name", {"dir/sub\\x/y"}, "x/y"}, // the last backslash counts first
        {"filename_path", {"dir/sub\\x/y"}, "dir/sub"},
        {"filename_name", {"a/b"}, "b"},
        {"filename_path", {"a/b"}, "a"},
        {"filename_name", {"plain"}, "plain"},
        {"filename_path", {"plain"}, ""},
        {"filename_dir", {"a\\\\b"}, "a"},
        {"filename_ext", {"a.b\\c"}, ""},
        {"filename_ext", {"archive.tar.gz"}, ".gz"},
        {"filename_drive", {"\\\\server\\share"}, ""},
        {"filename_change_ext", {"save.dat", ".bak"}, "save.bak"},
        {"filename_change_ext", {"save", "bak"}, "save.bak"},
        {"filename_change_ext", {"save", ".bak"}, "save..bak"},
        {"filename_change_ext", {"dir.d\\save", ".bak"}, "dir.bak"},
        {"filename_change_ext", {"save", ""}, ""},
        {"filename_change_ext", {1, ".bak"}, ""},
        {"filename_name", {7}, ""},
        {"filename_change_ext", {Arg::Rows({{1, 2}}), "x"}, ""}, // an array is no text
    };
    for (const Case &c : cases)
        EXPECT_EQ(Call(c.name, c.args).Text(), c.expected) << test::Describe(c.name, c.args);
}

TEST(File_SplitCommandLine, SplitsAsTheOriginalPlatformDid) {
    using Words = std::vector<std::string>;
    struct Case {
        const char *text;
        Words expected;
    };
    const Case cases[] = {
        {"", {}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\\\"quoted\\\"", {"\"quoted\""}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"c:\\path\\", {"c:\\path\\"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"\"", {""}},
        {"; rm -rf $HOME | x", {";", "rm", "-rf", "$HOME", "|", "x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(File_SplitCommandLine(c.text), c.expected) << c.text;
}

// Arguments reach the program as words: nothing in them is read by a shell.
TEST_F(File_Program, StartsProgramsWithoutAShell) {
    // The test makes files with touch, so it is skipped where /usr/bin/touch is missing.
    if (Host_GetPathKind("/usr/bin/touch") != HostPathKind::File)
        GTEST_SKIP() << "no touch program here";
    // The second argument splits into four words by the command-line rules, and each becomes a
    // file in the bundle, shell characters and all.
    EXPECT_EQ(Real("execute_program", {"touch", "\"semi;colon\" $(id) `x` 'q'", 1}), 0);
    for (const char *made : {"semi;colon", "$(id)", "`x`", "'q'"})
        EXPECT_TRUE(Exists(bundle + "/" + made)) << made;

    // A program that cannot be found answers -1 and logs a single line.
    EXPECT_EQ(Real("execute_program", {"no-such-program-here", "", 1}), -1);
    EXPECT_NE(logged.find("Cannot execute no-such-program-here\n"), std::string::npos);
    // Only web addresses are opened; other schemes and documents are refused.
    for (const char *refused : {"file:///etc/passwd", "ftp://host/x", "mailto:a@b", "javascript:x"}) {
        logged.clear();
        EXPECT_EQ(Real("execute_shell", {refused, ""}), -1) << refused;
        EXPECT_EQ(logged, std::string("Cannot execute ") + refused + "\n");
    }
    // The file may appear only after the call returns, so the check polls up to 100 times at 20
    // ms, about two seconds.
    EXPECT_EQ(Real("execute_shell", {"touch", "shell-made"}), 0);
    for (int i = 0; i < 100 && !Exists(bundle + "/shell-made"); i++)
        usleep(20000);
    EXPECT_TRUE(Exists(bundle + "/shell-made"));
}

// parameter_count includes argv[0]. parameter_string rounds its index (2.4 gives 2) and answers
// empty text outside 0 to count - 1.
TEST_F(Parameter, ReadsTheCommandLineAndEnvironment) {
    const char *argv[] = {"/games/runner", "-game", "x.win", "caf\xC3\xA9"};
    File_SetParameters(4, argv);
    // 1022 a's plus the two-byte é make 1024 bytes, and the read keeps only the a's, cutting
    // before the character rather than through it.
    std::string longWord = std::string(1022, 'a') + "\xC3\xA9";
    const char *withLong[] = {"/games/runner", longWord.c_str()};
    const std::vector<ResultCase> cases = {
        {"parameter_count", {}, nullptr, 4},     {"parameter_string", {0}, "/games/runner", 0},
        {"parameter_string", {2.4}, "x.win", 0}, {"parameter_string", {3}, "caf\xC3\xA9", 0},
        {"parameter_string", {4}, "", 0},        {"parameter_string", {-1}, "", 0},
    };
    ExpectResults(cases);
    File_SetParameters(2, withLong);
    EXPECT_EQ(Call("parameter_string", {1}).Text(), std::string(1022, 'a')) << "cut before a split character";
    File_SetParameters(0, nullptr);
    EXPECT_EQ(Call("parameter_count").Real(), 0);

    // setenv overwrites any value already set, and unsetenv makes sure the second name is absent,
    // so its lookup answers empty text like a non-text name does.
    setenv("FILE_TEST_VARIABLE", "value 1", 1);
    unsetenv("FILE_TEST_UNSET");
    EXPECT_EQ(Call("environment_get_variable", {"FILE_TEST_VARIABLE"}).Text(), "value 1");
    EXPECT_EQ(Call("environment_get_variable", {"FILE_TEST_UNSET"}).Text(), "");
    EXPECT_EQ(Call("environment_get_variable", {3}).Text(), "");
}

} // namespace
