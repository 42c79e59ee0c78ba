// CInstance: one live thing in a room, made from an object, with its motion, geometry, path and
// timeline state and its variables.
#pragma once

#include "Files/Object/Instance_Services.h"
#include "Files/Object/Object_Class.h"

#include <cstdint>
#include <vector>

class CCode;
class IBuffer;
class CVariableList;
struct CActiveList;
struct ScriptValue;

constexpr int kAlarmCount = 12;

// Path end actions.
constexpr int kPathEndStop = 0;
constexpr int kPathEndRestart = 1;
constexpr int kPathEndContinue = 2;
constexpr int kPathEndReverse = 3;

// What few instances use: alarms, the path and the timeline being followed, the room's creation
// code and an object change waiting for the list upkeep. An instance makes its record at the
// first write and reads these defaults until then, so a room of plain instances stays small.
struct InstanceExtra {
    CCode *creationCode = nullptr; // the room's; not owned
    CObject *pendingOldObject = nullptr;
    int32_t alarm[kAlarmCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t pathIndex = -1;
    float pathPosition = 0;
    float pathPositionPrevious = 0;
    float pathSpeed = 0;
    float pathScale = 1;
    float pathOrientation = 0;
    int32_t pathEndAction = 0;
    float pathStartX = 0;
    float pathStartY = 0;
    int32_t timelineIndex = -1;
    float timelinePosition = 0;
    float timelineSpeed = 1;
    uint8_t timelineRunning = 0;
    uint8_t timelineLoop = 0;
};
inline constexpr InstanceExtra kNoInstanceExtra{};

// Fields are open, as the built-in variables, the room and the saved games read and write them;
// the setters keep what depends on a field (speeds, the box) in step and are the usual way in.
class CInstance {
public:
    // Instance_Class.cpp
    CInstance(float x, float y, int id, int objectIndex, bool link);
    ~CInstance(); // Remove() first
    CInstance(const CInstance &) = delete;
    CInstance &operator=(const CInstance &) = delete;
    // From a pool of instance-sized blocks: rooms make and drop them by the thousand.
    static void *operator new(size_t size);
    static void operator delete(void *block, size_t size);

    void SetObjectIndex(int index, bool link);
    void ChangeObject(int index);                // first phase: the object lists wait
    void ApplyObjectChange(CActiveList *active); // second phase, from the list upkeep
    void Remove();                               // leaves the object lists, frees body and variables
    void CopyFrom(const CInstance &source, bool link);
    void LinkToObject();     // into its object's lists (and the ancestors' all-instances lists)
    void UnlinkFromObject(); // out of every object list it joined

    // The box may have changed: recomputed when next used, and the collision index told.
    void MarkBoxDirty();
    void SetPosition(float x, float y);
    void SetImageXScale(float scale);
    void SetImageYScale(float scale);
    void SetImageAngle(float angle);
    void SetMask(int index);
    void SetSprite(int index);
    void SetDirection(float direction);
    void SetSpeed(float speed);
    void SetHSpeed(float hspeed);
    void SetVSpeed(float vspeed);
    void AddMotion(float direction, float speed);
    void ComputeHVSpeed();
    void ComputeSpeedDirection();
    void ApplyFrictionGravity();
    // The extra record, or the defaults when it was never written.
    const InstanceExtra &Extra() const { return extra != nullptr ? *extra : kNoInstanceExtra; }
    InstanceExtra &EditExtra() { return extra != nullptr ? *extra : MakeExtra(); }
    int GetAlarm(int i) const; // -1 outside 0..11
    void SetAlarm(int i, int value);
    int GetImageNumber() const;
    void SetPathPosition(float position);         // clamped to 0..1
    void SetPathPositionPrevious(float position); // clamped to 0..1
    void SetPathSpeed(float speed);

    // Instance_Path.cpp
    void StartPath(int path, float speed, float scale, float orientation, bool relative, int endAction);
    bool AdvancePath(); // true when an end was reached at a non-zero speed

    // Instance_Geometry.cpp. Every test brings the box up to date first.
    void Compute_BoundingBox();
    bool CollisionPoint(float x, float y, bool precise);
    bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollisionInstance(CInstance *other, bool precise);

    // Instance_Save.cpp: the saved-game record; a read is false for data that runs out.
    bool WriteSaved(IBuffer &buffer);
    bool ReadSaved(IBuffer &buffer);

    // Instance_Physics.cpp
    void CreatePhysicsBody(CPhysicsWorld *world); // nothing without a world
    void RebuildPhysicsBody(CPhysicsWorld *world);

    // Fields go by size, widest first, so that the record has no gaps (rooms hold a hundred
    // thousand); the compiled game's variable slots come first (null when the code declares none).
    ScriptValue *slots = nullptr;
    uint64_t stepMade = 0;
    CObject *object = nullptr;
    CPhysicsObject *physicsBody = nullptr;
    CVariableList *variables = nullptr; // owned; null when the instance has slots
    InstanceExtra *extra = nullptr;     // owned; made by EditExtra
    CInstance *next = nullptr;          // active-list links
    CInstance *prev = nullptr;
    CActiveList *filedIn = nullptr; // the list next/prev belong to, null when in none
    ObjectLinks objectLinks;
    // Orders of the lists, so that a search can rank a few candidates without walking a list:
    // every object list it is in has it in linkStamp order, a room list (equal depths) in
    // fileStamp order.
    uint64_t linkStamp = 0;
    uint64_t fileStamp = 0;

    int32_t id = 0;
    int32_t objectIndex = 0;
    int32_t spriteIndex = -1;
    float imageIndex = 0;
    float imageSpeed = 1;
    float imageXScale = 1;
    float imageYScale = 1;
    float imageAngle = 0;
    float imageAlpha = 1;
    uint32_t imageBlend = 0xFFFFFF;
    int32_t maskIndex = -1;
    float x = 0;
    float y = 0;
    float xstart = 0;
    float ystart = 0;
    float xprevious = 0;
    float yprevious = 0;
    float direction = 0;
    float speed = 0;
    float friction = 0;
    float gravityDirection = 270;
    float gravity = 0;
    float hspeed = 0;
    float vspeed = 0;
    int32_t bboxLeft = 0;
    int32_t bboxTop = 0;
    int32_t bboxRight = 0;
    int32_t bboxBottom = 0;
    float depth = 0;
    float filedDepth = 0;       // the depth it was filed under in the active list
    int32_t slotCount = 0;      // of `slots`, fixed when made
    uint32_t collisionSlot = 0; // its entry in the collision index, plus 1

    uint8_t bboxDirty = 1;
    uint8_t visible = 1;
    uint8_t solid = 0;
    uint8_t persistent = 0;
    uint8_t markedForDeletion = 0;
    uint8_t deactivated = 0;
    uint8_t destroyDone = 0;
    uint8_t skipCreation = 0;
    uint8_t creationDone = 0;
    uint8_t preciseMask = 0;
    uint8_t outsideReported = 0;  // the Other event for leaving the room was sent
    bool depthIndexed = false;    // counted in that list's depth groups
    uint8_t activationQueued = 0; // in ActivationChangeList

private:
    void TakeObjectDefaults();
    bool SpriteOf(int index, SpriteInfo &out) const;
    bool CollisionSprite(SpriteInfo &out) const; // the mask, else the sprite, with a frame
    PlacedSprite Placed(int sprite) const;
    bool BoxMayTouch(float &x1, float &y1, float &x2, float &y2); // orders the corners first
    template <typename Collide> bool MaskHit(bool precise, Collide collide);
    void FreeVariables();
    InstanceExtra &MakeExtra();
};
