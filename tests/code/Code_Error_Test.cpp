/*
 * Tests error reporting: compile errors formatted into Code_ErrorText, runtime reports written to
 * LastErrorText and the error console, plain messages with their dialog and the quit path, and the
 * error dialog box itself. RecordingServices stands in for the interpreter, runner and variable
 * stores. It supplies the current event, stack frames, names and variable dumps, and it records
 * each action a report asks for. The scripted dialog backend records every dialog shown and gives
 * back queued answers. The fixture resets the shared error and run globals before each test and
 * collects error-console output through a listener, so tests compare the exact text a report
 * produced.
 */
#include "Files/Base/Console.h"
#include "Files/Base/Dialog.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorServices.h"
#include "Files/Run/Run_Pending.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Rules 92 characters wide frame a report: hashes enclose the error text, and a dashed line heads
// the stack-frame section and each variable dump.
const std::string kHashes(92, '#');
const std::string kDashes(92, '-');

// Stands in for the interpreter, the runner and the variable stores, and records the
// actions error reporting asks of them.
class RecordingServices : public IErrorServices {
public:
    // Names of the void service actions, in the order reporting asked for them.
    std::vector<std::string> calls;
    bool abortOnEveryError = false;
    bool captureErrors = false;
    // Frame reads this by depth with at(), so depth 0 is the first entry and a depth past the end
    // throws.
    std::vector<ErrorFrame> frames;
    int actionNumber = 0;
    ErrorEvent event;
    // Read through operator[], so a scope with no entry gets an empty list and a variable count of
    // 0.
    std::map<ErrorScope, std::vector<std::string>> variables;

    void LeaveFullscreen() override { calls.push_back("LeaveFullscreen"); }
    void RefreshDebugger() override { calls.push_back("RefreshDebugger"); }
    void ClearInput() override { calls.push_back("ClearInput"); }
    void PostQuit() override { calls.push_back("PostQuit"); }
    bool AbortOnEveryError() override { return abortOnEveryError; }
    bool CaptureErrors() override { return captureErrors; }
    int FrameCount() override { return static_cast<int>(frames.size()); }
    ErrorFrame Frame(int depth) override { return frames.at(static_cast<size_t>(depth)); }
    int CurrentActionNumber() override { return actionNumber; }
    ErrorEvent CurrentEvent() override { return event; }
    std::string EventDescription(int type, int number) override {
        return "Event " + std::to_string(type) + "/" + std::to_string(number);
    }
    std::string ObjectName(int index) override { return "obj_" + std::to_string(index); }
    std::string TimeLineName(int index) override { return "tl_" + std::to_string(index); }
    int VariableCount(ErrorScope scope) override { return static_cast<int>(variables[scope].size()); }
    void DumpVariables(ErrorScope scope, tagIConsole &console) override {
        for (const std::string &line : variables[scope])
            console.Output("%s\n", line.c_str());
    }
};

class ErrorTest : public ::testing::Test {
protected:
    RecordingServices services;
    CScriptedDialogBackend &dialogs = Dialog_ScriptedBackend();
    std::string errorLog;

    void SetUp() override {
        // These globals are shared by reporting and the runner; resetting them stops a quit, a set
        // flag or a room change from one test leaking into the next.
        Code_ErrorFlag = 0;
        GameQuitting = 0;
        ErrorOccurred = 0;
        Error_ShowErrors = 1;
        Run_NewRoom = kRoomNone;
        dialogs.Reset();
        Error_SetServices(&services);
        // Quiet mode keeps console text from being printed while the listener still receives it.
        Console_SetQuiet(true);
        Console_SetListener(Collect, this);
    }
    void TearDown() override {
        Console_SetListener(nullptr, nullptr);
        Console_SetQuiet(false);
        Error_SetServices(nullptr);
        // Both texts are MemoryManager blocks; freeing them and setting them to null lets the next
        // test start with no error text.
        MemoryManager::Free(Code_ErrorText);
        Code_ErrorText = nullptr;
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        dialogs.Reset();
    }

