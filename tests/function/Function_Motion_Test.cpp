// The moves, free tests, motion planning and grid builtins, on a room of box sprites.
#include "MotionFixture.h"

#include "Files/Path/Path_Class.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<float, float>>;

// Copies the x and y of each point of the path with this index into pairs, so a whole route can be
// compared with one EXPECT_EQ. Point speeds are left out.
Points PathPoints(int index) {
    Points points;
    const CPath *path = Path_Data(index);
    for (int i = 0; i < path->GetNumber(); ++i)
        points.emplace_back(path->GetPoint(i).x, path->GetPoint(i).y);
    return points;
}

} // namespace

// Boxes are 16 wide, so the mover at 0 spans 0..15 and the wall spans 100..115. The contact
// position is therefore 84, where the box 84..99 stops just short of the wall.
TEST_F(MotionTest, MoveContactSolid) {
    int wall = AddObject(true), mover = AddObject();
    Add(wall, 100, 0);
    CInstance *self = Add(mover, 0, 0);
    Call("move_contact_solid", self, {0, 5});
    EXPECT_EQ(self->x, 5);
    Call("move_contact_solid", self, {0, 0}); // at most 1000: stops touching the wall
    EXPECT_EQ(self->x, 84);
    self->SetPosition(80, 0);
    Call("move_contact_solid", self, {0, 5});
    EXPECT_EQ(self->x, 84);
    // This mover is at y 100, so nothing lies in its way. With a maximum of -1 it travels 1000
    // steps, the same as the limit a maximum of 0 runs into.
    CInstance *free = Add(mover, 0, 100);
    Call("move_contact_solid", free, {0, -1});
    EXPECT_EQ(free->x, 1000);
    // Not free where it stands: nothing moves, whatever the maximum.
    self->SetPosition(95, 0);
    Call("move_contact_solid", self, {0, 0});
    EXPECT_EQ(self->x, 95);
}

// The mover at 95 overlaps the wall. Moving outside in direction 0 stops at 116, the first x where
// the box 116..131 clears the wall's right edge at 115.
TEST_F(MotionTest, MoveContactInsideMovesOutsideAlongTheDirection) {
    int wall = AddObject(true), mover = AddObject();
    Add(wall, 100, 0);
    CInstance *self = Add(mover, 95, 0);
    Call("move_contact", self, {0});
    EXPECT_EQ(self->x, 116);
    EXPECT_EQ(self->y, 0);
    // At 116 the very first step left would overlap the wall again, so contact is already made and
    // x does not change.
    Call("move_contact", self, {180}); // free again: back into contact from the right
    EXPECT_EQ(self->x, 116);
    // Outside moves only the solid ones for _solid, any instance for _all.
    int soft = AddObject();
    Add(soft, 200, 0);
    CInstance *other = Add(mover, 195, 0);
    Call("move_outside_solid", other, {0, 0});
    EXPECT_EQ(other->x, 195);
    Call("move_outside_all", other, {0, 0});
    EXPECT_EQ(other->x, 216);
}

// The mover sits at 80 (box 80..95). Each case puts walls next to the horizontal step, the
// vertical step or only the diagonal step. It then checks which speed components flip.
TEST_F(MotionTest, MoveBounceSolid) {
    int wall = AddObject(true), mover = AddObject();
    struct Case {
        const char *what;
        std::vector<std::pair<float, float>> walls;
        float hspeed, vspeed;
        float wantH, wantV;
    } cases[] = {
        {"vertical wall", {{100, 0}}, 10, 2, -10, 2},
        {"corner", {{100, 0}, {80, 20}}, 10, 10, -10, -10},
        {"only the diagonal blocked", {{100, 20}}, 10, 10, -10, -10},
        {"floor", {{80, 20}}, 2, 10, 2, -10},
        {"nothing near", {}, 10, 10, 10, 10},
    };
    for (const Case &c : cases) {
        // Clears the room so the walls of one case do not block the next.
        m_room->DeleteAllInstances();
        for (auto [x, y] : c.walls)
            Add(wall, x, y);
        CInstance *self = Add(mover, 80, 0);
        self->SetHSpeed(c.hspeed);
        self->SetVSpeed(c.vspeed);
        Call("move_bounce_solid", self, {0});
        EXPECT_EQ(self->hspeed, c.wantH) << c.what;
        EXPECT_EQ(self->vspeed, c.wantV) << c.what;
    }
}

