/*
 * Exercises the file builtins inside a sandbox fixture with two folders: a bundle of game files
 * that must never change, and a save area where every write lands. Each test opens handles or
 * passes names through the builtins. It then checks bytes on disk with Put, Get and Exists,
 * reported errors through errors, and log lines through logged. The aliases give the one fixture a
 * test-suite name for each group of builtins: binary handles, text handles, the implicit
 * single-file builtins, whole-file operations and name checks. Backslashes in names act as folder
 * separators.
 */
#include "FileSandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using test::Arg;
using test::Call;

using File_Bin = FileBuiltins;
using File_Text = FileBuiltins;
using File_Implicit = FileBuiltins;
using File_Whole = FileBuiltins;
using File_Names = FileBuiltins;

TEST_F(File_Bin, WritesReadsSeeksAndMeasures) {
    // Mode 1 opens for writing. The backslash name becomes save/sub/data.bin, and the folder is
    // created.
    double w = Real("file_bin_open", {"sub\\data.bin", 1});
    ASSERT_GE(w, 1);
    // 65 writes 'A' and 322 writes 'B' (322 & 0xFF = 66). 66.5 rounds to 66, and -1 keeps its low
    // byte 0xFF, giving the four bytes checked below.
    for (double byte : {65.0, 322.0, 66.5, -1.0}) // rounded, low 8 bits
        Call("file_bin_write_byte", {w, byte});
    EXPECT_EQ(Real("file_bin_size", {w}), 4);
    EXPECT_EQ(Real("file_bin_position", {w}), 4);
    Call("file_bin_read_byte", {w});
    EXPECT_TRUE(errors.Reported("Error reading byte.")) << "a writer cannot read";
    Call("file_bin_close", {w});
    EXPECT_EQ(Get(save + "/sub/data.bin"), std::string("AB\x42\xFF", 4));

    errors.Clear();
    // Mode 0 opens for reading, and the forward-slash name reaches the same file.
    double r = Real("file_bin_open", {"sub/data.bin", 0});
    EXPECT_EQ(Real("file_bin_read_byte", {r}), 65);
    Call("file_bin_seek", {r, 3});
    EXPECT_EQ(Real("file_bin_read_byte", {r}), 255);
    EXPECT_FALSE(errors.Any());
    // A read past the last byte answers 0 and reports the same error.
    EXPECT_EQ(Real("file_bin_read_byte", {r}), 0);
    EXPECT_TRUE(errors.Reported("Error reading byte."));
    Call("file_bin_write_byte", {r, 9}); // a reader writes nothing and says nothing
    Call("file_bin_close", {r});
    EXPECT_EQ(Get(save + "/sub/data.bin"), std::string("AB\x42\xFF", 4));

    // Read and write on one handle, a seek between.
    double u = Real("file_bin_open", {"sub/data.bin", 2});
    // In mode 2 the write at position 1 overwrites 'B' with 'C', and the next read sees byte 2.
    EXPECT_EQ(Real("file_bin_read_byte", {u}), 65);
    Call("file_bin_write_byte", {u, 67});
    EXPECT_EQ(Real("file_bin_read_byte", {u}), 0x42);
    // Rewrite empties the file and starts again at position 0, so after one byte the size is 1.
    Call("file_bin_rewrite", {u});
    Call("file_bin_write_byte", {u, 90});
    EXPECT_EQ(Real("file_bin_size", {u}), 1);
    Call("file_bin_close", {u});
    EXPECT_EQ(Get(save + "/sub/data.bin"), "Z");
}

TEST_F(File_Bin, ReportsMisuseAndFailures) {
    struct Case {
        const char *name;
        std::vector<Arg> args;
        const char *message;
    };
    // Handle 3 was never opened, 0 and -1 lie below the range, and 32 lies above the 31 slots.
    // Each must report an error, but not a fatal one.
    const Case cases[] = {
        {"file_bin_close", {3}, "Trying to close unopened file."},
        {"file_bin_rewrite", {3}, "Trying to rewrite unopened file."},
        {"file_bin_size", {3}, "File is not opened."},
        {"file_bin_position", {0}, "File is not opened."},
        {"file_bin_seek", {32, 0}, "File is not opened."},
        {"file_bin_read_byte", {-1}, "File is not opened."},
        {"file_bin_write_byte", {3, 1}, "File is not opened."},
    };
    for (const Case &c : cases) {
        errors.Clear();
        Call(c.name, c.args);
        EXPECT_TRUE(errors.Reported(c.message)) << test::Describe(c.name, c.args) << ": " << errors.Text();
        EXPECT_FALSE(errors.Fatal());
    }
    errors.Clear();
    // A missing file answers -1 and is only logged; no error is reported.
    EXPECT_EQ(Real("file_bin_open", {"missing.bin", 0}), -1);
    EXPECT_NE(logged.find("Error opening binary file missing.bin\n"), std::string::npos);
    EXPECT_FALSE(errors.Any());
}

