// Joysticks and gamepads over SDL.
#include "Host/Host_Gamepad.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool g_started = false;
bool g_available = false;

// The two numbered joysticks: the first two devices SDL lists, opened on first use.
constexpr int kJoystickNumbers = 2;
SDL_Joystick *g_joysticks[kJoystickNumbers] = {};

struct PadSlot {
    SDL_GameController *pad = nullptr;
    SDL_JoystickID id = -1;
    uint16_t sentLeft = 0, sentRight = 0;
    uint32_t sentAt = 0;
};
PadSlot g_slots[kHostGamepadSlots];

// A rumble lasts this long unless sent again; the pads are told again well before it runs out,
// so a strength holds until the game changes it.
constexpr uint32_t kRumbleMilliseconds = 2000;
constexpr uint32_t kRumbleRefreshMilliseconds = 1000;

// Returns the cached handle for the joystick at SDL device index `number`, opening it on first
// use, or null when SDL is unavailable, `number` is outside 0..1, or no device is listed at that
// index. It calls HostJoystick_Init, so the first joystick query also starts SDL.
SDL_Joystick *OpenJoystick(int number) {
    if (!HostJoystick_Init() || number < 0 || number >= kJoystickNumbers)
        return nullptr;
    // A reference into the table, so closing or reopening below updates the cached entry itself.
    SDL_Joystick *&joystick = g_joysticks[number];
    // The cached handle is kept only while it is attached and is still the device SDL lists at
    // this index. For example, if device 0 is unplugged, the old device 1 moves to index 0, the
    // instance ids at index 1 no longer match, and that entry is reopened.
    if (joystick != nullptr && SDL_JoystickGetAttached(joystick) == SDL_TRUE) {
        // Still the device at that position? An earlier one may have gone.
        if (number < SDL_NumJoysticks() &&
            SDL_JoystickGetDeviceInstanceID(number) == SDL_JoystickInstanceID(joystick))
            return joystick;
    }
    // A stale or detached handle is closed before it is replaced, so it is not leaked.
    if (joystick != nullptr)
        SDL_JoystickClose(joystick);
    // The entry stays null when fewer devices are listed; the next call tries again.
    joystick = number < SDL_NumJoysticks() ? SDL_JoystickOpen(number) : nullptr;
    return joystick;
}

// Each of the eight SDL hat directions becomes hundredths of a degree clockwise from up, in steps
// of 4500. Centred, or any other bit combination, gives kHostPovCentred.
uint32_t PovFromHat(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kHostPovCentred;
    }
}

// Besides closing the controller, resetting the slot to its defaults sets id to -1 and clears the
// remembered rumble, so the next pad in this slot starts fresh.
void CloseSlot(PadSlot &slot) {
    if (slot.pad != nullptr)
        SDL_GameControllerClose(slot.pad);
    slot = PadSlot{};
}

// Lets UpdateSlots skip a device that already sits in some slot, so the same pad is never opened
// twice.
bool Held(SDL_JoystickID id) {
    return std::any_of(std::begin(g_slots), std::end(g_slots),
                       [id](const PadSlot &slot) { return slot.id == id; });
}

// Pads keep their slot while attached; a new pad takes the lowest free slot, as the pad driver
// numbers its users.
void UpdateSlots() {
    // Detached pads are freed first, so their slots count as free in the second pass and a
    // replugged pad can take back the lowest slot.
    for (PadSlot &slot : g_slots)
        if (slot.pad != nullptr && SDL_GameControllerGetAttached(slot.pad) != SDL_TRUE)
            CloseSlot(slot);
    // Devices are visited in SDL's order. Each game controller not already held goes into the
    // lowest free slot: with slots 0 and 2 taken, the next pad gets slot 1.
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device) {
        if (SDL_IsGameController(device) != SDL_TRUE || Held(SDL_JoystickGetDeviceInstanceID(device)))
            continue;
        auto free = std::find_if(std::begin(g_slots), std::end(g_slots),
                                 [](const PadSlot &slot) { return slot.pad == nullptr; });
        // All four slots are full, so no later device can be placed.
        if (free == std::end(g_slots))
            return;
        SDL_GameController *pad = SDL_GameControllerOpen(device);
        // A failed open leaves the slot free for the next device in the list.
        if (pad == nullptr)
            continue;
        free->pad = pad;
        // The instance id is stored rather than the device index, because indices shift as devices
        // come and go while the id stays fixed.
        free->id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    }
}

