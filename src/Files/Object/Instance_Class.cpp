// CInstance: construction, object links, motion setters, the carry copy and removal.
#include "Files/Object/Instance_Class.h"

#include "Files/Code/Code_Main.h"
#include "Files/Motion/Motion_CollisionIndex.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/BlockPool.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <cmath>
#include <numbers>

namespace {

// Pi rounded to float. Directions become radians through this float value, the same value the box
// rotation uses.
constexpr float kPi = 3.1415927f;
// Beyond this the add-or-subtract-360 loop would take too long (and for infinities or values
// whose step rounds away it would never end), so the remainder is taken directly.
constexpr float kDirectionLoopLimit = 360.0f * 1024.0f;

// The value is widened to double before the multiply. So 90 gives about 1.5707964, and its cosine
// is a tiny non-zero value, not exactly 0, which Snap then clears.
double Radians(float degrees) {
    return double(degrees) * double(kPi) / 180.0;
}

// A value within 0.0001 of a whole number becomes that number (never -0).
double Snap(double value) {
    // nearbyint picks the closest whole number, and adding 0.0 turns a -0 result into +0. Example:
    // 2.99996 becomes 3, -0.00003 becomes 0, and 2.5 stays 2.5.
    double whole = std::nearbyint(value);
    return std::fabs(value - whole) < 0.0001 ? whole + 0.0 : value;
}

// Maps a direction into 0..360, where 360 itself becomes 0, and maps infinities to 0. Example: -30
// gives 330 after one loop turn; 720 gives 360 after one turn, and the final fmod makes it 0.
float NormaliseDirection(float d) {
    if (std::isinf(d))
        return 0.0f;
    if (std::fabs(d) > kDirectionLoopLimit) {
        // The remainder is taken in double and shifted up when negative. The float fmod afterwards
        // catches a value just under 360 that rounds to 360.0f when narrowed.
        double r = std::fmod(double(d), 360.0);
        if (r < 0)
            r += 360.0;
        return std::fmod(float(r), 360.0f);
    }
    while (d < 0)
        d += 360.0f;
    while (d > 360.0f)
        d -= 360.0f;
    return std::fmod(d, 360.0f);
}

// Fixed-size block pools. Instances come from the operator new below, variable lists and extra
// records from placement new, and each block goes back with Give.
BlockPool g_instanceBlocks{sizeof(CInstance), alignof(CInstance)};
BlockPool g_variableListBlocks{sizeof(CVariableList), alignof(CVariableList)};
BlockPool g_extraBlocks{sizeof(InstanceExtra), alignof(InstanceExtra)};

} // namespace

void *CInstance::operator new(size_t size) {
    // Only requests of exactly the instance's size use the pool; any other size goes to the global
    // allocator. The sized delete below routes by the same test, so each block returns to where it
    // came from.
    return size == sizeof(CInstance) ? g_instanceBlocks.Take() : ::operator new(size);
}

void CInstance::operator delete(void *block, size_t size) {
    if (size == sizeof(CInstance))
        g_instanceBlocks.Give(block);
    else
        ::operator delete(block);
}

// The start and previous positions begin at the creation point, and stepMade records the step in
// which the instance was made. A game with declared slots gets a slot array sized from
// Instance_SlotCount, any other gets a variable list, and the other pointer stays null.
CInstance::CInstance(float x_, float y_, int id_, int objectIndex_, bool link)
    : stepMade(Run_StepStamp), id(id_), x(x_), y(y_), xstart(x_), ystart(y_), xprevious(x_), yprevious(y_) {
    if (Instance_SlotCount > 0) {
        slotCount = Instance_SlotCount;
        slots = MemoryManager::AllocArray<ScriptValue>(size_t(slotCount), __FILE__, __LINE__);
    } else {
        variables = new (g_variableListBlocks.Take()) CVariableList();
    }
    // The object and its defaults are set first, so mask, sprite and position are all in place
    // when the instance enters the collision index.
    SetObjectIndex(objectIndex_, link);
    CollisionIndex_Add(this);
}

CInstance::~CInstance() {
    // A second Remove after an explicit one frees nothing more, as Remove nulls what it frees and
    // empties the links.
    Remove();
    // Whoever deletes it, nothing may keep pointing at it.
    if (filedIn != nullptr)
        ActiveList_Remove(*filedIn, this);
    // The search is by pointer, not by id, so another instance registered under the same id keeps
    // its entry.
    Instance_Hash.DeleteInstance(this);
    InstanceList_Remove(Instance_ChangeList, this);
    InstanceList_Remove(Instance_DepthList, this);
    // The flag spares a scan of the activation list for instances never queued.
    if (activationQueued != 0)
        InstanceList_Remove(ActivationChangeList, this);
    CollisionIndex_Remove(this);
    // InstanceExtra holds only plain values, so its block goes back without a destructor call.
    g_extraBlocks.Give(extra);
}