TEST_F(File_Bin, HandsOutThirtyOneHandlesPerTable) {
    // Binary and text handles are numbered 1 to 31 in separate tables, so each round expects the
    // same number from both.
    for (int i = 1; i <= 31; i++) {
        EXPECT_EQ(Real("file_bin_open", {("b" + std::to_string(i)).c_str(), 1}), i);
        EXPECT_EQ(Real("file_text_open_write", {("t" + std::to_string(i)).c_str()}), i)
            << "tables are independent";
    }
    EXPECT_FALSE(errors.Any());
    EXPECT_EQ(Real("file_bin_open", {"more", 1}), -1);
    EXPECT_TRUE(errors.Reported("Cannot open another file (maximum exceeded)."));
    errors.Clear();
    EXPECT_EQ(Real("file_text_open_write", {"more"}), -1);
    EXPECT_TRUE(errors.Reported("Cannot open another file (maximum exceeded)."));
    // Closing handle 7 frees its slot, and the next open gets 7 back.
    Call("file_bin_close", {7});
    EXPECT_EQ(Real("file_bin_open", {"again", 1}), 7);
}

// The bundle holds the game's own files: a writer works on the save area's copy.
TEST_F(File_Bin, NeverWritesTheBundle) {
    // Mode 1 on a bundle name writes a new file in the save area.
    Put(bundle + "/game.dat", "ORIGINAL");
    double w = Real("file_bin_open", {"game.dat", 1});
    Call("file_bin_write_byte", {w, 88});
    Call("file_bin_close", {w});
    EXPECT_EQ(Get(bundle + "/game.dat"), "ORIGINAL");
    EXPECT_EQ(Get(save + "/game.dat"), "X");

    Put(bundle + "/other.dat", "abc");
    // Mode 2 first copies the bundle's bytes to the save area, so the write at position 1 yields
    // "aBc" there.
    double u = Real("file_bin_open", {"other.dat", 2});
    Call("file_bin_seek", {u, 1});
    Call("file_bin_write_byte", {u, 66});
    EXPECT_EQ(Real("file_bin_size", {u}), 3);
    Call("file_bin_close", {u});
    EXPECT_EQ(Get(bundle + "/other.dat"), "abc");
    EXPECT_EQ(Get(save + "/other.dat"), "aBc");

    Put(bundle + "/third.dat", "keep");
    double r = Real("file_bin_open", {"third.dat", 0});
    // Rewrite on a reader of a bundle file also moves the writing to the save area.
    Call("file_bin_rewrite", {r});
    Call("file_bin_write_byte", {r, 49});
    Call("file_bin_close", {r});
    EXPECT_EQ(Get(bundle + "/third.dat"), "keep");
    EXPECT_EQ(Get(save + "/third.dat"), "1");
}

TEST_F(File_Text, ReadsLinesValuesAndLineEnds) {
    Put(bundle + "/lines.txt", "a\r\nb");
    double h = Real("file_text_open_read", {"lines.txt"});
    ASSERT_GE(h, 1);
    // read_string stops before the line end, so eoln is then 1 and readln returns just the CR LF.
    EXPECT_EQ(Text("file_text_read_string", {h}), "a");
    EXPECT_EQ(Real("file_text_eoln", {h}), 1);
    EXPECT_EQ(Text("file_text_readln", {h}), "\r\n");
    EXPECT_EQ(Real("file_text_eof", {h}), 0);
    EXPECT_EQ(Text("file_text_read_string", {h}), "b");
    // eof becomes 1 once the last character is read, and every later read gives empty text.
    EXPECT_EQ(Real("file_text_eof", {h}), 1);
    EXPECT_EQ(Text("file_text_read_string", {h}), "");
    EXPECT_EQ(Text("file_text_readln", {h}), "");
    Call("file_text_close", {h});

    // The save area's copy wins over the bundle's; a byte-order mark is passed over.
    Put(save + "/lines.txt", "\xEF\xBB\xBF  2.5e1 x 7");
    h = Real("file_text_open_read", {"lines.txt"});
    // "2.5e1" reads as 25 after the leading spaces.
    EXPECT_EQ(Real("file_text_read_real", {h}), 25);
    EXPECT_EQ(Real("file_text_read_real", {h}), 0); // no number: the position stays
    EXPECT_EQ(Text("file_text_read_string", {h}), "x 7");
    EXPECT_FALSE(errors.Any());
    Call("file_text_close", {h});

    // A handle opened from a string reads like a file, and a bare LF ends the line.
    h = Real("file_text_open_from_string", {"one\ntwo"});
    EXPECT_EQ(Text("file_text_readln", {h}), "one\n");
    EXPECT_EQ(Text("file_text_read_string", {h}), "two");
    Call("file_text_close", {h});

    EXPECT_EQ(Real("file_text_open_read", {"absent.txt"}), -1);
    EXPECT_NE(logged.find("ERROR!!! :: Failed to open file: absent.txt\n"), std::string::npos);
    // A name that is not a string answers -1 and is only logged.
    EXPECT_EQ(Real("file_text_open_read", {5}), -1);
    EXPECT_NE(logged.find("ERROR!!! :: wrong type for filename\n"), std::string::npos);
}

