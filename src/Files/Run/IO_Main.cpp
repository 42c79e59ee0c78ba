/*
 * Holds two input records: a pending one that the window-message handlers fill between steps, and
 * a current one that scripts read. Each IO_Step clears the one-step edge flags. In playback it
 * then reads a recorded frame; otherwise IO_Win32_Poll copies pending into current, and the
 * gamepad hook and the touch-driven virtual keys add to the result. When recording, the merged
 * frame is then written out. IO_Init must run before the virtual-key table exists, and
 * IO_LoadState or IO_SaveState move that table through saved games.
 */
#include "Files/Run/IO_Main.h"

#include "Files/Base/IniFile.h"
#include "Files/Base/Timing.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_UTF8.h"
#include "Files/Run/IO_Gamepad.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

// Each field's raw bytes go to the file as they lie in memory, so a frame only reads back the same
// on a host with the same byte order.
static_assert(std::endian::native == std::endian::little, "recorded frames are stored as in memory");

namespace {

IOState g_current{};
IOPending g_pending{};
// The number of characters in the typed text. IO_Win32_Char uses it as the write position in the
// pending text.
int32_t g_textLength = 0;
// Per-device pointer positions. IO_Win32_Poll rewrites device 0 each live step, and playback sets
// it from the frame.
int32_t g_deviceX[kIODeviceCount]{};
int32_t g_deviceY[kIODeviceCount]{};
int32_t g_keyMap[kIOKeyCount]{};
IOTouch g_touches[kIOTouchCount]{};
std::unique_ptr<VirtualKey[]> g_virtualKeys;
// Touch bits from the previous IO_VirtualKey_Update, one per slot 0..31, compared with the new
// mask to find press and release edges.
uint32_t g_previousMask = 0;
// While set, the next IO_Win32_Poll first seeds the pending record from the current one.
bool g_firstPoll = true;
std::FILE *g_file = nullptr;
bool g_recording = false;
bool g_playback = false;
IOHooks g_hooks;
// Each 16-bit character takes at most 3 UTF-8 bytes, plus one byte for the NUL.
char g_utf8[kIOTextCapacity * 3 + 1];

bool KeyInRange(int key) {
    // The unsigned cast turns a negative key into a huge value, so one compare rejects both below
    // 0 and 256 or above.
    return static_cast<unsigned>(key) < kIOKeyCount;
}
bool MouseInRange(int button, int device) {
    return button >= 1 && button <= kIOButtonCount && static_cast<unsigned>(device) < kIODeviceCount;
}
int MouseIndex(int button, int device) {
    // Flat index into the mouse flag arrays. For example, button 2 on device 1 gives 1 * 3 + 2 - 1
    // = 4.
    return device * kIOButtonCount + button - 1;
}

// Every field of a frame, in file order.
template <typename Visit> void ForEachField(IOState &s, Visit visit) {
    // Fields are visited one at a time instead of copying the whole struct, so padding never
    // reaches the file. The sizes add up to kIOFrameSize: 2 + 2050 + 4 + 4 + 3 * 256 + 2 * 20 + 3
    // * 15 + 2 * 5 + 4 * 4 = 2939.
    visit(&s.lastChar, sizeof s.lastChar);
    visit(s.text, sizeof s.text);
    visit(&s.lastKey, sizeof s.lastKey);
    visit(&s.key, sizeof s.key);
    visit(s.held, sizeof s.held);
    visit(s.released, sizeof s.released);
    visit(s.pressed, sizeof s.pressed);
    visit(s.lastButton, sizeof s.lastButton);
    visit(s.button, sizeof s.button);
    visit(s.mouseHeld, sizeof s.mouseHeld);
    visit(s.mouseReleased, sizeof s.mouseReleased);
    visit(s.mousePressed, sizeof s.mousePressed);
    visit(s.wheelUp, sizeof s.wheelUp);
    visit(s.wheelDown, sizeof s.wheelDown);
    visit(&s.screenX, sizeof s.screenX);
    visit(&s.screenY, sizeof s.screenY);
    visit(&s.mouseX, sizeof s.mouseX);
    visit(&s.mouseY, sizeof s.mouseY);
}

void CloseFile() {
    if (g_file != nullptr)
        std::fclose(g_file);
    // Nulling the handle makes a second call a no-op.
    g_file = nullptr;
}

// Runs first in every step. IO_Win32_Poll ORs pending edges into these arrays, so clearing them
// here makes a press, release or wheel flag last exactly one step, on every device. Held flags are
// kept.
void ClearStepFlags() {
    std::memset(g_current.released, 0, sizeof g_current.released);
    std::memset(g_current.pressed, 0, sizeof g_current.pressed);
    std::memset(g_current.mousePressed, 0, sizeof g_current.mousePressed);
    std::memset(g_current.mouseReleased, 0, sizeof g_current.mouseReleased);
    std::memset(g_current.wheelUp, 0, sizeof g_current.wheelUp);
    std::memset(g_current.wheelDown, 0, sizeof g_current.wheelDown);
}

void WriteInt(IBuffer &buffer, int32_t type, int32_t value) {
    // Values travel through the buffer as script reals. ReadInt truncates them back to int32.
    buffer.Write(type, ScriptValue_MakeReal(value));
}

bool ReadInt(IBuffer &buffer, int32_t type, int32_t &value) {
    ScriptValue v{};
    if (!buffer.TryRead(type, v))
        return false;
    value = static_cast<int32_t>(v.real);
    return true;
}

} // namespace

