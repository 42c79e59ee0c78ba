// The builtins of the motion family, shared by its part files and its registrar. A builtin is
// named F_ and its script name in camel case; only the builtin table calls them.
#pragma once

#include "Files/Code/Code_Function.h"

#include <type_traits>

using Builtin = std::remove_pointer_t<BuiltinRoutine>;

// Function_Motion.cpp
Builtin F_MoveRandom, F_PlaceFree, F_PlaceEmpty, F_PlaceMeeting, F_PlaceSnapped, F_MoveSnap,
    F_MoveTowardsPoint, F_MoveContact, F_MoveContactSolid, F_MoveContactAll, F_MoveOutsideSolid,
    F_MoveOutsideAll, F_MoveBounce, F_MoveBounceAll, F_MoveWrap, F_MotionSet, F_MotionAdd, F_DistanceToPoint,
    F_DistanceToObject, F_PathStart, F_PathEnd;

// Function_Motion_Planning.cpp
Builtin F_MpLinearStep, F_MpLinearPath, F_MpLinearStepObject, F_MpLinearPathObject, F_MpPotentialSettings,
    F_MpPotentialStep, F_MpPotentialPath, F_MpPotentialStepObject, F_MpPotentialPathObject;
Builtin F_MpGridCreate, F_MpGridDestroy, F_MpGridClearAll, F_MpGridClearCell, F_MpGridClearRectangle,
    F_MpGridAddCell, F_MpGridAddRectangle, F_MpGridAddInstances, F_MpGridPath, F_MpGridDraw;

// Function_Instance.cpp
Builtin F_CollisionPoint, F_CollisionRectangle, F_CollisionCircle, F_CollisionEllipse, F_CollisionLine;
Builtin F_InstanceFind, F_InstanceExists, F_InstanceNumber, F_InstancePosition, F_InstanceNearest,
    F_InstanceFurthest, F_InstancePlace, F_InstanceCreate, F_InstanceCopy, F_InstanceChange,
    F_InstanceDestroy, F_InstanceSprite;
Builtin F_PositionEmpty, F_PositionMeeting, F_PositionDestroy, F_PositionChange;
Builtin F_InstanceDeactivateAll, F_InstanceDeactivateObject, F_InstanceDeactivateRegion,
    F_InstanceActivateAll, F_InstanceActivateObject, F_InstanceActivateRegion;

// Function_Instance_Room.cpp
Builtin F_RoomGoto, F_RoomGotoPrevious, F_RoomGotoNext, F_RoomPrevious, F_RoomNext, F_RoomRestart, F_GameEnd,
    F_GameRestart, F_GameLoad, F_GameSave, F_GameSaveBuffer, F_GameLoadBuffer, F_TransitionDefine,
    F_TransitionExists, F_Sleep;

#include "Files/Code/Code_Main.h"
#include "Platform/RealConvert.h"

// The argument conversions of the family: positions and sizes single precision, counts and
// indices rounded (ties to even) or truncated, flags true from 0.5.
namespace motion_args {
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
    return float(v.real) >= 0.5f;
}
inline void Bool(ScriptValue &result, bool value) {
    ScriptValue_SetReal(result, value ? 1.0 : 0.0);
}
} // namespace motion_args