TEST_F(File_Text, WritesAndAppends) {
    // The name opens save/out/log.txt.
    double h = Real("file_text_open_write", {"out\\log.txt"});
    Call("file_text_write_string", {h, "x=\n"});
    Call("file_text_write_string", {h, 12}); // no text: nothing
    Call("file_text_write_real", {h, 3.5});
    Call("file_text_write_real", {h, 1e20});
    Call("file_text_writeln", {h});
    Call("file_text_close", {h});
    // write_real adds a space after each number and writes 1e20 as 1e+20. writeln writes CR LF.
    EXPECT_EQ(Get(save + "/out/log.txt"), "x=\n3.5 1e+20 \r\n");
    // The full output path goes to the log.
    EXPECT_NE(logged.find("Output file is " + save + "/out/log.txt\n"), std::string::npos);

    // Appending to a bundle file starts from the bundle's bytes, in the save area.
    Put(bundle + "/notes.txt", "old");
    h = Real("file_text_open_append", {"notes.txt"});
    Call("file_text_write_string", {h, "+new"});
    Call("file_text_close", {h});
    EXPECT_EQ(Get(save + "/notes.txt"), "old+new");
    EXPECT_EQ(Get(bundle + "/notes.txt"), "old");
    EXPECT_FALSE(errors.Any());
}

TEST_F(File_Text, ReportsHandlesInTheWrongState) {
    // w is a writer and r is a string reader. 9, 0 and 40 are handles that no call here opened, or
    // that lie outside the range.
    double w = Real("file_text_open_write", {"w.txt"});
    double r = Real("file_text_open_from_string", {"text"});
    struct Case {
        const char *name;
        std::vector<Arg> args;
        const char *message; // "" for none
    };
    const Case cases[] = {
        {"file_text_read_string", {w}, "File is not opened for reading."},
        {"file_text_readln", {9}, "File is not opened for reading."},
        {"file_text_read_real", {w}, "File is not opened for reading."},
        {"file_text_eof", {w}, "File is not opened for reading."},
        {"file_text_eoln", {0}, "File is not opened for reading."},
        {"file_text_write_string", {r, "x"}, "File not opened for writing."},
        {"file_text_write_real", {9, 1}, "File not opened for writing."},
        {"file_text_writeln", {r}, "File not opened for writing."},
        {"file_text_close", {40}, "Trying to close unexisting text file."},
        {"file_text_close", {0}, "Trying to close unexisting text file."},
        {"file_text_close", {5}, ""},
    };
    for (const Case &c : cases) {
        errors.Clear();
        Call(c.name, c.args);
        // An empty message always matches find, so for "" the check reduces to no error at all.
        // Closing handle 5 is expected to be silent, while closing 0 or 40 reports.
        EXPECT_EQ(errors.Text().find(c.message) != std::string::npos && errors.Any() == (c.message[0] != 0),
                  true)
            << test::Describe(c.name, c.args) << ": " << errors.Text();
    }
}

