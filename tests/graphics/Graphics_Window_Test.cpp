// The window back-ends, the view mapping of window points, transition settings, and the
// screen captures and builtins of the display and window families.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowBuiltins.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Option/Options_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Transition.h"
#include "Files/Runner/Form_Header.h"
#include "Host/Host_Window.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"
#include "Platform/MemoryManager.h"
#include "function/FunctionCall.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

// Window and display state are reset around every test. The application size of 640 x 480 is what
// window sizes and view mapping fall back to when there is no window.
struct WindowFixture : ::testing::Test {
    void SetUp() override {
        Window_Reset();
        Display_State() = DisplayState();
        Display_State().appWidth = 640;
        Display_State().appHeight = 480;
    }
    void TearDown() override {
        Window_Reset();
        Display_State() = DisplayState();
        // Some tests point Run_Room at a local room, so it is cleared here before that room goes
        // out of scope.
        Run_Room = nullptr;
    }
};

using Window_Back_Ends = WindowFixture;

TEST_F(Window_Back_Ends, CaptionAndColourComeBackAsStored) {
    Window_SetCaption("Game", false);
    EXPECT_EQ(Window_GetCaption(), "Game");
    Window_SetCaption("", false);
    EXPECT_EQ(Window_GetCaption(), "");
    // A null caption is stored as an empty string.
    Window_SetCaption(nullptr, false);
    EXPECT_EQ(Window_GetCaption(), "");

    Window_SetColour(0x0000FF);
    EXPECT_EQ(Window_GetColour(), 0x0000FFu);
    // Script colours are 0xBBGGRR, so 0x0000FF is red, and its ARGB form with full alpha is
    // 0xFFFF0000.
    EXPECT_EQ(Window_GetColourARGB(), 0xFFFF0000u); // red for the letterbox clear
    Window_SetColour(0xAB123456);
    // The top byte is dropped when the colour is stored.
    EXPECT_EQ(Window_GetColour(), 0x123456u);
}

TEST_F(Window_Back_Ends, SetSizeStoresThePendingSizeAndFlagsOnlyAChange) {
    Window_SetSize(640, 480); // the current size (no window: the application size)
    EXPECT_EQ(Display_State().pendingWidth, 640);
    EXPECT_EQ(Display_State().pendingHeight, 480);
    // Setting the current size stores it as pending but raises no change flag.
    EXPECT_FALSE(Window_State().windowChanged);
    EXPECT_FALSE(Display_State().windowRectKnown);
    Window_SetSize(320, 240);
    EXPECT_EQ(Display_State().pendingWidth, 320);
    EXPECT_TRUE(Window_State().windowChanged);
    EXPECT_TRUE(Display_State().windowRectKnown);
}

TEST_F(Window_Back_Ends, CursorValuesAreKeptWhetherKnownOrNot) {
    Window_SetCursor(-3);
    // Cursor values are kept as given, even ones no cursor stands for, such as -99.
    EXPECT_EQ(Window_GetCursor(), -3);
    Window_SetCursor(-99);
    EXPECT_EQ(Window_GetCursor(), -99);
}

// A global counter, because the pause hook is a captureless lambda.
int g_pauses = 0;

TEST_F(Window_Back_Ends, AltEnterTogglesFullscreenOnlyWithTheOption) {
    // OptionsRecord is global, so the option is set back to 0 at the end.
    OptionsRecord[OPTION_ALT_ENTER_FULLSCREEN] = 0;
    Window_HostEvent(HostWindowEvent::AltEnter);
    EXPECT_FALSE(Window_GetFullscreen());
    EXPECT_FALSE(Window_State().windowChanged);
    OptionsRecord[OPTION_ALT_ENTER_FULLSCREEN] = 1;
    Window_HostEvent(HostWindowEvent::AltEnter);
    EXPECT_TRUE(Window_GetFullscreen());
    EXPECT_TRUE(Window_State().windowChanged);
    // A second Alt+Enter toggles back to windowed.
    Window_HostEvent(HostWindowEvent::AltEnter);
    EXPECT_FALSE(Window_GetFullscreen());
    OptionsRecord[OPTION_ALT_ENTER_FULLSCREEN] = 0;
}

TEST_F(Window_Back_Ends, LosingFocusRaisesThePauseEvent) {
    g_pauses = 0;
    Window_Hooks.osPause = [] { g_pauses++; };
    Window_HostEvent(HostWindowEvent::FocusLost);
    EXPECT_FALSE(Window_State().focus);
    EXPECT_FALSE(Window_State().appActive);
    EXPECT_EQ(g_pauses, 1);
    Window_HostEvent(HostWindowEvent::FocusGained);
    EXPECT_TRUE(Window_State().focus);
    // Regaining focus does not raise another pause.
    EXPECT_EQ(g_pauses, 1);
    // The hooks are reset so the counting lambda does not reach other tests.
    Window_Hooks = WindowHooks();
}