// Flips Y axes so positive is up. -32768 has no positive int16 counterpart, so it maps to 32767.
int16_t Negate(int16_t value) {
    return value == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-value);
}

// Scales 0..32767 to 0..255, rounding to nearest; negative values clamp to 0. For example, 16384
// gives (4177920 + 16383) / 32767 = 128, and 32767 gives 255.
uint8_t TriggerByte(int16_t value) {
    const int v = std::clamp<int>(value, 0, 32767);
    return static_cast<uint8_t>((v * 255 + 16383) / 32767);
}

// --- virtual devices ---------------------------------------------------------------------------

struct VirtualDevice {
    SDL_Joystick *joystick = nullptr;
    uint16_t rumbleLeft = 0, rumbleRight = 0;
};
// A handle is an index into this vector. Detach only nulls the joystick and never removes an
// entry, so handles stay stable until Shutdown clears the vector. unique_ptr keeps each device at
// a fixed address as the vector grows, which matters because SDL holds that address as rumble
// userdata.
std::vector<std::unique_ptr<VirtualDevice>> g_virtual;

// SDL calls this when rumble is requested on a virtual device. It stores the strengths for
// HostVirtual_Rumble, and returning 0 reports success.
int SDLCALL VirtualRumble(void *userdata, Uint16 low, Uint16 high) {
    auto *device = static_cast<VirtualDevice *>(userdata);
    device->rumbleLeft = low;
    device->rumbleRight = high;
    return 0;
}

// Maps a handle to its device, or null when out of range. Detached devices are still returned,
// with a null joystick.
VirtualDevice *Virtual(int handle) {
    if (handle < 0 || handle >= static_cast<int>(g_virtual.size()))
        return nullptr;
    return g_virtual[static_cast<size_t>(handle)].get();
}

} // namespace

bool HostJoystick_Init() {
    if (!g_started) {
        g_started = true;
        // Pads keep reporting while the window is in the background, as the pad driver does.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // g_started stays true even when SDL fails, so later calls return false at once without
        // retrying until Shutdown resets both flags.
        g_available = SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
        if (g_available) {
            // The devices are polled once a step (HostJoystick_Update); as events they would
            // only pile up in the queue when no window empties it.
            SDL_JoystickEventState(SDL_IGNORE);
            SDL_GameControllerEventState(SDL_IGNORE);
        }
    }
    return g_available;
}

// Unlike Init, this never starts SDL, so Update does nothing until something has called Init.
bool HostJoystick_Available() {
    return g_started && g_available;
}

