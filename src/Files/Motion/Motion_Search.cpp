// Searches over the instances a target names: the collision searches through the collision
// index, and the counting and finding walks.
#include "Files/Motion/Motion_Search.h"
#include "Files/Motion/Motion_CollisionIndex.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"

#include <algorithm>
#include <cmath>

namespace {

// Membership in an object's list is read from the instance's own links, one for each list it is
// filed in.
bool InObjectList(const CInstance *instance, const SLinkedList<CInstance> *list) {
    for (const ObjectLink &link : instance->objectLinks)
        if (link.list == list)
            return true;
    return false;
}

// Candidates of the current search; searches run no script code, so one buffer serves all.
std::vector<CInstance *> g_candidates;
// Filtered candidates of the current search, reused so each call keeps the vector's capacity.
std::vector<CInstance *> g_members;

} // namespace

// Visits the target's live instances in list order until visit returns true, and returns that
// instance. An id visits only itself, kTargetAll the room's active list, an object index its
// all-instances list; other negatives, a missing object or no room give null.
CInstance *Target_First(int target, bool (*visit)(CInstance *, void *), void *context) {
    if (target >= kFirstInstanceId) {
        CInstance *instance = Instance_Find(target);
        return Instance_IsLive(instance) && visit(instance, context) ? instance : nullptr;
    }
    if (target == kTargetAll) {
        if (Run_Room == nullptr)
            return nullptr;
        // The next one is taken after the visit: whatever the visit files after this one is met.
        for (CInstance *instance = Run_Room->active.head; instance != nullptr; instance = instance->next)
            if (Instance_IsLive(instance) && visit(instance, context))
                return instance;
        return nullptr;
    }
    CObject *object = target >= 0 ? Object_Data(target) : nullptr;
    if (object == nullptr)
        return nullptr;
    for (SLinkedListNode<CInstance> *node = object->AllInstances().Head(); node != nullptr; node = node->next)
        if (Instance_IsLive(node->value) && visit(node->value, context))
            return node->value;
    return nullptr;
}

CInstance *Motion_FirstMeetingRaw(int target, float x1, float y1, float x2, float y2, MeetTest test,
                                  void *context) {
    if (target >= kFirstInstanceId) {
        CInstance *instance = Instance_Find(target);
        return Instance_IsLive(instance) && test(instance, context) ? instance : nullptr;
    }
    // Exactly one of these is set: active for kTargetAll, list for an object index.
    const CActiveList *active = nullptr;
    const SLinkedList<CInstance> *list = nullptr;
    if (target == kTargetAll) {
        if (Run_Room == nullptr)
            return nullptr;
        active = &Run_Room->active;
    } else {
        CObject *object = target >= 0 ? Object_Data(target) : nullptr;
        if (object == nullptr)
            return nullptr;
        list = &object->AllInstances();
    }

    // The index yields instances whose boxes may meet the area, in no list order and possibly
    // outside the target.
    CollisionIndex_Candidates(x1, y1, x2, y2, g_candidates);
    std::vector<CInstance *> &members = g_members;
    members.clear();
    bool unordered = false; // a NaN depth has no place in the key order
    for (CInstance *c : g_candidates) {
        if (!Instance_IsLive(c))
            continue;
        // Keeps only members of the target: filed in the room's active list, or linked into the
        // object's list.
        if (active != nullptr ? c->filedIn != active : !InObjectList(c, list))
            continue;
        members.push_back(c);
        unordered |= active != nullptr && std::isnan(c->filedDepth);
    }
    if (members.empty())
        return nullptr;
    // With a NaN depth present, sorting cannot give list order, so the list is walked and each
    // entry looked up among the members; this costs members times list length.
    if (unordered) {
        // Rare: walk the list itself and test the members where they stand.
        for (CInstance *c = active->head; c != nullptr; c = c->next)
            if (std::find(members.begin(), members.end(), c) != members.end() && test(c, context))
                return c;
        return nullptr;
    }
    // A room list is ordered by filed depth, equal depths in filing order; an object list in the
    // order its instances joined.
    if (active != nullptr)
        std::sort(members.begin(), members.end(), [](const CInstance *a, const CInstance *b) {
            // Depth first, then filing stamp to break ties, which reproduces the room list's
            // order.
            return a->filedDepth < b->filedDepth ||
                   (a->filedDepth == b->filedDepth && a->fileStamp < b->fileStamp);
        });
    else
        std::sort(members.begin(), members.end(),
                  [](const CInstance *a, const CInstance *b) { return a->linkStamp < b->linkStamp; });
    // The test runs no script code, but copy out of the shared buffer all the same.
    for (size_t i = 0; i < members.size(); ++i)
        if (test(members[i], context))
            return members[i];
    return nullptr;
}

