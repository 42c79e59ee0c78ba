// Input state: the step's move from pending to current, the clearing rules, virtual keys,
// recording and playback, and the saved-game section.
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Run/IO_Main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Each test starts with input set up with no record or playback file and one step taken; TearDown
// ends input, clears the hooks and removes the temporary files.
class IOTest : public ::testing::Test {
protected:
    // The first step makes the pending state equal to the current one.
    void SetUp() override {
        IO_Init(nullptr, nullptr);
        IO_Step();
    }
    void TearDown() override {
        IO_End();
        IO_SetHooks({});
        for (const std::string &file : m_files)
            std::filesystem::remove(file);
    }
    // Builds a path in the temp folder from the process id and the given name, and keeps it so
    // TearDown removes the file.
    std::string TempFile(const char *name) {
        std::string path = (std::filesystem::temp_directory_path() /
                            (std::string("io_test_") + std::to_string(::getpid()) + "_" + name))
                               .string();
        m_files.push_back(path);
        return path;
    }
    std::vector<std::string> m_files;
};

// Down, pressed and released held together and compared with the defaulted ==, so a step's whole
// state is checked at once.
struct Flags {
    bool down, pressed, released;
    bool operator==(const Flags &) const = default;
};
Flags KeyFlags(int key) {
    return {IO_Key_Down(key), IO_Key_Pressed(key), IO_Key_Released(key)};
}
// Reads device 0 only.
Flags MouseFlags(int button) {
    return {IO_Mouse_Down(button, 0), IO_Mouse_Pressed(button, 0), IO_Mouse_Released(button, 0)};
}

TEST_F(IOTest, IO_Step_MovesWindowInputIntoTheStep) {
    // Down and up between two steps: released only, for keys and buttons alike.
    IO_Win32_KeyDown(65, false);
    IO_Win32_KeyUp(65);
    IO_Win32_MouseDown(2);
    IO_Win32_MouseUp(2);
    IO_Step();
    EXPECT_EQ(KeyFlags(65), (Flags{false, false, true}));
    EXPECT_EQ(MouseFlags(2), (Flags{false, false, true}));
    // The key is the last key but not the current one, as it is no longer held.
    EXPECT_EQ(IO_GetLastKey(), 65);
    EXPECT_EQ(IO_GetKey(), 0);
    EXPECT_EQ(IO_Mouse_LastButton(0), 2);

    // Held: pressed in one step only; auto-repeat adds nothing; held until the key-up.
    IO_Win32_KeyDown(66, false);
    IO_Win32_MouseDown(1);
    // The wheel and the pointer position are taken in this step; the wheel is off again in the
    // next.
    IO_Win32_WheelUp();
    IO_Win32_MouseMove(300, 200);
    IO_Step();
    EXPECT_EQ(KeyFlags(65), (Flags{false, false, false}));
    EXPECT_EQ(KeyFlags(66), (Flags{true, true, false}));
    EXPECT_EQ(MouseFlags(1), (Flags{true, true, false}));
    EXPECT_TRUE(IO_Wheel_Up(0));
    EXPECT_EQ(IO_Current().mouseX, 300);
    EXPECT_EQ(IO_DeviceY(0), 200);
    // A repeat of the held key changes nothing: the key stays held but not pressed, and reads as
    // the current key.
    IO_Win32_KeyDown(66, true);
    IO_Step();
    EXPECT_EQ(KeyFlags(66), (Flags{true, false, false}));
    EXPECT_EQ(MouseFlags(1), (Flags{true, false, false}));
    EXPECT_FALSE(IO_Wheel_Up(0));
    EXPECT_EQ(IO_GetKey(), 66);
    IO_Win32_KeyUp(66);
    IO_Step();
    EXPECT_EQ(KeyFlags(66), (Flags{false, false, true}));
}

TEST_F(IOTest, IO_Win32_KeyDown_GoesThroughTheKeyMap) {
    IO_KeyMap_Set(37, 65);
    EXPECT_EQ(IO_KeyMap_Get(37), 65);
    // A code with no entry maps to itself.
    EXPECT_EQ(IO_KeyMap_Get(300), 300);
    IO_Win32_KeyDown(37, false);
    IO_Win32_KeyDown(300, false); // no such key: ignored
    IO_Step();
    EXPECT_TRUE(IO_Key_Pressed(65));
    EXPECT_FALSE(IO_Key_Pressed(37));
    EXPECT_EQ(IO_GetLastKey(), 65);
    // Reset brings back the identity map.
    IO_KeyMap_Reset();
    EXPECT_EQ(IO_KeyMap_Get(37), 37);
}