InstanceExtra &CInstance::MakeExtra() {
    // The record is built from the same defaults as kNoInstanceExtra, so the first write keeps
    // every value that reads returned before it.
    extra = new (g_extraBlocks.Take()) InstanceExtra();
    return *extra;
}

// Takes only the fields the object defines; position, speeds and image index are left as they are.
void CInstance::TakeObjectDefaults() {
    maskIndex = object->MaskIndex();
    depth = float(object->Depth());
    solid = object->IsSolid();
    visible = object->IsVisible();
    persistent = object->IsPersistent();
    spriteIndex = object->SpriteIndex();
}

void CInstance::SetObjectIndex(int index, bool link) {
    // -1 is stored in the field as index 0, while the lookup below still receives -1.
    objectIndex = index == -1 ? 0 : index;
    // The links name the old object's lists, so they go before the object pointer changes.
    UnlinkFromObject();
    object = Object_Data(index);
    if (object != nullptr) {
        // With link false the instance takes the object's defaults but joins none of its lists
        // until LinkToObject is called.
        if (link)
            LinkToObject();
        TakeObjectDefaults();
    }
    // The image index is truncated before the test. 3.7 with 3 frames gives 3, which is out of
    // range, so the animation restarts at 0. With no sprite the count is 0, and any non-negative
    // index resets.
    if (Real_TruncInt32(imageIndex) >= GetImageNumber())
        imageIndex = 0;
    MarkBoxDirty();
}

void CInstance::LinkToObject() {
    if (object == nullptr)
        return;
    UnlinkFromObject(); // never in a list twice (an object change applied while deactivated links it)
    // Its own list and the all-instances lists of the object and its ancestors, in one
    // allocation for up to two ancestors.
    objectLinks.reserve(object->Parent() == nullptr ? 2 : 4);
    // Each link takes a fresh stamp from the shared counter, higher than any given before, relinks
    // included.
    linkStamp = ++Instance_ListStamp;
    object->AddInstance(this, objectLinks);
}

void CInstance::UnlinkFromObject() {
    // Each recorded node is taken out of the list it was added to. Clearing the record makes a
    // second call do nothing.
    for (const ObjectLink &link : objectLinks)
        link.list->RemoveNode(link.node);
    objectLinks.clear();
}

void CInstance::ChangeObject(int index) {
    // First phase only: the instance stays in the old object's lists until ApplyObjectChange. It
    // is queued once, however many changes come before the upkeep.
    InstanceList_AddUnique(Instance_ChangeList, this);
    // Only the first change records the old object: changing A to B to C before the upkeep leaves
    // A as pendingOldObject.
    if (Extra().pendingOldObject == nullptr)
        EditExtra().pendingOldObject = object;
    // Unlike SetObjectIndex, -1 is stored as given.
    objectIndex = index;
    object = Object_Data(index);
    if (object != nullptr) {
        TakeObjectDefaults();
        if (Real_TruncInt32(imageIndex) >= GetImageNumber())
            imageIndex = 0;
        MarkBoxDirty();
        // A new object may bring a new depth, so the instance is queued to be refiled by
        // Instance_ApplyChanges.
        InstanceList_AddUnique(Instance_DepthList, this);
    }
}

void CInstance::ApplyObjectChange(CActiveList *active) {
    // The links remember the lists joined under the old object, whatever it was.
    UnlinkFromObject();
    // Clearing the pending record lets the next ChangeObject record the current object. No record
    // is made when there is none.
    if (extra != nullptr)
        extra->pendingOldObject = nullptr;
    LinkToObject();
    // Refiling happens only for an active instance whose list is this one or none; an instance
    // filed nowhere is inserted here. Removing and then inserting puts it at the end of its
    // depth's run with a new fileStamp.
    if (deactivated || active == nullptr || (filedIn != nullptr && filedIn != active))
        return;
    ActiveList_Remove(*active, this);
    ActiveList_Insert(*active, this);
}

void CInstance::FreeVariables() {
    if (slots != nullptr) {
        // Each value is freed before the array. The count drops to 0 so that no later loop walks
        // the freed array.
        for (int32_t i = 0; i < slotCount; ++i)
            ScriptValue_Free(&slots[i]);
        MemoryManager::Free(slots);
        slots = nullptr;
        slotCount = 0;
    }
    if (variables != nullptr) {
        // The list was built by placement new in a pool block, so its destructor is run by hand
        // and the block is returned.
        variables->~CVariableList();
        g_variableListBlocks.Give(variables);
        variables = nullptr;
    }
}

