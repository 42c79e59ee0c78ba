// Debug output: messages to the debug-message console and the frame profiler overlay.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Misc_Builtins.h"
#include "Files/Option/Options_Main.h"

#include <string>

namespace {

constexpr int kShowOverlay = 2; // the show-overlay bit of the runner's debug options

} // namespace

// Decided here: a real or an array prints as string() would show it ("5", "0.25", "{ 1,2 }").
void F_ShowDebugMessage(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    std::string text = ScriptValue_Text(args[0]);
    ErrorConsole.Output("%s\n", text.c_str());
}

void F_ShowDebugOverlay(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (ScriptValue_Kind(args[0]) != kKindReal)
        return;
    if (args[0].real > 0.5)
        Run_DebugOverlay |= kShowOverlay;
    else
        Run_DebugOverlay &= ~kShowOverlay;
}
