// Input state: what scripts see of the keyboard and the mice during a step. The window-message
// handlers write the pending state between steps; IO_Step moves it into the current state once
// per step (or, in playback, reads a recorded frame instead) and records the frame when asked.
#pragma once

#include <cstdint>
#include <cstdio>

class IBuffer;
class IniFile;

constexpr int kIOKeyCount = 256;
constexpr int kIODeviceCount = 5;
constexpr int kIOButtonCount = 3;
constexpr int kIOMouseFlagCount = kIODeviceCount * kIOButtonCount; // device * 3 + button - 1
constexpr int kIOTextCapacity = 1024;                              // characters, before the NUL
constexpr int kIOVirtualKeyCount = 128;
constexpr int kIOTouchCount = 128;
constexpr int32_t kIOSaveMarker = 851;
constexpr int32_t kIOFrameSize = 2939; // one recorded step

// The current state, fields in the order a recorded frame stores them.
struct IOState {
    uint16_t lastChar;
    uint16_t text[kIOTextCapacity + 1];
    int32_t lastKey;
    int32_t key;
    uint8_t held[kIOKeyCount];
    uint8_t released[kIOKeyCount];
    uint8_t pressed[kIOKeyCount];
    int32_t lastButton[kIODeviceCount];
    int32_t button[kIODeviceCount];
    uint8_t mouseHeld[kIOMouseFlagCount];
    uint8_t mouseReleased[kIOMouseFlagCount];
    uint8_t mousePressed[kIOMouseFlagCount];
    uint8_t wheelUp[kIODeviceCount];
    uint8_t wheelDown[kIODeviceCount];
    int32_t screenX, screenY; // the cursor on the screen: recorded and played back only
    int32_t mouseX, mouseY;   // window client pixels
};

// What the window handlers write between steps: the keyboard fields and device 0 of the mouse.
struct IOPending {
    uint16_t lastChar;
    uint16_t text[kIOTextCapacity + 1];
    int32_t lastKey;
    int32_t key;
    uint8_t held[kIOKeyCount];
    uint8_t released[kIOKeyCount];
    uint8_t pressed[kIOKeyCount];
    int32_t lastButton;
    int32_t button;
    uint8_t mouseHeld[kIOButtonCount];
    uint8_t mouseReleased[kIOButtonCount];
    uint8_t mousePressed[kIOButtonCount];
    uint8_t wheelUp, wheelDown;
    uint16_t mouseX, mouseY; // as the window reports them
    int32_t screenX, screenY;
};

struct VirtualKey {
    uint16_t flags; // bit 0 in use, bit 1 shown
    uint16_t index; // the slot's position; scripts see index + 1
    int32_t left, top, right, bottom;
    int32_t width, height;
    int32_t u, v;
    int32_t key;    // the key the button presses, 0 for a mouse button
    int32_t button; // 1..3 when key is 0
};
constexpr uint16_t kVirtualKeyInUse = 1;
constexpr uint16_t kVirtualKeyShown = 2;

struct IOTouch {
    int32_t flags; // top bit: a new touch
    int32_t x, y;
    int32_t extra[2];
};

// Read-only views for the built-in variables and the event dispatch.
const IOState &IO_Current();
const IOPending &IO_PendingState();
int32_t IO_TextLength();
int32_t IO_DeviceX(int device); // the per-device positions the view mapping reads; 0 above 4
int32_t IO_DeviceY(int device);
void IO_SetDevicePosition(int device, int32_t x, int32_t y);

// What the rest of the runner supplies; any left null does nothing or reads as the window size.
struct IOHooks {
    void (*pollGamepads)() = nullptr;
    void (*guiSize)(int32_t &width, int32_t &height) = nullptr;    // -1 for the window's own
    void (*windowSize)(int32_t &width, int32_t &height) = nullptr; // client pixels
};
void IO_SetHooks(const IOHooks &hooks);

// Lifecycle. The file names come from "-record" and "-playback" (null when not given). False, with
// errno saying why, when the file asked for cannot be opened: both modes are then without a file,
// and the caller ends the run rather than lose a recording or play back nothing.
bool IO_Init(const char *recordFile, const char *playbackFile);
void IO_Step();
void IO_End();
void IO_Wait(uint64_t microseconds);
bool IO_Recording();
bool IO_PlayingBack();

// Keyboard.
bool IO_Key_Down(int key);
bool IO_Key_Pressed(int key);
bool IO_Key_Released(int key);
void IO_Key_Clear(int key);
void IO_Keyboard_ClearAll();
int32_t IO_GetLastKey();
void IO_SetLastKey(int key);
int32_t IO_GetKey();
void IO_SetKey(int key);
int32_t IO_GetLastChar();
void IO_SetLastChar(const char *text);
// The typed text as UTF-8, into a buffer the module owns (valid until the next call).
const char *IO_GetString();
void IO_SetString(const char *utf8);

// Mouse: buttons 1..3, devices 0..4.
int32_t IO_Mouse_Button(int device);
int32_t IO_Mouse_LastButton(int device);
void IO_Mouse_SetButton(int button, int device);
void IO_Mouse_SetLastButton(int button, int device);
void IO_Mouse_ClearLastButton(); // device 0, current and pending: mouse_wait waits for the next
bool IO_Mouse_Down(int button, int device);
bool IO_Mouse_Pressed(int button, int device);
bool IO_Mouse_Released(int button, int device);
bool IO_Wheel_Up(int device);
bool IO_Wheel_Down(int device);
void IO_Mouse_Clear(int button, int device);

int32_t IO_KeyMap_Get(int key);
void IO_KeyMap_Set(int key, int target);
void IO_KeyMap_Reset();

void IO_Clear();

// Virtual keys.
VirtualKey *IO_VirtualKey_Add(); // the first free slot (caller fills it, flags = 1), null when full
void IO_VirtualKey_Delete(int index);
VirtualKey *IO_VirtualKey_Get(int index); // null outside 0..127 or before IO_Init
void IO_VirtualKey_ClearAll();
void IO_VirtualKey_LoadIni(const IniFile &ini);
void IO_VirtualKey_Update();
IOTouch *IO_Touches(); // kIOTouchCount records

// One recorded frame: written whole and flushed; read field by field, so a short read at the
// end of the file leaves the fields it did not reach as they were. Read gives the bytes read.
bool IO_WriteFrame(std::FILE *file, const IOState &state);
size_t IO_ReadFrame(std::FILE *file, IOState &state);

// The saved-game section. A bad section (marker, count above the table, short) leaves the
// table as it was.
void IO_SaveState(IBuffer &buffer);
bool IO_LoadState(IBuffer &buffer);

// Called by the window-message layer.
void IO_Win32_KeyDown(int key, bool repeat);
void IO_Win32_KeyUp(int key);
void IO_Win32_Char(uint32_t character);
void IO_Win32_MouseMove(uint16_t x, uint16_t y);
void IO_Win32_MouseDown(int button);
void IO_Win32_MouseUp(int button);
void IO_Win32_WheelUp();
void IO_Win32_WheelDown();
void IO_Win32_CursorScreen(int32_t x, int32_t y); // the cursor on the screen, taken at the poll
void IO_Win32_Poll();
