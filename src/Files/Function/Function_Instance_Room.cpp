// Room changes, game end, restart, save and load, transitions and sleep.
#include "Files/Base/Timing.h"
#include "Files/Function/Function_Motion_Builtins.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Run/Run_SaveGame.h"

using namespace motion_args;

void F_RoomGoto(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The room index is rounded, so 2.6 goes to room 3.
    Room_Goto(Rounded(args[0]));
}

void F_RoomGotoPrevious(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Room_GotoPrevious();
}

void F_RoomGotoNext(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Room_GotoNext();
}

void F_RoomPrevious(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Room_PreviousOf(Rounded(args[0])));
}

void F_RoomNext(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, Room_NextOf(Rounded(args[0])));
}

void F_RoomRestart(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Room_Restart();
}

void F_GameEnd(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Game_End();
}

void F_GameRestart(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    Game_Restart();
}

void F_GameLoad(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // A call with the wrong count or kind does nothing, and every form answers -1 whatever
    // happens.
    if (argc == 1 && ScriptValue_Kind(args[0]) == kKindString)
        Game_Load(ScriptValue_Chars(args[0]));
    ScriptValue_SetReal(result, -1);
}

void F_GameSave(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (argc == 1 && ScriptValue_Kind(args[0]) == kKindString)
        Game_Save(ScriptValue_Chars(args[0]));
    ScriptValue_SetReal(result, -1);
}

void F_GameSaveBuffer(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The buffer forms take a real buffer index, rounded.
    if (argc == 1 && ScriptValue_Kind(args[0]) == kKindReal)
        Game_SaveBuffer(Rounded(args[0]));
    ScriptValue_SetReal(result, -1);
}

void F_GameLoadBuffer(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (argc == 1 && ScriptValue_Kind(args[0]) == kKindReal)
        Game_LoadBuffer(Rounded(args[0]));
    ScriptValue_SetReal(result, -1);
}

void F_TransitionDefine(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // A hook left null counts as failure, so the answer is 0 without a call.
    bool (*define)(int, const char *) = Motion_Hooks.transitionDefine;
    Bool(result, define != nullptr && define(Rounded(args[0]), ScriptValue_Chars(args[1])));
}

void F_TransitionExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    bool (*exists)(int) = Motion_Hooks.transitionExists;
    Bool(result, exists != nullptr && exists(Rounded(args[0])));
}

void F_Sleep(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The argument is multiplied by 1000 and rounded to a 64-bit integer: 16.5 gives 16500.
    Timing_Wait(Real_RoundInt64(args[0].real * 1000.0));
}