// The wall's box starts at 100, straight ahead of the mover moving at direction 0. The check below
// only asks that the new direction points into the left half, not for one exact angle.
TEST_F(MotionTest, MoveBounceAdvancedTurnsAwayFromAWall) {
    int wall = AddObject(true), mover = AddObject();
    Add(wall, 100, 0);
    CInstance *self = Add(mover, 80, 0);
    self->SetDirection(0);
    self->SetSpeed(10);
    Call("move_bounce", self, {1});
    // The wall blocks the directions around 0: the instance leaves to the left half.
    EXPECT_GT(self->direction, 90);
    EXPECT_LT(self->direction, 270);
    // Free all around: nothing changes.
    CInstance *loose = Add(mover, 300, 300);
    loose->SetDirection(40);
    loose->SetSpeed(5);
    Call("move_bounce", loose, {1});
    EXPECT_EQ(loose->direction, 40);
}

// The cover object is solid and uses kWhole. The first call, with no snap, only has to land
// somewhere other than 5,7.
TEST_F(MotionTest, MoveRandom) {
    int mover = AddObject(), cover = AddObject(true, kWhole);
    CInstance *self = Add(mover, 5, 7);
    Call("move_random", self, {0, 0});
    EXPECT_TRUE(self->x != 5 || self->y != 7);
    // The box stays inside the room, on the snap.
    for (int i = 0; i < 20; ++i) {
        Call("move_random", self, {32, 16});
        EXPECT_GE(self->x, 0);
        EXPECT_LE(self->x + 15, 640);
        EXPECT_EQ(std::fmod(self->x, 32.0f), 0);
        EXPECT_EQ(std::fmod(self->y, 16.0f), 0);
    }
    self->SetPosition(5, 7);
    // The covering instance makes every spot blocked, so the 100 tries all fail and the position
    // stays 5,7.
    Add(cover, 0, 0); // no free place in 100 tries: it stays
    Call("move_random", self, {0, 0});
    EXPECT_EQ(self->x, 5);
    EXPECT_EQ(self->y, 7);
}

// x 64.0005 counts as lying on the 32 grid while 64.002 does not, so the tolerance lies between
// those offsets. A snap of 0 skips that axis: y 10 is ignored with vsnap 0, fits 5 and fails 3.
TEST_F(MotionTest, PlaceSnappedAndMoveSnap) {
    CInstance *self = Add(AddObject(), 64.0005f, 10);
    EXPECT_EQ(Real("place_snapped", self, {32, 0}), 1);
    self->SetPosition(64.002f, 10);
    EXPECT_EQ(Real("place_snapped", self, {32, 0}), 0);
    EXPECT_EQ(Real("place_snapped", self, {0, 5}), 1);
    EXPECT_EQ(Real("place_snapped", self, {0, 3}), 0);
    self->SetPosition(47, 81);
    // A snap of 0 leaves y at 81. Then 48 / 32 = 1.5 rounds to 2 and gives 64, while 81 / 10 = 8.1
    // gives 80.
    Call("move_snap", self, {32, 0});
    EXPECT_EQ(self->x, 32 * 1); // 47 / 32 = 1.47
    EXPECT_EQ(self->y, 81);
    self->SetPosition(48, 81);
    Call("move_snap", self, {32, 10});
    EXPECT_EQ(self->x, 64); // 1.5 rounds to even: 2
    EXPECT_EQ(self->y, 80);
}