TEST_F(IOTest, IO_Win32_Char_BuildsTheTypedText) {
    // Control 1 adds nothing, and 8 removes the 'c' before it.
    for (uint32_t c : {uint32_t('a'), uint32_t('b'), 1u, uint32_t('c'), 8u, 0x263Au})
        IO_Win32_Char(c);
    IO_Step();
    // The text is stored as UTF-8 and its length counts characters, so three, not five bytes.
    EXPECT_STREQ(IO_GetString(), "ab\xE2\x98\xBA");
    EXPECT_EQ(IO_GetLastChar(), 0x263A);
    EXPECT_EQ(IO_TextLength(), 3);

    // A full text restarts with the character that arrives.
    IO_SetString(std::string(1023, 'x').c_str());
    // At 1023 characters the text already counts as full.
    IO_Win32_Char('y');
    IO_Step();
    EXPECT_STREQ(IO_GetString(), "y");
}

TEST_F(IOTest, IO_SetString_KeepsTheFirst1024Characters) {
    // Anything past 1024 characters is dropped.
    IO_SetString(std::string(2000, 'q').c_str());
    EXPECT_EQ(IO_TextLength(), 1024);
    EXPECT_EQ(std::string(IO_GetString()), std::string(1024, 'q'));
    IO_Step(); // the pending text was set as well
    EXPECT_EQ(std::strlen(IO_GetString()), 1024u);
    // A null pointer empties the text.
    IO_SetString(nullptr);
    EXPECT_STREQ(IO_GetString(), "");
}

TEST_F(IOTest, Setters_KeepToTheirRangesAndStates) {
    IO_Win32_KeyDown(70, false);
    IO_SetLastKey(71); // also drops the pending key
    IO_Step();
    EXPECT_EQ(IO_GetLastKey(), 71);
    EXPECT_EQ(IO_GetKey(), 0);
    // 256 and -1 are out of range and ignored.
    IO_SetLastKey(256);
    IO_SetKey(-1);
    EXPECT_EQ(IO_GetLastKey(), 71);
    EXPECT_EQ(IO_GetKey(), 0);

    // Takes the first character of a UTF-8 string; an empty string gives 0.
    IO_SetLastChar("");
    EXPECT_EQ(IO_GetLastChar(), 0);
    IO_SetLastChar("Zed");
    EXPECT_EQ(IO_GetLastChar(), 'Z');
    IO_SetLastChar("\xE2\x98\xBA");
    EXPECT_EQ(IO_GetLastChar(), 0x263A);

    // The first argument is the button and the second the device: button 4 and device 5 are
    // refused, so device 1 reads 0 until button 3 is set on it, and device 7 reads 0.
    IO_Mouse_SetButton(0, 1);
    IO_Mouse_SetButton(4, 1);
    IO_Mouse_SetButton(3, 5);
    EXPECT_EQ(IO_Mouse_Button(1), 0);
    IO_Mouse_SetButton(3, 1);
    EXPECT_EQ(IO_Mouse_Button(1), 3);
    EXPECT_EQ(IO_Mouse_Button(7), 0);
    // An out-of-range key, button 0 and device 5 all read as not down.
    EXPECT_FALSE(IO_Key_Down(256));
    EXPECT_FALSE(IO_Mouse_Down(0, 0));
    EXPECT_FALSE(IO_Wheel_Down(5));
}

TEST_F(IOTest, IO_Clear_LeavesOtherMiceAlone) {
    IO_Win32_KeyDown(65, false);
    IO_Win32_MouseDown(1);
    IO_Win32_Char('a');
    IO_Step();
    IO_Mouse_SetButton(2, 3);
    IO_Mouse_SetLastButton(2, 3);
    // Clears keys, text and device 0's buttons, but device 3 keeps its button and last button.
    IO_Clear();
    EXPECT_FALSE(IO_Key_Down(65));
    EXPECT_FALSE(IO_Mouse_Down(1, 0));
    EXPECT_EQ(IO_Mouse_Button(0), 0);
    EXPECT_STREQ(IO_GetString(), "");
    EXPECT_EQ(IO_Mouse_Button(3), 2);
    EXPECT_EQ(IO_Mouse_LastButton(3), 2);
    IO_Step(); // the pending state was cleared too
    EXPECT_FALSE(IO_Key_Down(65));
    EXPECT_FALSE(IO_Mouse_Down(1, 0));
    EXPECT_EQ(IO_GetLastChar(), 0);
}

