// The drawing actions on the recording device: the health bar's colour lists and span, the
// gradients' corners, and positions relative to the instance.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Action.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Host/Host_DeviceRecorder.h"
#include "ImageFixtures.h"
#include "Platform/MemoryManager.h"
#include "RecordingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// One vertex of a recorded draw: only its position and colour are kept; z and anything after the
// colour are dropped.
struct Corner {
    float x, y;
    uint32_t colour;
};

class ActionDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device.Start();
        Draw_InitCirclePrecision();
        Graphics_SetDrawAlpha(1);
        int id;
        // The action builtins are registered only when lookup fails, so a SetUp that runs again
        // does not register them twice.
        if (!Function_FindId("action_draw_health", &id))
            Action_RegisterBuiltins();
        Error_ShowErrors = 0;
        Action_Relative = 0;
        Run_Variables = RunVariables();
        // Clears the calls made while starting the device, so Draws sees only what the test itself
        // drew.
        RecordingDevice::current->ClearCalls();
    }
    // Resets the colour, relative flag, run variables and error globals to their defaults and
    // frees the last error text, so no test sees state left by another.
    void TearDown() override {
        m_device.Stop();
        Draw_SetColour(0);
        Action_Relative = 0;
        Run_Variables = RunVariables();
        Error_ShowErrors = 1;
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
    }

    // Looks up the builtin by name (failing the test when it is absent), wraps each real in a
    // ScriptValue and calls it with self as both instances; the result is discarded.
    void Call(const char *name, std::vector<double> args, CInstance *self = nullptr) {
        int id;
        ASSERT_TRUE(Function_FindId(name, &id)) << name;
        std::vector<ScriptValue> values(args.size());
        for (size_t i = 0; i < args.size(); i++)
            values[i].real = args[i];
        ScriptValue result;
        FunctionTable.entries[id].function(result, self, self, int(values.size()), values.data());
    }

    // The vertices of each draw since the last look.
    static std::vector<std::vector<Corner>> Draws() {
        // Flushes first, so vertices still queued on the batch reach the device as DrawPrimitive
        // calls.
        Graphics_BatchFlush();
        std::vector<std::vector<Corner>> draws;
        for (const RecordedCall &call : RecordingDevice::current->Calls()) {
            if (call.name != "DrawPrimitive")
                continue;
            int type = 0;
            unsigned start = 0, primitives = 0;
            std::sscanf(call.text.c_str(), "DrawPrimitive(%d, %u, %u)", &type, &start, &primitives);
            // Vertex count from the primitive type and count: type 4 takes 3 vertices per
            // primitive, type 3 takes one more than the count, and any other type takes two more;
            // e.g. 2 primitives give 6, 3 or 4 vertices.
            uint32_t count = type == 4 ? primitives * 3 : type == 3 ? primitives + 1 : primitives + 2;
            // The stride comes from the recorded byte count; e.g. 6 vertices in 144 bytes gives
            // 24.
            uint32_t stride = uint32_t(call.data.size() / count);
            std::vector<Corner> corners;
            for (uint32_t i = 0; i < count; i++) {
                float xyz[3];
                uint32_t colour;
                // Reads the three position floats at the start of each vertex and the colour
                // directly after them.
                std::memcpy(xyz, call.data.data() + i * stride, sizeof xyz);
                std::memcpy(&colour, call.data.data() + i * stride + sizeof xyz, sizeof colour);
                corners.push_back({xyz[0], xyz[1], colour});
            }
            draws.push_back(corners);
        }
        // Clears the recorded calls, so the next look returns only draws made after this one.
        RecordingDevice::current->ClearCalls();
        return draws;
    }

private:
    RecordingDevice m_device;
    LogCapture m_log;
};

// The expected vertex colour at full alpha, matching the draw alpha of 1 set in SetUp.
uint32_t Opaque(uint32_t colour) {
    return Colour_ToARGBByte(colour, 255);
}

TEST_F(ActionDrawTest, HealthBarColourLists) {
    Run_Variables.health = 50;
    // The arguments are the two corners followed by the back and bar colour choices.
    Call("action_draw_health", {0, 0, 100, 10, 0, 0}); // no back; bar red, yellow, lime
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u); // the bar and its border
    EXPECT_EQ(draws[0][0].colour, Opaque(0x00FFFF)) << "at 50: the middle colour";
    EXPECT_FLOAT_EQ(draws[0][2].x, 51.01f) << "half the length";

    struct Case {
        double back, bar;
        uint32_t backColour, barColour;
    } cases[] = {
        {1, 1, 0x000000, 0x808080},   // black back shown; black, gray, white
        {4, 2, 0xFFFFFF, 0x000000},   // white back; one colour: black
        {16, 17, 0xFFFF00, 0xFFFF00}, // aqua back; aqua bar
        {11, 12, 0x0000FF, 0x0000FF}, // red back; red bar
        {13, 14, 0x00FFFF, 0x00FFFF}, // yellow back; yellow bar
        {40, 40, 0x000000, 0x000000}, // outside the lists: black
    };
    for (const Case &c : cases) {
        Call("action_draw_health", {0, 0, 100, 10, c.back, c.bar});
        draws = Draws();
        // With a back shown there are four draws, so draws[0] is the back and draws[2] is the bar;
        // only each one's first vertex colour is checked.
        ASSERT_EQ(draws.size(), 4u) << c.back << " " << c.bar; // back, border, bar, border
        EXPECT_EQ(draws[0][0].colour, Opaque(c.backColour)) << c.back;
        EXPECT_EQ(draws[2][0].colour, Opaque(c.barColour)) << c.bar;
    }
}

TEST_F(ActionDrawTest, GradientsAndRelativePositions) {
    // An instance at (100, 200); with Action_Relative set, the rectangle's corners are offset by
    // its position, e.g. (1, 2) lands at (101, 202).
    CInstance self(100, 200, 100000, 0, false);
    Call("action_draw_gradient_hor", {0, 0, 10, 10, 0x0000FF, 0xFF0000});
    Call("action_draw_gradient_vert", {0, 0, 10, 10, 0x0000FF, 0xFF0000});
    auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    // Horizontal: the left corners colour 1, the right colour 2; vertical: top 1, bottom 2.
    for (const Corner &c : draws[0])
        EXPECT_EQ(c.colour, c.x < 5 ? Opaque(0x0000FF) : Opaque(0xFF0000)) << c.x << " " << c.y;
    for (const Corner &c : draws[1])
        EXPECT_EQ(c.colour, c.y < 5 ? Opaque(0x0000FF) : Opaque(0xFF0000)) << c.x << " " << c.y;

    Action_Relative = 1;
    Draw_SetColour(0x00FF00);
    Call("action_draw_rectangle", {1, 2, 11, 12, 0}, &self);
    draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    // Large starting values, so the first vertex's coordinates always replace them when the
    // smallest x and y are taken.
    float left = 1e9f, top = 1e9f;
    for (const Corner &c : draws[0]) {
        left = std::min(left, c.x);
        top = std::min(top, c.y);
    }
    EXPECT_EQ(left, 101);
    EXPECT_EQ(top, 202);
    self.Remove();
}

} // namespace