void CInstance::Remove() {
    // Frees object links, physics body and variables only; the id table and active list are left
    // to the destructor. Each pointer is nulled, so a second call finds nothing to free.
    UnlinkFromObject();
    if (physicsBody != nullptr) {
        Instance_Physics().DeleteBody(physicsBody);
        physicsBody = nullptr;
    }
    FreeVariables();
}

// Copies state field by field. The list links, stamps, collision slot, physics body and creation
// and destroy flags are not copied and stay this instance's own.
void CInstance::CopyFrom(const CInstance &source, bool link) {
    // The links belong to the current object, which the copy may replace, so they go first.
    UnlinkFromObject();
    skipCreation = 0;
    id = source.id;
    spriteIndex = source.spriteIndex;
    imageIndex = source.imageIndex;
    imageSpeed = source.imageSpeed;
    imageXScale = source.imageXScale;
    imageYScale = source.imageYScale;
    imageAngle = source.imageAngle;
    imageAlpha = source.imageAlpha;
    imageBlend = source.imageBlend;
    maskIndex = source.maskIndex;
    depth = source.depth;
    preciseMask = source.preciseMask;
    x = source.x;
    y = source.y;
    xstart = source.xstart;
    ystart = source.ystart;
    xprevious = source.xprevious;
    yprevious = source.yprevious;
    direction = source.direction;
    speed = source.speed;
    friction = source.friction;
    gravityDirection = source.gravityDirection;
    gravity = source.gravity;
    hspeed = source.hspeed;
    vspeed = source.vspeed;
    bboxDirty = source.bboxDirty;
    bboxLeft = source.bboxLeft;
    bboxTop = source.bboxTop;
    bboxRight = source.bboxRight;
    bboxBottom = source.bboxBottom;
    visible = source.visible;
    solid = source.solid;
    persistent = source.persistent;
    objectIndex = source.objectIndex;
    object = source.object;
    if (link)
        LinkToObject();
    // Values are copied only when both instances use the same kind of storage, and slots only up
    // to the smaller count. With 10 slots here and 8 in the source, the first 8 are copied and the
    // last 2 are left.
    if (slots != nullptr && source.slots != nullptr) {
        for (int32_t i = 0; i < slotCount && i < source.slotCount; ++i)
            ScriptValue_Assign(&slots[i], &source.slots[i]);
    } else if (variables != nullptr && source.variables != nullptr) {
        variables->Assign(*source.variables);
    }
    markedForDeletion = source.markedForDeletion;
    deactivated = source.deactivated;
    // With neither record, nothing is made. Otherwise this instance gets a record and takes the
    // source's values, or the defaults when the source has none.
    if (extra != nullptr || source.extra != nullptr) {
        // The path's start and a pending object change stay this instance's own.
        InstanceExtra &e = EditExtra();
        InstanceExtra kept = e;
        e = source.Extra();
        e.pathStartX = kept.pathStartX;
        e.pathStartY = kept.pathStartY;
        e.pendingOldObject = kept.pendingOldObject;
    }
    outsideReported = source.outsideReported;
    // Position, box and mask fields were overwritten wholesale, so the collision index is told
    // once at the end.
    CollisionIndex_Touch(this);
}

void CInstance::MarkBoxDirty() {
    bboxDirty = 1;
    CollisionIndex_Touch(this);
}

// Unchanged coordinates leave the box clean. A NaN coordinate never compares equal, so it always
// marks the box.
void CInstance::SetPosition(float nx, float ny) {
    if (nx == x && ny == y)
        return;
    x = nx;
    y = ny;
    MarkBoxDirty();
}

void CInstance::SetImageXScale(float scale) {
    // Each image and mask setter marks the box only when the value actually changes.
    if (scale != imageXScale) {
        imageXScale = scale;
        MarkBoxDirty();
    }
}

void CInstance::SetImageYScale(float scale) {
    if (scale != imageYScale) {
        imageYScale = scale;
        MarkBoxDirty();
    }
}

void CInstance::SetImageAngle(float angle) {
    if (angle != imageAngle) {
        imageAngle = angle;
        MarkBoxDirty();
    }
}

void CInstance::SetMask(int index) {
    if (index != maskIndex) {
        maskIndex = index;
        MarkBoxDirty();
    }
}

void CInstance::SetSprite(int index) {
    // Always marks the box, even for the same sprite, and checks the frame against the new
    // sprite's frame count.
    spriteIndex = index;
    if (Real_TruncInt32(imageIndex) >= GetImageNumber())
        imageIndex = 0;
    MarkBoxDirty();
}