TEST_F(Window_Back_Ends, ViewRecordsCountActiveOnesAndIgnoreBadIndices) {
    View_Set(3, 0, 0, 10, 10, 0, 0, 10, 10, 0, -1);
    // Setting an active index again does not count it twice.
    View_Set(3, 0, 0, 10, 10, 0, 0, 10, 10, 0, -1);
    // Indices 32 and -1 are ignored and add no view.
    View_Set(32, 0, 0, 10, 10, 0, 0, 10, 10, 0, -1);
    View_Set(-1, 0, 0, 10, 10, 0, 0, 10, 10, 0, -1);
    EXPECT_EQ(Window_State().activeViews, 1);
    View_Clear(3);
    // Clearing an index that is already clear does not take the count below zero.
    View_Clear(3);
    EXPECT_EQ(Window_State().activeViews, 0);
    EXPECT_EQ(Window_State().views[3].portWidth, 10); // values kept
}

TEST_F(Window_Back_Ends, OverlappingViewsMapThroughTheHigherOne) {
    // Two ports over the whole 640 x 480 window: view 0 shows the room at (0, 0), view 1 at
    // (1000, 500) at half scale.
    View_Set(0, 0, 0, 640, 480, 0, 0, 640, 480, 0, -1);
    View_Set(1, 0, 0, 640, 480, 1000, 500, 320, 240, 0, -1);
    int x = -1, y = -1;
    // View 1 is the higher one and wins: x = 1000 + 100 * 320 / 640 = 1050 and y = 500 + 60 * 240
    // / 480 = 530.
    Window_ViewsToRoom(100, 60, x, y);
    EXPECT_EQ(x, 1050);
    EXPECT_EQ(y, 530);
    // Asking for view 0 by index gives its identity mapping.
    View_WindowToRoom(0, 100, 60, x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 60);
}

TEST_F(Window_Back_Ends, AViewAngleBelowTheThresholdMapsAsUnrotated) {
    // An angle of 0.005 is treated as zero, so the point is only offset by the view origin: (110,
    // 80).
    View_Set(0, 0, 0, 640, 480, 10, 20, 640, 480, 0.005f, -1);
    int x = 0, y = 0;
    View_WindowToRoom(0, 100, 60, x, y);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 80);
    View_Set(0, 0, 0, 640, 480, 0, 0, 640, 480, 90, -1);
    // At 90 degrees the offset from the port centre (320, 240) turns, so 10 to the right becomes
    // 10 down.
    View_WindowToRoom(0, 320 + 10, 240, x, y); // 10 right of the centre, turned a quarter
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240 + 10);
}

TEST_F(Window_Back_Ends, MappersLeaveOutputsAloneForUnusableViews) {
    int x = 7, y = 8;
    // Index 40 is out of range and leaves the outputs untouched, as do the inactive view and the
    // zero-width port below.
    View_WindowToRoom(40, 1, 1, x, y);
    View_WindowToRoom(2, 1, 1, x, y); // inactive
    View_Set(2, 0, 0, 0, 10, 0, 0, 10, 10, 0, -1);
    View_WindowToRoom(2, 1, 1, x, y); // port width 0
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    // The mouse getters give 0 for an inactive view and for a negative index.
    EXPECT_EQ(Window_ViewsMouseGetX(5), 0);
    EXPECT_EQ(Window_ViewsMouseGetY(-1), 0);
}

TEST_F(Window_Back_Ends, WithoutViewsThePointScalesToTheRoom) {
    CRoom room;
    room.width = 1280;
    room.height = 240;
    Run_Room = &room;
    int x = 0, y = 0;
    // With no active view the point is scaled by room size over application size: 100 * 1280 / 640
    // = 200 and 100 * 240 / 480 = 50.
    Window_ViewsToRoom(100, 100, x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 50);
    Run_Room = nullptr;
    // With no room either, the point passes through unchanged.
    Window_ViewsToRoom(100, 100, x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
}

TEST_F(Window_Back_Ends, RoomToWindowMapsThroughAnActiveView) {
    View_Set(1, 320, 0, 320, 240, 100, 50, 160, 120, 0, -1);
    int x = 0, y = 0;
    // (110 - 100) * 320 / 160 + 320 = 340 and (60 - 50) * 240 / 120 + 0 = 20.
    View_RoomToWindow(1, 110.0f, 60.0f, x, y);
    EXPECT_EQ(x, 340);
    EXPECT_EQ(y, 20);
    View_Set(3, 0, 0, 640, 480, 0, 0, 640, 480, 90, -1);
    View_RoomToWindow(3, 320, 250, x, y); // the inverse of the window-to-room turn
    EXPECT_EQ(x, 330);
    EXPECT_EQ(y, 240);
    // With no active view, the coordinates are rounded to the nearest integer.
    View_RoomToWindow(2, 10.4f, 20.6f, x, y); // not active: the point rounded
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 21);
}