const IOState &IO_Current() {
    return g_current;
}
const IOPending &IO_PendingState() {
    return g_pending;
}
int32_t IO_TextLength() {
    return g_textLength;
}
int32_t IO_DeviceX(int device) {
    // A device outside 0..4 reads as 0, and IO_SetDevicePosition ignores it.
    return static_cast<unsigned>(device) < kIODeviceCount ? g_deviceX[device] : 0;
}
int32_t IO_DeviceY(int device) {
    return static_cast<unsigned>(device) < kIODeviceCount ? g_deviceY[device] : 0;
}
void IO_SetDevicePosition(int device, int32_t x, int32_t y) {
    if (static_cast<unsigned>(device) >= kIODeviceCount)
        return;
    g_deviceX[device] = x;
    g_deviceY[device] = y;
}

void IO_SetHooks(const IOHooks &hooks) {
    g_hooks = hooks;
}

// ---- lifecycle

bool IO_Init(const char *recordFile, const char *playbackFile) {
    std::memset(g_touches, 0, sizeof g_touches);
    g_current = IOState{};
    g_pending = IOPending{};
    // Empties the text, keyboard and device 0 mouse state in both records, then resets the key map
    // to identity.
    IO_Clear();
    IO_KeyMap_Reset();
    g_firstPoll = true;
    g_previousMask = 0;

    CloseFile();
    // Playback wins when both names are given, and recording happens only without playback. An
    // empty name counts as not given.
    g_playback = playbackFile != nullptr && playbackFile[0] != '\0';
    g_recording = !g_playback && recordFile != nullptr && recordFile[0] != '\0';
    if (g_playback)
        g_file = std::fopen(playbackFile, "rb");
    else if (g_recording)
        g_file = std::fopen(recordFile, "w+b");
    // errno is captured right after fopen, before setvbuf and the allocation below can change it,
    // and is restored on failure.
    const int openError = g_file == nullptr ? errno : 0;
    if (g_file != nullptr)
        std::setvbuf(g_file, nullptr, _IONBF, 0);

    // The table is allocated even when the file fails to open, so virtual-key calls work after a
    // false return. Each slot starts free (flags 0) with its index set to its position.
    g_virtualKeys = std::make_unique<VirtualKey[]>(kIOVirtualKeyCount);
    for (int i = 0; i < kIOVirtualKeyCount; ++i)
        g_virtualKeys[i].index = static_cast<uint16_t>(i);
    // On failure the mode flag stays set while g_file is null. IO_Step checks the file before each
    // read or write.
    if ((g_playback || g_recording) && g_file == nullptr) {
        errno = openError;
        return false;
    }
    return true;
}

void IO_End() {
    // After this the table is gone: IO_VirtualKey_Add and IO_VirtualKey_Get return null until
    // IO_Init or IO_LoadState allocates it again.
    Gamepad_Free();
    CloseFile();
    g_recording = g_playback = false;
    g_virtualKeys.reset();
}