// For a point, the query box shrinks to the point itself, while the shape tests still use the
// original coordinates. With notme the caller is never returned.
CInstance *Instance_CollisionSearch(CInstance *self, CollisionShape shape, float x1, float y1, float x2,
                                    float y2, int target, bool precise, bool notme) {
    float ax1 = x1, ay1 = y1, ax2 = x2, ay2 = y2;
    if (shape == CollisionShape::Point) {
        ax2 = x1;
        ay2 = y1;
    }
    return Motion_FirstMeeting(target, ax1, ay1, ax2, ay2, [&](CInstance *c) {
        if (notme && c == self)
            return false;
        switch (shape) {
        case CollisionShape::Point:
            return c->CollisionPoint(x1, y1, precise);
        case CollisionShape::Rectangle:
            return c->CollisionRectangle(x1, y1, x2, y2, precise);
        case CollisionShape::Ellipse:
            return c->CollisionEllipse(x1, y1, x2, y2, precise);
        case CollisionShape::Line:
            return c->CollisionLine(x1, y1, x2, y2, precise);
        }
        return false;
    });
}

// Counts n down as the target is visited, so n = 2 returns the third live instance. For an id only
// n = 0 finds it. A negative n finds nothing, because the count never reaches zero.
CInstance *Instance_FindNth(int target, int n) {
    if (target >= kFirstInstanceId) {
        CInstance *instance = Instance_Find(target);
        return n == 0 && Instance_IsLive(instance) ? instance : nullptr;
    }
    if (target != kTargetAll && target < 0)
        return nullptr;
    struct Count {
        int left;
    } count{n};
    return Target_First(
        target, [](CInstance *, void *c) { return static_cast<Count *>(c)->left-- == 0; }, &count);
}

// Ids give null here. Squared distances are compared strictly, so the first instance in list order
// wins a tie. Nearest starts from 1e8, so instances 10000 pixels away or more are never chosen;
// furthest starts from -1 and takes any instance.
CInstance *Instance_Nearest(float x, float y, int target, bool furthest) {
    if (target != kTargetAll && target < 0)
        return nullptr;
    if (target >= kFirstInstanceId)
        return nullptr; // an id names no list to search
    struct Best {
        double x, y, distance;
        CInstance *found;
        bool furthest, single;
    } best{x, y, furthest ? -1.0 : 100000000.0, nullptr, furthest, target != kTargetAll};
    Target_First(
        target,
        [](CInstance *c, void *context) {
            auto &b = *static_cast<Best *>(context);
            double dx = double(c->x) - b.x, dy = double(c->y) - b.y;
            double d = dx * dx + dy * dy;
            // For an object target the squared distance is rounded to float before the comparison,
            // so close values can tie.
            if (b.single)
                d = float(d);
            if (b.furthest ? d > b.distance : d < b.distance) {
                b.distance = d;
                b.found = c;
            }
            // Returning false keeps the walk going over every instance.
            return false;
        },
        &best);
    return best.found;
}

int Instance_Number(int target) {
    if (target >= kFirstInstanceId)
        return Instance_IsLive(Instance_Find(target)) ? 1 : 0;
    if (target != kTargetAll && target < 0)
        return 0;
    int count = 0;
    Target_First(
        target,
        [](CInstance *, void *c) {
            ++*static_cast<int *>(c);
            return false;
        },
        &count);
    // For an object index, live instances in Instance_ChangeList with that object index count as
    // well.
    if (target >= 0)
        for (CInstance *changed : Instance_ChangeList)
            if (Instance_IsLive(changed) && changed->objectIndex == target)
                ++count;
    return count;
}

bool Instance_PendingActivationOfObject(int object) {
    for (CInstance *instance : ActivationChangeList)
        if (Instance_IsLive(instance) && instance->objectIndex == object)
            return true;
    return false;
}

// self and other are only checked for being live. An object also counts as existing when an
// instance of it waits in ActivationChangeList.
bool Instance_TargetExists(CInstance *self, CInstance *other, int target) {
    if (target == kTargetSelf)
        return Instance_IsLive(self);
    if (target == kTargetOther)
        return Instance_IsLive(other);
    if (target != kTargetAll && target < 0)
        return false;
    if (target >= kFirstInstanceId)
        return Instance_IsLive(Instance_Find(target));
    if (Target_First(
            target, [](CInstance *, void *) { return true; }, nullptr) != nullptr)
        return true;
    return target >= 0 && Instance_PendingActivationOfObject(target);
}
