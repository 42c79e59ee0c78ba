// The collision searches, instance builtins, deactivation and room changes; and the collision
// index checked against plain walks of the lists.
#include "MotionFixture.h"

#include "Files/Base/Random.h"
#include "Files/Run/Run_Main.h"

#include <cmath>
#include <random>

// Three 16-pixel boxes overlap at (10,10). w2 belongs to the object created second, and it is made
// a child of walls only after it was placed. -4 is the answer when no instance is found.
TEST_F(MotionTest, CollisionSearchesFollowTheListOrder) {
    int walls = AddObject(false, kBox16), top = AddObject(false, kBox16, -1, -1);
    CInstance *w1 = Add(walls, 0, 0);
    CInstance *w2 = Add(top, 8, 8); // nearer the front: first in the room's list
    CInstance *w3 = Add(walls, 4, 4);
    Object_Data(top)->SetParentIndex(walls);
    Object_ResolveParents();
    // -3: depth order; an object: the order its instances joined (w3 joined before w2's relink).
    EXPECT_EQ(Real("collision_point", w1, {10, 10, -3, 0, 0}), w2->id);
    EXPECT_EQ(Real("collision_point", w1, {10, 10, walls, 0, 0}), w1->id);
    // With the last argument set to 1, the caller (w1) is skipped, so the next box of walls that
    // holds the point, w3, answers.
    EXPECT_EQ(Real("collision_point", w1, {10, 10, walls, 0, 1}), w3->id); // not me
    EXPECT_EQ(Real("collision_point", w1, {10, 10, w2->id, 0, 0}), w2->id);
    // The point (100,100) lies outside all three boxes (they reach at most 24), so nothing is
    // found.
    EXPECT_EQ(Real("collision_point", w1, {100, 100, -3, 0, 0}), -4);
    EXPECT_EQ(Real("collision_rectangle", w1, {20, 20, 30, 30, -3, 0, 0}), w2->id);
    // The corners come in reversed order. The only box the rectangle overlaps is w2, and searching
    // by walls does not reach it.
    EXPECT_EQ(Real("collision_rectangle", w1, {30, 30, 20, 20, walls, 0, 0}), -4); // w2 not linked to walls
    // The circle's centre (-3,-3) is about 4.24 from w1's corner (0,0), which is inside radius 5.
    // w3's nearest corner (4,4) is about 9.9 away, which is too far.
    EXPECT_EQ(Real("collision_circle", w1, {-3, -3, 5, -3, 0, 0}), w1->id);
    // The ellipse lies wholly above and left of (0,0), where the boxes start.
    EXPECT_EQ(Real("collision_ellipse", w1, {-10, -10, -1, -1, -3, 0, 0}), -4);
    // The line x + y = 20 passes through (10,10), inside both w1 and w2. Depth order puts w2
    // first.
    EXPECT_EQ(Real("collision_line", w1, {-10, 30, 30, -10, -3, 0, 0}), w2->id);
    // Precise masks: the mask answers.
    CInstance *p = Add(AddObject(false, kPrecise16, -1, -5), 0, 0);
    // Without precise checking, p's bounding box holds (1,1), and p comes ahead of w1 in the -3
    // walk.
    EXPECT_EQ(Real("collision_point", w1, {1, 1, -3, 0, 0}), p->id);
    // With precise checking, p's mask is asked. Because preciseAnswer is not yet set, the mask
    // refuses the point and the walk goes on to w1.
    EXPECT_EQ(Real("collision_point", w1, {1, 1, -3, 1, 0}), w1->id);
    // instance_position consults p's mask here as well, so it answers w1 until preciseAnswer is
    // set.
    EXPECT_EQ(Real("instance_position", w1, {1, 1, -3}), w1->id);
    m_sprites.preciseAnswer = true;
    EXPECT_EQ(Real("instance_position", w1, {1, 1, -3}), p->id);
    EXPECT_EQ(Real("position_meeting", w1, {1, 1, -1}), 1);
    EXPECT_EQ(Real("position_empty", w1, {1, 1}), 0);
    // x = 300 is beyond every box, so the position is empty.
    EXPECT_EQ(Real("position_empty", w1, {300, 1}), 1);
    // Not live: never found.
    p->markedForDeletion = 1;
    w2->deactivated = 1;
    // With p marked for deletion and w2 deactivated, the point falls back to w1 and, with "not
    // me", to w3.
    EXPECT_EQ(Real("collision_point", w1, {10, 10, -3, 0, 0}), w1->id);
    EXPECT_EQ(Real("collision_point", w1, {10, 10, -3, 0, 1}), w3->id);
}