bool IO_Recording() {
    return g_recording;
}
bool IO_PlayingBack() {
    return g_playback;
}

void IO_Wait(uint64_t microseconds) {
    Timing_Wait(static_cast<int64_t>(microseconds));
}

bool IO_WriteFrame(std::FILE *file, const IOState &state) {
    uint8_t frame[kIOFrameSize];
    size_t at = 0;
    // The const_cast is only there to share ForEachField. This visitor only reads from the fields.
    ForEachField(const_cast<IOState &>(state), [&](void *field, size_t size) {
        std::memcpy(frame + at, field, size);
        at += size;
    });
    // Succeeds only when all 2939 bytes are written and the flush succeeds.
    return std::fwrite(frame, 1, at, file) == at && std::fflush(file) == 0;
}

size_t IO_ReadFrame(std::FILE *file, IOState &state) {
    size_t total = 0;
    bool more = true;
    // Once a field comes up short, the remaining fields are skipped and keep their old values. For
    // example, a file that ends 10 bytes into the text gives a total of 2 + 10 = 12, updates
    // lastChar and leaves the text unchanged.
    ForEachField(state, [&](void *field, size_t size) {
        if (!more)
            return;
        // Through a copy: a short read must leave the field as it was.
        uint8_t bytes[sizeof state.text];
        const size_t got = std::fread(bytes, 1, size, file);
        total += got;
        if (got == size)
            std::memcpy(field, bytes, size);
        else
            more = false;
    });
    return total;
}

void IO_Step() {
    ClearStepFlags();
    if (g_playback) {
        // After end of file no more frames are read. The last frame's held keys, text and
        // positions persist, while edges stay cleared.
        if (g_file != nullptr && !std::feof(g_file))
            IO_ReadFrame(g_file, g_current);
        // The recorded pointer is where the views look for the mouse, as the poll would put it:
        // a played-back game sees the mouse where the recorded one did.
        IO_SetDevicePosition(0, g_current.mouseX, g_current.mouseY);
    } else {
        // The order matters. The poll copies held flags from pending over the current ones, so the
        // gamepad hook and virtual keys must run after it for their flags to survive.
        IO_Win32_Poll();
        if (g_hooks.pollGamepads != nullptr)
            g_hooks.pollGamepads();
        IO_VirtualKey_Update();
    }
    // Runs after every source has been merged. Init makes recording and playback exclusive, so a
    // replay is never recorded again.
    if (g_recording && g_file != nullptr)
        IO_WriteFrame(g_file, g_current);
}

// ---- keyboard

bool IO_Key_Down(int key) {
    return KeyInRange(key) && g_current.held[key] != 0;
}
bool IO_Key_Pressed(int key) {
    return KeyInRange(key) && g_current.pressed[key] != 0;
}
bool IO_Key_Released(int key) {
    return KeyInRange(key) && g_current.released[key] != 0;
}

void IO_Key_Clear(int key) {
    if (!KeyInRange(key))
        return;
    g_current.held[key] = g_current.pressed[key] = g_current.released[key] = 0;
    // Pending is cleared too; otherwise the next poll would copy the held flag back.
    g_pending.held[key] = g_pending.pressed[key] = g_pending.released[key] = 0;
}

void IO_Keyboard_ClearAll() {
    g_current.lastKey = g_current.key = 0;
    g_current.lastChar = 0;
    g_pending.lastKey = g_pending.key = 0;
    g_pending.lastChar = 0;
    std::memset(g_current.held, 0, sizeof g_current.held);
    std::memset(g_current.pressed, 0, sizeof g_current.pressed);
    std::memset(g_current.released, 0, sizeof g_current.released);
    std::memset(g_pending.held, 0, sizeof g_pending.held);
    std::memset(g_pending.pressed, 0, sizeof g_pending.pressed);
    std::memset(g_pending.released, 0, sizeof g_pending.released);
}

int32_t IO_GetLastKey() {
    return g_current.lastKey;
}
void IO_SetLastKey(int key) {
    if (!KeyInRange(key))
        return;
    g_current.lastKey = g_pending.lastKey = key;
    // Zeroing pending.key makes the held key read 0 from the next poll until another key goes
    // down.
    g_pending.key = 0;
}