TEST_F(File_Implicit, ReadsAndWritesAsTextStreams) {
    // The implicit builtins take no handle and act on one current file.
    Call("file_open_write", {"implicit.txt"});
    Call("file_write_real", {3.5});
    Call("file_writeln");
    Call("file_write_string", {"a b"});
    Call("file_close");
    // write_real writes a ten-character field with four decimals, and writeln writes CR LF.
    EXPECT_EQ(Get(save + "/implicit.txt"), "    3.5000\r\na b");
    Call("file_open_append", {"implicit.txt"});
    Call("file_writeln");
    Call("file_write_string", {"-2.25\r\nlast"});
    Call("file_close");

    Call("file_open_read", {"implicit.txt"});
    // The file now holds "    3.5000\r\na b\r\n-2.25\r\nlast", and read_real skips the leading
    // spaces.
    EXPECT_EQ(Real("file_read_real"), 3.5);
    EXPECT_EQ(Text("file_read_string"), ""); // the rest of the first line
    EXPECT_EQ(Text("file_readln"), "a b\n"); // CR LF comes out as LF
    EXPECT_EQ(Real("file_read_real"), -2.25);
    EXPECT_EQ(Text("file_readln"), "\n");
    // eof stays 0 until "last" has been read.
    EXPECT_EQ(Real("file_eof"), 0);
    EXPECT_EQ(Text("file_read_string"), "last");
    EXPECT_EQ(Real("file_eof"), 1);
    EXPECT_EQ(Text("file_readln"), "");
    EXPECT_FALSE(errors.Any());
    // The reader refuses writes. After close, both reading and writing report errors.
    Call("file_write_string", {"x"});
    EXPECT_TRUE(errors.Reported("File not opened for writing."));
    Call("file_close");
    errors.Clear();
    Call("file_read_string");
    EXPECT_TRUE(errors.Reported("File not opened for reading."));
    errors.Clear();
    Call("file_writeln");
    EXPECT_TRUE(errors.Reported("File not opened for writing."));
}

// The older builtins resolve names like all others, not against the current folder.
TEST_F(File_Implicit, NeverUsesTheCurrentFolder) {
    // Outside makes a file beyond the sandbox. Changing into its folder checks that "here.txt" is
    // not found there.
    std::string elsewhere = Outside("here.txt", "outside");
    ASSERT_EQ(chdir((root + "/outside").c_str()), 0);
    Call("file_open_read", {"here.txt"});
    Call("file_read_string");
    EXPECT_TRUE(errors.Reported("File not opened for reading."));
    Call("file_open_write", {"here.txt"});
    Call("file_write_string", {"x"});
    Call("file_close");
    // The write must land somewhere else, leaving the outside file untouched.
    EXPECT_EQ(Get(elsewhere), "outside");
}

