// The debugger window against a small game started through the program's front door in debug
// mode: the toolbar's effect on the game, watches, the views, the messages, "Debug.ini" kept
// across a close and a reopen, and one picture of the window over a paused game.
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"
#include "assetfile/Object.h"
#include "assetfile/Room.h"
#include "graphics/FrameImage.h"

#include "Files/Base/Console.h"
#include "Files/Base/Dialog.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Main.h"
#include "Files/Debug/Debug_Form.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Option/Options_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Variable/Variable_Main.h"
#include "Host/Host_Clipboard.h"
#include "Host/Host_Events.h"
#include "Native/Run_CommandLine.h"
#include "Native/Run_Program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace assetfile;
using ::testing::ElementsAre;

namespace {

// Slots in an object's event table. kGameStart is the event number under the "other" kind that the
// marker uses.
constexpr int kCreate = 0, kStep = 3, kOther = 7, kGameStart = 2;

// Builds one event holding a single action whose code is source. The caller picks the table slot,
// and number picks the event within it.
EventFields Event(uint32_t number, const std::string &source) {
    return EventFields{number, {ActionFields{0, source}}};
}

// Two walkers and a marker in one room; each walker counts its steps.
std::vector<uint8_t> FixtureGame() {
    ObjectFields walker;
    walker.name = "walker";
    walker.events[kCreate] = {Event(0, "steps = 0; label = \"w\";")};
    walker.events[kStep] = {Event(0, "steps += 1; x += 1;")};
    ObjectFields marker;
    marker.name = "marker";
    marker.events[kOther] = {Event(kGameStart, "global.level = 2;")};

    RoomFields room;
    room.name = "field";
    // The statistics label later reports this speed of 30.
    room.speed = 30;
    room.source = "";
    // The instances appear in this order. first and second keep the default object index and show
    // as walkers in the instance view. third names index 1 of the object list written below, the
    // marker. The second walker starts at x 40, which the locals test checks after three steps.
    RoomInstanceFields first, second, third;
    first.x = 10;
    second.x = 40;
    second.id = 100002;
    third.objectIndex = 1;
    third.id = 100003;
    first.source = second.source = third.source = "";
    room.instances = {first, second, third};

    CAssetFile file;
    HeaderFields header;
    // The room order starts the game in the single room, and the header's data version is passed
    // to both the object and room writers.
    header.roomOrder = {0};
    WriteHeader(file.Chunk("GEN8"), header);
    WriteOptions(file.Chunk("OPTN"), OptionsFields());
    WriteObjects(file.Chunk("OBJT"), header.dataVersion, {walker, marker});
    WriteRooms(file.Chunk("ROOM"), header.dataVersion, {room});
    return file.Build();
}

// Reads an instance's steps variable and truncates the real to an integer. The walker's create
// event sets steps to 0, and each step event raises it by one.
int32_t Steps(int32_t id) {
    ScriptValue value{};
    Variable_GetValue(Instance_Find(id), Variable_FindByName("steps"), -1, &value);
    return int32_t(value.real);
}

// Returns all rows in display order, so whole columns can be matched at once.
std::vector<std::string> Rows(const CHostListBox &list) {
    std::vector<std::string> rows;
    for (int row = 0; row < list.Count(); ++row)
        rows.push_back(list.Text(row));
    return rows;
}

class DebugFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A random suffix keeps runs from sharing a folder. XDG_DATA_HOME points inside the
        // folder, so the save path holding Debug.ini starts empty and is removed with the folder.
        m_folder = fs::temp_directory_path() / ("debug-form-" + std::to_string(std::random_device()()));
        fs::create_directories(m_folder);
        setenv("XDG_DATA_HOME", m_folder.c_str(), 1);
        std::vector<uint8_t> bytes = FixtureGame();
        m_game = m_folder / "game.win";
        std::ofstream(m_game, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        // Console output is silenced. The scripted dialog backend is reset, so replies queued and
        // dialogs recorded by an earlier test do not carry over.
        Console_SetQuiet(true);
        Dialog_ScriptedBackend().Reset();
    }
    void TearDown() override {
        // Stop comes first, so the game is shut down before its folder is removed. The error_code
        // overload keeps a failed removal from throwing.
        Stop();
        Console_SetQuiet(false);
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    // The program's start-up as "runner -debug -game FILE -headless" runs it (without -debug when
    // debug mode is off).
    void Start(bool debug = true) {
        // The game path is quoted, so a temporary folder containing spaces still parses as one
        // argument.
        std::string line = std::string("runner ") + (debug ? "-debug " : "") +
                           "-headless -noaudio -unpaced -game \"" + m_game.string() + "\"";
        // ParseCommandLine writes the data file name into this global, so it is cleared to drop
        // the name left by a previous test.
        Run_DataFileName.clear();
        Run_ParseCommandLine(line.c_str(), Run_DataFileName);
        // Set before the subsystems start, so the headless run still gets an offscreen window that
        // the picture test can read back.
        HostVideo_UseOffscreen();
        // A failed ASSERT returns from Start before m_started is set, so Stop then skips the
        // shutdown.
        ASSERT_TRUE(Run_InitSubsystems());
        ASSERT_TRUE(Run_StartUp(nullptr)) << Run_StartUpError();
        m_started = true;
        // The form exists exactly when the command line asked for debug mode.
        ASSERT_EQ(g_DebuggerForm != nullptr, debug);
        Run_Frame(); // the first step applies the settings
    }
    void Stop() {
        // The guard makes TearDown do nothing after a failed start or an earlier Stop. EndGame is
        // skipped when no rooms are stored, as happens after Run_Stop has already ended the game.
        if (!m_started)
            return;
        m_started = false;
        if (!Run_StoredRooms.empty())
            EndGame();
        Run_Running = 0;
        Sound_HardwareQuit();
        Run_Shutdown();
    }
    // Dereferences the global form, so it is usable only while a debug form exists. Tests that
    // close or end the form check g_DebuggerForm instead.
    CDebugForm &Form() { return *g_DebuggerForm; }
    CHostListBox &MainList(int id) { return *Form().main->List(id); }
    fs::path IniPath() { return fs::path(LoadSave_SavePath("Debug.ini")); }

    fs::path m_folder, m_game;
    bool m_started = false;
};

TEST_F(DebugFormTest, ToolbarPausesStepsRunsAndStopsTheGame) {
    Start();
    // The head of the active list is the first room instance, a walker.
    const int32_t walker = Run_Room->active.head->id;
    const int32_t before = Steps(walker);

    CDebugForm::Command(DebugCommand::Pause);
    EXPECT_EQ(Run_Paused, 1);
    Run_Frame();
    EXPECT_EQ(Steps(walker), before) << "a paused game does not step";

    // Step advances the game one frame inside the command itself, with no Run_Frame call, and
    // leaves it paused.
    CDebugForm::Command(DebugCommand::Step);
    EXPECT_EQ(Steps(walker), before + 1) << "one step, still paused";
    EXPECT_EQ(Run_Paused, 1);

    CDebugForm::Command(DebugCommand::Run);
    EXPECT_EQ(Run_Paused, 0);
    Run_Frame();
    EXPECT_EQ(Steps(walker), before + 2);

    // Run and Step do nothing to a game that is not paused.
    CDebugForm::Command(DebugCommand::Step);
    EXPECT_EQ(Steps(walker), before + 2);

    CDebugForm::Command(DebugCommand::Stop);
    EXPECT_EQ(Run_Running, 0);
}

// Stopped outside debug mode, the game ends and the quit message is posted: a game started again
// before the message pump has run stops at the pump.
TEST_F(DebugFormTest, StopOutsideDebugModeEndsTheGameAndPostsTheQuitMessage) {
    Start(false);
    Run_Stop(false);
    EXPECT_EQ(Run_Running, 0);
    EXPECT_TRUE(Run_StoredRooms.empty()) << "the game ended";
    Run_Continue(); // starts the game again, and pumps the messages as the main loop begins
    EXPECT_EQ(Run_Running, 0);
}

TEST_F(DebugFormTest, RestartWhilePausedStartsTheGameAgainWithANewForm) {
    Start();
    // An extra frame runs first, so the walker has steps for the restart to discard. The fresh
    // walker reads 0 because its create event runs again.
    Run_Frame();
    CDebugForm::Command(DebugCommand::Pause);
    CDebugForm::Command(DebugCommand::Restart);
    ASSERT_NE(g_DebuggerForm, nullptr);
    EXPECT_EQ(Run_Paused, 0);
    EXPECT_EQ(Run_Running, 1);
    EXPECT_EQ(Steps(Run_Room->active.head->id), 0) << "a fresh walker";
}

TEST_F(DebugFormTest, WatchesAreEvaluatedEveryStepAndEditedFromTheToolbar) {
    Start();
    CScriptedDialogBackend &dialogs = Dialog_ScriptedBackend();
    // Each AddWatch command consumes one queued reply, in order.
    for (const char *text : {"global.level * 2", "1/3", "x", "nonsense +", ""})
        dialogs.QueueReply({true, text, {}, {}});
    for (int i = 0; i < 5; ++i)
        CDebugForm::Command(DebugCommand::AddWatch); // the empty answer adds nothing
    EXPECT_EQ(dialogs.History().back().caption, "Provide an expression");
    EXPECT_EQ(dialogs.History().back().text, "Please type in the expression");
    ASSERT_EQ(Form().watches.size(), 4u);
    EXPECT_THAT(Rows(MainList(DebugControl::WatchExpressions)),
                ElementsAre("global.level * 2", "1/3", "x", "nonsense +"));
    // "global.level * 2" gives 4 because the marker's game-start event set level to 2. An
    // expression that does not parse is still kept as a watch and shows the failure text as its
    // value.
    EXPECT_THAT(Rows(MainList(DebugControl::WatchValues)),
                ElementsAre("4", "0.3333333333", "0", "Unable to evaluate"));

    // A step re-evaluates: a changed global shows in its watch.
    ScriptValue level = ScriptValue_MakeReal(5);
    // The new value is checked only after Run_Frame, because watches are evaluated per step.
    Variable_SetGlobal(Variable_FindByName("level"), -1, &level);
    Run_Frame();
    EXPECT_EQ(MainList(DebugControl::WatchValues).Text(0), "10");

    // Changing to an empty text keeps the expression; a real change replaces it.
    MainList(DebugControl::WatchExpressions).SetCurSel(1);
    // Two replies are queued for the two ChangeWatch commands below: the first has empty text, and
    // the second replaces watch 1.
    dialogs.QueueReply({true, std::string(), {}, {}});
    dialogs.QueueReply({true, std::string("\"text\""), {}, {}});
    // A reply without text keeps what the dialog proposed: the old expression.
    CDebugForm::Command(DebugCommand::ChangeWatch);
    EXPECT_EQ(dialogs.History().back().proposed, "1/3");
    EXPECT_EQ(Form().watches[1].expression, "1/3");
    CDebugForm::Command(DebugCommand::ChangeWatch);
    EXPECT_EQ(Form().watches[1].expression, "\"text\"");
    // A string value is listed without its quotes.
    EXPECT_EQ(MainList(DebugControl::WatchValues).Text(1), "text");
    // Calling ChangeWatch directly with empty text follows the same rule as the dialog and keeps
    // the expression.
    Form().ChangeWatch(1, "");
    EXPECT_EQ(Form().watches[1].expression, "\"text\"");

    // Delete with the focus in the value list takes the selected watch; Clear takes the rest.
    MainList(DebugControl::WatchExpressions).SetCurSel(2);
    // The row removed is the one selected in the expression list, index 2 ("x"), even though the
    // key message names the value list.
    CDebugForm::Dispatch(
        {Form().main.get(), HostDialogMessage::KeyDown, DebugControl::WatchValues, 46, false});
    EXPECT_THAT(Rows(MainList(DebugControl::WatchExpressions)),
                ElementsAre("global.level * 2", "\"text\"", "nonsense +"));
    // DeleteWatch removes one of the three remaining watches, leaving two.
    CDebugForm::Command(DebugCommand::DeleteWatch);
    EXPECT_EQ(Form().watches.size(), 2u);
    CDebugForm::Command(DebugCommand::ClearWatches);
    EXPECT_TRUE(Form().watches.empty());
    EXPECT_EQ(MainList(DebugControl::WatchExpressions).Count(), 0);
}

TEST_F(DebugFormTest, StatisticsComeFromTheRoomAndTheFrame) {
    Start();
    Run_Frame();
    // The speed is the room's 30 and the count is its three instances. The mouse-id label stays
    // empty here.
    EXPECT_EQ(Form().Label(DebugControl::RoomSpeed), "Room Speed: 30");
    EXPECT_EQ(Form().Label(DebugControl::InstanceCount), "inst: 3");
    EXPECT_EQ(Form().Label(DebugControl::MouseInstance), "mouse id: ");
    // Frame-dependent labels are checked only by prefix, because rfind with position 0 finds the
    // text only at the start.
    EXPECT_EQ(Form().Label(DebugControl::Fps).rfind("FPS: ", 0), 0u);
    EXPECT_EQ(Form().Label(DebugControl::VertexBatches).rfind("Num Vertex Batches: ", 0), 0u);
    EXPECT_EQ(Form().Label(DebugControl::TextureSwaps).rfind("Num Tex Swaps: ", 0), 0u);
}

TEST(Debug_ValueToText, FormatsRealsByTheirDecimalsAndStringsAsThemselves) {
    struct Case {
        double value;
        const char *text;
    };
    // As the cases show, whole values print without decimals and -0 prints as 0. Other reals get
    // the fewest even number of decimals that holds them, at most ten: 0.5 needs one and prints
    // two, 0.125 needs three and prints four, and 1/3 stops at ten.
    const Case cases[] = {
        {2, "2"},
        {-0.0, "0"},
        {0.5, "0.50"},
        {0.25, "0.25"},
        {0.125, "0.1250"},
        {1.0 / 3, "0.3333333333"},
        {1e-9, "0.0000000010"},
        {-1.5, "-1.50"},
        {1e10, "10000000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Debug_ValueToText(ScriptValue_MakeReal(c.value)), c.text) << c.value;
    ScriptValue text = ScriptValue_MakeString("hello");
    EXPECT_EQ(Debug_ValueToText(text), "hello");
    ScriptValue_Free(&text);
}

TEST_F(DebugFormTest, InstanceViewsBindToInstancesAndFollowThem) {
    Start();
    CDebugForm::Command(DebugCommand::ShowInstances);
    Run_Frame();
    CDebugView &instances = Form().Instances();
    ASSERT_TRUE(instances.visible);
    // Column 1 holds object names and column 0 instance ids, with rows in the room's instance
    // order.
    EXPECT_THAT(Rows(*instances.List(1)), ElementsAre("walker", "walker", "marker"));
    const int32_t second = Run_Room->active.head->next->id;
    EXPECT_EQ(instances.List(0)->Text(1), std::to_string(second));

    // Selecting a row selects it in every column; a double click opens its variables.
    instances.List(1)->SetCurSel(1);
    CDebugForm::Dispatch(
        {instances.window.get(), HostDialogMessage::SelChange, DebugControl::InstanceObjects, 1});
    EXPECT_EQ(instances.List(0)->CurSel(), 1);
    EXPECT_EQ(instances.List(2)->CurSel(), 1);
    CDebugForm::Dispatch(
        {instances.window.get(), HostDialogMessage::DoubleClick, DebugControl::InstanceObjects, 1});
    // The double click opens the first locals slot, Locals(0), bound to the instance of the
    // clicked row.
    CDebugView *locals = Form().FindLocalsView(second);
    ASSERT_NE(locals, nullptr);
    EXPECT_EQ(locals, &Form().Locals(0));
    EXPECT_TRUE(locals->visible);
    EXPECT_EQ(locals->window->title, "Instance Var: walker (" + std::to_string(second) + ")");
    Run_Frame();
    // Names start with 49 built-in variables, with x first and phy_col_normal_y at index 48. The
    // instance's own variables follow in no fixed order.
    std::vector<std::string> names = Rows(*locals->List(0));
    ASSERT_GE(names.size(), 51u);
    EXPECT_EQ(names[0], "x");
    EXPECT_EQ(names[48], "phy_col_normal_y");
    EXPECT_THAT(std::vector<std::string>(names.begin() + 49, names.end()),
                ::testing::UnorderedElementsAre("steps", "label"));
    EXPECT_EQ(locals->List(1)->Text(0), "43") << "x after three steps from 40";

    // Double-clicking "x" watches that instance's x.
    CDebugForm::Dispatch({locals->window.get(), HostDialogMessage::DoubleClick, DebugControl::LocalNames, 0});
    // Row 0 is x, so the new watch names the instance by its id in parentheses.
    ASSERT_FALSE(Form().watches.empty());
    EXPECT_EQ(Form().watches.back().expression, "(" + std::to_string(second) + ").x");

    // By object name, the first such instance; an unknown name opens nothing.
    Form().ShowLocals("marker", nullptr);
    // An object name picks the first instance of that object, here the marker at the list's tail,
    // and fills the next slot, Locals(1). The unknown name then leaves Locals(2) hidden.
    EXPECT_EQ(Form().Locals(1).instanceId, Run_Room->active.tail->id);
    Form().ShowLocals("nobody", nullptr);
    EXPECT_FALSE(Form().Locals(2).visible);

    // A destroyed instance leaves its view empty.
    Instance_Find(second)->markedForDeletion = 1;
    // The instance is only marked, and the frame removes it. The view stays bound to the old id
    // but lists nothing.
    Run_Frame();
    EXPECT_EQ(locals->List(0)->Count(), 0);
    EXPECT_EQ(locals->instanceId, second);
}

TEST_F(DebugFormTest, GlobalsViewListsTheBuiltInsThenTheGameGlobals) {
    Start();
    CDebugForm::Command(DebugCommand::ShowGlobals);
    Run_Frame();
    // The view has 25 rows: 24 built-in globals, with mouse_button listed twice, then the game's
    // own global level.
    std::vector<std::string> names = Rows(*Form().Globals().List(0));
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names[2], "mouse_button");
    EXPECT_EQ(names[3], "mouse_button");
    EXPECT_EQ(names[23], "error_last");
    EXPECT_EQ(names[24], "level");
    // Row 24 shows level as 2, set by the game-start event. Double-clicking the row watches the
    // bare name, without the instance prefix that locals get.
    EXPECT_EQ(Form().Globals().List(1)->Text(24), "2");
    CDebugForm::Dispatch({Form().Globals().window.get(), HostDialogMessage::DoubleClick, 1059, 24});
    EXPECT_EQ(Form().watches.back().expression, "level");
}

TEST_F(DebugFormTest, MessagesShowTheNewestFirstAndCopy) {
    Start();
    CDebugForm::Command(DebugCommand::ShowMessages);
    // Each output line becomes a row with its newline dropped, and the newest row sits at the top.
    DebugConsole.Output("first\n");
    DebugConsole.Output("second\n");
    CHostListBox &messages = *Form().Messages().List(0);
    EXPECT_EQ(messages.Text(0), "second");
    EXPECT_EQ(messages.Text(1), "first");

    // Copying takes only the selected rows when any are selected, and every row otherwise, each
    // ending in a newline. The prefix check allows older messages below the two added here.
    messages.SetSelected(1, true);
    EXPECT_EQ(DebugForm_CopyMessages(), "first\n");
    messages.SetSelected(1, false);
    std::string all = DebugForm_CopyMessages();
    EXPECT_EQ(all.rfind("second\nfirst\n", 0), 0u) << "every row, one per line";

    // The wheel in a multi-selection view moves the selection, never past the last row.
    const int last = messages.Count() - 1;
    // A negative delta at the last row keeps the selection there. A positive delta moves it up one
    // row and clears the old row.
    messages.SetSelected(last, true);
    Form().Messages().OnMouseWheel(-120);
    EXPECT_TRUE(messages.Selected(last));
    Form().Messages().OnMouseWheel(120);
    EXPECT_TRUE(messages.Selected(last - 1));
    EXPECT_FALSE(messages.Selected(last));
}

TEST_F(DebugFormTest, WheelOnTheLastRowOfASingleSelectionViewStaysThere) {
    Start();
    CDebugForm::Command(DebugCommand::ShowInstances);
    Run_Frame();
    CDebugView &instances = Form().Instances();
    // Selecting the last row in the id column. The wheel then moves all three columns together and
    // does not go past that row.
    instances.List(0)->SetCurSel(2);
    instances.OnMouseWheel(-120);
    EXPECT_EQ(instances.List(0)->CurSel(), 2);
    EXPECT_EQ(instances.List(1)->CurSel(), 2);
    instances.OnMouseWheel(120);
    EXPECT_EQ(instances.List(2)->CurSel(), 1);
}

TEST_F(DebugFormTest, NewViewsCascadeFromTheForm) {
    Start();
    const HostRect form = Form().main->rect;
    // Each newly shown view is offset from the form by 8 pixels right and 32 down per position:
    // globals first at +8, +32, then instances at +16, +64.
    CDebugForm::Command(DebugCommand::ShowGlobals); // n = 1 + no view visible
    CDebugForm::Command(DebugCommand::ShowInstances);
    EXPECT_EQ(Form().Globals().window->rect.left, form.left + 8);
    EXPECT_EQ(Form().Globals().window->rect.top, form.top + 32);
    EXPECT_EQ(Form().Instances().window->rect.left, form.left + 16);
    EXPECT_EQ(Form().Instances().window->rect.top, form.top + 64);
}

TEST_F(DebugFormTest, ClosingWhilePausedResumesTheGame) {
    Start();
    CDebugForm::Command(DebugCommand::Pause);
    // Closing the main window destroys the form and unpauses, so the game keeps running without a
    // debugger.
    CDebugForm::Dispatch({Form().main.get(), HostDialogMessage::Close});
    EXPECT_EQ(g_DebuggerForm, nullptr);
    EXPECT_EQ(Run_Paused, 0);
    EXPECT_EQ(Run_Running, 1);
    DebugConsole.Output("after the form\n"); // nothing left listening for it
}

// The settings written at the end and read at the next start.
TEST_F(DebugFormTest, DebugIniKeepsWatchesViewsAndTheirPlacements) {
    Start();
    const int32_t second = Run_Room->active.head->next->id;
    Form().AddWatch("x");
    Form().AddWatch("a;b"); // read back whole
    // A placement saved before the view is shown is where the globals view opens, and it is also
    // what gets written out.
    Form().Globals().saved = {20, 30, 300, 330};
    CDebugForm::Command(DebugCommand::ShowGlobals);
    // Binds locals slot 2 to the second walker through the id's text. The ini keeps that instance
    // id in the slot's own section.
    Form().ShowLocals(std::to_string(second).c_str(), &Form().Locals(2));
    CDebugForm::Command(DebugControl::FpsVisible); // box unchecked below
    // The second FpsVisible command runs with the main window's box cleared. That state is saved
    // as FPSVisible false and comes back unchecked after the reopen.
    Form().main->checked = false;
    CDebugForm::Command(DebugControl::FpsVisible);
    // EndGame writes Debug.ini and destroys the form. The file is then read back on its own
    // through IniFile.
    EndGame();
    ASSERT_EQ(g_DebuggerForm, nullptr);

    IniFile ini;
    ASSERT_TRUE(ini.Load("Debug.ini", false)) << IniPath();
    EXPECT_STREQ(ini.ReadString("DebugForm", "FPSVisible", ""), "false");
    EXPECT_STREQ(ini.ReadString("DebugForm", "NumWatches", ""), "2");
    EXPECT_STREQ(ini.ReadString("DebugForm", "Watch0", ""), "x");
    EXPECT_STREQ(ini.ReadString("DebugForm", "Watch1", ""), "a;b");
    EXPECT_STREQ(ini.ReadString("GlobalsWindow", "Visible", ""), "true");
    EXPECT_STREQ(ini.ReadString("GlobalsWindow", "left", ""), "20");
    EXPECT_STREQ(ini.ReadString("GlobalsWindow", "bottom", ""), "330");
    EXPECT_STREQ(ini.ReadString("InstancesWindow", "Visible", ""), "false");
    EXPECT_EQ(ini.FindKey("InstancesWindow", "left"), nullptr) << "no placement for a hidden view";
    EXPECT_STREQ(ini.ReadString("LocalsWindow5", "Visible", ""), "true");
    EXPECT_STREQ(ini.ReadString("LocalsWindow5", "InstanceID", ""), std::to_string(second).c_str());
    EXPECT_STREQ(ini.ReadString("", "Visible", ""), "false") << "the tenth view";

    // The reopened form: the same watches, views at their places, rebound to their instance.
    Run_Running = 1;
    // The game starts again in the same process. The frame that follows is needed before the
    // restored watches and views are checked.
    StartGame();
    ASSERT_NE(g_DebuggerForm, nullptr);
    const int32_t again = Run_Room->active.head->next->id;
    // Instance ids restart with the game, so the locals view rebinds to the same number it saved.
    ASSERT_EQ(again, second + 0) << "ids restart with the game";
    Run_Frame();
    ASSERT_EQ(Form().watches.size(), 2u);
    EXPECT_EQ(Form().watches[1].expression, "a;b");
    EXPECT_TRUE(Form().Globals().visible);
    EXPECT_EQ(Form().Globals().window->rect.left, 20);
    EXPECT_EQ(Form().Globals().window->rect.bottom, 330);
    EXPECT_TRUE(Form().Locals(2).visible);
    EXPECT_EQ(Form().Locals(2).instanceId, second);
    EXPECT_FALSE(Form().main->checked);
}

TEST_F(DebugFormTest, DebugIniReadsOnlyWhatIsThere) {
    // Hand-written: "True" is not visible, and a count past the watches present adds those there.
    std::ofstream(fs::path(LoadSave_SavePath("Debug.ini"))) << "";
    Start();
    EndGame();
    // Watch0 is absent, so the one watch comes from Watch1, and the huge count yields no other
    // watches. The instances view has only left, so its saved rectangle keeps zero width.
    std::ofstream(IniPath(), std::ios::trunc) << "[DebugForm]\r\nNumWatches=2000000000\r\nWatch1=y\r\n"
                                                 "[GlobalsWindow]\r\nVisible=True\r\n"
                                                 "[InstancesWindow]\r\nVisible=true\r\nleft=5\r\n";
    Run_Running = 1;
    StartGame();
    Run_Frame();
    ASSERT_NE(g_DebuggerForm, nullptr);
    ASSERT_EQ(Form().watches.size(), 1u);
    EXPECT_EQ(Form().watches[0].expression, "y");
    EXPECT_FALSE(Form().Globals().visible);
    EXPECT_TRUE(Form().Instances().visible);
    EXPECT_EQ(Form().Instances().saved.right - Form().Instances().saved.left, 0) << "an incomplete placement";
}

TEST_F(DebugFormTest, WindowOverAPausedGameLooksAsCommitted) {
    Start();
    ASSERT_TRUE(Form().window) << "the offscreen driver gives the window";
    // Frames are kept so ReadPixels can return the picture last drawn.
    Form().window->KeepFrames(true);
    Form().AddWatch("global.level");
    Form().AddWatch("1/3");
    Form().Instances().saved = {336, 8, 632, 200}; // beside the form, as a saved placement puts it
    CDebugForm::Command(DebugCommand::ShowInstances);
    // The game is paused, given one frame, then stepped once, so the window shows the same state
    // on every run.
    CDebugForm::Command(DebugCommand::Pause);
    Run_Frame();
    CDebugForm::Command(DebugCommand::Step);
    // The labels that vary with the machine's speed are fixed for the picture.
    for (auto &[id, text] : Form().main->labels)
        if (id == DebugControl::Fps)
            text = "FPS: 30";
        else if (id == DebugControl::VertexBatches)
            text = "Num Vertex Batches: 1";
        else if (id == DebugControl::TextureSwaps)
            text = "Num Tex Swaps: 0";
    for (int frame = 0; frame < 3; ++frame)
        DebugForm_Pump(true);
    std::vector<uint32_t> argb;
    int width = 0, height = 0;
    ASSERT_TRUE(Form().window->ReadPixels(argb, width, height));
    // The pixels are compared with the stored picture named debug_window_paused.
    Fixture_ExpectImage("debug_window_paused", width, height, argb);
}

} // namespace