int32_t IO_GetKey() {
    return g_current.key;
}
void IO_SetKey(int key) {
    // Only the current record changes, so the next live poll overwrites this with pending.key.
    if (KeyInRange(key))
        g_current.key = key;
}

int32_t IO_GetLastChar() {
    return g_current.lastChar;
}

// A first byte of 0x80 or above starts a multi-byte character: the whole character is taken.
void IO_SetLastChar(const char *text) {
    if (text == nullptr || text[0] == '\0')
        return;
    // UTF8_GetChar reads only the first character, and the result is cut to 16 bits.
    const auto c = static_cast<uint16_t>(UTF8_GetChar(&text));
    g_current.lastChar = g_pending.lastChar = c;
}

const char *IO_GetString() {
    char *out = g_utf8;
    // Stops at the first zero or after 1024 characters. The shared buffer is overwritten by the
    // next call.
    for (int i = 0; i < kIOTextCapacity && g_current.text[i] != 0; ++i)
        UTF8_PutChar(&out, g_current.text[i]);
    *out = '\0';
    return g_utf8;
}

void IO_SetString(const char *utf8) {
    int length = 0;
    if (utf8 != nullptr) {
        // Input longer than 1024 characters is cut off. The terminator then lands at index 1024,
        // which the 1025-element array holds.
        while (length < kIOTextCapacity && *utf8 != '\0')
            g_current.text[length++] = static_cast<uint16_t>(UTF8_GetChar(&utf8));
    }
    g_current.text[length] = 0;
    // Later typing continues from the end of this text, and pending gets a copy so the next poll
    // keeps it.
    g_textLength = length;
    std::memcpy(g_pending.text, g_current.text, sizeof g_pending.text);
}

// ---- mouse

int32_t IO_Mouse_Button(int device) {
    return static_cast<unsigned>(device) < kIODeviceCount ? g_current.button[device] : 0;
}
int32_t IO_Mouse_LastButton(int device) {
    return static_cast<unsigned>(device) < kIODeviceCount ? g_current.lastButton[device] : 0;
}
void IO_Mouse_SetButton(int button, int device) {
    if (MouseInRange(button, device))
        g_current.button[device] = button;
}
void IO_Mouse_ClearLastButton() {
    g_current.lastButton[0] = 0;
    // Only device 0 is cleared, since pending holds nothing for other devices.
    g_pending.lastButton = 0;
}
void IO_Mouse_SetLastButton(int button, int device) {
    if (MouseInRange(button, device))
        g_current.lastButton[device] = button;
}
bool IO_Mouse_Down(int button, int device) {
    return MouseInRange(button, device) && g_current.mouseHeld[MouseIndex(button, device)] != 0;
}
bool IO_Mouse_Pressed(int button, int device) {
    return MouseInRange(button, device) && g_current.mousePressed[MouseIndex(button, device)] != 0;
}
bool IO_Mouse_Released(int button, int device) {
    return MouseInRange(button, device) && g_current.mouseReleased[MouseIndex(button, device)] != 0;
}
bool IO_Wheel_Up(int device) {
    return static_cast<unsigned>(device) < kIODeviceCount && g_current.wheelUp[device] != 0;
}
bool IO_Wheel_Down(int device) {
    return static_cast<unsigned>(device) < kIODeviceCount && g_current.wheelDown[device] != 0;
}

void IO_Mouse_Clear(int button, int device) {
    if (!MouseInRange(button, device))
        return;
    const int i = MouseIndex(button, device);
    g_current.mouseHeld[i] = g_current.mousePressed[i] = g_current.mouseReleased[i] = 0;
    // Pending only stores device 0, where index i equals button - 1 and matches the pending
    // arrays. Other devices are cleared in the current record only.
    if (device == 0)
        g_pending.mouseHeld[i] = g_pending.mousePressed[i] = g_pending.mouseReleased[i] = 0;
}

// ---- key map and clearing

int32_t IO_KeyMap_Get(int key) {
    // A key outside 0..255 maps to itself.
    return KeyInRange(key) ? g_keyMap[key] : key;
}
void IO_KeyMap_Set(int key, int target) {
    if (KeyInRange(key))
        g_keyMap[key] = target;
}
void IO_KeyMap_Reset() {
    for (int i = 0; i < kIOKeyCount; ++i)
        g_keyMap[i] = i;
}

