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
    EXPECT_EQ(Run_JoinCommandLine(5, argv), "runner -game \"a b.win\" \"\" quote");

    std::string huge(10000, 'x');
    const char *longArgv[] = {"runner", huge.c_str()};
    EXPECT_EQ(Run_JoinCommandLine(2, longArgv).size(), kCommandLineMax);
}

TEST_F(Run_ParseCommandLineTest, SetsEverySwitch) {
    std::string data;
    Error_ShowErrors = 1;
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
}

TEST_F(Run_ParseCommandLineTest, DataFileBesideTheProgramWins) {
    std::string data = "/opt/game/data.win";
    Run_ParseCommandLine("runner -debug -game other.win", data);
    EXPECT_EQ(data, "/opt/game/data.win");
    EXPECT_FALSE(Run_DebugMode); // "-debug" only counts without data.win beside the program
}

TEST_F(Run_ParseCommandLineTest, PlaybackAndRecordShareOneName) {
    std::string data;
    Run_ParseCommandLine("runner -record a.rec -playback b.rec", data);
    EXPECT_TRUE(Run_Switches.record);
    EXPECT_TRUE(Run_Switches.playback);
    EXPECT_EQ(Run_Switches.recordFile, "b.rec");
}

TEST_F(Run_ParseCommandLineTest, ClearsTheSwitchesItOwns) {
    std::string data;
    Run_ParseCommandLine("runner -oldexec -noaudio -ext", data);
    Run_ParseCommandLine("runner", data);
    EXPECT_EQ(Code_UseVM, 1);
    EXPECT_FALSE(Run_Switches.noAudio);
    EXPECT_EQ(DLL_CallsDisabled, 0);
}

TEST_F(Run_ParseCommandLineTest, BadFrameCountMeansNoLimit) {
    std::string data;
    for (const char *line : {"runner -frames -3", "runner -frames 1x", "runner -frames"}) {
        Run_Switches.frameLimit = 7;
        Run_ParseCommandLine(line, data);
        EXPECT_EQ(Run_Switches.frameLimit, 0) << line;
    }
}

TEST_F(Run_ParseCommandLineTest, ScreenshotsNameAFrameAndAFile) {
    std::string data;
    Run_ParseCommandLine(
        "runner -screenshot 3 a.png -screenshot 0 b.png -screenshot 9 \"c d.png\"", data);
    // A frame that is not a count above 0 takes no shot; its file name is still read.
    using Shots = std::vector<std::pair<int64_t, std::string>>;
    EXPECT_EQ(Run_Switches.screenshots, (Shots{{3, "a.png"}, {9, "c d.png"}}));
    Run_ParseCommandLine("runner", data);
    EXPECT_TRUE(Run_Switches.screenshots.empty());
}

} // namespace
