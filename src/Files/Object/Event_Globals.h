// The event being performed, as the built-in variables event_type, event_number, event_object
// and event_action read it, and the action-relative flag that argument_relative reads.
#pragma once

#include <cstdint>

constexpr int32_t kEventTypeTimeLine = 100000; // event_type while a timeline moment runs

extern int32_t Event_Type;
extern int32_t Event_Number;
extern int32_t Event_Object; // the object that defines the event (a timeline's index for moments)
extern int32_t Event_Action; // index of the action being run within its event

// Set by the relative action builtins; cleared while an object event's code runs.
extern uint8_t Action_Relative;

// The three event globals, put back when the holder goes out of scope.
class CSavedEvent {
public:
    CSavedEvent() : m_type(Event_Type), m_number(Event_Number), m_object(Event_Object) {}
    ~CSavedEvent() {
        Event_Type = m_type;
        Event_Number = m_number;
        Event_Object = m_object;
    }
    CSavedEvent(const CSavedEvent &) = delete;
    CSavedEvent &operator=(const CSavedEvent &) = delete;

private:
    int32_t m_type;
    int32_t m_number;
    int32_t m_object;
};