TEST_F(IOTest, IO_VirtualKey_Update_TurnsTouchesIntoKeys) {
    // The second size is twice the first, which halves touch coordinates on the way to GUI space.
    IO_SetHooks({nullptr, [](int32_t &w, int32_t &h) { w = 320, h = 240; },
                 [](int32_t &w, int32_t &h) { w = 640, h = 480; }});
    // Slot 0 presses key 90; slot 32 (the 33rd) would press mouse button 1 but never gets a bit.
    for (int i = 0; i <= 32; ++i) {
        VirtualKey *slot = IO_VirtualKey_Add();
        ASSERT_NE(slot, nullptr);
        *slot = {kVirtualKeyInUse, slot->index, 10, 10, 30, 30, 20, 20, 0, 0, i == 0 ? 90 : 0, 1};
        // Each slot covers the area around (20, 20) and only slot 0 carries key 90; every slot
        // except 0 and 32 is then emptied.
        if (i != 0 && i != 32)
            slot->left = slot->right = 0; // empty
    }
    // The touch is written again before each touching step.
    auto touch = [] {
        IO_Touches()[5] = {int32_t(0x80000000u), 40, 40, {0, 0}}; // (20, 20) in GUI space
    };
    std::vector<Flags> seen, mouse;
    for (bool touching : {true, true, false}) {
        if (touching)
            touch();
        IO_Step();
        seen.push_back(KeyFlags(90));
        mouse.push_back(MouseFlags(1));
    }
    // One held touch gives pressed, then held in the next step, then released once it ends; slot
    // 32 adds no mouse button in any step.
    EXPECT_EQ(seen, (std::vector<Flags>{{false, true, false}, {true, false, false}, {false, false, true}}));
    EXPECT_EQ(mouse, (std::vector<Flags>(3, {false, false, false})));
    // Touch 5 is left with no flags after the last step.
    EXPECT_EQ(IO_Touches()[5].flags, 0);

    IO_VirtualKey_Delete(0);
    // Add reuses the first free slot, here the one just deleted.
    EXPECT_EQ(IO_VirtualKey_Add(), IO_VirtualKey_Get(0));
    IO_VirtualKey_ClearAll();
    // ClearAll empties every slot, including the last one added.
    EXPECT_EQ(IO_VirtualKey_Get(32)->flags, 0);
}

TEST_F(IOTest, Recording_WritesOneFramePerStepAndPlaybackRepeatsIt) {
    const std::string file = TempFile("record");
    // Restarts input so this run records to the file.
    IO_End();
    IO_Init(file.c_str(), nullptr);
    ASSERT_TRUE(IO_Recording());
    std::vector<IOState> recorded;
    IO_Step();
    recorded.push_back(IO_Current());
    IO_Win32_Char(0x41);
    IO_Win32_KeyDown(65, false);
    IO_Win32_MouseMove(7, 9);
    IO_Win32_CursorScreen(1000, 2000);
    IO_Step();
    recorded.push_back(IO_Current());
    IO_Win32_MouseDown(3);
    IO_Win32_WheelDown();
    IO_Step();
    recorded.push_back(IO_Current());
    IO_End();

    // One frame per step: three frames of 2939 bytes each.
    ASSERT_EQ(std::filesystem::file_size(file), 3u * kIOFrameSize);
    ASSERT_EQ(kIOFrameSize * 3, 8817);
    std::FILE *in = std::fopen(file.c_str(), "rb");
    std::vector<uint8_t> bytes(8817);
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), in), bytes.size());
    std::fclose(in);
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, &bytes[at], 4);
        return v;
    };
    // Frame 0 is the step before any input, so "first" names frame 1. The offsets give the layout:
    // the last character in bytes 0 and 1, text from 2, the last key at 2052 and the key at 2056,
    // then one held byte per key from 2060 and one pressed byte per key from 2572.
    const size_t first = kIOFrameSize, second = 2 * kIOFrameSize;
    EXPECT_EQ(bytes[first + 0], 0x41);      // last character
    EXPECT_EQ(bytes[first + 2], 0x41);      // typed text
    EXPECT_EQ(i32(first + 2052), 65);       // last key
    EXPECT_EQ(i32(first + 2056), 65);       // key
    EXPECT_EQ(bytes[first + 2060 + 65], 1); // held
    EXPECT_EQ(bytes[first + 2572 + 65], 1); // pressed
    // The key is still held in frame 2 but no longer pressed.
    EXPECT_EQ(bytes[second + 2572 + 65], 0);
    EXPECT_EQ(i32(first + 2923), 1000); // cursor on the screen
    EXPECT_EQ(i32(first + 2927), 2000);
    EXPECT_EQ(i32(first + 2931), 7); // mouse x
    EXPECT_EQ(i32(first + 2935), 9);
    EXPECT_EQ(i32(second + 2828), 3);       // last button of device 0
    EXPECT_EQ(i32(second + 2848), 3);       // button
    EXPECT_EQ(bytes[second + 2868 + 2], 1); // mouse held, button 3
    EXPECT_EQ(bytes[second + 2898 + 2], 1); // mouse pressed
    EXPECT_EQ(bytes[second + 2918], 1);     // wheel down

    // Playback: the same states step for step, whatever the window says meanwhile; after the
    // end of the file held keys stay held.
    IO_Init(nullptr, file.c_str());
    ASSERT_TRUE(IO_PlayingBack());
    for (const IOState &expected : recorded) {
        // Window input during playback is ignored.
        IO_Win32_KeyDown(80, false);
        IO_Step();
        // The whole state matches the recorded one byte for byte.
        EXPECT_EQ(std::memcmp(&IO_Current(), &expected, sizeof expected), 0);
        // The views map the recorded pointer, not one the window left behind.
        EXPECT_EQ(IO_DeviceX(0), expected.mouseX);
        EXPECT_EQ(IO_DeviceY(0), expected.mouseY);
    }
    // Two steps past the end of the file.
    IO_Step();
    IO_Step();
    EXPECT_FALSE(IO_Key_Down(80));
    EXPECT_TRUE(IO_Key_Down(65));
    EXPECT_TRUE(IO_Mouse_Down(3, 0));
    EXPECT_FALSE(IO_Mouse_Pressed(3, 0));
}

