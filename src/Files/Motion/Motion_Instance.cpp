// Making, copying, changing and destroying instances, and deactivation and activation.
#include "Files/Code/Code_Error.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Instance_Services.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Event_Dispatch.h"

#include <vector>

// The rectangle and inside flag written by SetRegion at the start of each region call and read by
// Outside; it keeps the last call's values until the next region call.
ActivationRegionState ActivationRegion;

// The object is checked before the room, so a bad object index reports a runtime error even when
// there is no room, while a missing room returns null silently. creationDone becomes 1 only after
// the Create event returns.
CInstance *Instance_Create(int object, float x, float y) {
    if (!Object_Exists(object)) {
        Error_Runtime(Run_MessageWithNumber("Creating instance for non-existing object: ", object), false);
        return nullptr;
    }
    if (Run_Room == nullptr)
        return nullptr;
    CInstance *instance = Run_Room->AddInstance(x, y, object);
    PerformEvent_Instance(instance, instance, kEventCreate, 0);
    instance->creationDone = 1;
    return instance;
}

int Instance_CreateAndGetId(int object, float x, float y) {
    CInstance *instance = Instance_Create(object, x, y);
    return instance != nullptr ? instance->id : -1;
}

CInstance *Instance_Copy(CInstance *self, bool performCreate) {
    if (self == nullptr || Run_Room == nullptr)
        return nullptr;
    // AddInstance gives the copy its own id; it is saved so that it can be put back after CopyFrom
    // brings over self's fields.
    CInstance *copy = Run_Room->AddInstance(self->x, self->y, self->objectIndex);
    int32_t id = copy->id;
    copy->CopyFrom(*self, true);
    copy->id = id;
    // Without performCreate no Create event runs and creationDone is left as CopyFrom set it.
    if (performCreate) {
        PerformEvent_Instance(copy, copy, kEventCreate, 0);
        copy->creationDone = 1;
    }
    return copy;
}

namespace {

// A destroyed instance stays in the room until the stage ends, but its body leaves the physics
// world at once: the rest of the step's physics neither moves it nor raises collisions with it.
void MarkDestroyed(CInstance *instance) {
    instance->markedForDeletion = 1;
    if (instance->physicsBody != nullptr)
        Instance_Physics().WithdrawBody(instance->physicsBody);
}

} // namespace

void Instance_Destroy(CInstance *instance) {
    // destroyDone is set before the Destroy event, so a destroy of the same instance from inside
    // that event returns at once instead of running the event again. The instance is marked for
    // deletion only after the event ends.
    if (instance == nullptr || instance->destroyDone != 0)
        return;
    instance->destroyDone = 1;
    PerformEvent_Instance(instance, instance, kEventDestroy, 0);
    MarkDestroyed(instance);
}

void Instance_DestroyFromCode(CInstance *instance) {
    Instance_Destroy(instance);
}

void Instance_Change(CInstance *instance, int object, bool performEvents) {
    // The object is validated before the null and same-object checks, so a bad index errors even
    // for a null instance. Changing into the current object runs no events. The Destroy event is
    // skipped for an instance already destroyed, but the Create event still runs.
    if (!Object_Exists(object)) {
        Error_Runtime(Run_MessageWithNumber("Asking to change into non-existing object: ", object), false);
        return;
    }
    if (instance == nullptr || object == instance->objectIndex)
        return;
    if (performEvents && instance->destroyDone == 0)
        PerformEvent_Instance(instance, instance, kEventDestroy, 0);
    instance->ChangeObject(object);
    if (performEvents)
        PerformEvent_Instance(instance, instance, kEventCreate, 0);
}

void Instance_SetSprite(CInstance *instance, int sprite) {
    SpriteInfo info;
    // GetSprite serves only as an existence check here; info is not used.
    if (!Instance_Sprites().GetSprite(sprite, info)) {
        Error_Runtime(Run_MessageWithNumber("Setting instance to non-existing sprite: ", sprite), false);
        return;
    }
    if (instance != nullptr)
        instance->SetSprite(sprite);
}

namespace {

// The instances of the active list that contain the point, gathered before any event runs.
std::vector<CInstance *> AtPoint(float x, float y) {
    // Gathering the whole set first means instances that the Change events create or move do not
    // change which instances this call touches.
    std::vector<CInstance *> found;
    if (Run_Room != nullptr)
        for (CInstance *c = Run_Room->active.head; c != nullptr; c = c->next)
            if (Instance_IsLive(c) && c->CollisionPoint(x, y, true))
                found.push_back(c);
    return found;
}

} // namespace

void Instance_PositionDestroy(float x, float y) {
    if (Run_Room == nullptr)
        return;
    // Events may file new instances; the walk takes the next one after each event, as it stands.
    for (CInstance *c = Run_Room->active.head; c != nullptr; c = c->next) {
        // Only destroyDone filters the walk, so instances already destroyed are skipped. The order
        // of steps matches Instance_Destroy.
        if (c->destroyDone != 0 || !c->CollisionPoint(x, y, true))
            continue;
        c->destroyDone = 1;
        PerformEvent_Instance(c, c, kEventDestroy, 0);
        MarkDestroyed(c);
    }
}

void Instance_PositionChange(float x, float y, int object, bool performEvents) {
    if (!Object_Exists(object)) {
        Error_Runtime(Run_MessageWithNumber("Asking to change into non-existing object: ", object), false);
        return;
    }
    // The error check comes first, so an unknown object changes nothing even when instances are at
    // the point.
    for (CInstance *c : AtPoint(x, y))
        Instance_Change(c, object, performEvents);
}

// --- Deactivation and activation