// At x 90 the mover's box 90..105 overlaps the solid wall at 100. At y 90 it overlaps only the
// non-solid instance at 0,100, which place_free ignores and place_empty counts.
TEST_F(MotionTest, FreeTestsAndPlaceMeeting) {
    int wall = AddObject(true), soft = AddObject(), mover = AddObject();
    CInstance *w = Add(wall, 100, 0);
    Add(soft, 0, 100);
    CInstance *self = Add(mover, 0, 0);
    EXPECT_EQ(Real("place_free", self, {90, 0}), 0);
    EXPECT_EQ(Real("place_free", self, {0, 90}), 1);
    EXPECT_EQ(Real("place_empty", self, {0, 90}), 0);
    EXPECT_EQ(Real("place_empty", self, {50, 50}), 1);
    // The third argument may be an object index, an instance id, -3 (any instance) or -2. With -2
    // the call answers about the instance passed as other, so it is 0 when other is self and 1
    // when other is the wall.
    EXPECT_EQ(Real("place_meeting", self, {90, 0, wall}), 1);
    EXPECT_EQ(Real("place_meeting", self, {90, 0, soft}), 0);
    EXPECT_EQ(Real("place_meeting", self, {90, 0, w->id}), 1);
    EXPECT_EQ(Real("place_meeting", self, {90, 0, -3}), 1);
    EXPECT_EQ(Real("place_meeting", self, {90, 0, -2}), 0); // other is self: never met
    EXPECT_EQ(Call("place_meeting", self, {90, 0, -2}, w).Real(), 1);
    EXPECT_EQ(Real("instance_place", self, {90, 0, wall}), w->id);
    // Where nothing is met, instance_place answers -4.
    EXPECT_EQ(Real("instance_place", self, {50, 50, -3}), -4);
    // The tests leave the instance where it was.
    EXPECT_EQ(self->x, 0);
    EXPECT_EQ(self->y, 0);
}

// The room is 200 by 100. Because y grows downward, the point 10 below lies at direction 270 with
// vspeed 3.
TEST_F(MotionTest, MotionAndWrap) {
    m_room->width = 200;
    m_room->height = 100;
    CInstance *self = Add(AddObject(), 10, 10);
    Call("move_towards_point", self, {10, 20, 3});
    EXPECT_FLOAT_EQ(self->direction, 270);
    EXPECT_FLOAT_EQ(self->vspeed, 3);
    Call("motion_set", self, {0, 4});
    EXPECT_FLOAT_EQ(self->hspeed, 4);
    // motion_set leaves hspeed 4 and vspeed 0. Adding 4 at direction 90 makes vspeed -4, and 4
    // right plus 4 up is direction 45.
    Call("motion_add", self, {90, 4});
    EXPECT_FLOAT_EQ(self->direction, 45);
    self->SetPosition(-30, 130);
    // With margin 10 the wrap shifts by the room size plus twice the margin. So x -30 becomes -30
    // + 200 + 20 = 190 and y 130 becomes 130 - 100 - 20 = 10.
    Call("move_wrap", self, {1, 1, 10});
    EXPECT_EQ(self->x, 200 - 30 + 20);
    EXPECT_EQ(self->y, 130 - 100 - 20);
    // The distance is measured from the 16-wide box, not the origin. A point 35,30 away is 20,15
    // outside the box, giving sqrt(400 + 225) = 25, and a point inside the box gives 0.
    EXPECT_DOUBLE_EQ(Real("distance_to_point", self, {self->x + 35, self->y + 30}), 25); // 20 and 15 out
    EXPECT_EQ(Real("distance_to_point", self, {self->x + 3, self->y + 3}), 0);
}

