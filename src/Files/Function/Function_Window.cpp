// The window's title and id, the program's priority and the clipboard's text.
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Misc_Builtins.h"
#include "Host/Host_Clipboard.h"
#include "Host/Host_Priority.h"
#include "Host/Host_Window.h"
#include "Platform/RealConvert.h"

#include <string>

namespace {

CHostWindow *g_window = nullptr;

} // namespace

void Misc_SetMainWindow(CHostWindow *window) {
    g_window = window;
}

void Misc_Shutdown() {
    HostClipboard_Shutdown();
}

// Decided here: the window's handle is the host window's id, a small unsigned number that
// identifies it to the input events; there is no other handle a script could use here.
void F_WindowHandle(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, g_window != nullptr ? g_window->Id() : 0);
}

// The process keeps its class: only the calling thread's priority goes down, and the levels
// above normal (high, real time) stay at normal.
void F_SetProgramPriority(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    int32_t level = Real_RoundInt32(args[0].real);
    HostPriority_Set(level >= -3 && level <= 0 ? level : 0);
}

void F_SetApplicationTitle(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (ScriptValue_Kind(args[0]) == kKindString && g_window != nullptr)
        g_window->SetCaption(ScriptValue_Chars(args[0]));
}

void F_ClipboardHasText(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, HostClipboard_HasText());
}

void F_ClipboardSetText(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    HostClipboard_SetText(ScriptValue_Chars(args[0]));
}

void F_ClipboardGetText(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    std::string text = HostClipboard_GetText();
    ScriptValue_SetString(result, text.c_str(), text.size());
}
