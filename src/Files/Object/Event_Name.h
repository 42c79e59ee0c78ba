// Display names of events: the long description of error reports and the short name of event code.
#pragma once

// Both results live in one static buffer of 512 bytes (formatted key names in one of 64 bytes)
// that the next call overwrites.
const char *Event_GetDescription(int type, int number); // "Keyboard Event for <Left> Key"
const char *Event_GetName(int type, int number);        // "press <Left>", as event code is named

// The names of the tables, "<unknown>" outside them.
const char *Event_KeyName(int key);
const char *Event_MouseName(int number);
const char *Event_OtherName(int number);
const char *Event_AsyncName(int number); // Other numbers 60 to 71

// The name of an object by index ("<undefined>" for none), set by the object list when it exists.
extern const char *(*Event_ObjectName)(int index);