    static void Collect(const tagIConsole *console, const char *text, void *context) {
        // Only text sent to ErrorConsole is collected; output to other consoles is ignored.
        if (console == &ErrorConsole)
            static_cast<ErrorTest *>(context)->errorLog += text;
    }
};

using Error_Compile_Test = ErrorTest;

TEST_F(Error_Compile_Test, LocatesLineAndPositionAndKeepsOnlyTheFirstError) {
    const char *program = "a = 1;\r\nb = ;";
    Error_Compile(kCodeKindProgram, program, 13, "unexpected symbol");
    EXPECT_EQ(Code_ErrorFlag, 1);
    EXPECT_STREQ(Code_ErrorText, "Error in code at line 2:\n   b = ;\n\nat position 6: unexpected symbol");

    // The error flag is still set, so the second error leaves the first text in place, yet each
    // call still asks to leave fullscreen.
    Error_Compile(kCodeKindProgram, program, 0, "second error");
    EXPECT_STREQ(Code_ErrorText, "Error in code at line 2:\n   b = ;\n\nat position 6: unexpected symbol");
    EXPECT_EQ(services.calls, (std::vector<std::string>{"LeaveFullscreen", "LeaveFullscreen"}));
}

TEST_F(Error_Compile_Test, TemplatesAndClampedPositions) {
    struct Case {
        int kind;
        const char *source;
        int position;
        const char *text;
    } cases[] = {
        {1, "x = 1;\ny = 2;\nz", 9, "Error in code at line 2:\n   y = 2;\n\nat position 3: m"},
        {1, "first\nsecond", -7, "Error in code at line 1:\n   first\n\nat position 1: m"},
        {1, "first\nsecond", 99, "Error in code at line 2:\n   second\n\nat position 7: m"},
        {1, nullptr, 3, "Error in code at line 1:\n   \n\nat position 1: m"},
        {2, "3 + ", 4, "Error in expression: 3 + \n position 5: m"},
        {3, "a\nbc", 3, "Error in expression: a\nbc\n position 2: m"},
    };
    for (const Case &c : cases) {
        // Cleared for each case, since only the first error is kept while the flag is set.
        Code_ErrorFlag = 0;
        Error_Compile(c.kind, c.source, c.position, "m");
        EXPECT_STREQ(Code_ErrorText, c.text);
    }
}

using Error_Runtime_Test = ErrorTest;

TEST_F(Error_Runtime_Test, ObjectEventWithACallChain) {
    // The expected text names the event as type 3, number 0, for object 7.
    services.event = {3, 0, 7};
    services.actionNumber = 0;
    // Frames run from depth 0 outward. The depth-0 frame appears in the header with its line and
    // source. A frame with both flags false and no line prints only its name, and the outermost
    // frame prints as "called from" with its line and source.
    services.frames = {
        {"scr_hurt", true, true, 4, "hp -= dmg;"},
        {"with_block", false, false, -1, nullptr},
        {"vtl_Object_obj_player_Step_2", true, true, 7, "scr_hurt(3);"},
    };
    // Non-fatal, so the dialog offers Ignore. With no answer queued, Ignore is chosen:
    // ErrorOccurred is set and the room is left unchanged. The console gets "ERROR!!! :: ", the
    // report and a newline.
    Error_Runtime("Division by zero", false);

    std::string expected =
        kHashes + "\n" +
        "ERROR in\naction number 2\nof Event 3/0\nfor object obj_7:\n\n\nDivision by zero\n" +
        " at scr_hurt (line 4) - hp -= dmg;\n" + kHashes + "\n" + kDashes + "\n" +
        "stack frame is\nscr_hurt (line 4)\n" + "with_block\n" +
        "called from - vtl_Object_obj_player_Step_2 (line 7) - scr_hurt(3);\n";
    ASSERT_NE(LastErrorText, nullptr);
    EXPECT_EQ(std::string(LastErrorText), expected);
    EXPECT_EQ(errorLog, "ERROR!!! :: " + expected + "\n");
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_TRUE(dialogs.History()[0].ignoreAllowed);
    EXPECT_EQ(ErrorOccurred, 1);
    EXPECT_EQ(Run_NewRoom, kRoomNone); // ignored: the game goes on
}

