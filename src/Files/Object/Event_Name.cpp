// The event name tables and the two forms of an event's name.
#include "Files/Object/Event_Name.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The default for Event_ObjectName, so every object index gets "<undefined>" until another
// function is installed.
const char *NoObjectName(int) {
    return "<undefined>";
}

struct NamedNumber {
    int number;
    const char *name;
};

// Linear scan that returns the name of the first entry whose number matches; a number absent from
// the table gives "<unknown>".
const char *Lookup(const NamedNumber *table, int count, int number) {
    for (int i = 0; i < count; i++)
        if (table[i].number == number)
            return table[i].name;
    return "<unknown>";
}

// Takes the entry count from the array's own size, so the tables can grow without a separate count
// to keep in step.
template <int N> const char *Lookup(const NamedNumber (&table)[N], int number) {
    return Lookup(table, N, number);
}

constexpr NamedNumber kKeys[] = {
    {0, "<no key>"},   {1, "<any key>"},    {8, "<Backspace>"}, {9, "<Tab>"},      {13, "<Enter>"},
    {16, "<Shift>"},   {17, "<Ctrl>"},      {18, "<Alt>"},      {27, "<Escape>"},  {32, "<Space>"},
    {33, "<Page Up>"}, {34, "<Page Down>"}, {35, "<End>"},      {36, "<Home>"},    {37, "<Left>"},
    {38, "<Up>"},      {39, "<Right>"},     {40, "<Down>"},     {45, "<Insert>"},  {46, "<Delete>"},
    {106, "Keypad *"}, {107, "Keypad +"},   {109, "Keypad -"},  {110, "Keypad ."}, {111, "Keypad /"},
};

constexpr NamedNumber kMouse[] = {
    {0, "Left Button"},           {1, "Right Button"},
    {2, "Middle Button"},         {3, "No Button"},
    {4, "Left Pressed"},          {5, "Right Pressed"},
    {6, "Middle Pressed"},        {7, "Left Released"},
    {8, "Right Released"},        {9, "Middle Released"},
    {10, "Mouse Enter"},          {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},      {17, "Joystick 1 Right"},
    {18, "Joystick 1 Up"},        {19, "Joystick 1 Down"},
    {21, "Joystick 1 Button 1"},  {22, "Joystick 1 Button 2"},
    {23, "Joystick 1 Button 3"},  {24, "Joystick 1 Button 4"},
    {25, "Joystick 1 Button 5"},  {26, "Joystick 1 Button 6"},
    {27, "Joystick 1 Button 7"},  {28, "Joystick 1 Button 8"},
    {31, "Joystick 2 Left"},      {32, "Joystick 2 Right"},
    {33, "Joystick 2 Up"},        {34, "Joystick 2 Down"},
    {36, "Joystick 2 Button 1"},  {37, "Joystick 2 Button 2"},
    {38, "Joystick 2 Button 3"},  {39, "Joystick 2 Button 4"},
    {40, "Joystick 2 Button 5"},  {41, "Joystick 2 Button 6"},
    {42, "Joystick 2 Button 7"},  {43, "Joystick 2 Button 8"},
    {50, "Glob Left Button"},     {51, "Glob Right Button"},
    {52, "Glob Middle Button"},   {53, "Glob Left Pressed"},
    {54, "Glob Right Pressed"},   {55, "Glob Middle Pressed"},
    {56, "Glob Left Released"},   {57, "Glob Right Released"},
    {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"},
    {61, "Mouse Wheel Down"},
};

constexpr NamedNumber kOther[] = {
    {0, "Outside Room"},     {1, "Intersect Boundary"}, {2, "Game Start"},       {3, "Game End"},
    {4, "Room Start"},       {5, "Room End"},           {6, "No More Lives"},    {7, "Animation End"},
    {8, "End Of Path"},      {9, "No More Health"},     {10, "User Defined 0"},  {11, "User Defined 1"},
    {12, "User Defined 2"},  {13, "User Defined 3"},    {14, "User Defined 4"},  {15, "User Defined 5"},
    {16, "User Defined 6"},  {17, "User Defined 7"},    {18, "User Defined 8"},  {19, "User Defined 9"},
    {20, "User Defined 10"}, {21, "User Defined 11"},   {22, "User Defined 12"}, {23, "User Defined 13"},
    {24, "User Defined 14"}, {25, "User Defined 15"},   {30, "Close Button"},    {40, "Outside View 0"},
    {41, "Outside View 1"},  {42, "Outside View 2"},    {43, "Outside View 3"},  {44, "Outside View 4"},
    {45, "Outside View 5"},  {46, "Outside View 6"},    {47, "Outside View 7"},  {50, "Boundary View 0"},
    {51, "Boundary View 1"}, {52, "Boundary View 2"},   {53, "Boundary View 3"}, {54, "Boundary View 4"},
    {55, "Boundary View 5"}, {56, "Boundary View 6"},   {57, "Boundary View 7"},
};

// 64 and 65 have no name.
constexpr NamedNumber kAsync[] = {
    {60, "Image Loaded"}, {61, "Sound Loaded"}, {62, "HTTP"},  {63, "Dialog"}, {66, "IAP"},
    {67, "Cloud"},        {68, "Networking"},   {69, "Steam"}, {70, "Social"}, {71, "Push"},
};

// Shared result buffers: every string built by Format lands in g_text and every built key name in
// g_keyText, so a returned pointer stays valid only until the next call that writes the same
// buffer. Callers that keep a name must copy it first.
char g_text[512];
// Separate from g_text because a key name is passed as a %s argument to Format, which writes
// g_text; one buffer would have vsnprintf read from its own output.
char g_keyText[64];

// The format attribute lets GCC and Clang check each call's arguments against its format string;
// output longer than 511 characters is cut short by vsnprintf.
__attribute__((format(printf, 1, 2))) const char *Format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(g_text, sizeof g_text, format, args);
    va_end(args);
    return g_text;
}

