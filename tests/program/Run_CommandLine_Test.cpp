/*
 * Tests the runner's command-line handling: splitting a line into tokens and joining argv back
 * into a line. It also tests Run_ParseCommandLine, which fills the global switch state and the
 * data-file name and records the first bad switch as a problem message. The fixture resets every
 * global the parser touches after each test, because every test reads those same globals.
 */
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Option/Options_Main.h"
#include "Files/Support/Support_DLL.h"
#include "Native/Run_CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Run_ParseCommandLineTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Error_ShowErrors and Code_UseVM go back to 1 and the rest to off, matching a parse with
        // no switches.
        Run_Switches = RunSwitches();
        Run_DebugMode = false;
        Run_DebugOverlay = 0;
        Run_Trace = false;
        Run_InAWindow = false;
        Run_ExternalCallsForbidden = false;
        DLL_CallsDisabled = 0;
        Error_ShowErrors = 1;
        Code_UseVM = 1;
    }
};

TEST(Run_NextToken, QuotesToggleAndAreDropped) {
    std::string token;
    // A quote toggles quoting anywhere inside a token, so x"y z"w becomes one token xy zw with the
    // quotes removed. Tabs separate tokens just as spaces do.
    const char *line = "  runner -game \"my games/a b.win\" x\"y z\"w\t-trace";
    std::vector<std::string> tokens;
    for (const char *at = line; *at != '\0';) {
        at = Run_NextToken(at, token);
        tokens.push_back(token);
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"runner", "-game", "my games/a b.win", "xy zw", "-trace"}));
}

TEST(Run_JoinCommandLine, QuotesBlanksAndCutsTheLine) {
    const char *argv[] = {"runner", "-game", "a b.win", "", "q\"uote"};
    // An argument containing a space is quoted and an empty one becomes "". An embedded quote is
    // dropped.
    EXPECT_EQ(Run_JoinCommandLine(5, argv), "runner -game \"a b.win\" \"\" quote");

    std::string huge(10000, 'x');
    const char *longArgv[] = {"runner", huge.c_str()};
    // A joined line longer than the limit is cut to exactly kCommandLineMax characters.
    EXPECT_EQ(Run_JoinCommandLine(2, longArgv).size(), kCommandLineMax);
}

TEST_F(Run_ParseCommandLineTest, SetsEverySwitch) {
    std::string data;
    Error_ShowErrors = 1;
    // The data name loses its quotes, and an unknown switch is passed over without setting a
    // problem.
    Run_ParseCommandLine("runner -debug -trace -ext -noerrors -oldexec -noaudio -inawindow -game \"g 1.win\" "
                         "-steam -software -unknown -frames 12 -headless -unpaced",
                         data);
    EXPECT_EQ(data, "g 1.win");
    EXPECT_TRUE(Run_DebugMode);
    EXPECT_EQ(Run_DebugOverlay, 2);
    EXPECT_TRUE(Run_Trace);
    EXPECT_EQ(DLL_CallsDisabled, 1);
    EXPECT_EQ(Error_ShowErrors, 0);
    EXPECT_EQ(Code_UseVM, 0);
    EXPECT_TRUE(Run_Switches.noAudio);
    EXPECT_TRUE(Run_InAWindow);
    EXPECT_TRUE(Run_Switches.steam);
    EXPECT_TRUE(Run_ExternalCallsForbidden);
    EXPECT_EQ(Run_Switches.frameLimit, 12);
    EXPECT_TRUE(Run_Switches.headless);
    EXPECT_TRUE(Run_Switches.unpaced);
    EXPECT_FALSE(Run_Switches.help);
    EXPECT_EQ(Run_Switches.problem, "");
}

TEST_F(Run_ParseCommandLineTest, DataFileBesideTheProgramWins) {
    std::string data = "/opt/game/data.win";
    // A data name already set when parsing begins is kept and -game is ignored. Here -debug has no
    // effect either.
    Run_ParseCommandLine("runner -debug -game other.win", data);
    EXPECT_EQ(data, "/opt/game/data.win");
    EXPECT_FALSE(Run_DebugMode); // "-debug" only counts without data.win beside the program
}