TEST_F(Error_Runtime_Test, TimelineMomentNamesTheTimeStepAndTheTimeline) {
    // For a timeline the event number is the time step, and the third field names the timeline,
    // tl_2. The expected text runs "time step" straight into 30.
    services.event = {kErrorEventTimeline, 30, 2};
    services.actionNumber = 4;
    // Fatal: the dialog has no Ignore, GameQuitting is set and the next room becomes the error
    // stop.
    Error_Runtime("bad moment", true);
    std::string expected =
        kHashes + "\n" +
        "FATAL ERROR in\naction number 5\nat time step30\nof time line tl_2:\n\n\nbad moment\n" + kHashes +
        "\n";
    ASSERT_NE(LastErrorText, nullptr);
    EXPECT_EQ(std::string(LastErrorText), expected);
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_FALSE(dialogs.History()[0].ignoreAllowed);
    EXPECT_EQ(GameQuitting, 1);
    EXPECT_EQ(Run_NewRoom, kRoomErrorStop);
}

TEST_F(Error_Runtime_Test, ShaderCompilationAndAFrameWithoutDebugInformation) {
    // fragmentShader picks "Fragment" or "Vertex" in the header. A null message leaves an empty
    // line where the text would go.
    services.event.type = kErrorEventShader;
    services.event.fragmentShader = true;
    services.event.shaderName = "sh_glow";
    // This frame has no line: the header shows only "at Extension.pkg.fn", while the stack list
    // still prints "(line -1)".
    services.frames = {{"Extension.pkg.fn", true, false, -1, nullptr}};
    Error_Runtime(nullptr, true);
    std::string expected = kHashes + "\n" +
                           "FATAL ERROR in Fragment Shader compilation\n\nShaderName: sh_glow\n\n\n\n" +
                           "\n" + "at Extension.pkg.fn\n" + kHashes + "\n" + kDashes + "\n" +
                           "stack frame is\nExtension.pkg.fn (line -1)\n";
    ASSERT_NE(LastErrorText, nullptr);
    EXPECT_EQ(std::string(LastErrorText), expected);

    // GameQuitting is cleared because reports do nothing once the game is quitting. With the
    // frames removed, no stack section follows.
    GameQuitting = 0;
    services.event.fragmentShader = false;
    services.frames.clear();
    Error_Runtime("m", true);
    EXPECT_EQ(std::string(LastErrorText),
              kHashes + "\nFATAL ERROR in Vertex Shader compilation\n\nShaderName: sh_glow\n\n\nm\n\n" +
                  kHashes + "\n");
}

TEST_F(Error_Runtime_Test, DumpsOnlyTheVariableListsThatHoldVariables) {
    // Local has no entries, so neither its heading nor a dump appears. The substring from the
    // first dashed line skips the report and keeps only the stack and variable sections.
    services.variables[ErrorScope::Self] = {"hp(3) = 10", "name(4) = bob"};
    services.variables[ErrorScope::Global] = {"score(9) = 0"};
    Error_Runtime("m", false);
    std::string dumps = errorLog.substr(errorLog.find(kDashes));
    EXPECT_EQ(dumps, kDashes + "\nSelf Variables : \nhp(3) = 10\nname(4) = bob\n" + kDashes +
                         "\nGlobal Variables : \nscore(9) = 0\n");
    EXPECT_EQ(errorLog.find("Local Variables"), std::string::npos);
}

using Error_Message_Test = ErrorTest;

TEST_F(Error_Message_Test, IgnoredErrorLogsAndTheGameGoesOn) {
    // With no answer queued the dialog returns Ignore. The services are asked to leave fullscreen,
    // refresh the debugger and clear input in that order, and no quit is posted.
    Error_Message("oops", false);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"LeaveFullscreen", "RefreshDebugger", "ClearInput"}));
    EXPECT_EQ(errorLog, "ERROR!!! :: oops\n");
    EXPECT_STREQ(LastErrorText, "oops");
    EXPECT_EQ(ErrorOccurred, 1);
    EXPECT_EQ(GameQuitting, 0);
    EXPECT_EQ(Run_NewRoom, kRoomNone);
}

