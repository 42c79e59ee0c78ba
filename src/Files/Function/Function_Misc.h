// The "Misc.." builtins: events, external calls, the window and the clipboard, variables by
// name, debug output, and dates.
#pragma once

class CHostWindow;
class CInstance;

// Function_Misc_Register.cpp
// Registers the family in its fixed order; the external-call builtins only while the run
// allows external calls (Run_ExternalCallsForbidden clear).
void Misc_RegisterBuiltins();

// Function_Event.cpp
// The event dispatch that event_perform and its kin go through. An
// empty member performs nothing, as for an event that no object defines.
struct MiscEventHooks {
    // The event found through the object's parent chain, performed on self.
    void (*perform)(CInstance *self, CInstance *other, int object, int type, int number) = nullptr;
    // The same with self's own object.
    void (*performInstance)(CInstance *self, CInstance *other, int type, int number) = nullptr;
};
// The runner's PerformEvent and PerformEvent_Instance at start; {} removes them.
void Misc_SetEventHooks(const MiscEventHooks &hooks);

// Function_Window.cpp
// The main window whose title set_application_title sets and whose id window_handle answers;
// null (the start) leaves the title alone and answers 0.
void Misc_SetMainWindow(CHostWindow *window);
void Misc_Shutdown(); // gives back the clipboard's hold on the video system