void IO_Clear() {
    g_current.text[0] = 0;
    g_textLength = 0;
    std::memcpy(g_pending.text, g_current.text, sizeof g_pending.text);
    IO_Keyboard_ClearAll();
    // Only device 0's buttons, wheel and flags are cleared. Devices 1..4 keep theirs.
    g_current.button[0] = g_current.lastButton[0] = 0;
    g_pending.button = g_pending.lastButton = 0;
    g_current.wheelUp[0] = g_current.wheelDown[0] = 0;
    g_pending.wheelUp = g_pending.wheelDown = 0;
    for (int b = 0; b < kIOButtonCount; ++b) {
        g_current.mouseHeld[b] = g_current.mousePressed[b] = g_current.mouseReleased[b] = 0;
        g_pending.mouseHeld[b] = g_pending.mousePressed[b] = g_pending.mouseReleased[b] = 0;
    }
}

// ---- virtual keys

VirtualKey *IO_VirtualKey_Add() {
    if (!g_virtualKeys)
        return nullptr;
    for (int i = 0; i < kIOVirtualKeyCount; ++i) {
        // A slot is free while its flags are 0. Until the caller sets flags, later calls return
        // the same slot.
        if (g_virtualKeys[i].flags == 0)
            return &g_virtualKeys[i];
    }
    return nullptr;
}

void IO_VirtualKey_Delete(int index) {
    if (g_virtualKeys && static_cast<unsigned>(index) < kIOVirtualKeyCount)
        g_virtualKeys[index].flags = 0;
}

VirtualKey *IO_VirtualKey_Get(int index) {
    return g_virtualKeys && static_cast<unsigned>(index) < kIOVirtualKeyCount ? &g_virtualKeys[index]
                                                                              : nullptr;
}

void IO_VirtualKey_ClearAll() {
    if (!g_virtualKeys)
        return;
    for (int i = 0; i < kIOVirtualKeyCount; ++i)
        g_virtualKeys[i].flags = 0;
}

IOTouch *IO_Touches() {
    return g_touches;
}

namespace {

// A named constant's value; the options file may spell it in capitals, the table holds it in
// lower case.
bool FindConstant(const char *name, int32_t &value) {
    // Tries the name as written first, then in lower case.
    const ScriptValue *found = Code_Constant_FindValue(name);
    if (found == nullptr) {
        std::string lower(name);
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        found = Code_Constant_FindValue(lower.c_str());
    }
    if (found == nullptr)
        return false;
    value = static_cast<int32_t>(found->real);
    return true;
}

} // namespace

void IO_VirtualKey_LoadIni(const IniFile &ini) {
    const int count = ini.ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    for (int i = 0; i < count; ++i) {
        VirtualKey *slot = IO_VirtualKey_Add();
        // Once the table is full, every remaining iteration finds no slot and skips its section.
        if (slot == nullptr)
            continue;
        const std::string section = "IO_BUTTON_" + std::to_string(i);
        const char *name = section.c_str();
        slot->left = ini.ReadInt(name, "X", 0);
        slot->top = ini.ReadInt(name, "Y", 0);
        slot->width = ini.ReadInt(name, "W", 0);
        slot->height = ini.ReadInt(name, "H", 0);
        slot->u = ini.ReadInt(name, "U", 0);
        slot->v = ini.ReadInt(name, "V", 0);
        // Right and bottom are exclusive edges. For example, X=10 and W=50 give right 60, so touch
        // x 59 is inside and 60 is outside.
        slot->right = slot->left + slot->width;
        slot->bottom = slot->top + slot->height;
        slot->key = 0;
        if (const char *key = ini.ReadString(name, "KEY", nullptr); key != nullptr) {
            int32_t value = 0;
            // A VK_ name looks up its constant and keeps the low byte. An MB_ name leaves key 0,
            // making the slot a mouse button. Any other text uses its first byte, so KEY=A gives
            // 65; an empty value or one starting with whitespace leaves 0.
            if (std::strncmp(key, "VK_", 3) == 0)
                slot->key = FindConstant(key, value) ? (value & 0xFF) : 0;
            else if (std::strncmp(key, "MB_", 3) == 0)
                slot->key = 0;
            else if (key[0] != '\0' && std::isspace(static_cast<unsigned char>(key[0])) == 0)
                slot->key = static_cast<unsigned char>(key[0]);
        }
        slot->button = 0;
        // Only MB_ names set a button. An unknown name leaves 0, and IO_VirtualKey_Update then
        // skips the slot unless it has a key.
        if (const char *button = ini.ReadString(name, "BUTTON", nullptr);
            button != nullptr && std::strncmp(button, "MB_", 3) == 0) {
            int32_t value = 0;
            if (FindConstant(button, value))
                slot->button = value;
        }
        // The slot is marked in use last. Only then does the next IO_VirtualKey_Add move on to
        // another slot.
        slot->flags = kVirtualKeyInUse;
    }
}

