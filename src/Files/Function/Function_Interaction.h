// The interaction family: messages, questions, text input and logins, file dialogs, the splash
// and show commands, the high-score builtins, and the keyboard, mouse and joystick builtins
// registered in its order.
#pragma once

// What the family asks of the input state and the run: installed at start-up. Every default
// answers as if no key, button or wheel were touched and no game were running. Leaving full
// screen, clearing the input and emptying the message queue go through the error and
// interpreter services, which already stand for them.
class IInteractionServices {
public:
    virtual ~IInteractionServices() = default;

    // Keys 0 to 255 (IO_Key_Down, IO_Key_Pressed, IO_Key_Released, IO_Key_Clear).
    virtual bool KeyDown(int /*key*/) { return false; }
    virtual bool KeyPressed(int /*key*/) { return false; }
    virtual bool KeyReleased(int /*key*/) { return false; }
    virtual void KeyClear(int /*key*/) {}
    virtual void KeyMapSet(int /*key*/, int /*mapped*/) {} // IO_KeyMap_Set
    virtual int KeyMapGet(int key) { return key; }         // IO_KeyMap_Get
    virtual void KeyMapReset() {}                          // IO_KeyMap_Reset
    // Buttons 1 to 3 of devices 0 to 4: held, went down this step, went up this step.
    virtual bool MouseDown(int /*button*/, int /*device*/) { return false; }
    virtual bool MousePressed(int /*button*/, int /*device*/) { return false; }
    virtual bool MouseReleased(int /*button*/, int /*device*/) { return false; }
    virtual void MouseClear(int /*button*/, int /*device*/) {} // IO_Mouse_Clear
    virtual bool WheelUp(int /*device*/) { return false; }
    virtual bool WheelDown(int /*device*/) { return false; }
    virtual void SetDoubleClick(bool /*enabled*/) {} // the mouse input's double-click flag
    virtual int Score() { return 0; }                // the built-in variable score
};

void Interaction_SetServices(IInteractionServices *services); // null restores the defaults
IInteractionServices &Interaction_Services();

// The caption of every dialog and message box: the game's display caption at registration,
// replaced by window_set_caption.
void Interaction_SetDialogCaption(const char *caption);
const char *Interaction_DialogCaption();

// The splash full-screen setting, and the in-main-window setting its opposite (show_video).
void Interaction_SetSplashShowFlags(bool fullscreen);

// The step's asynchronous stage completes the dialogs through the request list; this is the
// "Interaction.." step of the builtin registration, after HighScore_Load.
void Interaction_RegisterBuiltins();