TEST_F(MotionTest, FindNumberExists) {
    // b is created with a as its parent, so b1 counts for a as well as for b.
    int a = AddObject(), b = AddObject(false, kBox16, a, -5), c = AddObject();
    CInstance *a1 = Add(a, 0, 0);
    CInstance *b1 = Add(b, 0, 0);
    // In the depth walk, b1 comes before a1. Index 2 is past the two live instances and gives -4.
    EXPECT_EQ(Real("instance_find", a1, {-3, 0}), b1->id); // depth order
    EXPECT_EQ(Real("instance_find", a1, {-3, 1}), a1->id);
    EXPECT_EQ(Real("instance_find", a1, {-3, 2}), -4);
    EXPECT_EQ(Real("instance_find", a1, {a, 1}), b1->id); // the all-instances list, joining order
    EXPECT_EQ(Real("instance_find", a1, {a1->id, 0}), a1->id);
    // An instance id names exactly one instance, so only index 0 finds it.
    EXPECT_EQ(Real("instance_find", a1, {a1->id, 1}), -4);
    struct Case {
        const char *name;
        int target;
        double want;
    } cases[] = {
        {"instance_number", a, 2},  {"instance_number", b, 1},      {"instance_number", c, 0},
        {"instance_number", -3, 2}, {"instance_number", -1, 1},     {"instance_number", 100500, 0},
        {"instance_exists", a, 1},  {"instance_exists", c, 0},      {"instance_exists", -3, 1},
        {"instance_exists", -5, 0}, {"instance_exists", 100001, 1}, {"instance_exists", 100500, 0},
    };
    // Each case calls the named builtin with one target. The message names the case if it fails.
    for (const Case &k : cases)
        EXPECT_EQ(Real(k.name, a1, {k.target}), k.want) << k.name << ' ' << k.target;
    // An instance changed into c counts for c at once, before the lists follow.
    Call("instance_change", b1, {c, 0});
    // b1 counts for c as soon as instance_change is called, with no list upkeep in between.
    EXPECT_EQ(Real("instance_number", a1, {c}), 1);
    // Once a1 is marked for deletion, target -1 neither counts nor finds it.
    a1->markedForDeletion = 1;
    EXPECT_EQ(Real("instance_number", a1, {-1}), 0);
    EXPECT_EQ(Real("instance_exists", a1, {-1}), 0);
}

TEST_F(MotionTest, NearestAndFurthest) {
    int a = AddObject();
    CInstance *first = Add(a, 10, 0);
    // tie is exactly as far from the origin as first (10 pixels). first answers because it was
    // added earlier.
    CInstance *tie = Add(a, -10, 0);
    CInstance *far = Add(a, 0, 500);
    EXPECT_EQ(Real("instance_nearest", nullptr, {0, 0, a}), first->id);
    EXPECT_EQ(Real("instance_nearest", nullptr, {0, 0, -3}), first->id);
    EXPECT_EQ(Real("instance_furthest", nullptr, {0, 0, a}), far->id);
    // An instance id is not an object list here, so nearest finds nothing.
    EXPECT_EQ(Real("instance_nearest", nullptr, {0, 0, tie->id}), -4); // an id names no list
    // 10000 pixels or more away is never the nearest.
    first->SetPosition(10000, 0);
    tie->SetPosition(0, 10000);
    // (7072,7072) is about 10001.4 from the origin, so every instance is at least 10000 away.
    // Nearest gives -4, but furthest still finds far.
    far->SetPosition(7072, 7072);
    EXPECT_EQ(Real("instance_nearest", nullptr, {0, 0, a}), -4);
    EXPECT_EQ(Real("instance_furthest", nullptr, {0, 0, a}), far->id);
    // At 9999, far is inside the limit and becomes the nearest.
    far->SetPosition(9999, 0);
    EXPECT_EQ(Real("instance_nearest", nullptr, {0, 0, -3}), far->id);
}