TEST_F(File_Whole, ExistsDeletesRenamesAndCopies) {
    Put(bundle + "/shipped.txt", "bundle");
    Put(save + "/saved.txt", "save");
    Put(save + "/other.txt", "other");
    struct Case {
        const char *name;
        std::vector<Arg> args;
        double expected;
    };
    // The cases run in order and build on each other. The rename creates renamed.txt for the later
    // copies, and other.txt is deleted once (1) and then found missing (0). Rename and delete
    // answer 1 on success. Copy answers -1 when it cannot open the source or the destination.
    const Case cases[] = {
        {"file_exists", {"shipped.txt"}, 1},
        {"file_exists", {"saved.txt"}, 1},
        {"file_exists", {"absent.txt"}, 0},
        {"file_exists", {3}, 0},
        {"file_delete", {"shipped.txt"}, 0}, // the bundle is never changed
        {"file_rename", {"shipped.txt", "moved.txt"}, 0},
        {"file_rename", {"saved.txt", "other.txt"}, 0}, // an existing file is kept
        {"file_rename", {"saved.txt", "renamed.txt"}, 1},
        {"file_copy", {"shipped.txt", "copy.txt"}, 0},
        {"file_copy", {"renamed.txt", "renamed.txt"}, 0}, // onto itself: nothing lost
        {"file_copy", {"absent.txt", "x.txt"}, -1},
        {"file_copy", {"other.txt", "no\\such\\folder.txt"}, -1}, // folders are not made
        {"file_delete", {"other.txt"}, 1},
        {"file_delete", {"other.txt"}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Real(c.name, c.args), c.expected) << test::Describe(c.name, c.args);
    // The refused delete and rename left the bundle file unchanged, and the copy onto itself kept
    // renamed.txt's content.
    EXPECT_EQ(Get(bundle + "/shipped.txt"), "bundle");
    EXPECT_EQ(Get(save + "/renamed.txt"), "save");
    EXPECT_EQ(Get(save + "/copy.txt"), "bundle");
    EXPECT_FALSE(Exists(save + "/other.txt"));
    EXPECT_NE(logged.find("Unable to open source file absent.txt\n"), std::string::npos);
    EXPECT_NE(logged.find("Unable to open destination file no\\such\\folder.txt\n"), std::string::npos);
    EXPECT_FALSE(errors.Any());

    // A 10000-byte file with a distinct byte at index 4095 must copy byte for byte.
    std::string big(10000, 'q');
    big[4095] = 'A';
    Put(save + "/big.bin", big);
    EXPECT_EQ(Real("file_copy", {"big.bin", "big2.bin"}), 0);
    EXPECT_EQ(Get(save + "/big2.bin"), big);
}

// No builtin that takes a name reaches a file outside the bundle and the save area: not by
// "..", not by an absolute path and not through a link placed in the save area.
TEST_F(File_Names, EscapesAreRefusedEverywhere) {
    std::string secret = Outside("secret.txt", "secret");
    // The save folder must exist before links can be placed in it.
    ASSERT_TRUE(Directory_Create(save.c_str()));
    // One link points at the outside folder, and the next points at the secret file itself.
    ASSERT_EQ(symlink((root + "/outside").c_str(), (save + "/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(secret.c_str(), (save + "/filelink.txt").c_str()), 0);
    // The names cover relative escapes in both separator styles, an absolute path, a path through
    // the folder link, the file link, and a new file created through the folder link.
    const char *names[] = {"../outside/secret.txt", "..\\..\\outside\\secret.txt",
                           secret.c_str(),          "dirlink/secret.txt",
                           "filelink.txt",          "dirlink\\new.txt"};
    // Each call and what it must answer when the name is refused.
    struct Use {
        const char *builtin;
        std::function<std::vector<Arg>(const char *)> args;
        // The answer each builtin must give when it refuses the name.
        double refused;
    };
    const Use uses[] = {
        {"file_bin_open",
         [](const char *n) {
             return std::vector<Arg>{n, 0};
         },
         -1},
        {"file_bin_open",
         [](const char *n) {
             return std::vector<Arg>{n, 1};
         },
         -1},
        {"file_bin_open",
         [](const char *n) {
             return std::vector<Arg>{n, 2};
         },
         -1},
        {"file_text_open_read", [](const char *n) { return std::vector<Arg>{n}; }, -1},
        {"file_text_open_write", [](const char *n) { return std::vector<Arg>{n}; }, -1},
        {"file_text_open_append", [](const char *n) { return std::vector<Arg>{n}; }, -1},
        {"file_exists", [](const char *n) { return std::vector<Arg>{n}; }, 0},
        {"file_delete", [](const char *n) { return std::vector<Arg>{n}; }, 0},
        {"file_rename",
         [](const char *n) {
             return std::vector<Arg>{n, "taken.txt"};
         },
         0},
        {"file_rename",
         [](const char *) {
             // Here the destination, not the source, carries the escape.
             return std::vector<Arg>{"mine.txt", "../outside/secret.txt"};
         },
         0},
        {"file_copy",
         [](const char *n) {
             return std::vector<Arg>{n, "copied.txt"};
         },
         -1},
        {"file_copy",
         [](const char *n) {
             return std::vector<Arg>{"mine.txt", n};
         },
         -1},
        {"file_attributes",
         [](const char *n) {
             return std::vector<Arg>{n, 0};
         },
         0},
        {"directory_exists", [](const char *) { return std::vector<Arg>{"dirlink"}; }, 0},
        {"directory_exists", [](const char *) { return std::vector<Arg>{"../outside"}; }, 0},
    };
    for (const char *name : names) {
        // mine.txt is restored each round, so a rename or copy that wrongly succeeds shows up in
        // the final check.
        Put(save + "/mine.txt", "mine");
        for (const Use &use : uses) {
            std::vector<Arg> args = use.args(name);
            EXPECT_EQ(Real(use.builtin, args), use.refused) << test::Describe(use.builtin, args);
        }
        // The implicit, folder, ini and find builtins give no number to check, so their effect is
        // judged by the files afterwards.
        Call("file_open_read", {name});
        EXPECT_EQ(Text("file_read_string"), "") << name;
        Call("file_open_write", {name});
        Call("file_write_string", {"x"});
        Call("file_open_append", {name});
        Call("file_write_string", {"x"});
        Call("file_close");
        Call("directory_create", {(std::string(name) + "/made").c_str()});
        Call("ini_open", {name});
        Call("ini_write_string", {"s", "k", "v"});
        Call("ini_close");
        EXPECT_EQ(Text("file_find_first", {name, 0}), "") << name;
        // The secret keeps its content, and nothing new appears outside the sandbox or as a copy.
        EXPECT_EQ(Get(secret), "secret") << name;
        EXPECT_FALSE(Exists(root + "/outside/new.txt")) << name;
        EXPECT_FALSE(Exists(root + "/outside/secret.txt/made")) << name;
        EXPECT_FALSE(Exists(save + "/copied.txt")) << name;
        EXPECT_EQ(Get(save + "/mine.txt"), "mine") << name;
    }
    // A refusal may report an error, but never a fatal one.
    EXPECT_FALSE(errors.Fatal());
}

} // namespace
