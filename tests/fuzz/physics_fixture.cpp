// Fuzz target: fixture shapes, materials, binds and body settings from bytes, all through the
// checks that keep Box2D's asserts (which end the process) from firing.
#include "Files/Physics/Physics_Fixture.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorServices.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Physics/Physics_Object.h"
#include "Files/Physics/Physics_World.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Bounds on each input: eight instances spread over four objects, at most 256 operations read from
// the bytes, and at most 32 world steps among them.
constexpr int kInstances = 8;
constexpr int kObjects = 4;
constexpr int kMaxOps = 256;
constexpr int kMaxUpdates = 32;

// Error handler for the run: reports that errors are captured.
class Quiet : public IErrorServices {
    bool CaptureErrors() override { return true; }
};

// Collision pairs handed to the world through the runner hook; cleared at the start of every input
// so pairs from one input never reach the next.
std::vector<std::pair<int32_t, int32_t>> g_pairs;

class Reader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    // Past the end every read gives 0, so a short input still finishes its last operation, with
    // zero values.
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // A small value (eighths from -16 to 16) from one byte, or any float from the next four.
    float Value() {
        // A tag under 0xF0 is a signed eighth: 0x10 gives 16 / 8 = 2.0 and 0xE8 gives -24 / 8 =
        // -3.0. Because tags 0xF0 to 0xFF take the four-byte path, the one-byte form never yields
        // -2.0 through -0.125.
        uint8_t tag = Byte();
        if (tag < 0xF0)
            return float(int8_t(tag)) / 8.0f;
        // The next four bytes build the float low byte first, so any bit pattern, including NaN
        // and infinities, can reach the physics calls.
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= uint32_t(Byte()) << (8 * i);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

void BodyOperation(Reader &in, CPhysicsObject &body) {
    // Picks 0 to 14; 14 falls to the density read in the default case.
    uint8_t op = in.Byte() % 15;
    // All four values and the fixture index are read before the switch, whatever the operation, so
    // the byte layout of a body operation never depends on its kind. Declarators in one
    // declaration run in order, so a takes the first value.
    float a = in.Value(), b = in.Value(), c = in.Value(), d = in.Value();
    int id = in.Byte() % 4;
    switch (op) {
    case 0:
        body.SetPosition(a, b);
        break;
    case 1:
        body.SetRotation(a);
        break;
    case 2:
        body.SetLinearVelocity(a, b);
        break;
    case 3:
        body.SetAngularVelocity(a);
        break;
    case 4:
        body.ApplyForce(a, b, c, d);
        break;
    case 5:
        body.ApplyImpulse(a, b, c, d);
        break;
    case 6:
        body.ApplyLocalForce(a, b, c, d);
        break;
    case 7:
        body.ApplyLocalImpulse(a, b, c, d);
        break;
    case 8:
        body.ApplyTorque(a);
        break;
    case 9:
        body.SetMassProperties(a, b, c, d);
        break;
    case 10:
        body.SetDensity(id, a);
        break;
    case 11:
        body.SetFriction(id, a);
        break;
    case 12:
        body.SetRestitution(id, a);
        break;
    case 13:
        body.RemoveFixture(id);
        break;
    default:
        (void)body.GetDensity(id);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Setup repeated for every input: errors are captured instead of shown, and four objects and
    // fresh instance and physics state are made.
    static Quiet quiet;
    Error_SetServices(&quiet);
    Error_ShowErrors = 0;
    Object_Init();
    for (int i = 0; i < kObjects; ++i)
        Object_Add();
    Instance_Init();
    Physics_Init();
    g_pairs.clear();
    PhysicsRunnerHooks hooks;
    // The lambda captures nothing and reads g_pairs each time the world asks.
    hooks.collisionPairs = [] { return std::span<const std::pair<int32_t, int32_t>>(g_pairs); };
    Physics_SetRunnerHooks(hooks);

    Reader in(data, size);
    std::array<std::unique_ptr<CInstance>, kInstances> instances;
    for (int i = 0; i < kInstances; ++i)
        instances[size_t(i)] = std::make_unique<CInstance>(float(i * 20), 0, 100001 + i, i % kObjects, false);
    {
        // The inner block ends the world's lifetime before the instances are reset and the physics
        // and instance shutdowns run.
        CPhysicsWorld world(0.1f, 60);
        CPhysicsFixture *fixture = Physics_CreateFixture();
        int updates = 0;
        for (int n = 0; n < kMaxOps && in.More(); ++n) {
            GameQuitting = 0;
            // Picks 0 to 19; 19 falls to the fixture delete in the default case.
            uint8_t op = in.Byte() % 20;
            switch (op) {
            case 0:
                fixture = Physics_CreateFixture();
                break;
            case 1:
                fixture->SetCircleShape(in.Value());
                break;
            case 2: {
                float w = in.Value();
                fixture->SetBoxShape(w, in.Value());
                break;
            }
            case 3:
                fixture->SetPolygonShape();
                break;
            case 4: {
                float x = in.Value();
                fixture->AddPoint(x, in.Value());
                break;
            }
            case 5: {
                float x1 = in.Value(), y1 = in.Value(), x2 = in.Value();
                fixture->SetEdgeShape(x1, y1, x2, in.Value());
                break;
            }
            case 6:
                fixture->SetDensity(in.Value());
                break;
            case 7:
                fixture->SetFriction(in.Value());
                break;
            case 8:
                fixture->SetRestitution(in.Value());
                break;
            case 9: {
                fixture->SetLinearDamping(in.Value());
                fixture->SetAngularDamping(in.Value());
                break;
            }
            case 10: {
                uint8_t flags = in.Byte();
                fixture->kinematic = (flags & 1) != 0;
                fixture->awake = (flags & 2) != 0;
                fixture->SetSensor((flags & 4) != 0);
                // The byte is taken as signed: 0xFF gives group -1.
                fixture->SetCollisionGroup(int8_t(in.Byte()));
                break;
            }
            case 11: {
                CInstance &instance = *instances[in.Byte() % kInstances];
                float ox = in.Value();
                world.BindFixture(fixture, &instance, ox, in.Value());
                break;
            }
            case 12: {
                CInstance &instance = *instances[in.Byte() % kInstances];
                // Values are scaled to room units: a tag of 0x08 gives 1.0, so x = 64; the same
                // tag gives an angle of 45.
                instance.x = in.Value() * 64;
                instance.y = in.Value() * 64;
                instance.imageAngle = in.Value() * 45;
                break;
            }
            case 13: {
                CInstance &instance = *instances[in.Byte() % kInstances];
                // Only instances bound by operation 11 (and not destroyed since) have a body.
                if (instance.physicsBody != nullptr)
                    BodyOperation(in, *instance.physicsBody);
                break;
            }
            case 14: {
                // Room speed 0 to 120, update speed 0 to 240 and iterations 0 to 15, zero
                // included. The three bytes are consumed even after the 32-step cap stops the
                // update.
                int roomSpeed = in.Byte() % 121;
                world.SetUpdateSpeed(in.Byte() % 241);
                world.SetIterations(in.Byte() % 16);
                if (++updates <= kMaxUpdates)
                    world.Update(roomSpeed, false);
                break;
            }
            case 15: {
                float x = in.Value();
                world.SetGravity(x, in.Value());
                break;
            }
            case 16: {
                CInstance *a = instances[in.Byte() % kInstances].get();
                CInstance *b = instances[in.Byte() % kInstances].get();
                float x = in.Value(), y = in.Value();
                (void)Physics_TestOverlap(a, b, x, y, in.Value());
                break;
            }
            case 17: {
                CInstance &instance = *instances[in.Byte() % kInstances];
                // Called with the instance's body as it stands, which may be null if it was never
                // bound or was already destroyed.
                world.DestroyBody(instance.physicsBody);
                break;
            }
            case 18: {
                int a = in.Byte() % kObjects;
                // Object indices 0 to 3; pairs build up for the rest of the input.
                g_pairs.emplace_back(a, in.Byte() % kObjects);
                break;
            }
            default:
                // When the delete succeeds a new fixture replaces it, so later operations never
                // use the deleted one; when it fails the same fixture stays current.
                if (Physics_DeleteFixture(fixture->Id()))
                    fixture = Physics_CreateFixture();
                break;
            }
        }
        // Every instance is removed while the world still exists.
        for (auto &instance : instances)
            instance->Remove();
    }
    // Destroys the instances only after the world's block has ended.
    instances = {};
    Physics_SetRunnerHooks({});
    Physics_Shutdown();
    Instance_Shutdown();
    Object_Free();
    GameQuitting = 0;
    return 0;
}
