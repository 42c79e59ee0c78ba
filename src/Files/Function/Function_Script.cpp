// The script and timeline builtins: a script's text, running a script by index with arguments,
// and timelines edited at run time.
#include "Files/Function/Function_Script.h"
#include "Files/Function/Function_Resource.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <iterator>

namespace {

int Index(const ScriptValue &value) {
    return Real_RoundInt32(value.real);
}

void F_ScriptGetText(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const CScript *script = Script_Data(Index(args[0]));
    ScriptValue_SetString(result, script != nullptr ? script->GetText() : "");
}

// Decided here: a call with no argument at all reports the missing script, as a bad first
// argument does.
void F_ScriptExecute(ScriptValue &result, CInstance *self, CInstance *other, int argc, ScriptValue *args) {
    if (argc < 1 || ScriptValue_Kind(args[0]) != kKindReal || !Script_Exists(Index(args[0]))) {
        Error_Runtime("Trying to execute non-existing script.", false);
        return;
    }
    // The script itself counts among the 16 values: at most 15 arguments pass.
    const int count = std::min(argc, kArgumentSlotCount) - 1;
    ScriptValue returned{};
    if (!Script_Perform(Index(args[0]), self, other, count, &returned, args + 1)) {
        Error_Runtime(Code_ErrorText != nullptr ? Code_ErrorText : "", false);
        Code_ErrorFlag = 0;
    }
    ScriptValue_Free(&result);
    result = returned; // the script's value moves into the result
}

constexpr BuiltinRow kScriptBuiltins[] = {
    {"script_get_text", F_ScriptGetText, 1},
    {"script_execute", F_ScriptExecute, kArgCountAny},
};
static_assert(std::size(kScriptBuiltins) == 2);

void F_TimelineAdd(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, -1);
}

void F_TimelineDelete(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const int index = Index(args[0]);
    if (!TimeLine_Exists(index)) {
        Error_Runtime("Trying to delete non-existing timeline.", false);
        return;
    }
    ScriptValue_SetReal(result, TimeLine_Delete(index) ? 1 : 0);
}

void F_TimelineMomentClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CTimeLine *timeline = TimeLine_Data(Index(args[0])))
        timeline->ClearMoment(Index(args[1]));
}

void F_TimelineClear(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (CTimeLine *timeline = TimeLine_Data(Index(args[0])))
        timeline->Clear();
}

void F_TimelineMomentAddScript(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    CTimeLine *timeline = TimeLine_Data(Index(args[0]));
    if (timeline == nullptr)
        return;
    // A moment already at the step runs the script from now on, in place of what it ran.
    const int step = Index(args[1]);
    timeline->ClearMoment(step);
    timeline->InsertMoment(step, Index(args[2]));
}

constexpr BuiltinRow kTimelineBuiltins[] = {
    {"timeline_add", F_TimelineAdd, 0},
    {"timeline_delete", F_TimelineDelete, 1},
    {"timeline_moment_clear", F_TimelineMomentClear, 2},
    {"timeline_clear", F_TimelineClear, 1},
    {"timeline_moment_add_script", F_TimelineMomentAddScript, 3},
};
static_assert(std::size(kTimelineBuiltins) == 5);

} // namespace

void ResourceScript_SetRows() {
    Resource_SetFamilyRows(ResourceFamily::Script, kScriptBuiltins);
}

void ResourceTimeline_SetRows() {
    Resource_SetFamilyRows(ResourceFamily::TimeLine, kTimelineBuiltins);
}