TEST_F(Run_ParseCommandLineTest, PlaybackAndRecordShareOneName) {
    std::string data;
    // Both flags are set, but they share recordFile, so the later -playback name wins.
    Run_ParseCommandLine("runner -record a.rec -playback b.rec", data);
    EXPECT_TRUE(Run_Switches.record);
    EXPECT_TRUE(Run_Switches.playback);
    EXPECT_EQ(Run_Switches.recordFile, "b.rec");
}

TEST_F(Run_ParseCommandLineTest, ClearsTheSwitchesItOwns) {
    std::string data;
    Run_ParseCommandLine("runner -oldexec -noaudio -ext", data);
    // Parsing a line without those switches resets them, so each parse starts from defaults for
    // the globals it owns.
    Run_ParseCommandLine("runner", data);
    EXPECT_EQ(Code_UseVM, 1);
    EXPECT_FALSE(Run_Switches.noAudio);
    EXPECT_EQ(DLL_CallsDisabled, 0);
}

// A switch given wrong is named with what is wrong; the first one counts. A bad count sets no
// limit and a bad screenshot takes no shot.
TEST_F(Run_ParseCommandLineTest, NamesTheFirstSwitchGivenWrong) {
    struct Case {
        const char *line;
        const char *problem;
    };
    // In the first case, -frames 0 after -frames 12 and a valid screenshot raise no problem. An
    // empty quoted name counts as no file. The last case shows that only the first error is kept,
    // not the missing -game file.
    const Case cases[] = {
        {"runner -frames 12 -frames 0 -screenshot 1 a.png -game g.win -unknown", ""},
        {"runner -frames abc", "-frames: \"abc\" is not a count of frames"},
        {"runner -frames -5", "-frames: \"-5\" is not a count of frames"},
        {"runner -frames 1x", "-frames: \"1x\" is not a count of frames"},
        {"runner -frames", "-frames: no count named after it"},
        {"runner -game", "-game: no file named after it"},
        {"runner -playback", "-playback: no file named after it"},
        {"runner -record \"\"", "-record: no file named after it"},
        {"runner -output", "-output: no file named after it"},
        {"runner -debugoutput", "-debugoutput: no file named after it"},
        {"runner -screenshot 3", "-screenshot: no file named after it"},
        {"runner -screenshot", "-screenshot: no frame number and file named after it"},
        {"runner -screenshot 0 b.png", "-screenshot: \"0\" is not a frame number (frames count from 1)"},
        {"runner -frames x -game", "-frames: \"x\" is not a count of frames"},
    };
    for (const Case &c : cases) {
        std::string data;
        Run_ParseCommandLine(c.line, data);
        EXPECT_EQ(Run_Switches.problem, c.problem) << c.line;
    }
    std::string data;
    // A bad second -frames clears the limit of 4 set by the first.
    Run_ParseCommandLine("runner -frames 4 -frames abc", data);
    EXPECT_EQ(Run_Switches.frameLimit, 0);
    Run_ParseCommandLine("runner", data);
    EXPECT_EQ(Run_Switches.problem, "");
}

TEST_F(Run_ParseCommandLineTest, ScreenshotsNameAFrameAndAFile) {
    std::string data;
    // Each -screenshot takes a frame number and then a file, kept in the order given. A later
    // parse without them empties the list.
    Run_ParseCommandLine("runner -screenshot 3 a.png -screenshot 9 \"c d.png\"", data);
    using Shots = std::vector<std::pair<int64_t, std::string>>;
    EXPECT_EQ(Run_Switches.screenshots, (Shots{{3, "a.png"}, {9, "c d.png"}}));
    Run_ParseCommandLine("runner", data);
    EXPECT_TRUE(Run_Switches.screenshots.empty());
}

} // namespace
