/*
 * Exercises the INI and registry builtins in a sandbox with a save folder and a bundle folder. An
 * INI opened by name is read from the save folder or the bundle, edited in memory, and written
 * only to the save folder, with CRLF line ends, when it is closed, when another file is opened, on
 * the flush key, or when File_CloseAll runs. ini_close answers the text the file holds. Misuse
 * with no file open or with wrongly typed arguments is reported without being fatal, except a
 * number given as the file name. The registry keeps values under case-blind keys, and its _ext
 * forms answer 0 or "" and store nothing.
 */
#include "FileSandbox.h"

#include <cmath>
#include <limits>

namespace {

using test::Arg;
using test::Call;

using Ini = FileBuiltins;
using Registry = FileBuiltins;

TEST_F(Ini, WritesBackWhenClosedOrReplaced) {
    // Reals are written with six decimals. Closing answers the file's text and writes it; a second
    // close with nothing open answers an empty string.
    EXPECT_EQ(Real("ini_open", {"a.ini"}), 0);
    Call("ini_write_real", {"s", "k", 1.5});
    EXPECT_EQ(Text("ini_close"), "[s]\r\nk=1.500000\r\n");
    EXPECT_EQ(Get(save + "/a.ini"), "[s]\r\nk=1.500000\r\n");
    test::Value again = Call("ini_close");
    EXPECT_TRUE(again.IsString());
    EXPECT_EQ(again.Text(), "");

    // Opening another file writes the changed one first; the bundle's copy is read but kept.
    Put(bundle + "/b.ini", "[s]\r\nk=2\r\n");
    Call("ini_open", {"b.ini"});
    EXPECT_EQ(Real("ini_read_real", {"s", "k", 0}), 2);
    Call("ini_write_string", {"s", "name", "x y"});
    Call("ini_open_from_string", {"[a]\r\nb=c\r\n"});
    // The new key goes before the existing one in its section, and only the save folder's copy is
    // written.
    EXPECT_EQ(Get(save + "/b.ini"), "[s]\r\nname=x y\r\nk=2\r\n");
    EXPECT_EQ(Get(bundle + "/b.ini"), "[s]\r\nk=2\r\n");

    // A text opened from a string is never written.
    EXPECT_EQ(Text("ini_read_string", {"a", "b", ""}), "c");
    Call("ini_write_string", {"a", "b", "d"});
    EXPECT_EQ(Text("ini_close"), "[a]\r\nb=d\r\n");
    EXPECT_FALSE(errors.Any());
}

TEST_F(Ini, ReadsChecksAndDeletes) {
    Put(save + "/c.ini", "[s]\nk=12abc\nv=text\n[t]\nx=1\n");
    Call("ini_open", {"c.ini"});
    struct Case {
        const char *name;
        std::vector<Arg> args;
        double expected;
    };
    // "12abc" reads as its leading number 12, and "text" as 0 rather than the default; a missing
    // key gives the default.
    const Case cases[] = {
        {"ini_read_real", {"s", "k", 0}, 12},      {"ini_read_real", {"s", "v", 3}, 0},
        {"ini_read_real", {"s", "missing", 7}, 7}, {"ini_key_exists", {"s", "v"}, 1},
        {"ini_key_exists", {"S", "v"}, 0}, // names compare exactly
        {"ini_section_exists", {"t"}, 1},          {"ini_section_exists", {"u"}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Real(c.name, c.args), c.expected) << test::Describe(c.name, c.args);
    EXPECT_EQ(Text("ini_read_string", {"s", "v", "d"}), "text");
    EXPECT_EQ(Text("ini_read_string", {"s", "w", "d"}), "d");
    // The deletions reach the file on close, leaving only k in section s.
    Call("ini_key_delete", {"s", "v"});
    Call("ini_section_delete", {"t"});
    EXPECT_EQ(Real("ini_key_exists", {"s", "v"}), 0);
    EXPECT_EQ(Real("ini_section_exists", {"t"}), 0);
    EXPECT_FALSE(errors.Any());
    Call("ini_close");
    EXPECT_EQ(Get(save + "/c.ini"), "[s]\r\nk=12abc\r\n");
}

TEST_F(Ini, ReportsMisuse) {
    struct Case {
        const char *name;
        std::vector<Arg> args;
        const char *message;
        double answer; // a real answer, or NaN for ""
    };
    const double text = std::numeric_limits<double>::quiet_NaN();
    // With no file open, ini_read_real answers its default but ini_read_string answers 0, not its
    // default. A non-string key to ini_read_real is reported as a type error answering 0, and the
    // deletions use the "change" message.
    const Case closed[] = {
        {"ini_read_string", {"s", "k", "d"}, "Trying to read from undefined INI file", 0},
        {"ini_read_real", {"s", "k", 7}, "Trying to read from undefined INI file", 7},
        {"ini_write_string", {"s", "k", "v"}, "Trying to read from undefined INI file", 0},
        {"ini_write_real", {"s", "k", 1}, "Trying to read from undefined INI file", 0},
        {"ini_key_exists", {"s", "k"}, "Trying to read from undefined INI file", 0},
        {"ini_section_exists", {"s"}, "Trying to read from undefined INI file", 0},
        {"ini_key_delete", {"s", "k"}, "Trying to change undefined INI file", 0},
        {"ini_section_delete", {"s"}, "Trying to change undefined INI file", 0},
        {"ini_read_real", {"s", 1, 7}, "ini_read_real wrong type of arguments", 0},
    };
    // With a file open, a mistyped ini_read_string answers an empty string and the others answer
    // 0.
    const Case open[] = {
        {"ini_read_string", {"s", 1, "d"}, "ini_read_string wrong type of arguments", text},
        {"ini_read_real", {"s", "k", "7"}, "ini_read_real wrong type of arguments", 0},
        {"ini_write_string", {"s", "k", 1}, "Wrong argument types for ini_write_string", 0},
        {"ini_write_real", {"s", "k", "1"}, "Wrong argument types for ini_write_real", 0},
    };
    auto check = [&](const Case &c) {
        errors.Clear();
        test::Value r = Call(c.name, c.args);
        EXPECT_TRUE(errors.Reported(c.message)) << test::Describe(c.name, c.args) << ": " << errors.Text();
        EXPECT_FALSE(errors.Fatal());
        if (std::isnan(c.answer))
            EXPECT_TRUE(r.IsString() && r.Text().empty()) << test::Describe(c.name, c.args);
        else
            EXPECT_EQ(r.Real(), c.answer) << test::Describe(c.name, c.args);
    };
    for (const Case &c : closed)
        check(c);
    Call("ini_open", {"d.ini"});
    for (const Case &c : open)
        check(c);
    EXPECT_EQ(Text("ini_close"), "");
    // d.ini did not exist and no write was accepted, so closing creates no file.
    EXPECT_FALSE(Exists(save + "/d.ini")) << "nothing was changed";

    errors.Clear();
    // A number as the file name is the one misuse here that is fatal.
    Call("ini_open", {3});
    EXPECT_TRUE(errors.Reported("invalid parameter"));
    EXPECT_TRUE(errors.Fatal());
}

// The game keeps its best score through these; a file still open when the game ends is kept.
TEST_F(Ini, DirectFormsAndShutdownKeepTheFile) {
    Ini_Open("score.ini");
    EXPECT_EQ(Ini_ReadReal("game", "best", 5), 5);
    Ini_WriteReal("game", "best", 250);
    EXPECT_EQ(Ini_ReadReal("game", "best", 5), 250);
    // Writing "NOW" to this section and key writes the open file at once without closing it.
    Call("ini_write_string", {"SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"});
    EXPECT_EQ(Get(save + "/score.ini"), "[game]\r\nbest=250.000000\r\n");
    Ini_WriteReal("game", "best", 300);
    // Closing every file writes the still-open INI, so the later ini_close finds nothing to close.
    File_CloseAll();
    EXPECT_EQ(Get(save + "/score.ini"), "[game]\r\nbest=300.000000\r\n");
    EXPECT_EQ(Text("ini_close"), "");
    // A null name leaves no file open, so the read reports and answers its default.
    Ini_Open(nullptr);
    EXPECT_EQ(Ini_ReadReal("game", "best", 5), 5);
    EXPECT_TRUE(errors.Reported("Trying to read from undefined INI file"));
}

TEST_F(Registry, KeepsTextUnderCaseBlindKeys) {
    Call("registry_write_real", {"Score", 12});
    Call("registry_write_string", {"a", "x"});
    Call("registry_write_string", {"b", "y"});
    Call("registry_write_string", {"c", 4}); // no text: stored empty
    // "A" is the same key as "a", so it replaces "x".
    Call("registry_write_string", {"A", "z"});
    // A real reads back as text with six decimals. Missing keys answer 0 or "", an array as the
    // key answers 0, and every _ext form and registry_set_root answer 0.
    const std::vector<ResultCase> cases = {
        {"registry_read_string", {"score"}, "12.000000", 0},
        {"registry_read_real", {"SCORE"}, nullptr, 12},
        {"registry_read_string", {"a"}, "z", 0},
        {"registry_read_string", {"B"}, "y", 0},
        {"registry_read_string", {"c"}, "", 0},
        {"registry_exists", {"C"}, nullptr, 1},
        {"registry_exists", {"d"}, nullptr, 0},
        {"registry_exists", {Arg::Rows({{1}})}, nullptr, 0},
        {"registry_read_string", {"d"}, "", 0},
        {"registry_read_real", {"d"}, nullptr, 0},
        {"registry_exists_ext", {"root", "a"}, nullptr, 0},
        {"registry_read_string_ext", {"root", "a"}, "", 0},
        {"registry_read_real_ext", {"root", "score"}, nullptr, 0},
        {"registry_write_string_ext", {"root", "a", "q"}, nullptr, 0},
        {"registry_write_real_ext", {"root", "a", 1}, nullptr, 0},
        {"registry_set_root", {1}, nullptr, 0},
    };
    ExpectResults(cases);
    EXPECT_EQ(Text("registry_read_string", {"a"}), "z") << "the _ext writers change nothing";
    EXPECT_FALSE(errors.Any());
    Registry_Clear();
    EXPECT_EQ(Real("registry_exists", {"a"}), 0);
}

} // namespace