// The near b instance at 30 leaves a gap of 15 to self's box 0..15. The far one at 100 leaves a
// gap of 85.
TEST_F(MotionTest, DistanceToObject) {
    int a = AddObject(), b = AddObject();
    CInstance *self = Add(a, 0, 0);
    CInstance *near = Add(b, 30, 0);
    Add(b, 100, 0);
    // When no instance qualifies the answer is 1000000. Asking for self's own object gives that
    // value too, because self is never measured against itself.
    EXPECT_EQ(Real("distance_to_object", self, {-1}), 1000000);
    EXPECT_EQ(Real("distance_to_object", self, {b}), 15); // 30 - 15
    EXPECT_EQ(Real("distance_to_object", self, {near->id}), 15);
    EXPECT_EQ(Real("distance_to_object", self, {-3}), 15);
    EXPECT_EQ(Real("distance_to_object", self, {a}), 1000000); // only self
    // An instance marked for deletion is skipped, so the far b at 100 becomes the nearest.
    near->markedForDeletion = 1;
    EXPECT_EQ(Real("distance_to_object", self, {b}), 100 - 15);
}

// path_start stores the path, its speed 4 and end action 1 in the instance's extra data. path_end
// sets the path index back to -1.
TEST_F(MotionTest, PathStartAndEnd) {
    int path = Path_Add();
    Path_Data(path)->AddPoint(0, 0, 100);
    Path_Data(path)->AddPoint(100, 0, 100);
    CInstance *self = Add(AddObject(), 5, 5);
    Call("path_start", self, {path, 4, 1, 0});
    EXPECT_EQ(self->Extra().pathIndex, path);
    EXPECT_EQ(self->Extra().pathSpeed, 4);
    EXPECT_EQ(self->Extra().pathEndAction, 1);
    Call("path_end", self);
    EXPECT_EQ(self->Extra().pathIndex, -1);
}

// A step of 5 toward 3,0 arrives there exactly and returns 1. Asking again from the goal also
// returns 1.
TEST_F(MotionTest, LinearStep) {
    int wall = AddObject(true), mover = AddObject();
    CInstance *self = Add(mover, 0, 0);
    EXPECT_EQ(Real("mp_linear_step", self, {3, 0, 5, 0}), 1);
    EXPECT_EQ(self->x, 3);
    EXPECT_EQ(Real("mp_linear_step", self, {3, 0, 5, 0}), 1); // already there
    // The goal 3,50 is more than 5 away, so the step moves y to 5 straight down, sets direction
    // 270 and returns 0.
    EXPECT_EQ(Real("mp_linear_step", self, {3, 50, 5, 0}), 0);
    EXPECT_EQ(self->y, 5);
    EXPECT_FLOAT_EQ(self->direction, 270);
    // The wall box 10..25 by 20..35 overlaps self's box at the goal 6,9. The call returns 1 yet
    // self stays at 3,5.
    Add(wall, 10, 20); // covers the goal
    EXPECT_EQ(Real("mp_linear_step", self, {6, 9, 5, 0}), 1);
    EXPECT_EQ(self->x, 3);
    EXPECT_EQ(self->y, 5);
    // The object form tests only the target: a solid instance of another object is ignored.
    int other = AddObject();
    EXPECT_EQ(Real("mp_linear_step_object", self, {6, 9, 5, other}), 1);
    EXPECT_EQ(self->x, 6);
}

// Zeros are raised to 1 for the rotation limit, rotation step and look-ahead. A zero on-spot flag
// gives false.
TEST_F(MotionTest, PotentialSettingsAndBoxedInStep) {
    Call("mp_potential_settings", nullptr, {0, 0, 0, 0});
    EXPECT_EQ(MP_Settings.maxRotation, 1);
    EXPECT_EQ(MP_Settings.rotationStep, 1);
    EXPECT_EQ(MP_Settings.ahead, 1);
    EXPECT_FALSE(MP_Settings.onSpot);
    Call("mp_potential_settings", nullptr, {30, 10, 3, 1});
    int mover = AddObject(), cover = AddObject(true, kWhole);
    CInstance *self = Add(mover, 100, 100);
    Add(cover, 0, 0);
    self->SetDirection(0);
    // Boxed in by the whole-room cover with on-spot turning, each step cannot move. Instead it
    // turns by the 30-degree maximum, from 0 to 30 to 60, and returns 0.
    EXPECT_EQ(Real("mp_potential_step", self, {300, 100, 4, 0}), 0);
    EXPECT_EQ(self->direction, 30);
    EXPECT_EQ(Real("mp_potential_step", self, {300, 100, 4, 0}), 0);
    EXPECT_EQ(self->direction, 60);
    EXPECT_EQ(self->x, 100);
    // Only the target counts for the object form: the way is free.
    self->SetDirection(0);
    // Only instances of mover are checked, so the cover is ignored. Self then steps the full 4
    // straight ahead to x 104.
    EXPECT_EQ(Real("mp_potential_step_object", self, {300, 100, 4, mover}), 0);
    EXPECT_EQ(self->direction, 0);
    EXPECT_EQ(self->x, 104);
}

