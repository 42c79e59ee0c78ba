// The part_* and effect_* builtins: registration and argument conversion.
#include "ParticleFixture.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Particle/Particle_Builtins.h"

#include <string>
#include <vector>

namespace particletest {
namespace {

// Adds Entry and Call helpers so each builtin is reached through the function table by name, the
// way a script reaches it.
class ParticleBuiltins : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        int id;
        // Registers the particle builtins only when part_type_create is not yet known, so tests
        // that run one after another do not add the list to the table twice.
        if (!Function_FindId("part_type_create", &id))
            Particle_RegisterBuiltins();
    }

    static const FunctionEntry &Entry(const char *name) {
        int id = -1;
        EXPECT_TRUE(Function_FindId(name, &id)) << name;
        // When the name is missing, the failed expectation is reported and entry 0 is returned
        // instead of indexing the table with -1.
        return FunctionTable.entries[id < 0 ? 0 : id];
    }

    // Wraps each double as a real, checks the count against the entry's argCount, and calls with
    // no instance; the result starts at 0, so a builtin that sets nothing answers 0.
    static double Call(const char *name, std::vector<double> args) {
        const FunctionEntry &e = Entry(name);
        EXPECT_EQ(e.argCount, int(args.size())) << name;
        std::vector<ScriptValue> values;
        for (double a : args)
            values.push_back(ScriptValue_MakeReal(a));
        ScriptValue result = ScriptValue_MakeReal(0);
        e.function(result, nullptr, nullptr, int(values.size()), values.data());
        return result.real;
    }
};

TEST_F(ParticleBuiltins, RegistersTheListInOrder) {
    int first = -1;
    ASSERT_TRUE(Function_FindId("part_type_create", &first));
    // Offsets run up to 81 from part_type_create, so the whole list must fit inside the table
    // before any row is read.
    ASSERT_LE(first + 82, FunctionTable.count);
    struct Row {
        int offset;
        const char *name;
        int argc;
    } rows[] = {
        {0, "part_type_create", 0},       {5, "part_type_sprite", 5},
        {13, "part_type_orientation", 6}, {16, "part_type_color_rgb", 7},
        {21, "part_type_color", 4},       {25, "part_type_alpha", 4},
        {26, "part_type_blend", 2},       {27, "part_system_create", 0},
        {37, "part_system_drawit", 1},    {39, "part_particles_create_color", 6},
        {42, "part_emitter_create", 1},   {51, "part_changer_destroy", 2},
        {66, "part_changer_clear", 2},    {67, "part_emitter_region", 8},
        {78, "part_changer_types", 4},    {79, "effect_create_below", 5},
        {81, "effect_clear", 0},
    };
    for (const Row &r : rows) {
        EXPECT_STREQ(FunctionTable.entries[first + r.offset].name, r.name);
        EXPECT_EQ(FunctionTable.entries[first + r.offset].argCount, r.argc) << r.name;
    }
    // The three-value colour and alpha variants share the plain builtins' function.
    EXPECT_EQ(Entry("part_type_color").function, Entry("part_type_color3").function);
    EXPECT_EQ(Entry("part_type_alpha").function, Entry("part_type_alpha3").function);
}

TEST_F(ParticleBuiltins, ConvertArgumentsByKind) {
    double t = Call("part_type_create", {});
    Call("part_type_life", {t, 10.5, 11.5}); // integers round half to even
    EXPECT_EQ(Type(int(t)).lifeMin, 10);
    EXPECT_EQ(Type(int(t)).lifeMax, 12);
    // An index of t + 0.4 rounds back to t, so the speed lands on the same type.
    Call("part_type_speed", {t + 0.4, 1.25, 2.5, 0.1, 0}); // the index rounds too
    EXPECT_FLOAT_EQ(Type(int(t)).speedMax, 2.5f);
    Call("part_type_color", {t, 1, 2, 3});
    EXPECT_EQ(Type(int(t)).colourMode, kParticleColourThree);
    Call("part_type_alpha", {t, 0.1, 0.2, 0.3});
    EXPECT_FLOAT_EQ(Type(int(t)).alpha2, 0.2f);

    double ps = Call("part_system_create", {});
    // The draw order does not follow the integer half-to-even rule: 0.4 gives 0, but 0.5 gives 1.
    Call("part_system_draw_order", {ps, 0.4});
    EXPECT_EQ(System(int(ps)).oldToNew, 0);
    Call("part_system_draw_order", {ps, 0.5});
    EXPECT_EQ(System(int(ps)).oldToNew, 1);
    EXPECT_EQ(Call("part_system_exists", {ps}), 1);
    EXPECT_EQ(Call("part_type_exists", {t + 1}), 0);

    // The arguments are the system, x, y, the type, the colour and the count, so four particles
    // coloured 0xFF are made.
    Call("part_particles_create_color", {ps, 1, 2, t, 0xFF, 4});
    EXPECT_EQ(Call("part_particles_count", {ps}), 4);
    EXPECT_EQ(Particle(int(ps), 3).colour, 0xFFu);
    Call("part_system_update", {ps});
    EXPECT_EQ(Particle(int(ps), 0).age, 1);

    double e = Call("part_emitter_create", {ps});
    Call("part_emitter_region", {ps, e, 0, 10, 0, 10, 0, 0});
    // Three burst particles join the four already made, giving seven.
    Call("part_emitter_burst", {ps, e, t, 3});
    EXPECT_EQ(Call("part_particles_count", {ps}), 7);
    EXPECT_EQ(Call("part_emitter_exists", {ps, e}), 1);

    // Once the system is destroyed, its id makes emitter creation answer -1 and the particle count
    // 0.
    Call("part_system_destroy", {ps});
    EXPECT_EQ(Call("part_emitter_create", {ps}), -1);
    EXPECT_EQ(Call("part_particles_count", {ps}), 0);
}

TEST_F(ParticleBuiltins, EffectsGoToTheirSystems) {
    // One star above and two sparks below leave counts of 1 and 2, and effect_clear empties the
    // lower system.
    Call("effect_create_above", {kEffectStar, 10, 20, 0, 0xFF});
    Call("effect_create_below", {kEffectSpark, 10, 20, 0, 0xFF});
    Call("effect_create_below", {kEffectSpark, 10, 20, 0, 0xFF});
    EXPECT_EQ(ParticleSystem_Count(Effect_SystemAbove()), 1);
    EXPECT_EQ(ParticleSystem_Count(Effect_SystemBelow()), 2);
    Call("effect_clear", {});
    EXPECT_EQ(ParticleSystem_Count(Effect_SystemBelow()), 0);
}

} // namespace
} // namespace particletest