void IO_VirtualKey_Update() {
    if (!g_virtualKeys)
        return;
    int32_t windowW = 0, windowH = 0;
    if (g_hooks.windowSize != nullptr)
        g_hooks.windowSize(windowW, windowH);
    int32_t guiW = -1, guiH = -1;
    if (g_hooks.guiSize != nullptr)
        g_hooks.guiSize(guiW, guiH);
    // A GUI size the hook leaves at -1, or no hook at all, means GUI coordinates equal window
    // pixels.
    if (guiW == -1)
        guiW = windowW;
    if (guiH == -1)
        guiH = windowH;

    uint32_t mask = 0;
    for (IOTouch &touch : g_touches) {
        // Only touches with the top bit set are read, and each one read is cleared so it counts in
        // one update only.
        if ((static_cast<uint32_t>(touch.flags) & 0x80000000u) == 0)
            continue;
        // A window of no size maps no touch (the division would be undefined).
        if (windowW > 0 && windowH > 0) {
            // Scales window pixels to GUI coordinates in 64 bits. For example, x 400 in an
            // 800-wide window with a 1600-wide GUI gives 800.
            const int64_t tx = int64_t{touch.x} * guiW / windowW;
            const int64_t ty = int64_t{touch.y} * guiH / windowH;
            // The mask has 32 bits, so only slots 0..31 can be touched.
            for (int i = 0; i < 32; ++i) {
                const VirtualKey &slot = g_virtualKeys[i];
                if ((slot.flags & kVirtualKeyInUse) != 0 && slot.left <= tx && tx < slot.right &&
                    slot.top <= ty && ty < slot.bottom)
                    mask |= 1u << i;
            }
        }
        touch.flags = 0;
    }

    for (int i = 0; i < kIOVirtualKeyCount; ++i) {
        const VirtualKey &slot = g_virtualKeys[i];
        if ((slot.flags & kVirtualKeyInUse) == 0)
            continue;
        // Slots from 32 up get no bit, so they never add flags.
        const uint32_t bit = i < 32 ? 1u << i : 0;
        const bool now = (mask & bit) != 0;
        const bool changed = ((mask ^ g_previousMask) & bit) != 0;
        uint8_t *held = nullptr, *pressed = nullptr, *released = nullptr;
        if (slot.key != 0) {
            // A key slot outside 0..255, or a mouse slot without a button in 1..3, is skipped.
            if (!KeyInRange(slot.key))
                continue;
            held = &g_current.held[slot.key];
            pressed = &g_current.pressed[slot.key];
            released = &g_current.released[slot.key];
        } else {
            if (!MouseInRange(slot.button, 0))
                continue;
            // Mouse slots act on device 0, whose flag indexes are button - 1.
            held = &g_current.mouseHeld[slot.button - 1];
            pressed = &g_current.mousePressed[slot.button - 1];
            released = &g_current.mouseReleased[slot.button - 1];
        }
        *pressed |= static_cast<uint8_t>(now && changed);
        *held |= static_cast<uint8_t>(now && !changed);
        *released |= static_cast<uint8_t>(!now && changed);
    }
    g_previousMask = mask;
}

// ---- saved-game section