void HostJoystick_Shutdown() {
    if (!g_started)
        return;
    // Order matters: slots, numbered joysticks and virtual devices are closed before the subsystem
    // quits. Virtual devices are detached before the vector is cleared, because SDL's rumble
    // userdata points into it.
    for (PadSlot &slot : g_slots)
        CloseSlot(slot);
    for (SDL_Joystick *&joystick : g_joysticks) {
        if (joystick != nullptr)
            SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    for (size_t i = 0; i < g_virtual.size(); ++i)
        HostVirtual_Detach(static_cast<int>(i));
    g_virtual.clear();
    if (g_available)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    g_started = false;
    g_available = false;
}

// Events are ignored, so SDL_JoystickUpdate is what refreshes device state. It runs before
// UpdateSlots so attachment checks see current data.
void HostJoystick_Update() {
    if (!HostJoystick_Available())
        return;
    SDL_JoystickUpdate();
    UpdateSlots();
}

bool HostJoystick_Caps(int number, HostJoystickCaps &caps) {
    SDL_Joystick *joystick = OpenJoystick(number);
    if (joystick == nullptr)
        return false;
    const char *name = SDL_JoystickName(joystick);
    // The name is truncated to fit the 128-byte field and always NUL-terminated; a null name
    // becomes empty.
    SDL_strlcpy(caps.name, name != nullptr ? name : "", sizeof caps.name);
    caps.axes = std::clamp(SDL_JoystickNumAxes(joystick), 0, kHostJoystickAxes);
    // Counts are clamped to what the structures can report: 6 axes and 32 button bits. Only the
    // presence of a hat is reported.
    caps.buttons = std::clamp(SDL_JoystickNumButtons(joystick), 0, 32);
    caps.hasPov = SDL_JoystickNumHats(joystick) > 0;
    return true;
}

bool HostJoystick_Pos(int number, HostJoystickPos &pos) {
    SDL_Joystick *joystick = OpenJoystick(number);
    if (joystick == nullptr)
        return false;
    const int axes = std::min(SDL_JoystickNumAxes(joystick), kHostJoystickAxes);
    for (int a = 0; a < kHostJoystickAxes; ++a)
        pos.axis[a] = static_cast<uint32_t>((a < axes ? SDL_JoystickGetAxis(joystick, a) : 0) + 32768);
    pos.buttons = 0;
    const int buttons = std::min(SDL_JoystickNumButtons(joystick), 32);
    // Button b sets bit b; buttons past the 32nd are dropped.
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(joystick, b) != 0)
            pos.buttons |= uint32_t(1) << b;
    // Only the first hat is read.
    pos.pov =
        SDL_JoystickNumHats(joystick) > 0 ? PovFromHat(SDL_JoystickGetHat(joystick, 0)) : kHostPovCentred;
    return true;
}

int HostGamepad_SubType(int slot) {
    if (slot < 0 || slot >= kHostGamepadSlots || g_slots[slot].pad == nullptr)
        return 0;
    // Return values follow the numbering documented in the header; 7 is never produced.
    switch (SDL_JoystickGetType(SDL_GameControllerGetJoystick(g_slots[slot].pad))) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
        return 1;
    case SDL_JOYSTICK_TYPE_WHEEL:
        return 2;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK:
        return 3;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
        return 4;
    case SDL_JOYSTICK_TYPE_DANCE_PAD:
        return 5;
    case SDL_JOYSTICK_TYPE_GUITAR:
        return 6;
    case SDL_JOYSTICK_TYPE_DRUM_KIT:
        return 8;
    default:
        return 0;
    }
}