TEST_F(IOTest, IO_Init_BothModesOrAMissingFile) {
    const std::string file = TempFile("both");
    // Creates an empty file.
    std::fclose(std::fopen(file.c_str(), "wb"));
    IO_Init(file.c_str(), file.c_str()); // playback wins
    EXPECT_TRUE(IO_PlayingBack());
    EXPECT_FALSE(IO_Recording());
    // The step takes no input from the window.
    IO_Init(nullptr, "/nonexistent/folder/input.rec"); // runs on, reading nothing
    IO_Win32_KeyDown(65, false);
    IO_Step();
    EXPECT_FALSE(IO_Key_Down(65));
}

TEST_F(IOTest, IO_ReadFrame_ShortReadKeepsTheRest) {
    IOState state{};
    state.mouseY = 77;
    // 2054 bytes of 0xAB cover the two-byte last character and the text, then half of the last
    // key.
    std::vector<uint8_t> bytes(2052 + 2, 0xAB); // through the text and half the last key
    std::FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
    // Returns the number of bytes read.
    EXPECT_EQ(IO_ReadFrame(file, state), bytes.size());
    std::fclose(file);
    EXPECT_EQ(state.lastChar, 0xABAB);
    // A field cut short is left as it was, and so are the fields after it.
    EXPECT_EQ(state.lastKey, 0);
    EXPECT_EQ(state.mouseY, 77);
}

TEST_F(IOTest, IO_SaveState_RoundTripsAndRefusesBadSections) {
    VirtualKey *slot = IO_VirtualKey_Add();
    *slot = {kVirtualKeyInUse | kVirtualKeyShown, 0, 1, 2, 4, 6, 3, 4, 5, 6, 32, 0};
    IO_VirtualKey_Get(127)->flags = kVirtualKeyInUse;
    IO_VirtualKey_Get(127)->button = 2;
    IBuffer saved(64, kBufferGrow, 1);
    IO_SaveState(saved);
    // An 8-byte head, then 44 bytes for each of the 128 slots: 5640 bytes in all.
    ASSERT_EQ(saved.Position(), 8 + 128 * 44);
    std::vector<VirtualKey> before(IO_VirtualKey_Get(0), IO_VirtualKey_Get(0) + kIOVirtualKeyCount);

    auto load = [&](std::vector<uint8_t> bytes) {
        IBuffer buffer(int32_t(bytes.size()), kBufferGrow, 1);
        std::memcpy(buffer.Data(), bytes.data(), bytes.size());
        return IO_LoadState(buffer);
    };
    std::vector<uint8_t> good(saved.Data(), saved.Data() + saved.Position());
    auto withInt = [&](size_t at, int32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[at], &value, 4);
        return bytes;
    };
    // Clears the table first, so a good load must bring back every slot.
    IO_VirtualKey_ClearAll();
    ASSERT_TRUE(load(good));
    EXPECT_EQ(std::memcmp(IO_VirtualKey_Get(0), before.data(), sizeof(VirtualKey) * kIOVirtualKeyCount), 0);

    IO_VirtualKey_ClearAll();
    // The bad sections are 850 as the format, slot counts of 129 and -1, and the file cut short by
    // one byte.
    const std::vector<uint8_t> bad[] = {withInt(0, 850), withInt(4, 129), withInt(4, -1),
                                        std::vector<uint8_t>(good.begin(), good.end() - 1)};
    for (const auto &bytes : bad) {
        EXPECT_FALSE(load(bytes));
        EXPECT_EQ(IO_VirtualKey_Get(0)->flags, 0) << "a bad section changed the table";
    }
}

} // namespace