void CInstance::SetDirection(float d) {
    // There is no equality shortcut: the direction is normalised and the speeds are recomputed on
    // every call.
    direction = NormaliseDirection(d);
    ComputeHVSpeed();
}

void CInstance::SetSpeed(float s) {
    if (s != speed) {
        speed = s;
        ComputeHVSpeed();
    }
}

void CInstance::SetHSpeed(float h) {
    // Changing one component recomputes speed and direction from both components.
    if (h != hspeed) {
        hspeed = h;
        ComputeSpeedDirection();
    }
}

void CInstance::SetVSpeed(float v) {
    if (v != vspeed) {
        vspeed = v;
        ComputeSpeedDirection();
    }
}

void CInstance::AddMotion(float d, float s) {
    double a = Radians(d);
    // Screen y grows downward, so the vertical part is subtracted. Direction 90 with speed 2
    // lowers vspeed by 2, which moves the instance up.
    hspeed = float(double(hspeed) + double(s) * std::cos(a));
    vspeed = float(double(vspeed) - double(s) * std::sin(a));
    ComputeSpeedDirection();
}

void CInstance::ComputeHVSpeed() {
    double a = Radians(direction);
    // Example: direction 90 and speed 4 give a cosine term of about -1.7e-7, which snaps to 0, and
    // a vspeed of -4.
    hspeed = float(Snap(std::cos(a) * double(speed)));
    vspeed = float(Snap(-std::sin(a) * double(speed)));
    MarkBoxDirty();
}

void CInstance::ComputeSpeedDirection() {
    double d;
    // With no horizontal part the direction is chosen directly: vspeed above 0 gives 270, below 0
    // gives 90, and both 0 give 0.
    if (hspeed == 0) {
        d = vspeed > 0 ? 270.0 : vspeed < 0 ? 90.0 : 0.0;
    } else {
        double a = std::atan2(double(vspeed), double(hspeed)) * 180.0 / std::numbers::pi;
        // atan2 measures with y downward, so its angle is turned around. hspeed 1 and vspeed 1
        // give 45 and so 315; hspeed 1 and vspeed -1 give -45 and so 45.
        d = a > 0 ? 360.0 - a : -a;
    }
    // A value that snaps to 360 (say 359.99997) wraps to 0.
    direction = float(std::fmod(Snap(d), 360.0));
    // Speed comes out as the length of the vector and is never negative, even when SetSpeed had
    // stored a negative one.
    speed = float(Snap(std::sqrt(double(hspeed) * hspeed + double(vspeed) * vspeed)));
    MarkBoxDirty();
}

void CInstance::ApplyFrictionGravity() {
    if (friction != 0) {
        // Friction moves speed toward 0 whatever its sign, and crossing 0 stops it. Speed 0.3 with
        // friction 0.5 gives -0.2 and so 0; speed -3 gives -2.5.
        float slowed = speed > 0 ? speed - friction : speed + friction;
        if ((speed > 0 && slowed < 0) || (speed < 0 && slowed > 0))
            speed = 0;
        else if (speed != 0 && slowed != speed)
            speed = slowed;
        // The components are recomputed whenever friction is non-zero, even when speed was already
        // 0.
        ComputeHVSpeed();
    }
    // Gravity is applied after friction, as a push along gravityDirection.
    if (gravity != 0)
        AddMotion(gravityDirection, gravity);
}

int CInstance::GetAlarm(int i) const {
    // Reading never makes the extra record. An instance without one reports -1 for every alarm.
    return i >= 0 && i < kAlarmCount ? Extra().alarm[i] : -1;
}

void CInstance::SetAlarm(int i, int value) {
    // Writing makes the record. An index outside 0..11 is ignored.
    if (i >= 0 && i < kAlarmCount)
        EditExtra().alarm[i] = value;
}

int CInstance::GetImageNumber() const {
    SpriteInfo sprite;
    // Returns 0 when the sprite index is negative or the sprite services have no such sprite.
    return SpriteOf(spriteIndex, sprite) ? sprite.frames : 0;
}

void CInstance::SetPathPosition(float position) {
    // Example: -0.2 becomes 0 and 1.5 becomes 1.
    EditExtra().pathPosition = position < 0 ? 0.0f : position > 1 ? 1.0f : position;
}

void CInstance::SetPathPositionPrevious(float position) {
    EditExtra().pathPositionPrevious = position < 0 ? 0.0f : position > 1 ? 1.0f : position;
}

void CInstance::SetPathSpeed(float s) {
    EditExtra().pathSpeed = s;
}

bool CInstance::SpriteOf(int index, SpriteInfo &out) const {
    // Negative indices never reach the sprite services.
    return index >= 0 && Instance_Sprites().GetSprite(index, out);
}