namespace {

// Instances not deleted and (not) deactivated, from the active list and then the deactivated list.
std::vector<CInstance *> Collect(bool deactivated) {
    // Both lists are walked and filtered by the flag, not by list membership, because
    // Instance_Deactivate and Instance_Activate only set the flag and queue the instance with
    // ActivationList_Add.
    std::vector<CInstance *> picked;
    if (Run_Room == nullptr)
        return picked;
    picked.reserve(32);
    for (const CActiveList *list : {&Run_Room->active, &Run_Room->deactivated})
        for (CInstance *c = list->head; c != nullptr; c = c->next)
            if (c->markedForDeletion == 0 && (c->deactivated != 0) == deactivated)
                picked.push_back(c);
    return picked;
}

std::vector<CInstance *> CollectActive() {
    return Collect(false);
}

std::vector<CInstance *> CollectDeactivated() {
    return Collect(true);
}

bool OfObject(const CInstance *instance, int object) {
    // A target that is a parent object also matches instances of objects descending from it.
    return instance->objectIndex == object ||
           (instance->object != nullptr && instance->object->HasAncestor(object));
}

// Without a sprite or mask only the position is tested; otherwise the bounding box must lie wholly
// beyond an edge. Edges count as inside: with left 0 and width 100, right is 100, and a box whose
// left is 100 is not outside.
bool Outside(CInstance *c) {
    const ActivationRegionState &r = ActivationRegion;
    SpriteInfo info;
    bool shaped = Instance_Sprites().GetSprite(c->spriteIndex, info) ||
                  Instance_Sprites().GetSprite(c->maskIndex, info);
    if (!shaped)
        return c->x < r.left || c->x > r.right || c->y < r.top || c->y > r.bottom;
    if (c->bboxDirty)
        c->Compute_BoundingBox();
    return c->bboxRight < r.left || c->bboxLeft > r.right || c->bboxBottom < r.top || c->bboxTop > r.bottom;
}

void SetRegion(float left, float top, float width, float height, bool inside) {
    ActivationRegion.left = left;
    ActivationRegion.top = top;
    ActivationRegion.right = left + width;
    ActivationRegion.bottom = top + height;
    ActivationRegion.inside = inside;
}

} // namespace

void Instance_Deactivate(CInstance *instance) {
    // Deactivation only sets the flag and queues the instance; deleted instances are not refused
    // here.
    if (instance == nullptr)
        return;
    ActivationList_Add(instance);
    instance->deactivated = 1;
}

void Instance_Activate(CInstance *instance) {
    if (instance == nullptr)
        return;
    ActivationList_Add(instance);
    instance->deactivated = 0;
}

void Instance_DeactivateAll(CInstance *self, bool notme) {
    for (CInstance *c : CollectActive())
        Instance_Deactivate(c);
    // Self has just been deactivated with the rest and is queued again with its flag back at 0, so
    // the net result leaves it active.
    if (notme && self != nullptr && self->markedForDeletion == 0)
        Instance_Activate(self);
}

void Instance_DeactivateObject(CInstance *self, CInstance *other, int target) {
    // Self and other are deactivated without a liveness check; an id must name a live instance; an
    // object index must exist. Any other negative target does nothing. kTargetAll never spares
    // self.
    if (target == kTargetSelf || target == kTargetOther) {
        Instance_Deactivate(target == kTargetSelf ? self : other);
    } else if (target == kTargetAll) {
        Instance_DeactivateAll(self, false);
    } else if (target >= kFirstInstanceId) {
        CInstance *c = Instance_Find(target);
        if (Instance_IsLive(c))
            Instance_Deactivate(c);
    } else if (target >= 0 && Object_Exists(target)) {
        for (CInstance *c : CollectActive())
            if (OfObject(c, target))
                Instance_Deactivate(c);
    }
}

void Instance_DeactivateRegion(CInstance *self, float left, float top, float width, float height, bool inside,
                               bool notme) {
    SetRegion(left, top, width, height, inside);
    // With inside true, instances overlapping the region are deactivated; with inside false, only
    // those wholly outside it are.
    for (CInstance *c : CollectActive())
        if (Outside(c) != inside)
            Instance_Deactivate(c);
    // Self is re-activated only when its flag is set, whether by this call or an earlier one.
    if (notme && self != nullptr && self->markedForDeletion == 0 && self->deactivated != 0)
        Instance_Activate(self);
}

void Instance_ActivateAll() {
    for (CInstance *c : CollectDeactivated())
        Instance_Activate(c);
}

void Instance_ActivateObject(CInstance *self, CInstance *other, int target) {
    if (target == kTargetSelf || target == kTargetOther) {
        CInstance *c = target == kTargetSelf ? self : other;
        // Unlike the id path, self and other are activated without checking that they were
        // deactivated.
        if (c != nullptr && c->markedForDeletion == 0)
            Instance_Activate(c);
    } else if (target == kTargetAll) {
        Instance_ActivateAll();
    } else if (target >= kFirstInstanceId) {
        CInstance *c = Instance_Find(target);
        if (c != nullptr && c->markedForDeletion == 0 && c->deactivated != 0)
            Instance_Activate(c);
    } else if (target >= 0) {
        // Object indices are not checked for existence here. CollectDeactivated already leaves out
        // deleted instances.
        for (CInstance *c : CollectDeactivated())
            if (OfObject(c, target))
                Instance_Activate(c);
    }
}

void Instance_ActivateRegion(float left, float top, float width, float height, bool inside) {
    SetRegion(left, top, width, height, inside);
    // The same region rule as Instance_DeactivateRegion, applied to the deactivated instances.
    for (CInstance *c : CollectDeactivated())
        if (Outside(c) != inside)
            Instance_Activate(c);
}