TEST_F(MotionTest, CreateCopyChangeDestroy) {
    int a = AddObject(), b = AddObject();
    CInstance *self = Add(a, 3, 4);
    // instance_create returns the new id, and the new instance has creationDone set.
    double id = Real("instance_create", self, {10, 20, b});
    CInstance *made = Instance_Find(int(id));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->objectIndex, b);
    EXPECT_EQ(made->creationDone, 1);
    EXPECT_EQ(made->x, 10);

    // A string coordinate is refused with -1 and an "Illegal type" error.
    EXPECT_EQ(Real("instance_create", self, {"10", 20, b}), -1);
    EXPECT_TRUE(m_errors.Reported("instance_create( ) error: Illegal type"));
    m_errors.Clear();
    // A missing object also gives -1. Its error is reported but is not fatal.
    EXPECT_EQ(Real("instance_create", self, {10, 20, 99}), -1);
    EXPECT_TRUE(m_errors.Reported("Creating instance for non-existing object: 99"));
    EXPECT_FALSE(m_errors.Fatal());

    self->SetHSpeed(5);
    // The copy keeps self's position and speed. Unlike instance_create, it leaves creationDone at
    // 0 when called with argument 0.
    double copyId = Real("instance_copy", self, {0});
    CInstance *copy = Instance_Find(int(copyId));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, self);
    EXPECT_EQ(copy->hspeed, 5);
    EXPECT_EQ(copy->y, 4);
    EXPECT_EQ(copy->creationDone, 0);

    m_errors.Clear();
    Call("instance_change", self, {77, 1});
    EXPECT_TRUE(m_errors.Reported("Asking to change into non-existing object: 77"));
    Call("instance_change", self, {b, 1});
    EXPECT_EQ(self->objectIndex, b);

    m_errors.Clear();
    Call("instance_sprite", self, {42});
    EXPECT_TRUE(m_errors.Reported("Setting instance to non-existing sprite: 42"));
    Call("instance_sprite", self, {kWhole});
    EXPECT_EQ(self->spriteIndex, kWhole);

    Call("instance_destroy", self);
    EXPECT_EQ(self->markedForDeletion, 1);
    EXPECT_EQ(self->destroyDone, 1);
    EXPECT_EQ(Real("instance_exists", copy, {self->id}), 0);

    // position_destroy and position_change act on what contains the point.
    Call("position_change", nullptr, {12, 22, a, 0});
    EXPECT_EQ(made->objectIndex, a);
    Call("position_destroy", nullptr, {12, 22});
    EXPECT_EQ(made->markedForDeletion, 1);
    EXPECT_EQ(copy->markedForDeletion, 0);
}

TEST_F(MotionTest, DeactivationAnswersAtOnce) {
    int a = AddObject(), b = AddObject();
    CInstance *a1 = Add(a, 0, 0);
    CInstance *a2 = Add(a, 100, 0);
    CInstance *self = Add(b, 0, 0);
    // With "not me" set, every instance but self is flagged at once. Searches and counts drop them
    // before any list upkeep.
    Call("instance_deactivate_all", self, {1});
    EXPECT_EQ(self->deactivated, 0);
    EXPECT_EQ(a1->deactivated, 1);
    EXPECT_EQ(Real("instance_exists", self, {a}), 0);
    EXPECT_EQ(Real("instance_number", self, {a}), 0);
    EXPECT_EQ(Real("collision_point", self, {1, 1, -3, 0, 1}), -4);
    // Upkeep moves the flagged instances into the deactivated list and empties the pending change
    // list.
    Step_ListUpkeep();
    EXPECT_EQ(m_room->deactivated.count, 2);
    EXPECT_EQ(m_room->active.count, 1);
    EXPECT_TRUE(ActivationChangeList.empty());

    Call("instance_activate_object", self, {a2->id});
    // a2 already counts as existing while its activation is only pending.
    EXPECT_EQ(Real("instance_exists", self, {a}), 1); // waiting to be activated
    Step_ListUpkeep();
    // After upkeep a2 is active again, but a1 stays deactivated, so a2 is the first instance of a.
    EXPECT_EQ(Real("instance_find", self, {a, 0}), a2->id);
    Call("instance_activate_all", self);
    Step_ListUpkeep();
    EXPECT_EQ(m_room->active.count, 3);

    // Regions: inside deactivates what touches it, outside what lies wholly out of it.
    Call("instance_deactivate_region", self, {50, -10, 100, 100, 1, 1});
    EXPECT_EQ(a2->deactivated, 1);
    EXPECT_EQ(a1->deactivated, 0);
    Call("instance_activate_region", self, {50, -10, 100, 100, 1});
    EXPECT_EQ(a2->deactivated, 0);
    // With inside set to 0, what lies wholly outside the region is deactivated: a1, and self too,
    // except that "not me" skips it. a2 overlaps the region and stays active.
    Call("instance_deactivate_region", self, {50, -10, 100, 100, 0, 1});
    EXPECT_EQ(a1->deactivated, 1);
    EXPECT_EQ(self->deactivated, 0); // not me
    EXPECT_EQ(a2->deactivated, 0);
    // -3 reaches self as well. -1 then reactivates only self, so after upkeep only self is active.
    Call("instance_deactivate_object", self, {-3});
    EXPECT_EQ(self->deactivated, 1);
    Call("instance_activate_object", self, {-1});
    EXPECT_EQ(self->deactivated, 0);
    Step_ListUpkeep();
    EXPECT_EQ(m_room->active.count, 1);
}

