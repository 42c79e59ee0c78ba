// The step's keyboard and mouse stages.
#include "Files/Run/IO_Events.h"

#include "Files/Object/Instance_Class.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Run/IO_Main.h"

namespace {

// Keys below 8 are not scanned. Numbers 0 and 1 serve as the "no key" and "any key" events.
constexpr int kFirstKey = 8;
constexpr int kNoKey = 0;
constexpr int kAnyKey = 1;

constexpr int kMouseNoButton = 3;
// Button 2 gives event 5.
constexpr int kMouseFirstPressed = 4;  // + button - 1
constexpr int kMouseFirstReleased = 7; // + button - 1
constexpr int kMouseEnter = 10;
constexpr int kMouseLeave = 11;
constexpr int kMouseGlobalPressed = 12;
constexpr int kMouseGlobalReleased = 13;
// Button 3 gives event 52.
constexpr int kMouseGlobalHeld = 50;         // + button - 1
constexpr int kMouseGlobalFirstPressed = 53; // + button - 1
constexpr int kMouseGlobalFirstReleased = 56;
constexpr int kMouseWheelUp = 60;
constexpr int kMouseWheelDown = 61;

// Kept from the previous mouse stage for Enter and Leave.
int g_previousX = 0;
int g_previousY = 0;

struct Point {
    float x, y;
};

struct Move {
    Point now, before;
};

bool Contains(CInstance *instance, const Point &point) {
    return instance->CollisionPoint(point.x, point.y, true);
}

// The context must point to a Point.
bool Under(CInstance *instance, void *context) {
    return Contains(instance, *static_cast<const Point *>(context));
}

// The context must point to a Move. Inside now and outside before counts as entering.
bool Entered(CInstance *instance, void *context) {
    const Move &move = *static_cast<const Move *>(context);
    return Contains(instance, move.now) && !Contains(instance, move.before);
}

bool Left(CInstance *instance, void *context) {
    const Move &move = *static_cast<const Move *>(context);
    return Contains(instance, move.before) && !Contains(instance, move.now);
}

} // namespace

void Keyboard_StepEvents() {
    bool anyHeld = false, anyPressed = false, anyReleased = false;
    for (int key = kFirstKey; key < kIOKeyCount; ++key) {
        const bool pressed = IO_Key_Pressed(key);
        // A key pressed this step counts as held, so its Keyboard event fires on the press step
        // too.
        if (IO_Key_Down(key) || pressed) {
            anyHeld = true;
            Event_DispatchListed(kEventKeyboard, key);
        }
        if (pressed) {
            anyPressed = true;
            Event_DispatchListed(kEventKeyPress, key);
        }
        if (IO_Key_Released(key)) {
            anyReleased = true;
            Event_DispatchListed(kEventKeyRelease, key);
        }
    }
    // After the per-key passes, exactly one of "any key" or "no key" is dispatched for each kind.
    Event_DispatchListed(kEventKeyboard, anyHeld ? kAnyKey : kNoKey);
    Event_DispatchListed(kEventKeyPress, anyPressed ? kAnyKey : kNoKey);
    Event_DispatchListed(kEventKeyRelease, anyReleased ? kAnyKey : kNoKey);
}

void Mouse_StepEvents(int roomX, int roomY) {
    // The previous position is captured before the globals are overwritten.
    Move move{{float(roomX), float(roomY)}, {float(g_previousX), float(g_previousY)}};
    g_previousX = roomX;
    g_previousY = roomY;

    bool anyHeld = false;
    for (int button = 1; button <= kIOButtonCount; ++button) {
        if (IO_Mouse_Down(button, 0) || IO_Mouse_Pressed(button, 0)) {
            anyHeld = true;
            // Button 1 gives event 0 and is tested against the current position. The global Held
            // event below has no test.
            Event_DispatchMouse(button - 1, Under, &move.now);
            Event_DispatchMouse(kMouseGlobalHeld + button - 1);
        }
    }
    // No Button fires only when no button was held or pressed this step.
    if (!anyHeld)
        Event_DispatchMouse(kMouseNoButton, Under, &move.now);
    for (int button = 1; button <= kIOButtonCount; ++button) {
        if (!IO_Mouse_Pressed(button, 0))
            continue;
        Event_DispatchMouse(kMouseFirstPressed + button - 1, Under, &move.now);
        // Runs once per pressed button, so two buttons pressed in one step dispatch it twice.
        Event_DispatchMouse(kMouseGlobalPressed);
        Event_DispatchMouse(kMouseGlobalFirstPressed + button - 1);
    }
    for (int button = 1; button <= kIOButtonCount; ++button) {
        if (!IO_Mouse_Released(button, 0))
            continue;
        Event_DispatchMouse(kMouseFirstReleased + button - 1, Under, &move.now);
        Event_DispatchMouse(kMouseGlobalReleased);
        Event_DispatchMouse(kMouseGlobalFirstReleased + button - 1);
    }
    // An instance under both positions, or neither, gets neither event.
    Event_DispatchMouse(kMouseEnter, Entered, &move);
    Event_DispatchMouse(kMouseLeave, Left, &move);
    // The wheel events are global and have no position test.
    if (IO_Wheel_Up(0))
        Event_DispatchMouse(kMouseWheelUp);
    if (IO_Wheel_Down(0))
        Event_DispatchMouse(kMouseWheelDown);
}
