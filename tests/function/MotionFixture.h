// Shared by the motion and instance builtin tests: a room being played with objects made at run
// time, sprites that are plain boxes, and builtins called for a given self and other.
#pragma once

#include "FunctionCall.h"

#include "Files/Function/Function_Motion.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Main.h"
#include "Files/Motion/Motion_Planning.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Instance_Services.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Step.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

// Sprite indices of the fixture.
constexpr int kBox16 = 0;     // 16 x 16, origin at its top left
constexpr int kPrecise16 = 1; // the same with a precise mask
constexpr int kWhole = 2;     // 640 x 480: covers the room

// Sprites whose masks are their boxes; a precise test answers `preciseAnswer`.
class BoxSprites : public ISpriteServices {
public:
    BoxSprites() {
        Add(kBox16, 16, 16, false);
        Add(kPrecise16, 16, 16, true);
        Add(kWhole, 640, 480, false);
    }
    void Add(int index, int width, int height, bool precise) {
        SpriteInfo s;
        s.bboxRight = width - 1;
        s.bboxBottom = height - 1;
        s.width = width;
        s.height = height;
        s.frames = 1;
        s.precise = precise;
        sprites[index] = s;
    }
    bool GetSprite(int index, SpriteInfo &out) override {
        auto found = sprites.find(index);
        if (found == sprites.end())
            return false;
        out = found->second;
        return true;
    }
    bool CollidePoint(const PlacedSprite &, int, int) override { return preciseAnswer; }
    bool CollideRectangle(const PlacedSprite &, int, int, int, int) override { return preciseAnswer; }
    bool CollideEllipse(const PlacedSprite &, int, int, int, int) override { return preciseAnswer; }
    bool CollideLine(const PlacedSprite &, float, float, float, float) override { return preciseAnswer; }
    bool CollideSprite(const PlacedSprite &, const PlacedSprite &) override { return preciseAnswer; }

    std::map<int, SpriteInfo> sprites;
    bool preciseAnswer = false;
};

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        int id;
        if (!Function_FindId("move_random", &id))
            Motion_RegisterBuiltins();
        Object_Init();
        Path_Init();
        Room_Init();
        Instance_Init();
        Instance_LastId = 100000;
        Instance_SetSpriteServices(&m_sprites);
        m_room = std::make_unique<CRoom>();
        Run_Room = m_room.get();
        Instance_SetActiveList(&m_room->active);
        MP_Settings = MPSettings();
    }
    void TearDown() override {
        Instance_SetActiveList(nullptr);
        Run_Room = nullptr;
        m_room.reset();
        Room_Free();
        Instance_Shutdown();
        Object_Free();
        Object_Init();
        Path_Free();
        Grid_FreeAll();
        Instance_SetSpriteServices(nullptr);
        Motion_Hooks = MotionHooks();
        Run_NewRoom = kRoomNone;
        Instance_LastId = 0;
    }

    // An object with this sprite, solid or not, with a parent, at a depth.
    int AddObject(bool solid = false, int sprite = kBox16, int parent = -1, int depth = 0) {
        int index = Object_Add();
        CObject *object = Object_Data(index);
        object->SetFlag(kObjectSolid, solid);
        object->SetSpriteIndex(sprite);
        object->SetParentIndex(parent);
        object->SetDepth(depth);
        Object_ResolveParents();
        return index;
    }
    CInstance *Add(int object, float x, float y) { return m_room->AddInstance(x, y, object); }

    // The builtin called as a script running for self (and other) calls it.
    test::Value Call(const char *name, CInstance *self, const std::vector<test::Arg> &args = {},
                     CInstance *other = nullptr) {
        std::vector<ScriptValue> values;
        for (const test::Arg &a : args)
            values.push_back(a.Make());
        test::Value result;
        int id = -1;
        EXPECT_TRUE(Function_FindId(name, &id)) << name;
        if (id >= 0) {
            EXPECT_EQ(FunctionTable.entries[id].argCount, int(values.size())) << name;
            FunctionTable.entries[id].function(result.v, self, other != nullptr ? other : self,
                                               int(values.size()), values.data());
        }
        for (ScriptValue &v : values)
            ScriptValue_Free(&v);
        return result;
    }
    double Real(const char *name, CInstance *self, const std::vector<test::Arg> &args = {}) {
        return Call(name, self, args).Real();
    }

    BoxSprites m_sprites;
    std::unique_ptr<CRoom> m_room;
    test::ErrorWatch m_errors;
};