TEST_F(MotionTest, RoomChanges) {
    for (int i = 0; i < 3; ++i)
        Room_Add();
    // The three rooms play in index order, and the run starts at room 0.
    Room_Order = {0, 1, 2};
    Run_RoomIndex = 0;
    Call("room_goto_next", nullptr);
    EXPECT_EQ(Run_NewRoom, 1);
    Call("room_goto", nullptr, {2});
    EXPECT_EQ(Run_NewRoom, 2); // the last request holds
    EXPECT_EQ(Real("room_next", nullptr, {0}), 1);
    // There is no room before the first or after the last, and an index outside the order also
    // answers -1.
    EXPECT_EQ(Real("room_previous", nullptr, {0}), -1);
    EXPECT_EQ(Real("room_next", nullptr, {2}), -1);
    EXPECT_EQ(Real("room_next", nullptr, {9}), -1);
    // game_end and game_restart set their own codes, -100 and -200, in Run_NewRoom. Neither
    // reports an error.
    Call("game_end", nullptr);
    EXPECT_EQ(Run_NewRoom, -100);
    Call("game_restart", nullptr);
    EXPECT_EQ(Run_NewRoom, -200);
    EXPECT_FALSE(m_errors.Any());

    struct Case {
        const char *name;
        int room;
        std::vector<test::Arg> args;
        const char *message;
    } failures[] = {
        {"room_goto_next", 2, {}, "Moving to next room after the last room."},
        {"room_goto_previous", 0, {}, "Moving to previous room before the first room."},
        {"room_goto", 0, {7}, "Unexisting room number: 7"},
    };
    // Each failure is set up from its own current room. It must report a fatal error and leave
    // -400 in Run_NewRoom.
    for (const Case &c : failures) {
        m_errors.Clear();
        Run_RoomIndex = c.room;
        Call(c.name, nullptr, c.args);
        EXPECT_TRUE(m_errors.Reported(c.message)) << c.name;
        EXPECT_TRUE(m_errors.Fatal()) << c.name;
        EXPECT_EQ(Run_NewRoom, -400) << c.name;
    }
    m_errors.Clear();
    Run_RoomIndex = 1;
    // room_restart asks for the current room again.
    Call("room_restart", nullptr);
    EXPECT_EQ(Run_NewRoom, 1);
    // Run_RoomIndex is global, so the test puts it back to room 0.
    Run_RoomIndex = 0;
}

TEST_F(MotionTest, SaveLoadTransitionSleep) {
    // Saving and loading answer -1 without reporting an error.
    EXPECT_EQ(Real("game_save", nullptr, {42}), -1);
    EXPECT_EQ(Real("game_load", nullptr, {42}), -1);
    EXPECT_EQ(Real("game_save_buffer", nullptr, {"x"}), -1);
    EXPECT_FALSE(m_errors.Any());
    EXPECT_EQ(Real("transition_exists", nullptr, {3}), 0);
    // transition_exists answers through the hook, and there is none until one is set here.
    Motion_Hooks.transitionExists = [](int kind) { return kind == 3; };
    EXPECT_EQ(Real("transition_exists", nullptr, {3}), 1);
    Motion_Hooks.transitionDefine = [](int kind, const char *name) {
        return kind == 1 && std::string(name) == "s";
    };
    EXPECT_EQ(Real("transition_define", nullptr, {1, "s"}), 1);
    Call("sleep", nullptr, {0});
}