TEST(Window_Create, ClampsToTheScreenAndTakesCaptionAndCursorFromTheHeader) {
    LogCapture log;
    GraphicsPlatform saved = Graphics_Platform();
    // The stub reports a display only for index 0, so a requested size is clamped against its
    // bounds.
    Graphics_Platform().displayInfo = [](int display, DisplayInfo &info) {
        info = {"screen", "offscreen", 0, 0, {200, 100, 32, 60}};
        return display == 0;
    };
    GameHeader header = Form_Header;
    Window_Reset();
    Form_Header.dataVersion = 9;
    Form_Header.displayName = "Shown";
    Form_Header.infoFlags = 0;
    // The test body runs only when a window could be created. If none can be made, only the
    // restores at the end run.
    std::unique_ptr<CHostWindow> window = Window_Create(400, 50, WindowFlags::Hidden);
    if (window) {
        EXPECT_EQ(Window_State().window, window.get());
        // The requested width of 400 is clamped to 200, while a height of 50 fits and is kept.
        EXPECT_EQ(Window_State().drawingWidth, 200);
        EXPECT_EQ(Window_State().drawingHeight, 50);
        // With dataVersion 9 the caption does not come from displayName. With 10, below, it does.
        EXPECT_EQ(Window_GetCaption(), "Vantrelle:Tarvik");
        EXPECT_EQ(window->Caption(), "Vantrelle:Tarvik");
        EXPECT_EQ(Window_GetCursor(), -1); // no show-cursor flag
        // The log must show these three window calls in this order.
        EXPECT_TRUE(log.Contains("AdjustWindowRectEx\nRegisterClassEx\nCreateWindowEx\n"));
        window.reset();
        Form_Header.dataVersion = 10;
        Form_Header.infoFlags = HEADER_INFO_SHOW_CURSOR;
        window = Window_Create(40, 30, WindowFlags::Hidden);
        ASSERT_TRUE(window);
        EXPECT_EQ(Window_GetCaption(), "Shown");
        EXPECT_EQ(Window_GetCursor(), 0);
        window.reset();
    }
    // The global display state, header and platform hooks are restored whether or not a window was
    // made.
    Display_State() = DisplayState();
    Window_Reset();
    Form_Header = header;
    Graphics_Platform() = saved;
}

TEST(Transition, ExistsOnlyForTheBuiltInKinds) {
    LogCapture log;
    // Kinds 1 and 21 are accepted without logging anything. Kind 22 is refused and logged.
    EXPECT_TRUE(TransFunctionExists(21));
    EXPECT_TRUE(TransFunctionExists(1));
    EXPECT_FALSE(log.Contains("TransFunctionExists()"));
    EXPECT_FALSE(TransFunctionExists(22));
    EXPECT_TRUE(log.Contains("TransFunctionExists()\n"));
    EXPECT_FALSE(TransFunctionExists(0));
}

TEST(Transition, StepsStartAt80AndStayAtLeastOne) {
    Transition_Free();
    // After Transition_Free the step count goes back to its default of 80.
    EXPECT_EQ(Transition_GetSteps(), 80);
    Transition_SetSteps(0);
    // Zero and negative counts are raised to 1.
    EXPECT_EQ(Transition_GetSteps(), 1);
    Transition_SetSteps(-5);
    EXPECT_EQ(Transition_GetSteps(), 1);
    Transition_SetSteps(12);
    EXPECT_EQ(Transition_GetSteps(), 12);
    Transition_Free();
}

