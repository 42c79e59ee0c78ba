// Error reports of a real run: the interpreter's frames, the event being performed, the names of
// objects and timelines, and the window and input around the dialog.
#include "Native/Run_Errors.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_ExecFrames.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Event_Name.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Options_Main.h"
#include "Files/Run/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Native/Run_Program.h"

namespace {

class CRunErrorServices final : public CVMErrorServices {
public:
    bool m_headless = false;

    void LeaveFullscreen() override { Graphics_LeaveFullscreen(); }
    // RefreshDebugger stays empty until the debugger window exists.
    void ClearInput() override { IO_Clear(); }
    void PostQuit() override { Run_PostQuit(); }
    bool AbortOnEveryError() override { return Options_IsOn(OPTION_ABORT_ON_ERROR); }
    bool CanAskUser() override { return !m_headless; }

    int CurrentActionNumber() override { return Event_Action; }
    ErrorEvent CurrentEvent() override {
        ErrorEvent event;
        event.type = Event_Type;
        event.number = Event_Number;
        event.objectIndex = Event_Object;
        return event;
    }
    std::string EventDescription(int type, int number) override { return Event_GetDescription(type, number); }
    std::string ObjectName(int index) override { return Object_Name(index); }
    std::string TimeLineName(int index) override { return TimeLine_GetName(index); }
};

CRunErrorServices g_services;

} // namespace

void Run_InstallErrorServices(bool headless) {
    g_services.m_headless = headless;
    Error_SetServices(&g_services);
}

void Run_RemoveErrorServices() {
    Error_SetServices(nullptr);
}
