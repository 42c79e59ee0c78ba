/*
 * Checks the text produced for event types and numbers by Event_GetDescription and Event_GetName,
 * and the key code names from Event_KeyName. Collision naming goes through the Event_ObjectName
 * hook, which the test swaps for a stub and then restores.
 */
#include "Files/Object/Event_Name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    int type;
    int number;
    const char *description;
    const char *name;
};

// Stub object namer: only index 3 has a name, so the table covers both a named and an undefined
// collision partner.
const char *Wall(int index) {
    return index == 3 ? "wall" : "<undefined>";
}

TEST(Event_GetDescription, DescribesEveryEventKind) {
    // The hook is saved here and restored at the end; failed EXPECTs do not abort the loop, so the
    // restore still runs.
    const char *(*objectName)(int) = Event_ObjectName;
    Event_ObjectName = Wall;
    // Types 3 and 4 append the number or object name to " Step Event". Type 7 numbers from 62
    // upward are described as Async events, and types outside 0 to 10 give "<Unknown Event>".
    const NameCase cases[] = {
        {0, 0, "Create Event", "Create"},
        {1, 0, "Destroy Event", "Destroy"},
        {2, 11, "Alarm Event for alarm 11", "Alarm 11"},
        {3, 0, " Step Event0", "Step"},
        {3, 1, " Step Event1", "BeginStep"},
        {3, 2, " Step Event2", "EndStep"},
        {4, 3, " Step Eventwall", "wall"},
        {4, 9, " Step Event<undefined>", "<undefined>"},
        {5, 113, "Keyboard Event for F2 Key", "F2"},
        {5, 49, "Keyboard Event for 1-key Key", "1-key"},
        {5, 37, "Keyboard Event for <Left> Key", "<Left>"},
        {6, 25, "Mouse Event for Joystick 1 Button 5", "Joystick 1 Button 5"},
        {6, 20, "Mouse Event for <unknown>", "<unknown>"},
        {6, 62, "Mouse Event for <unknown>", "<unknown>"},
        {7, 5, "Other Event: Room End", "Room End"},
        {7, 25, "Other Event: User Defined 15", "User Defined 15"},
        {7, 58, "Other Event: <unknown>", "<unknown>"},
        {7, 62, "Async Event: HTTP", "HTTP"},
        {7, 64, "Async Event: <unknown>", "<unknown>"},
        {8, 0, "Draw Event", "Draw"},
        {9, 97, "Key Press Event for Keypad-1 Key", "press Keypad-1"},
        {10, 108, "Key Release Event for <unknown> Key", "release <unknown>"},
        {11, 0, "<Unknown Event>", "<Unknown Event>"},
        {-1, 0, "<Unknown Event>", "<Unknown Event>"},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "," + std::to_string(c.number));
        EXPECT_STREQ(Event_GetDescription(c.type, c.number), c.description);
        EXPECT_STREQ(Event_GetName(c.type, c.number), c.name);
    }
    Event_ObjectName = objectName;
}

TEST(Event_KeyName, NamesKeyCodes) {
    // Digits and letters (48 to 90) get a "-key" suffix, 96 to 111 are keypad keys, and 112 to 123
    // are F1 to F12. Codes 0 and 1 have their own names; 47, 124 and negative codes are unknown.
    const std::pair<int, const char *> cases[] = {
        {0, "<no key>"},    {1, "<any key>"},  {48, "0-key"},     {90, "Z-key"}, {96, "Keypad-0"},
        {105, "Keypad-9"},  {106, "Keypad *"}, {111, "Keypad /"}, {112, "F1"},   {123, "F12"},
        {124, "<unknown>"}, {47, "<unknown>"}, {-5, "<unknown>"},
    };
    for (const auto &[key, name] : cases)
        EXPECT_STREQ(Event_KeyName(key), name) << key;
}

} // namespace
