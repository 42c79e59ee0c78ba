// The fixture of the interaction tests: the scripted dialog back end, input and error services
// that record what the builtins asked of them, the log, and the asynchronous stage run by hand.
#pragma once

#include "FunctionCall.h"
#include "http/EventMap.h"

#include "Files/Base/Console.h"
#include "Files/Base/Dialog.h"
#include "Files/Code/Code_ErrorServices.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/IO_Http.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace dialogtest {

// Keys and buttons a test holds; what the builtins cleared.
class FakeInput : public IInteractionServices {
public:
    // Key state comes from the test's sets, and KeyReleased is always false. Clearing is recorded
    // but does not remove the key from the sets.
    bool KeyDown(int key) override { return held.count(key) > 0; }
    bool KeyPressed(int key) override { return pressed.count(key) > 0; }
    bool KeyReleased(int) override { return false; }
    void KeyClear(int key) override { clearedKeys.push_back(key); }
    void KeyMapSet(int key, int mapped) override { keyMap[key] = mapped; }
    // A key with no mapping maps to itself.
    int KeyMapGet(int key) override { return keyMap.count(key) > 0 ? keyMap[key] : key; }
    void KeyMapReset() override { keyMap.clear(); }
    // Only device 0 has buttons and a wheel.
    bool MouseDown(int button, int device) override { return device == 0 && buttons.count(button) > 0; }
    void MouseClear(int button, int device) override { clearedButtons.push_back({button, device}); }
    bool WheelUp(int device) override { return device == 0 && wheelUp; }
    void SetDoubleClick(bool enabled) override { doubleClick = enabled; }
    int Score() override { return score; }

    std::set<int> held, pressed, buttons;
    std::map<int, int> keyMap;
    std::vector<int> clearedKeys;
    std::vector<std::pair<int, int>> clearedButtons;
    bool wheelUp = false;
    // -1 means SetDoubleClick was never called; a call stores 0 or 1.
    int doubleClick = -1;
    int score = 0;
};

// Counts how often the builtins asked to leave fullscreen or clear input.
class CountingServices : public IErrorServices {
public:
    void LeaveFullscreen() override { ++leftFullscreen; }
    void ClearInput() override { ++clearedInput; }
    int leftFullscreen = 0;
    int clearedInput = 0;
};

// One recorded asynchronous event: its number and the values taken from its map.
struct Event : EventValues {
    int number = 0;
};

class DialogTest : public ::testing::Test {
protected:
    // The builtins are registered only when "show_message" is not yet known, so repeated setups do
    // not register them twice. State left by an earlier test in data structures and the scripted
    // dialogs is cleared before the fakes are installed. Console output is silenced and collected
    // into log.
    void SetUp() override {
        int id;
        if (!Function_FindId("show_message", &id))
            Interaction_RegisterBuiltins();
        DS_FreeAll();
        Dialog_SetBackend(nullptr);
        dialogs().Reset();
        Interaction_SetServices(&input);
        Error_SetServices(&services);
        Console_SetQuiet(true);
        Console_SetListener(Collect, this);
    }
    // Undoes SetUp so later tests see no fakes, listener or pending requests.
    void TearDown() override {
        Http_Shutdown();
        DS_FreeAll();
        dialogs().Reset();
        Interaction_SetServices(nullptr);
        Error_SetServices(nullptr);
        Console_SetListener(nullptr, nullptr);
        Console_SetQuiet(false);
    }

    static CScriptedDialogBackend &dialogs() { return Dialog_ScriptedBackend(); }

    // The asynchronous stage of one step.
    int CompleteRequests() { return Http_CompleteRequests(RecordEvent, this); }

    // A substring search, so a test can check one message among everything logged.
    bool Logged(const std::string &text) const { return log.find(text) != std::string::npos; }

    FakeInput input;
    CountingServices services;
    std::vector<Event> events;
    std::string log;

private:
    // Callback for Http_CompleteRequests: the context is the running test, and each completed
    // request adds its number and map values to events.
    static void RecordEvent(int number, int32_t map, void *context) {
        Event e;
        e.number = number;
        e.values = CopyEventMap(map);
        static_cast<DialogTest *>(context)->events.push_back(e);
    }
    // Console listener that appends each message to the test's log.
    static void Collect(const tagIConsole *, const char *text, void *context) {
        static_cast<DialogTest *>(context)->log += text;
    }
};

} // namespace dialogtest