// The collision index must give exactly what walking the lists gives, whatever happens to the
// instances between searches.
TEST_F(MotionTest, CollisionIndexMatchesListWalks) {
    // The index is checked against long thin masks and against a mask too wide for its cells. A
    // far-off instance of that wide object is also added.
    m_sprites.Add(3, 200, 6, false);     // a long thin box
    m_sprites.Add(4, 3000, 3000, false); // wider than the index keeps in cells
    int base = AddObject(false, kBox16);
    int child = AddObject(false, 3, base);
    int other = AddObject(true, 4);
    const int objects[] = {base, child, other};
    // Each seed empties the room and replays a fixed random history, so a failure can be
    // reproduced.
    for (uint32_t seed : {12345u, 1u, 2u, 3u, 4u}) {
        m_room->DeleteAllInstances();
        m_room->DeleteAllDeactivated();
        std::mt19937 random(seed);
        auto uniform = [&](float lo, float hi) {
            return std::uniform_real_distribution<float>(lo, hi)(random);
        };
        auto pick = [&](int n) { return int(random() % uint32_t(n)); };
        std::vector<CInstance *> live;
        for (int i = 0; i < 200; ++i)
            live.push_back(Add(objects[pick(2)], uniform(-100, 700), uniform(-100, 600)));
        live.push_back(Add(other, 5000, 5000));

        // Target_First takes a plain callback and a void pointer, so the lambdas capture nothing
        // and reach their data through the pointer. self is moved only for the walk and then put
        // back.
        auto walkPlace = [&](CInstance *self, float x, float y, int target) {
            float ox = self->x, oy = self->y;
            self->SetPosition(x, y);
            struct Ctx {
                CInstance *self;
            } ctx{self};
            CInstance *found = Target_First(
                target,
                [](CInstance *c, void *p) { return static_cast<Ctx *>(p)->self->CollisionInstance(c, true); },
                &ctx);
            self->SetPosition(ox, oy);
            return found;
        };
        struct Rect {
            float x1, y1, x2, y2;
        };
        auto walkRectangle = [&](Rect r, int target) {
            return Target_First(
                target,
                [](CInstance *c, void *p) {
                    auto *q = static_cast<Rect *>(p);
                    return c->CollisionRectangle(q->x1, q->y1, q->x2, q->y2, false);
                },
                &r);
        };

        // Each round changes up to five instances, then compares ten indexed searches with plain
        // walks.
        for (int round = 0; round < 300; ++round) {
            // Something happens to a few instances.
            for (int k = 0; k < 5 && !live.empty(); ++k) {
                CInstance *c = live[size_t(pick(int(live.size())))];
                switch (pick(8)) {
                case 0:
                    c->SetPosition(uniform(-100, 700), uniform(-100, 600));
                    break;
                case 1:
                    // About one depth in ten is NaN. Re-adding the instance to the depth list
                    // makes the lists take the new depth.
                    c->depth = pick(10) == 0 ? NAN : float(pick(5));
                    InstanceList_AddUnique(Instance_DepthList, c);
                    break;
                case 2:
                    c->SetImageXScale(uniform(-2, 3));
                    break;
                case 3:
                    Instance_Change(c, objects[pick(3)], false);
                    break;
                case 4:
                    Instance_Destroy(c);
                    break;
                case 5:
                    live.push_back(Add(objects[pick(3)], uniform(-100, 700), uniform(-100, 600)));
                    break;
                case 6:
                    if (c->deactivated)
                        Instance_Activate(c);
                    else
                        Instance_Deactivate(c);
                    break;
                default:
                    // Picks a sprite index from -1 through 4.
                    c->SetSprite(pick(6) - 1);
                    break;
                }
            }
            // Every third round the lists are upkept. Marked instances are dropped from live
            // before the room removes its deleted ones.
            if (round % 3 == 0) {
                Step_ListUpkeep();
                std::erase_if(live, [](CInstance *c) { return c->markedForDeletion != 0; });
                m_room->RemoveDeleted();
            }
            if (live.empty())
                break;
            CInstance *self = live[size_t(pick(int(live.size())))];
            for (int q = 0; q < 10; ++q) {
                float x = uniform(-150, 750), y = uniform(-150, 650);
                // Queries 0–3 use -3; queries 4–7 use base, child, other and child in turn; the
                // last two use a random live instance's id.
                int target = q < 4 ? -3 : q < 8 ? objects[q % 3] : live[size_t(pick(int(live.size())))]->id;
                ASSERT_EQ(Instance_PlaceMeeting(self, x, y, target), walkPlace(self, x, y, target))
                    << "round " << round << " target " << target;
                // The rectangle's second corner may lie either side of the first, so reversed
                // corners get tested too.
                Rect r{x, y, x + uniform(-40, 40), y + uniform(-40, 40)};
                ASSERT_EQ(Instance_CollisionSearch(self, CollisionShape::Rectangle, r.x1, r.y1, r.x2, r.y2,
                                                   target, false, false),
                          walkRectangle(r, target))
                    << "round " << round << " target " << target;
            }
        }
    }
}
