// The interaction builtins through the builtin table: the registration order, messages,
// questions and text input through the scripted back end, file dialogs, and the input
// builtins over the input services.
#include "DialogFixture.h"

#include "Files/IO/IO_LoadSave.h"

#include <string>
#include <vector>

namespace {

using Kind = CScriptedDialogBackend::Kind;
using test::Arg;
using test::Call;

// Test fixture for the interaction builtins. It adds nothing to the dialog test fixture.
class Interaction : public dialogtest::DialogTest {};

// The family takes 102 entries from splash_show_video onward, ending with mouse_wait. Each anchor
// must come after the one before it, inside that block, and take the listed number of arguments.
TEST_F(Interaction, RegistersTheFamilyInItsOrder) {
    int first = -1;
    ASSERT_TRUE(Function_FindId("splash_show_video", &first));
    ASSERT_LE(first + 102, FunctionTable.count);
    EXPECT_STREQ(FunctionTable.entries[first + 101].name, "mouse_wait");
    // Group by group, with the counts scripts are compiled against.
    const std::pair<const char *, int> anchors[] = {
        {"splash_show_video", 2}, {"splash_set_scale", 1},      {"show_image", 3},
        {"show_text", 4},         {"show_message", 1},          {"show_error", 2},
        {"load_info", 1},         {"highscore_add", 2},         {"highscore_show_ext", 7},
        {"draw_highscore", 4},    {"show_message_ext", 4},      {"message_caption", 2},
        {"show_menu_pos", 4},     {"get_integer", 2},           {"get_login_async", 2},
        {"get_color", 1},         {"get_save_filename_ext", 4}, {"get_directory_alt", 2},
        {"mouse_wheel_up", 0},    {"keyboard_check", 1},        {"joystick_check_button", 2},
        {"joystick_pov", 1},      {"keyboard_clear", 1},        {"device_mouse_dbclick_enable", 1},
        {"keyboard_wait", 0},
    };
    // Starting one below first lets splash_show_video itself pass the greater-than check.
    int previous = first - 1;
    for (const auto &[name, count] : anchors) {
        int id = -1;
        ASSERT_TRUE(Function_FindId(name, &id)) << name;
        EXPECT_GT(id, previous) << name;
        EXPECT_LT(id, first + 102) << name;
        EXPECT_EQ(Function_GetArgCount(id), count) << name;
        previous = id;
    }
}

TEST_F(Interaction, ShowMessageShowsAValueAndLeavesTheCallersStringAlone) {
    // Reals are shown with two decimals unless whole, so -0.125 shows as -0.12. In text, "#"
    // becomes a line break and "\#" stays a literal "#".
    const std::pair<Arg, const char *> cases[] = {
        {3, "3"}, {2.5, "2.50"}, {-0.125, "-0.12"}, {"a#b\\#c", "a\rb#c"}};
    for (const auto &[value, shown] : cases) {
        dialogs().Reset();
        EXPECT_EQ(Call("show_message", {value}).Real(), 1);
        ASSERT_EQ(dialogs().History().size(), 1u);
        EXPECT_EQ(dialogs().History()[0].text, shown);
    }
    // Each of the four shown messages clears input and leaves fullscreen once.
    EXPECT_EQ(services.clearedInput, 4);
    EXPECT_EQ(services.leftFullscreen, 4);

    ScriptValue text{};
    ScriptValue_SetString(text, "two#lines");
    ScriptValue result{};
    int id = -1;
    ASSERT_TRUE(Function_FindId("show_message", &id));
    // The builtin is called straight through the table on a script value the test owns, to show
    // that turning "#" into line breaks leaves the argument itself unchanged.
    FunctionTable.entries[id].function(result, nullptr, nullptr, 1, &text);
    EXPECT_STREQ(ScriptValue_Chars(text), "two#lines");
    ScriptValue_Free(&text);

    // No text: no dialog and no clearing, and still 1.
    dialogs().Reset();
    EXPECT_EQ(Call("show_message", {""}).Real(), 1);
    EXPECT_TRUE(dialogs().History().empty());
    // The table call above brought the count to 5. Empty text shows nothing and leaves the count
    // there.
    EXPECT_EQ(services.clearedInput, 5);
}

TEST_F(Interaction, ShowQuestionAnswersYesOrNoUnderTheDialogCaption) {
    Interaction_SetDialogCaption("My Game");
    DialogReply no;
    no.ok = false;
    dialogs().QueueReply(no);
    // The queued refusal answers 0 and logs IDCANCEL. The next call has nothing queued and is
    // answered 1.
    EXPECT_EQ(Call("show_question", {"Quit?"}).Real(), 0);
    EXPECT_TRUE(Logged("Finished dialog - IDCANCEL\n"));
    EXPECT_EQ(Call("show_question", {"Quit?"}).Real(), 1);
    EXPECT_TRUE(Logged("Finished dialog - IDOK\n"));
    ASSERT_EQ(dialogs().History().size(), 2u);
    EXPECT_EQ(dialogs().History()[0].kind, Kind::Question);
    EXPECT_EQ(dialogs().History()[0].caption, "My Game");
    EXPECT_EQ(dialogs().History()[0].text, "Quit?");
    EXPECT_EQ(services.clearedInput, 2);
    // The dialog caption is global, so it is set to another fixed value before the test ends.
    Interaction_SetDialogCaption("Vantrelle:Tarvik");
}

TEST_F(Interaction, GetStringAndGetIntegerProposeTheDefaultAndReadTheAnswer) {
    struct Case {
        const char *name;
        Arg proposed;
        DialogReply reply;
        const char *shownDefault;
        bool isString;
        double real;
        const char *text;
    };
    DialogReply ok;
    DialogReply cancel;
    cancel.ok = false;
    DialogReply typed;
    typed.text = "12abc";
    // The proposed 7.6 is shown as "8", and a cancelled or untouched integer dialog answers that
    // 8. "12abc" reads as 12. A string dialog gives "" when cancelled and the proposed text when
    // accepted untouched.
    const Case cases[] = {
        {"get_integer", 7.6, cancel, "8", false, 8, ""},
        {"get_integer", 7.6, ok, "8", false, 8, ""},
        {"get_integer", 1, typed, "1", false, 12, ""},
        {"get_integer", "x#y", typed, "x\ry", false, 12, ""},
        {"get_string", 2.5, ok, "2.50", true, 0, "2.50"},
        {"get_string", "a", cancel, "a", true, 0, ""},
        {"get_string", "a", typed, "a", true, 0, "12abc"},
    };
    for (const Case &c : cases) {
        dialogs().Reset();
        dialogs().QueueReply(c.reply);
        test::Value r = Call(c.name, {"Prompt", c.proposed});
        ASSERT_EQ(dialogs().History().size(), 1u) << c.name;
        EXPECT_EQ(dialogs().History()[0].kind, Kind::Input);
        EXPECT_EQ(dialogs().History()[0].text, "Prompt");
        EXPECT_EQ(dialogs().History()[0].proposed, c.shownDefault) << c.name << " " << c.shownDefault;
        EXPECT_EQ(r.IsString(), c.isString) << c.name;
        if (c.isString)
            EXPECT_EQ(r.Text(), c.text) << c.name;
        else
            EXPECT_EQ(r.Real(), c.real) << c.name << " " << c.shownDefault;
    }
    // An empty default answers at once, without a dialog.
    dialogs().Reset();
    int cleared = services.clearedInput;
    EXPECT_EQ(Call("get_string", {"p", ""}).Text(), "");
    EXPECT_EQ(Call("get_integer", {"p", ""}).Real(), 0);
    EXPECT_TRUE(dialogs().History().empty());
    EXPECT_EQ(services.clearedInput, cleared);
}

TEST_F(Interaction, AnEnteredTextIsCutToTheDialogBufferBetweenCharacters) {
    DialogReply longer;
    longer.text = "a";
    // One ASCII byte followed by two-byte characters makes the text's length odd. The loop stops
    // only once the text is longer than kDialogTextSize.
    while (longer.text->size() <= kDialogTextSize)
        *longer.text += "\xC3\xA9"; // "é" after "a": the limit falls inside one
    dialogs().QueueReply(longer);
    std::string entered = Call("get_string", {"p", "x"}).Text();
    // The answer keeps exactly the first kDialogTextSize - 1 bytes of the entered text.
    EXPECT_EQ(entered.size(), kDialogTextSize - 1);
    EXPECT_EQ(entered, longer.text->substr(0, kDialogTextSize - 1));
}

TEST_F(Interaction, FileDialogsAnswerThePathAndRecordAnOpenedOne) {
    DialogReply chosen;
    chosen.text = "/tmp/picked.txt";
    dialogs().QueueReply(chosen);
    // The filter is shown as the caption and the default name as the proposed text. The chosen
    // path is returned and recorded, as LoadSave_BundlePath shows.
    EXPECT_EQ(Call("get_open_filename", {"Text|*.txt", "a.txt"}).Text(), "/tmp/picked.txt");
    ASSERT_EQ(dialogs().History().size(), 1u);
    EXPECT_EQ(dialogs().History()[0].kind, Kind::File);
    EXPECT_EQ(dialogs().History()[0].caption, "Text|*.txt");
    EXPECT_EQ(dialogs().History()[0].proposed, "a.txt");
    EXPECT_EQ(LoadSave_BundlePath("/tmp/picked.txt"), "/tmp/picked.txt");

    // Cancelled (the default of the scripted back end), or not all strings.
    test::Value cancelled = Call("get_save_filename_ext", {"", "b", "/tmp", "Save as"});
    EXPECT_TRUE(cancelled.IsString());
    EXPECT_EQ(cancelled.Text(), "");
    EXPECT_EQ(dialogs().History()[1].text, "Save as");
    int cleared = services.clearedInput;
    // A non-string argument answers the real 0 and opens no dialog, but still clears input once.
    test::Value refused = Call("get_open_filename", {"", 3});
    EXPECT_FALSE(refused.IsString());
    EXPECT_EQ(refused.Real(), 0);
    EXPECT_EQ(dialogs().History().size(), 2u);
    EXPECT_EQ(services.clearedInput, cleared + 1);
    // The recorded dialog paths are global, so they are cleared.
    LoadSave_ClearDialogPaths();
}

TEST_F(Interaction, UnsupportedBuiltinsLogTheirLineAndAnswerTheirFixedResult) {
    struct Case {
        const char *name;
        std::vector<Arg> args;
        const char *line;
        bool clears;
        double result; // -1: the empty string
    };
    // Each case names the exact log line, whether the call clears input, and its fixed result.
    const Case cases[] = {
        {"show_info", {}, "show_info(str) not supported\n", true, 0},
        {"load_info", {"f"}, "load_info(str) not supported\n", false, 0},
        {"show_message_ext",
         {"s", "a", "b", "c"},
         "show_message_ext(str,but1,but2,but3) not impleneted\n",
         true,
         1},
        {"show_menu", {"s", 0}, "show_menu(str,default) not implemented.\n", true, 0},
        {"get_color", {0}, "get_color(def) is not implemented\n", true, 0},
        {"get_directory", {""}, "get_directory(dname) not implemented.\n", true, -1},
        {"get_directory_alt", {"", ""}, "get_directory_alt(capt,root) not implemented.\n", true, -1},
        {"message_size", {1, 2}, "message_size(w,h)not impleneted\n", false, 0},
        {"message_text_font",
         {"a", 1, 2, 3},
         "message_text_font(name,size,color,style) not impleneted\n",
         false,
         0},
    };
    for (const Case &c : cases) {
        // The log is emptied before each call so the whole log can be compared with the one line.
        log.clear();
        int cleared = services.clearedInput;
        test::Value r = Call(c.name, c.args);
        EXPECT_EQ(log, c.line) << c.name;
        EXPECT_EQ(services.clearedInput, cleared + (c.clears ? 1 : 0)) << c.name;
        if (c.result < 0)
            EXPECT_TRUE(r.IsString() && r.Text().empty()) << c.name;
        else
            EXPECT_EQ(r.Real(), c.result) << c.name;
    }
}

TEST_F(Interaction, ShowErrorReportsTheTextFatalFromHalfUp) {
    test::ErrorWatch errors;
    // The second argument decides fatality: 0.4 only reports the text, while 0.5 stops the game.
    EXPECT_EQ(Call("show_error", {"custom failure", 0.4}).Real(), 0);
    EXPECT_TRUE(errors.Reported("custom failure"));
    EXPECT_FALSE(errors.Fatal());
    errors.Clear();
    Call("show_error", {"stop now", 0.5});
    EXPECT_TRUE(errors.Fatal());
}

TEST_F(Interaction, KeyboardAndMouseBuiltinsReadTheInputState) {
    // With nothing held, key code 0 answers 1 and code 1 answers 0. The same holds for mouse
    // buttons 0 and -1.
    test::ExpectNumbers({
        {"keyboard_check", {0}, 1},
        {"keyboard_check", {1}, 0},
        {"keyboard_check", {65}, 0},
        {"keyboard_check", {300}, 0},
        {"mouse_check_button", {-1}, 0},
        {"mouse_check_button", {0}, 1},
        {"mouse_wheel_up", {}, 0},
    });
    input.held = {65, 255};
    input.pressed = {2};
    input.buttons = {3};
    input.wheelUp = true;
    // Keys 65 and 255 are held, so code 0 now answers 0 and code 1 answers 1. 256 is past the last
    // code and answers 0. Code 1 with a key pressed answers 1, and code 0 with nothing released
    // answers 1.
    test::ExpectNumbers({
        {"keyboard_check", {0}, 0},
        {"keyboard_check", {1}, 1},
        {"keyboard_check", {64.5}, 0}, // ties to even: 64
        {"keyboard_check", {65}, 1},
        {"keyboard_check", {255}, 1},
        {"keyboard_check", {256}, 0},
        {"keyboard_check_pressed", {2}, 1},
        {"keyboard_check_pressed", {1}, 1},
        {"keyboard_check_released", {0}, 1},
        {"mouse_check_button", {-1}, 1},
        {"mouse_check_button", {0}, 0},
        {"mouse_check_button", {3}, 1},
        {"mouse_check_button", {4}, 0},
        {"mouse_wheel_up", {}, 1},
        {"mouse_wheel_down", {}, 0},
    });

    // The key map sends 65 to 66 until it is unset, after which 65 maps to itself again.
    Call("keyboard_set_map", {65, 66});
    EXPECT_EQ(Call("keyboard_get_map", {65}).Real(), 66);
    Call("keyboard_unset_map");
    EXPECT_EQ(Call("keyboard_get_map", {65}).Real(), 65);

    // -1.7 truncates to -1 and clears buttons 1, 2 and 3; 2.9 truncates to 2.
    Call("mouse_clear", {-1.7}); // truncated: -1, the three buttons
    Call("mouse_clear", {2.9});
    const std::vector<std::pair<int, int>> cleared = {{1, 0}, {2, 0}, {3, 0}, {2, 0}};
    EXPECT_EQ(input.clearedButtons, cleared);
    Call("keyboard_clear", {32});
    EXPECT_EQ(input.clearedKeys, std::vector<int>{32});
    int before = services.clearedInput;
    // io_clear clears input once, and io_handle adds nothing to the count.
    Call("io_clear");
    Call("io_handle");
    EXPECT_EQ(services.clearedInput, before + 1);

    // The string argument gives -1, and 0.6 gives 1.
    Call("device_mouse_dbclick_enable", {"yes"});
    EXPECT_EQ(input.doubleClick, -1);
    Call("device_mouse_dbclick_enable", {0.6});
    EXPECT_EQ(input.doubleClick, 1);
}

TEST_F(Interaction, DeviceBuiltinsAnswerAsWithoutADevice) {
    // Without a device, joystick direction answers 101, the POV answers -1, the name is empty and
    // everything else answers 0.
    test::ExpectNumbers({
        {"joystick_exists", {1}, 0},
        {"joystick_direction", {1}, 101},
        {"joystick_pov", {2}, -1},
        {"joystick_check_button", {1, 1}, 0},
        {"keyboard_get_numlock", {}, 0},
    });
    EXPECT_EQ(Call("joystick_name", {1}).Text(), "");
}

TEST_F(Interaction, SplashAndShowBuiltinsShowNothingAndClearInput) {
    for (const char *name : {"splash_show_video", "splash_show_image", "splash_show_text"})
        EXPECT_EQ(Call(name, {"file", 1}).Real(), 0) << name;
    EXPECT_EQ(Call("show_text", {"file", 1, 0xFF, 5}).Real(), 0);
    EXPECT_EQ(Call("splash_set_caption", {"c"}).Real(), 0);
    // The three splash calls and show_text each clear input once, making 4. splash_set_caption
    // adds nothing, and nothing is logged or shown.
    EXPECT_EQ(services.clearedInput, 4);
    EXPECT_TRUE(dialogs().History().empty());
    EXPECT_TRUE(log.empty());
}

} // namespace