TEST_F(Error_Message_Test, ChoosingAbortEndsTheGame) {
    // Answer 1 picks Abort, as Error_ShowBox's true result below shows. The game then quits, the
    // room becomes the error stop, and PostQuit is the last action.
    dialogs.QueueErrorAnswer(1);
    Error_Message("oops", false);
    EXPECT_EQ(GameQuitting, 1);
    EXPECT_EQ(Run_NewRoom, kRoomErrorStop);
    EXPECT_EQ(services.calls.back(), "PostQuit");

    // A report of a report does nothing once the game is quitting: the report that stopped the
    // game is the one given.
    errorLog.clear();
    Error_Message("later", true);
    EXPECT_EQ(errorLog, "");
    EXPECT_STREQ(LastErrorText, "oops");
    EXPECT_EQ(dialogs.History().size(), 1u);
}

TEST_F(Error_Message_Test, AbortOnEveryErrorEndsTheGameOnANonFatalError) {
    // Under this option a non-fatal error shows its dialog without Ignore and ends the game, as a
    // fatal one does.
    services.abortOnEveryError = true;
    Error_Message("oops", false);
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_FALSE(dialogs.History()[0].ignoreAllowed);
    EXPECT_EQ(Run_NewRoom, kRoomErrorStop);
    EXPECT_EQ(GameQuitting, 1);
}

TEST_F(Error_Message_Test, WithErrorsNotShownNoDialogAppears) {
    // With errors hidden, no dialog appears but the console log is still written. A non-fatal
    // error lets the game go on, while a fatal one still stops it.
    Error_ShowErrors = 0;
    Error_Message("quiet", false);
    EXPECT_TRUE(dialogs.History().empty());
    EXPECT_EQ(errorLog, "ERROR!!! :: quiet\n");
    EXPECT_EQ(ErrorOccurred, 1);
    EXPECT_EQ(Run_NewRoom, kRoomNone);

    Error_Message("fatal but quiet", true);
    EXPECT_TRUE(dialogs.History().empty());
    EXPECT_EQ(Run_NewRoom, kRoomErrorStop);
}

TEST_F(Error_Message_Test, CapturedErrorsAreNotLoggedAndNullTextIsAllowed) {
    // A captured error is kept in LastErrorText but never reaches the console.
    services.captureErrors = true;
    Error_Message("captured", false);
    EXPECT_EQ(errorLog, "");
    EXPECT_STREQ(LastErrorText, "captured");

    services.captureErrors = false;
    // Null text leaves LastErrorText null, and the log gets only the prefix and a newline.
    Error_Message(nullptr, false);
    EXPECT_EQ(LastErrorText, nullptr);
    EXPECT_EQ(errorLog, "ERROR!!! :: \n");
}

using Error_ShowBox_Test = ErrorTest;

TEST_F(Error_ShowBox_Test, FramesTheTextWithCarriageReturnLineEndsAndWideTabs) {
    dialogs.QueueErrorAnswer(1);
    // The box text starts with CR LF, 43 underscores and CR LF. Each CR LF, lone LF and lone CR
    // becomes CR LF, and here the tab after d becomes seven spaces. The result is true when Abort
    // is chosen, and queued answer 1 gives true.
    EXPECT_TRUE(Error_ShowBox("a\r\nb\nc\rd\te", true));
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text, "\r\n" + std::string(43, '_') + "\r\na\r\nb\r\nc\r\nd       e");
    EXPECT_TRUE(dialogs.History()[0].ignoreAllowed);
    // With no answer queued the dialog returns Ignore, so the result is false; when Ignore is not
    // offered, the answer is Abort and the result is true.
    EXPECT_FALSE(Error_ShowBox("x", true)); // nothing queued: Ignore
    EXPECT_TRUE(Error_ShowBox("x", false)); // no Ignore offered: Abort
}

} // namespace
