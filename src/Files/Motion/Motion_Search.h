// Inside the motion routines: the first instance of a target, in the target's list order, that
// meets an area and passes a test, found through the collision index.
#pragma once

#include "Files/Motion/Motion_Main.h"

using MeetTest = bool (*)(CInstance *candidate, void *context);

// target: -3 (the room's active list), an instance id or an object index (its all-instances
// list). Only live instances whose box may meet the area are tested, in list order.
CInstance *Motion_FirstMeetingRaw(int target, float x1, float y1, float x2, float y2, MeetTest test,
                                  void *context);

template <typename Test>
CInstance *Motion_FirstMeeting(int target, float x1, float y1, float x2, float y2, Test &&test) {
    return Motion_FirstMeetingRaw(
        target, x1, y1, x2, y2,
        [](CInstance *candidate, void *context) { return (*static_cast<Test *>(context))(candidate); },
        &test);
}

// The instance placed at (x, y) for a test, and put back after it.
class ScopedPlace {
public:
    ScopedPlace(CInstance *instance, float x, float y)
        : m_instance(instance), m_x(instance->x), m_y(instance->y) {
        instance->SetPosition(x, y);
        if (instance->bboxDirty)
            instance->Compute_BoundingBox();
    }
    ~ScopedPlace() { m_instance->SetPosition(m_x, m_y); }
    ScopedPlace(const ScopedPlace &) = delete;
    ScopedPlace &operator=(const ScopedPlace &) = delete;

private:
    CInstance *m_instance;
    float m_x;
    float m_y;
};
