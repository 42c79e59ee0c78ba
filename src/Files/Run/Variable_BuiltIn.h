// The built-in variables of the runner: registering the whole set (the instance variables first,
// then the globals), the run state the globals read and write, and the small interfaces through
// which graphics, input, physics and the platform layer answer for theirs.
#pragma once

#include <cstdint>
#include <string>

class CInstance;
class CPhysicsObject;
class CPhysicsWorld;

// Run state of the score, lives and health display, the cursor and the transition; one for the
// whole run.
struct RunVariables {
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100;
    uint8_t showScore = 1;
    uint8_t showLives = 0;
    uint8_t showHealth = 0;
    uint8_t captionSettings = 0; // raised by assigning show_score; saved with the game
    std::string captionScore;    // empty: none
    std::string captionLives;
    std::string captionHealth;
    int32_t cursorSprite = -1;
    int32_t transitionKind = 0;
    bool workingDirectorySet = false;
    std::string workingDirectory;
    int32_t gameId = 0; // carried through saved games
};
extern RunVariables Run_Variables;
void RunVariables_ResetForStart(); // StartGame: score, lives, cursor sprite and transition kind

// Kept by the game step and the main loop.
// Run_RoomIndex and Run_Fps (Run_Main.h) are kept by the main loop.
extern int64_t Run_DeltaTime; // microseconds between this step and the previous one

// What graphics, the room change and the platform layer answer; they install their own at
// start-up. The defaults are a run without a window.
class IBuiltinVariableServices {
public:
    virtual ~IBuiltinVariableServices() = default;
    virtual int32_t DisplayAA() { return 0; }
    virtual int32_t TransitionGetSteps() { return 80; }
    virtual void TransitionSetSteps(int32_t) {}
    virtual int32_t ViewCurrent() { return 0; }
    virtual double MouseRoomX() { return 0; } // through the active views
    virtual double MouseRoomY() { return 0; }
    virtual double FPSReal() { return 0; } // 1000000 / the last frame's microseconds
    virtual void RoomGoto(int32_t room);   // default: Room_Goto
    virtual std::string ProgramDirectory() { return ""; }
    virtual double OsDevice() { return 0; }
    virtual double OsVersion() { return 0; }
    virtual double BrowserWidth() { return 0; }
    virtual double BrowserHeight() { return 0; }
};
void Variable_SetBuiltinServices(IBuiltinVariableServices *services); // null restores the default
IBuiltinVariableServices &Variable_BuiltinServices();

// The physics body state the phy_ variables read, in the body's own units (metres, radians).
struct PhysicsBodyState {
    double angle = 0;
    double x = 0;
    double y = 0;
    double angularVelocity = 0;
    double velocityX = 0;
    double velocityY = 0;
    double angularDamping = 0;
    double linearDamping = 0;
    bool bullet = false;
    bool fixedRotation = false;
    bool active = false;
    double mass = 0;
    double inertia = 0; // about the centre of mass
    double localComX = 0;
    double localComY = 0;
    double worldComX = 0;
    double worldComY = 0;
    int32_t type = 0; // 0 static, 1 kinematic, 2 dynamic
    bool awake = false;
    double previousX = 0; // the physics object's previous position
    double previousY = 0;
};

// Installed by physics; the default knows no bodies and no contacts.
class IPhysicsVariables {
public:
    virtual ~IPhysicsVariables() = default;
    virtual bool GetBody(CPhysicsObject *, PhysicsBodyState &) { return false; }
    virtual void SetPosition(CPhysicsObject *, float /*x*/, float /*y*/) {}
    virtual void SetRotation(CPhysicsObject *, float /*degrees*/) {}
    virtual void SetLinearVelocity(CPhysicsObject *, float /*vx*/, float /*vy*/) {}
    virtual void SetAngularVelocity(CPhysicsObject *, float /*degrees*/) {}
    virtual void SetAngularDamping(CPhysicsObject *, float) {}
    virtual void SetLinearDamping(CPhysicsObject *, float) {}
    virtual void SetBullet(CPhysicsObject *, bool) {}
    virtual void SetFixedRotation(CPhysicsObject *, bool) {} // mass data recomputed
    virtual void SetActive(CPhysicsObject *, bool) {}
    virtual int32_t GetCollisionPointCount(CPhysicsWorld *, CInstance *) { return 0; }
    // In room units; false when the instance is not one of the contact's bodies.
    virtual bool GetCollisionPoint(CPhysicsWorld *, CInstance *, int, float &, float &) { return false; }
    virtual bool GetCollisionNormal(CPhysicsWorld *, CInstance *, int, float &, float &) { return false; }
};
void Variable_SetPhysicsVariables(IPhysicsVariables *physics); // null restores the default
IPhysicsVariables &Variable_PhysicsVariables();

// Start-up: empties the table, then the instance variables (ids 0 to 82), then the globals.
void Variable_InitBuiltins();
void Variable_AddInstanceBuiltins();
void Variable_AddGlobalBuiltins(); // ends with PlatformVariables_Add
void PlatformVariables_Add();

// While the game file is opened: the first call keeps the file's folder and logs it.
void Variable_SetWorkingDirectory(const char *gameFilePath);

// Registration helpers shared by the two files.
namespace builtin_detail {
float Single(double value);
int32_t WholeSingle(double value); // single precision, then ties to even
int32_t WholeDouble(double value); // ties to even
uint8_t FlagOneOrMore(double value);
} // namespace builtin_detail