bool HostGamepad_State(int slot, HostGamepadState &state) {
    if (slot < 0 || slot >= kHostGamepadSlots || g_slots[slot].pad == nullptr)
        return false;
    SDL_GameController *pad = g_slots[slot].pad;
    // A detached pad reads as absent here, but its slot is freed only by HostJoystick_Update.
    if (SDL_GameControllerGetAttached(pad) != SDL_TRUE)
        return false;
    // Buttons missing from this table, such as guide, never set a bit.
    static constexpr struct {
        SDL_GameControllerButton button;
        uint16_t bit;
    } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kHostPadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kHostPadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kHostPadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kHostPadRight},
        {SDL_CONTROLLER_BUTTON_START, kHostPadStart},
        {SDL_CONTROLLER_BUTTON_BACK, kHostPadBack},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kHostPadLeftStick},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kHostPadRightStick},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kHostPadLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kHostPadRightShoulder},
        {SDL_CONTROLLER_BUTTON_A, kHostPadA},
        {SDL_CONTROLLER_BUTTON_B, kHostPadB},
        {SDL_CONTROLLER_BUTTON_X, kHostPadX},
        {SDL_CONTROLLER_BUTTON_Y, kHostPadY},
    };
    // Cleared first because bits are only ever ORed in.
    state.buttons = 0;
    for (const auto &entry : kButtons)
        if (SDL_GameControllerGetButton(pad, entry.button) != 0)
            state.buttons = static_cast<uint16_t>(state.buttons | entry.bit);
    state.leftTrigger = TriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    state.rightTrigger = TriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    state.leftX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.leftY = Negate(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    state.rightX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
    state.rightY = Negate(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}

// The send is skipped when the strengths match the last ones sent and either both are zero (a
// stopped motor stays stopped) or under 1000 ms have passed. Example: 30000/0 sent at t=5000; the
// same call at 5600 is skipped, and at 6000 it is re-sent, lasting to 8000. Unsigned subtraction
// keeps this correct when the tick count wraps.
void HostGamepad_SetVibration(int slot, uint16_t left, uint16_t right) {
    if (slot < 0 || slot >= kHostGamepadSlots || g_slots[slot].pad == nullptr)
        return;
    PadSlot &pad = g_slots[slot];
    const uint32_t now = SDL_GetTicks();
    const bool same = left == pad.sentLeft && right == pad.sentRight;
    if (same && ((left == 0 && right == 0) || now - pad.sentAt < kRumbleRefreshMilliseconds))
        return;
    SDL_GameControllerRumble(pad.pad, left, right, kRumbleMilliseconds);
    // The remembered strengths update whether or not the pad accepted the rumble.
    pad.sentLeft = left;
    pad.sentRight = right;
    pad.sentAt = now;
}

int HostVirtual_Attach(bool gamepad, int axes, int buttons, int hats, const char *name) {
    if (!HostJoystick_Init())
        return -1;
    // The device is allocated before attaching so its address can serve as SDL's userdata for
    // VirtualRumble.
    auto device = std::make_unique<VirtualDevice>();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<Uint16>(gamepad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN);
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.name = name;
    desc.userdata = device.get();
    desc.Rumble = VirtualRumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        return -1;
    // Opening is required because the Set functions need a joystick handle. If the open fails, the
    // device is detached again and unique_ptr frees the record.
    device->joystick = SDL_JoystickOpen(index);
    if (device->joystick == nullptr) {
        SDL_JoystickDetachVirtual(index);
        return -1;
    }
    g_virtual.push_back(std::move(device));
    // The new handle is the index of the entry just pushed.
    return static_cast<int>(g_virtual.size()) - 1;
}

void HostVirtual_Detach(int handle) {
    VirtualDevice *device = Virtual(handle);
    if (device == nullptr || device->joystick == nullptr)
        return;
    // The instance id is read before closing. The loop then finds the device by id, because
    // SDL_JoystickDetachVirtual takes a device index, and indices may have shifted since
    // attaching.
    const SDL_JoystickID id = SDL_JoystickInstanceID(device->joystick);
    SDL_JoystickClose(device->joystick);
    // The entry stays in the vector, so this handle is never reused; later calls on it do nothing.
    device->joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
}

void HostVirtual_SetAxis(int handle, int axis, int16_t value) {
    // Bad or detached handles are ignored.
    if (VirtualDevice *device = Virtual(handle); device != nullptr && device->joystick != nullptr)
        SDL_JoystickSetVirtualAxis(device->joystick, axis, value);
}

void HostVirtual_SetButton(int handle, int button, bool down) {
    if (VirtualDevice *device = Virtual(handle); device != nullptr && device->joystick != nullptr)
        SDL_JoystickSetVirtualButton(device->joystick, button, down ? 1 : 0);
}

void HostVirtual_SetHat(int handle, int hat, uint8_t bits) {
    if (VirtualDevice *device = Virtual(handle); device != nullptr && device->joystick != nullptr)
        SDL_JoystickSetVirtualHat(device->joystick, hat, bits);
}

// Gives 0,0 for an unknown handle. A detached device still reports the last strengths it received.
void HostVirtual_Rumble(int handle, uint16_t &left, uint16_t &right) {
    VirtualDevice *device = Virtual(handle);
    left = device != nullptr ? device->rumbleLeft : 0;
    right = device != nullptr ? device->rumbleRight : 0;
}