// Only 1 and 2 get a prefix, so with Event_GetName type 3 number 1 gives "BeginStep", 2 gives
// "EndStep", and 0 or any other number gives plain "Step".
const char *StepPrefix(int number) {
    switch (number) {
    case 1:
        return "Begin";
    case 2:
        return "End";
    default:
        return "";
    }
}

// Both a null Event_ObjectName and a null name from it fall back to "<undefined>".
const char *ObjectName(int index) {
    const char *name = Event_ObjectName ? Event_ObjectName(index) : nullptr;
    return name ? name : "<undefined>";
}

// Numbers from 60 up go to the async table and lower ones to the other-event table; kOther has no
// entry at 60 or above, so no other-event name is hidden. For example 62 gives "HTTP", while 64
// gives "<unknown>" because kAsync has no entry for it.
const char *OtherOrAsyncName(int number) {
    return number >= 60 ? Event_AsyncName(number) : Event_OtherName(number);
}

} // namespace

// A replaceable callback; ObjectName reads it on each call, so a new function takes effect for all
// later names.
const char *(*Event_ObjectName)(int index) = NoObjectName;

// The ranges are tried in order before the table. 'A' (65) gives "A-key", 100 gives "Keypad-4"
// (100 - 96), and 115 gives "F4" (115 - 111).
const char *Event_KeyName(int key) {
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        std::snprintf(g_keyText, sizeof g_keyText, "%c-key", key);
        return g_keyText;
    }
    if (key >= 96 && key <= 105) {
        std::snprintf(g_keyText, sizeof g_keyText, "Keypad-%d", key - 96);
        return g_keyText;
    }
    if (key >= 112 && key <= 123) {
        std::snprintf(g_keyText, sizeof g_keyText, "F%d", key - 111);
        return g_keyText;
    }
    return Lookup(kKeys, key);
}

const char *Event_MouseName(int number) {
    return Lookup(kMouse, number);
}
const char *Event_OtherName(int number) {
    return Lookup(kOther, number);
}
const char *Event_AsyncName(int number) {
    return Lookup(kAsync, number);
}

// Long form for messages; types outside 0 to 10 give "<Unknown Event>".
const char *Event_GetDescription(int type, int number) {
    switch (type) {
    case 0:
        return "Create Event";
    case 1:
        return "Destroy Event";
    case 2:
        return Format("Alarm Event for alarm %d", number);
    case 3:
        // The number is printed directly after the text with %d, so number 1 gives " Step Event1".
        return Format(" Step Event%d", number);
    case 4:
        // Type 4 names an object through ObjectName, so the result depends on the installed
        // Event_ObjectName.
        return Format(" Step Event%s", ObjectName(number));
    case 5:
        return Format("Keyboard Event for %s Key", Event_KeyName(number));
    case 6:
        return Format("Mouse Event for %s", Event_MouseName(number));
    case 7:
        // The same 60 split as OtherOrAsyncName, with a different prefix for each table.
        if (number >= 60)
            return Format("Async Event: %s", Event_AsyncName(number));
        return Format("Other Event: %s", Event_OtherName(number));
    case 8:
        return "Draw Event";
    case 9:
        return Format("Key Press Event for %s Key", Event_KeyName(number));
    case 10:
        return Format("Key Release Event for %s Key", Event_KeyName(number));
    default:
        return "<Unknown Event>";
    }
}

// Short form: plain names come straight from the tables or g_keyText, and composed ones are built
// in g_text.
const char *Event_GetName(int type, int number) {
    switch (type) {
    case 0:
        return "Create";
    case 1:
        return "Destroy";
    case 2:
        return Format("Alarm %d", number);
    case 3:
        return Format("%sStep", StepPrefix(number));
    case 4:
        return ObjectName(number);
    case 5:
        return Event_KeyName(number);
    case 6:
        return Event_MouseName(number);
    case 7:
        return OtherOrAsyncName(number);
    case 8:
        return "Draw";
    case 9:
        return Format("press %s", Event_KeyName(number));
    case 10:
        return Format("release %s", Event_KeyName(number));
    default:
        return "<Unknown Event>";
    }
}