void IO_SaveState(IBuffer &buffer) {
    // The layout is the marker, the slot count (128), then per slot flags and index as 16-bit
    // values and ten 32-bit fields. IO_LoadState reads them back in this same order.
    WriteInt(buffer, kBufferS32, kIOSaveMarker);
    WriteInt(buffer, kBufferS32, kIOVirtualKeyCount);
    for (int i = 0; i < kIOVirtualKeyCount; ++i) {
        VirtualKey slot{};
        slot.index = static_cast<uint16_t>(i);
        // Before IO_Init the slots are written as free, each with its own index.
        if (g_virtualKeys)
            slot = g_virtualKeys[i];
        WriteInt(buffer, kBufferS16, static_cast<int16_t>(slot.flags));
        WriteInt(buffer, kBufferS16, static_cast<int16_t>(slot.index));
        for (int32_t field : {slot.left, slot.top, slot.right, slot.bottom, slot.width, slot.height, slot.u,
                              slot.v, slot.key, slot.button})
            WriteInt(buffer, kBufferS32, field);
    }
}

// The file is untrusted: a count the table can't hold or a short section is refused, and the
// table changes only once the whole section has been read. Slots the file doesn't name are
// free afterwards (the loaded game replaces the table), and each slot keeps its own position.
bool IO_LoadState(IBuffer &buffer) {
    int32_t marker = 0, count = 0;
    if (!ReadInt(buffer, kBufferS32, marker) || marker != kIOSaveMarker)
        return false;
    if (!ReadInt(buffer, kBufferS32, count) || count < 0 || count > kIOVirtualKeyCount)
        return false;
    // Slots from count to 127 stay zeroed (free). The index read from the file is not stored; each
    // slot keeps position i.
    VirtualKey loaded[kIOVirtualKeyCount]{};
    for (int i = 0; i < kIOVirtualKeyCount; ++i)
        loaded[i].index = static_cast<uint16_t>(i);
    for (int i = 0; i < count; ++i) {
        VirtualKey &slot = loaded[i];
        int32_t flags = 0, index = 0;
        if (!ReadInt(buffer, kBufferS16, flags) || !ReadInt(buffer, kBufferS16, index))
            return false;
        slot.flags = static_cast<uint16_t>(flags);
        for (int32_t *field : {&slot.left, &slot.top, &slot.right, &slot.bottom, &slot.width, &slot.height,
                               &slot.u, &slot.v, &slot.key, &slot.button}) {
            if (!ReadInt(buffer, kBufferS32, *field))
                return false;
        }
    }
    // A load before IO_Init allocates the table here.
    if (!g_virtualKeys)
        g_virtualKeys = std::make_unique<VirtualKey[]>(kIOVirtualKeyCount);
    std::memcpy(g_virtualKeys.get(), loaded, sizeof loaded);
    return true;
}

// ---- the window-message side

void IO_Win32_KeyDown(int key, bool repeat) {
    // The key is remapped before anything is stored. A mapped key outside 0..255 is ignored.
    const int k = IO_KeyMap_Get(key);
    if (!KeyInRange(k))
        return;
    g_pending.lastKey = g_pending.key = k;
    // Pressed is set only for the first down, not for auto-repeat or a key already held.
    if (g_pending.held[k] != 1 && !repeat)
        g_pending.pressed[k] = 1;
    g_pending.held[k] = 1;
}

void IO_Win32_KeyUp(int key) {
    const int k = IO_KeyMap_Get(key);
    if (!KeyInRange(k))
        return;
    if (g_pending.key == k)
        g_pending.key = 0;
    g_pending.held[k] = 0;
    // Dropping pressed here means a key pressed and released between two polls reaches scripts as
    // released only.
    g_pending.pressed[k] = 0;
    g_pending.released[k] = 1;
}

// A full text restarts with the character that arrived (nothing for a control character).
void IO_Win32_Char(uint32_t character) {
    const auto c = static_cast<uint16_t>(character);
    g_pending.lastChar = c;
    if (g_textLength >= kIOTextCapacity - 1)
        g_textLength = 0;
    // Backspace (8) removes the last character. Any other control character below 32 only updates
    // lastChar.
    if (c == 8) {
        if (g_textLength > 0)
            --g_textLength;
    } else if (c >= 32) {
        g_pending.text[g_textLength++] = c;
    }
    g_pending.text[g_textLength] = 0;
}

void IO_Win32_MouseMove(uint16_t x, uint16_t y) {
    g_pending.mouseX = x;
    g_pending.mouseY = y;
}