TEST(Transition, TheTableGrowsPastTheKindAndKeepsEarlierEntries) {
    Transition_Free();
    Transition_Set(5, "fade", 100003);
    // The table grows to the kind plus 1000, so 5 gives 1005 and 2000 gives 3000. Entries set
    // earlier are kept.
    EXPECT_EQ(Transition_Capacity(), 1005);
    Transition_Set(2000, "wipe", 100004);
    EXPECT_EQ(Transition_Capacity(), 3000);
    EXPECT_EQ(Transition_FunctionId(5), 100003);
    EXPECT_STREQ(Transition_Name(5), "fade");
    // Entries never set read as -1 and null.
    EXPECT_EQ(Transition_FunctionId(6), -1);
    EXPECT_EQ(Transition_Name(6), nullptr);
    Transition_Set(5, nullptr, -1);
    EXPECT_EQ(Transition_Name(5), nullptr);
    // Kind 0 and kind 1000000 are both ignored, so the capacity stays at 3000.
    Transition_Set(0, "x", 1);
    Transition_Set(1000000, "x", 1);
    EXPECT_EQ(Transition_Capacity(), 3000);
    Transition_Free();
}

TEST(Transition, DefineNeedsAKnownName) {
    Transition_Free();
    int id;
    if (!Function_FindId("window_get_caption", &id))
        Window_RegisterBuiltins();
    // An unknown name fails before any table is allocated.
    EXPECT_FALSE(Transition_Define(3, "no_such_script_anywhere"));
    EXPECT_EQ(Transition_Capacity(), 0);
    EXPECT_TRUE(Transition_Define(3, "window_get_caption"));
    ASSERT_TRUE(Function_FindId("window_get_caption", &id));
    EXPECT_EQ(Transition_FunctionId(3), id);
    // Kind 0 still resolves the name and returns true, but it stores nothing.
    EXPECT_TRUE(Transition_Define(0, "window_get_caption")); // resolves, stores nothing
    EXPECT_EQ(Transition_FunctionId(0), -1);
    Transition_Free();
}

// The builtins by name through the function table, with an offscreen device for the screen.
struct BuiltinFixture : ::testing::Test {
    // The offscreen device stands in for the screen that the capture and pixel builtins read.
    OffscreenDevice screen;
    LogCapture log;
    // One folder a process: the suite's tests run side by side and each empties its folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("graphics_screen_save_test_" + std::to_string(getpid()));
    std::string reported;

    void SetUp() override {
        int id;
        // The builtins are registered once per process: later tests find them already in the
        // function table.
        if (!Function_FindId("display_get_width", &id))
            Display_RegisterBuiltins();
        if (!Function_FindId("window_get_caption", &id))
            Window_RegisterBuiltins();
        Error_ShowErrors = 0;
        GameQuitting = 0;
        Window_Reset();
        std::filesystem::remove_all(folder);
        screen.Start("screen", 32, 16);
        // If the device could not start, the test has been skipped or failed, and no drawing is
        // attempted.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Left half red, right half green (script colours are 0xBBGGRR).
        Graphics_Clear(0xFF0000FF, 1, 0, 1);
        // The viewport is narrowed to the right half to clear it green, then restored to the whole
        // 32 x 16 window.
        Graphics_SetViewPort(16, 0, 16, 16);
        Graphics_Clear(0xFF00FF00, 1, 0, 1);
        Graphics_SetViewPort(0, 0, 32, 16);
    }
    void TearDown() override {
        screen.Stop();
        // The save-dialog paths added by File are cleared so they do not carry into the next test.
        LoadSave_ClearDialogPaths();
        std::filesystem::remove_all(folder);
        Window_Reset();
    }

    ScriptValue Call(const char *name, std::vector<ScriptValue> args) {
        return test::CallReporting(name, std::move(args), reported);
    }
    std::string File(const char *name) {
        std::string path = (folder / name).string();
        // The full path is registered with the save-dialog paths before a builtin writes to it.
        LoadSave_AddSaveDialogPath(path.c_str());
        return path;
    }
    static DecodedImage Read(const std::string &path) {
        std::ifstream in(path, std::ios::binary);
        // A missing file reads as no bytes, and the decoded image then tests false.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Image_ReadPNG(bytes.data(), bytes.size());
    }
};

using Screen_Save = BuiltinFixture;

TEST_F(Screen_Save, WritesTheWholeWindow) {
    std::string path = File("whole.png");
    Call("screen_save", {ScriptValue_MakeString(path.c_str())});
    DecodedImage image = Read(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.Width(), 32);
    EXPECT_EQ(image.Height(), 16);
    const uint8_t *p = image.Pixels(); // B, G, R, A
    // Pixel 0 is in the red left half. In BGRA order, red is at index 2.
    EXPECT_EQ(p[2], 0xFF);
    EXPECT_EQ(p[1], 0);
    // Pixel 20 is in the green right half.
    const uint8_t *right = p + 20 * 4;
    EXPECT_EQ(right[1], 0xFF);
    EXPECT_EQ(right[2], 0);
}

