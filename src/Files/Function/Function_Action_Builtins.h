// The builtins of the action family, shared by its part files and its registrar, with the
// conventions every action follows.
#pragma once

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Instance_Class.h"
#include "Platform/RealConvert.h"

#include <cstdint>
#include <string>
#include <type_traits>

using ActionBuiltin = std::remove_pointer_t<BuiltinRoutine>;

// Function_Action_Motion.cpp
ActionBuiltin F_ActionSetRelative, F_ActionMove, F_ActionSetMotion, F_ActionSetHSpeed, F_ActionSetVSpeed,
    F_ActionSetGravity, F_ActionSetFriction, F_ActionMovePoint, F_ActionMoveTo, F_ActionMoveStart,
    F_ActionMoveRandom, F_ActionSnap, F_ActionWrap, F_ActionReverseXDir, F_ActionReverseYDir,
    F_ActionMoveContact, F_ActionBounce, F_ActionPath, F_ActionPathEnd, F_ActionPathPosition,
    F_ActionPathSpeed, F_ActionLinearStep, F_ActionPotentialStep, F_ActionNothing;

// Function_Action_Game.cpp
ActionBuiltin F_ActionCreateObject, F_ActionCreateObjectMotion, F_ActionCreateObjectRandom,
    F_ActionChangeObject, F_ActionKillObject, F_ActionKillPosition, F_ActionSetSprite, F_ActionSpriteSet,
    F_ActionSpriteTransform, F_ActionSpriteColour, F_ActionSound, F_ActionEndSound, F_ActionIfSound,
    F_ActionPreviousRoom, F_ActionNextRoom, F_ActionCurrentRoom, F_ActionAnotherRoom, F_ActionIfPreviousRoom,
    F_ActionIfNextRoom, F_ActionEndGame, F_ActionRestartGame, F_ActionSaveGame, F_ActionLoadGame,
    F_ActionSetAlarm, F_ActionSleep, F_ActionSetTimeline, F_ActionSetTimelinePosition,
    F_ActionSetTimelineSpeed, F_ActionTimelineSet, F_ActionTimelineStart, F_ActionTimelinePause,
    F_ActionTimelineStop, F_ActionMessage, F_ActionShowInfo, F_ActionShowVideo, F_ActionSetCursor,
    F_ActionWebpage, F_ActionFullscreen, F_ActionSnapshot, F_ActionEffect, F_ActionCdPlay, F_ActionCdStop,
    F_ActionCdPause, F_ActionCdResume, F_ActionCdPresent, F_ActionCdPlaying, F_ActionReplaceSprite,
    F_ActionReplaceSound, F_ActionReplaceBackground;
std::string Action_MessageText(const ScriptValue &value); // what action_message shows
bool Action_OpenWebpage(const char *address);             // false when refused or not started

// Function_Action_Particle.cpp
ActionBuiltin F_ActionPartsystCreate, F_ActionPartsystDestroy, F_ActionPartsystClear,
    F_ActionParttypeCreateOld, F_ActionParttypeCreate, F_ActionParttypeColour, F_ActionParttypeLife,
    F_ActionParttypeSpeed, F_ActionParttypeGravity, F_ActionParttypeSecondary, F_ActionPartemitCreate,
    F_ActionPartemitDestroy, F_ActionPartemitBurst, F_ActionPartemitStream;

// Function_Action_Draw.cpp
ActionBuiltin F_ActionIfEmpty, F_ActionIfCollision, F_ActionIfObject, F_ActionIfNumber, F_ActionIfDice,
    F_ActionIfQuestion, F_ActionIfMouse, F_ActionIfAligned, F_ActionIf, F_ActionIfVariable, F_ActionIfScore,
    F_ActionIfLife, F_ActionIfHealth, F_ActionSetScore, F_ActionDrawScore, F_ActionSetLife, F_ActionDrawLife,
    F_ActionDrawLifeImages, F_ActionSetHealth, F_ActionDrawHealth, F_ActionSetCaption, F_ActionHighscoreShow,
    F_ActionHighscoreClear, F_ActionDrawSprite, F_ActionDrawBackground, F_ActionDrawText,
    F_ActionDrawTextTransformed, F_ActionDrawRectangle, F_ActionDrawGradientHor, F_ActionDrawGradientVert,
    F_ActionDrawEllipse, F_ActionDrawEllipseGradient, F_ActionDrawLine, F_ActionDrawArrow,
    F_ActionDrawVariable, F_ActionColour, F_ActionFont, F_ActionExecuteScript, F_ActionInherited;
std::string Action_VariableText(const ScriptValue &value); // what action_draw_variable draws

// The particle system of the particle actions and its 16 type and 16 emitter slots, each an
// index of the system's tables or -1.
constexpr int kActionParticleSlots = 16;
struct ActionParticleState {
    int32_t system = -1;
    int32_t types[kActionParticleSlots] = {};
    int32_t emitters[kActionParticleSlots] = {};
};
extern ActionParticleState Action_Particles;

// The argument conventions: instance fields single precision (a relative argument narrowed
// first, then added), indices rounded (ties to even) or truncated, flags true from 0.5.
namespace action_args {
inline float Single(const ScriptValue &v) {
    return float(v.real);
}
inline int32_t Rounded(const ScriptValue &v) {
    return Real_RoundInt32(v.real);
}
inline int32_t Truncated(const ScriptValue &v) {
    return Real_TruncInt32(v.real);
}
inline bool Flag(const ScriptValue &v) {
    return v.real >= 0.5;
}
inline bool Relative() {
    return Action_Relative != 0;
}
// The field's new value: the argument, or the field plus the argument when relative.
inline float Relative(float current, const ScriptValue &v) {
    return Relative() ? current + Single(v) : Single(v);
}
// A position argument: relative to the instance's own x or y when the flag is set.
inline float PositionX(const CInstance *self, const ScriptValue &v) {
    return Relative() && self != nullptr ? self->x + Single(v) : Single(v);
}
inline float PositionY(const CInstance *self, const ScriptValue &v) {
    return Relative() && self != nullptr ? self->y + Single(v) : Single(v);
}
inline void Answer(ScriptValue &result, bool value) {
    ScriptValue_SetReal(result, value ? 1.0 : 0.0);
}
} // namespace action_args