void IO_Win32_MouseDown(int button) {
    if (button < 1 || button > kIOButtonCount)
        return;
    g_pending.button = g_pending.lastButton = button;
    if (g_pending.mouseHeld[button - 1] == 0)
        g_pending.mousePressed[button - 1] = 1;
    g_pending.mouseHeld[button - 1] = 1;
}

void IO_Win32_MouseUp(int button) {
    if (button < 1 || button > kIOButtonCount)
        return;
    // Cleared whichever button went up, even if another is still held.
    g_pending.button = 0;
    g_pending.mouseHeld[button - 1] = 0;
    // As with keys, a click inside one poll interval shows only as released.
    g_pending.mousePressed[button - 1] = 0;
    g_pending.mouseReleased[button - 1] = 1;
}

void IO_Win32_WheelUp() {
    g_pending.wheelUp = 1;
}
void IO_Win32_WheelDown() {
    g_pending.wheelDown = 1;
}

void IO_Win32_CursorScreen(int32_t x, int32_t y) {
    g_pending.screenX = x;
    g_pending.screenY = y;
}

void IO_Win32_Poll() {
    // On the first poll, pending is overwritten with current. Values set on current before it
    // survive the copy back, and pending events that arrived earlier are dropped.
    if (g_firstPoll) {
        g_firstPoll = false;
        g_pending.lastChar = g_current.lastChar;
        std::memcpy(g_pending.text, g_current.text, sizeof g_pending.text);
        g_pending.lastKey = g_current.lastKey;
        g_pending.key = g_current.key;
        std::memcpy(g_pending.held, g_current.held, sizeof g_pending.held);
        std::memcpy(g_pending.pressed, g_current.pressed, sizeof g_pending.pressed);
        std::memcpy(g_pending.released, g_current.released, sizeof g_pending.released);
        g_pending.button = g_current.button[0];
        g_pending.lastButton = g_current.lastButton[0];
        std::memcpy(g_pending.mouseHeld, g_current.mouseHeld, sizeof g_pending.mouseHeld);
        std::memcpy(g_pending.mousePressed, g_current.mousePressed, sizeof g_pending.mousePressed);
        std::memcpy(g_pending.mouseReleased, g_current.mouseReleased, sizeof g_pending.mouseReleased);
        g_pending.wheelUp = g_current.wheelUp[0];
        g_pending.wheelDown = g_current.wheelDown[0];
    }
    g_current.screenX = g_pending.screenX;
    g_current.screenY = g_pending.screenY;

    // Level state such as text, positions, held flags, key and buttons is copied. Device 0's
    // position also goes to the per-device table the views read.
    g_current.lastChar = g_pending.lastChar;
    std::memcpy(g_current.text, g_pending.text, sizeof g_current.text);
    g_current.mouseX = g_deviceX[0] = g_pending.mouseX;
    g_current.mouseY = g_deviceY[0] = g_pending.mouseY;
    std::memcpy(g_current.held, g_pending.held, sizeof g_current.held);
    g_current.key = g_pending.key;
    g_current.lastKey = g_pending.lastKey;
    g_current.button[0] = g_pending.button;
    g_current.lastButton[0] = g_pending.lastButton;
    std::memcpy(g_current.mouseHeld, g_pending.mouseHeld, sizeof g_pending.mouseHeld);
    g_current.wheelUp[0] = g_pending.wheelUp;
    g_current.wheelDown[0] = g_pending.wheelDown;

    // Edges are ORed in rather than copied, so flags already set this step are kept. Pending edges
    // and the wheel are then zeroed, so each edge reaches the current record once.
    for (int k = 0; k < kIOKeyCount; ++k) {
        g_current.pressed[k] |= g_pending.pressed[k];
        g_current.released[k] |= g_pending.released[k];
    }
    for (int b = 0; b < kIOButtonCount; ++b) {
        g_current.mousePressed[b] |= g_pending.mousePressed[b];
        g_current.mouseReleased[b] |= g_pending.mouseReleased[b];
    }
    std::memset(g_pending.pressed, 0, sizeof g_pending.pressed);
    std::memset(g_pending.released, 0, sizeof g_pending.released);
    std::memset(g_pending.mousePressed, 0, sizeof g_pending.mousePressed);
    std::memset(g_pending.mouseReleased, 0, sizeof g_pending.mouseReleased);
    g_pending.wheelUp = g_pending.wheelDown = 0;
}