TEST_F(Screen_Save, APartIsClippedToTheWindow) {
    std::string path = File("part.png");
    // x = -10 with width 30 is clipped to x 0 to 20, giving a width of 20. y = 4 with height 100
    // keeps the 12 rows down to 16.
    Call("screen_save_part", {ScriptValue_MakeString(path.c_str()), ScriptValue_MakeReal(-10),
                              ScriptValue_MakeReal(4), ScriptValue_MakeReal(30), ScriptValue_MakeReal(100)});
    DecodedImage image = Read(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.Width(), 20); // from x = 0
    EXPECT_EQ(image.Height(), 12);
    // Column 19 is at or past x = 16, so it is green.
    EXPECT_EQ(image.Pixels()[19 * 4 + 1], 0xFF); // x = 19 is green

    std::string outside = File("outside.png");
    // A part entirely outside the window writes no file and reports no error.
    Call("screen_save_part", {ScriptValue_MakeString(outside.c_str()), ScriptValue_MakeReal(40),
                              ScriptValue_MakeReal(0), ScriptValue_MakeReal(10), ScriptValue_MakeReal(10)});
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(reported, "");
}

TEST_F(Screen_Save, AnEmptyNameIsReported) {
    Call("screen_save", {ScriptValue_MakeString("")});
    EXPECT_NE(reported.find("Trying to save screen to empty image file name."), std::string::npos);
    // A real given as the file name is reported the same way as an empty name.
    Call("screen_save_part", {ScriptValue_MakeReal(3), ScriptValue_MakeReal(0), ScriptValue_MakeReal(0),
                              ScriptValue_MakeReal(4), ScriptValue_MakeReal(4)});
    EXPECT_NE(reported.find("Trying to save screen to empty image file name."), std::string::npos);
}

using Window_Builtins = BuiltinFixture;

TEST_F(Window_Builtins, PixelReadsGiveTheColourWithAndWithoutAlpha) {
    // draw_getpixel gives the script colour without alpha, so red reads 0x0000FF. The ext form
    // keeps the alpha, so green at x = 20 reads 0xFF00FF00.
    EXPECT_EQ(Call("draw_getpixel", {ScriptValue_MakeReal(2), ScriptValue_MakeReal(2)}).real, 0x0000FF);
    EXPECT_EQ(Call("draw_getpixel_ext", {ScriptValue_MakeReal(20), ScriptValue_MakeReal(2)}).real,
              0xFF00FF00u);
}

TEST_F(Window_Builtins, ScriptFacesOfTheBackEnds) {
    Call("window_set_visible", {ScriptValue_MakeReal(0)});
    // Even after window_set_visible(0), window_get_visible still reads 1 here.
    EXPECT_EQ(Call("window_get_visible", {}).real, 1);
    Call("window_set_cursor", {ScriptValue_MakeReal(-1)});
    EXPECT_FALSE(Window_State().cursorShown);
    EXPECT_EQ(Call("window_get_cursor", {}).real, -1);
    Call("window_set_colour", {ScriptValue_MakeReal(0x0000FF)});
    // window_get_color reads back the colour set by window_set_colour.
    EXPECT_EQ(Call("window_get_color", {}).real, 0x0000FF);
    Call("window_set_caption", {ScriptValue_MakeString("")});
    ScriptValue caption = Call("window_get_caption", {});
    EXPECT_EQ(ScriptValue_Kind(caption), kKindString);
    EXPECT_STREQ(ScriptValue_Chars(caption), "");
    ScriptValue_Free(&caption);
    // 4.9 samples become 4, vsync is switched on, and the window is marked changed.
    Call("display_reset", {ScriptValue_MakeReal(4.9), ScriptValue_MakeReal(1)});
    EXPECT_EQ(Display_State().multiSample, 4u); // truncated, not rounded
    EXPECT_TRUE(Display_State().vsync);
    EXPECT_TRUE(Window_State().windowChanged);
    // With no active views the view mouse x reads 0.
    EXPECT_EQ(Call("window_views_mouse_get_x", {}).real, 0);
    int id;
    ASSERT_TRUE(Function_FindId("display_reset", &id));
    // The registered argument counts are checked through the function table.
    EXPECT_EQ(Function_GetArgCount(id), 2);
    ASSERT_TRUE(Function_FindId("screen_save_part", &id));
    EXPECT_EQ(Function_GetArgCount(id), 5);
}

} // namespace