TEST_F(MotionTest, LinearPath) {
    int wall = AddObject(true), mover = AddObject();
    int path = Path_Add();
    CInstance *self = Add(mover, 0, 0);
    self->SetDirection(123);
    // The path holds the start and then a point every 10 up to 30. It is open, and each point has
    // speed 100. Planning a path moves neither self nor its direction.
    EXPECT_EQ(Real("mp_linear_path", self, {path, 30, 0, 10, 0}), 1);
    EXPECT_EQ(PathPoints(path), (Points{{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    EXPECT_FALSE(Path_Data(path)->GetClosed());
    EXPECT_EQ(Path_Data(path)->GetPoint(1).speed, 100);
    EXPECT_EQ(self->x, 0);
    // The wall at 50 blocks the line to 100,0. The call fails and leaves x, y and direction 123
    // untouched, and so does a step size of 0.
    Add(wall, 50, 0);
    EXPECT_EQ(Real("mp_linear_path", self, {path, 100, 0, 4, 0}), 0);
    EXPECT_EQ(self->x, 0);
    EXPECT_EQ(self->y, 0);
    EXPECT_FLOAT_EQ(self->direction, 123);
    EXPECT_EQ(Real("mp_linear_path", self, {path, 100, 0, 0, 0}), 0); // no step
    EXPECT_EQ(Real("mp_linear_path_object", self, {path, 100, 0, 4, mover}), 1);
}

TEST_F(MotionTest, PotentialPath) {
    int mover = AddObject(), cover = AddObject(true, kWhole);
    int path = Path_Add();
    CInstance *self = Add(mover, 0, 0);
    // With factor 2 the search reaches the goal 40,0, which is the last point. A factor of 0.5
    // makes the call fail.
    EXPECT_EQ(Real("mp_potential_path", self, {path, 40, 0, 10, 2, 0}), 1);
    EXPECT_EQ(PathPoints(path).back(), std::make_pair(40.0f, 0.0f));
    EXPECT_EQ(self->x, 0);
    EXPECT_EQ(Real("mp_potential_path", self, {path, 40, 0, 10, 0.5, 0}), 0); // factor below 1
    // Boxed in, turning on the spot: the search ends instead of adding points for ever.
    self->SetPosition(100, 100);
    Add(cover, 0, 0);
    EXPECT_EQ(Real("mp_potential_path", self, {path, 300, 100, 4, 10, 0}), 0);
    EXPECT_EQ(self->x, 100);
    // Turning off on-spot turning, with the cover as the object to avoid, still fails because self
    // stays boxed in.
    Call("mp_potential_settings", nullptr, {30, 10, 3, 0});
    EXPECT_EQ(Real("mp_potential_path_object", self, {path, 300, 100, 4, 10, cover}), 0);
}

TEST_F(MotionTest, PathBuiltinsNameAnExistingPath) {
    CInstance *self = Add(AddObject(), 0, 0);
    for (const char *name : {"mp_linear_path", "mp_potential_path"}) {
        m_errors.Clear();
        // Path 7 does not exist. mp_potential_path takes its extra factor argument at position 4,
        // before the final flag.
        std::vector<test::Arg> args = {7, 10, 10, 2, 0};
        if (std::string(name) == "mp_potential_path")
            args.insert(args.begin() + 4, 2);
        test::Value r = Call(name, self, args);
        EXPECT_TRUE(m_errors.Reported("Trying to assign to a non-existing path.")) << name;
        EXPECT_FALSE(m_errors.Fatal());
        EXPECT_EQ(r.Real(), 0);
    }
}

// The grid has 3 by 3 cells of 10 pixels from 0,0, with the centre cell blocked. Inner points are
// cell centres, so the route goes down the left column and along the bottom row, both with and
// without diagonals.
TEST_F(MotionTest, GridPathAroundABlockedCentre) {
    int grid = int(Real("mp_grid_create", nullptr, {0, 0, 3, 3, 10, 10}));
    int path = Path_Add();
    Call("mp_grid_add_cell", nullptr, {grid, 1, 1});
    const Points around = {{5, 5}, {5, 15}, {5, 25}, {15, 25}, {25, 25}};
    for (int diagonal : {0, 1}) {
        EXPECT_EQ(Real("mp_grid_path", nullptr, {grid, path, 5, 5, 25, 25, diagonal}), 1);
        EXPECT_EQ(PathPoints(path), around) << diagonal;
    }
    // Again: the distances of the last search were cleared.
    EXPECT_EQ(Real("mp_grid_path", nullptr, {grid, path, 5, 5, 25, 25, 0}), 1);
    EXPECT_EQ(PathPoints(path), around);
    // Without the block the diagonal is the shortest way.
    Call("mp_grid_clear_cell", nullptr, {grid, 1, 1});
    // The start 2,3 and goal 27,28 are kept exactly, while the middle point is the centre 15,15 of
    // cell 1,1. Searching leaves the cells at 0, as the last two checks show.
    EXPECT_EQ(Real("mp_grid_path", nullptr, {grid, path, 2, 3, 27, 28, 1}), 1);
    EXPECT_EQ(PathPoints(path), (Points{{2, 3}, {15, 15}, {27, 28}}));
    EXPECT_EQ(Grid_Get(grid)->Cell(1, 1), 0);
    EXPECT_EQ(Grid_Get(grid)->Cell(2, 2), 0);
}

TEST_F(MotionTest, GridPathFailures) {
    // Cells cover 10..40 on each axis, and cell 2,2 (30..40) is blocked. The repeated call checks
    // that a failed search leaves no state that changes the next answer.
    int grid = int(Real("mp_grid_create", nullptr, {10, 10, 3, 3, 10, 10}));
    int path = Path_Add();
    Path_Data(path)->AddPoint(1, 2, 3);
    Call("mp_grid_add_cell", nullptr, {grid, 2, 2});
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Real("mp_grid_path", nullptr, {grid, path, 15, 15, 35, 35, 1}), 0); // goal blocked
    // x 5 lies left of the grid, and x 40 is the far edge, past the last cell. Every failure
    // leaves the path's single point 1,2 in place.
    EXPECT_EQ(Real("mp_grid_path", nullptr, {grid, path, 5, 15, 25, 25, 1}), 0);      // start outside
    EXPECT_EQ(Real("mp_grid_path", nullptr, {grid, path, 15, 15, 40, 25, 1}), 0);     // goal past the edge
    EXPECT_EQ(PathPoints(path), (Points{{1, 2}}));
    EXPECT_EQ(Real("mp_grid_path", nullptr, {grid + 1, path, 15, 15, 25, 25, 1}), 0); // no grid
    // A wall across the grid: nothing reaches the far side.
    Call("mp_grid_add_rectangle", nullptr, {grid, 20, 0, 29, 100});
    EXPECT_EQ(Real("mp_grid_path", nullptr, {grid, path, 15, 15, 35, 15, 1}), 0);
    EXPECT_EQ(Grid_Get(grid)->Cell(0, 0), 0);
    Call("mp_grid_clear_rectangle", nullptr, {grid, 25, 25, 21, 21});
    EXPECT_EQ(Grid_Get(grid)->Cell(1, 1), 0);
    EXPECT_EQ(Grid_Get(grid)->Cell(1, 0), -1);
}

TEST_F(MotionTest, GridCellsAndSlots) {
    // Grids take ids from 0 in order. Cell indices equal to the cell count are out of range and
    // change nothing.
    int g0 = int(Real("mp_grid_create", nullptr, {0, 0, 4, 2, 8, 8}));
    int g1 = int(Real("mp_grid_create", nullptr, {0, 0, 1, 1, 8, 8}));
    EXPECT_EQ(g0, 0);
    EXPECT_EQ(g1, 1);
    Call("mp_grid_add_cell", nullptr, {g0, 3, 1});
    Call("mp_grid_clear_cell", nullptr, {g0, 3, 2}); // v = vcells: nothing
    Call("mp_grid_add_cell", nullptr, {g0, 4, 0});   // h = hcells: nothing
    EXPECT_EQ(Grid_Get(g0)->Cell(3, 1), -1);
    Call("mp_grid_clear_all", nullptr, {g0});
    EXPECT_EQ(Grid_Get(g0)->Cell(3, 1), 0);
    // Destroying grid 0 frees its slot, so the next create reuses id 0. The grid with zero-sized
    // cells gets id 2 and finds no path even from a point to itself.
    Call("mp_grid_destroy", nullptr, {g0});
    Call("mp_grid_clear_all", nullptr, {g0}); // an empty slot: nothing
    EXPECT_EQ(Real("mp_grid_create", nullptr, {0, 0, 2, 2, 8, 8}), 0);
    EXPECT_EQ(Real("mp_grid_create", nullptr, {0, 0, 1, 1, 0, 0}), 2); // zero-sized cells cover nothing
    Call("mp_grid_add_rectangle", nullptr, {2, 0, 0, 10, 10});
    EXPECT_EQ(Real("mp_grid_path", nullptr, {2, Path_Add(), 0, 0, 0, 0, 0}), 0);
}

TEST_F(MotionTest, GridAddInstancesAndDraw) {
    int object = AddObject(false, kBox16), precise = AddObject(false, kPrecise16);
    int grid = int(Real("mp_grid_create", nullptr, {0, 0, 4, 4, 10, 10}));
    // The 16-wide box 12..27 falls in cells 1 and 2 on both axes, so the first call marks 1,1 and
    // 2,2 but not 0,0.
    CInstance *self = Add(object, 12, 12); // box 12..27: cells 1..2
    Add(precise, 0, 30);
    Call("mp_grid_add_instances", self, {grid, -1, 0});
    EXPECT_EQ(Grid_Get(grid)->Cell(1, 1), -1);
    EXPECT_EQ(Grid_Get(grid)->Cell(2, 2), -1);
    EXPECT_EQ(Grid_Get(grid)->Cell(0, 0), 0);
    // The precise instance at 0,30 marks cell 0,3 only when the third argument is 0. With 1 it is
    // tested by its mask, which meets nothing.
    Call("mp_grid_add_instances", self, {grid, precise, 1}); // its mask meets nothing
    EXPECT_EQ(Grid_Get(grid)->Cell(0, 3), 0);
    Call("mp_grid_add_instances", self, {grid, precise, 0});
    EXPECT_EQ(Grid_Get(grid)->Cell(0, 3), -1);

    // The hook is a lambda with no captures, so it collects the colours in a static vector.
    // Clearing it keeps earlier runs from adding to the count.
    static std::vector<uint32_t> colours;
    colours.clear();
    Motion_Hooks.drawRectangleColour = [](float, float, float, float, uint32_t c, uint32_t, uint32_t,
                                          uint32_t, bool outline) {
        EXPECT_FALSE(outline);
        colours.push_back(c);
    };
    Call("mp_grid_draw", nullptr, {grid});
    // One filled rectangle is drawn per cell, 16 in all. Clear cell 0,0 gets colour 32768 and cell
    // 1,1, marked above, gets 255.
    ASSERT_EQ(colours.size(), 16u);
    EXPECT_EQ(colours[0], 32768u);       // column 0, row 0
    EXPECT_EQ(colours[1 * 4 + 1], 255u); // column 1, row 1
}
