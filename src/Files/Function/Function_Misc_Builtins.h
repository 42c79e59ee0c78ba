// The builtins of the "Misc.." family, shared by its part files and its registrar. A builtin is
// named F_ and its script name in camel case; only the builtin table calls them.
#pragma once

#include "Files/Code/Code_Function.h"

#include <type_traits>

using Builtin = std::remove_pointer_t<BuiltinRoutine>;

// Function_Event.cpp
Builtin F_EventInherited, F_EventPerform, F_EventUser, F_EventPerformObject;

// Function_External.cpp
Builtin F_ExternalDefine, F_ExternalCall, F_ExternalFree;
// The registrar gives external_define0 to external_define4 three to seven arguments, and
// external_define5 to external_define8 three each.
Builtin F_ExternalDefine0, F_ExternalDefine1, F_ExternalDefine2, F_ExternalDefine3, F_ExternalDefine4,
    F_ExternalDefine5, F_ExternalDefine6, F_ExternalDefine7, F_ExternalDefine8;
// Each external_callN is registered with N + 1 arguments.
Builtin F_ExternalCall0, F_ExternalCall1, F_ExternalCall2, F_ExternalCall3, F_ExternalCall4, F_ExternalCall5,
    F_ExternalCall6, F_ExternalCall7, F_ExternalCall8;

// Function_Window.cpp
Builtin F_WindowHandle, F_SetProgramPriority, F_SetApplicationTitle;
// Misc_Shutdown gives back the hold on the video system that these clipboard builtins rely on.
Builtin F_ClipboardHasText, F_ClipboardSetText, F_ClipboardGetText;

// Function_Debug.cpp
Builtin F_ShowDebugMessage, F_ShowDebugOverlay;

// Function_Variable.cpp
Builtin F_VariableGlobalExists, F_VariableGlobalGet, F_VariableGlobalArrayGet, F_VariableGlobalArray2Get,
    F_VariableGlobalSet, F_VariableGlobalArraySet, F_VariableGlobalArray2Set;
// Declared, and registered, in the same order as their global counterparts.
Builtin F_VariableLocalExists, F_VariableLocalGet, F_VariableLocalArrayGet, F_VariableLocalArray2Get,
    F_VariableLocalSet, F_VariableLocalArraySet, F_VariableLocalArray2Set;

// Function_Date.cpp
Builtin F_DateCurrentDatetime, F_DateCurrentDate, F_DateCurrentTime;
// date_create_datetime takes six arguments; the date and time forms take three each.
Builtin F_DateCreateDatetime, F_DateCreateDate, F_DateCreateTime;
Builtin F_DateValidDatetime, F_DateValidDate, F_DateValidTime;
// Each increment builtin is registered with two arguments, and each getter below with one.
Builtin F_DateIncYear, F_DateIncMonth, F_DateIncWeek, F_DateIncDay, F_DateIncHour, F_DateIncMinute,
    F_DateIncSecond;
Builtin F_DateGetYear, F_DateGetMonth, F_DateGetWeek, F_DateGetDay, F_DateGetHour, F_DateGetMinute,
    F_DateGetSecond, F_DateGetWeekday, F_DateGetDayOfYear, F_DateGetHourOfYear, F_DateGetMinuteOfYear,
    F_DateGetSecondOfYear;
// Each span builtin is registered with two arguments.
Builtin F_DateYearSpan, F_DateMonthSpan, F_DateWeekSpan, F_DateDaySpan, F_DateHourSpan, F_DateMinuteSpan,
    F_DateSecondSpan;
// The compare builtins take two arguments; date_date_of and date_time_of take one.
Builtin F_DateCompareDatetime, F_DateCompareDate, F_DateCompareTime, F_DateDateOf, F_DateTimeOf;
Builtin F_DateDatetimeString, F_DateDateString, F_DateTimeString;
Builtin F_DateDaysInMonth, F_DateDaysInYear, F_DateLeapYear, F_DateIsToday;
