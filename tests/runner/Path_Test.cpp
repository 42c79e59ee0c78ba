// Paths: the polyline of straight and smooth paths, positions along it, the edits, the path list
// and the PATH reader.
#include "ResourceFixture.h"

#include "Files/Path/Path_Class.h"
#include "assetfile/Path.h"

#include <gmock/gmock.h>

#include <optional>

using assetfile::CAssetFile;
using assetfile::PathFields;
using ::testing::HasSubstr;

namespace {

// One path point as MakePath takes it: position and speed.
struct Point3 {
    float x, y, speed;
};

// Kind, closure and precision are set before the points are added. The defaults give an open
// straight path of precision 4.
CPath MakePath(std::initializer_list<Point3> points, int kind = kPathStraight, bool closed = false,
               int precision = 4) {
    CPath path;
    path.SetKind(kind);
    path.SetClosed(closed);
    path.SetPrecision(precision);
    for (const Point3 &p : points)
        path.AddPoint(p.x, p.y, p.speed);
    return path;
}

// The computed polyline's positions, without speed, as pairs that compare directly.
std::vector<std::pair<float, float>> Polyline(const CPath &path) {
    std::vector<std::pair<float, float>> out;
    for (const PathComputedPoint &point : path.Computed())
        out.emplace_back(point.x, point.y);
    return out;
}

TEST(CPath_GetPosition, FollowsThePolylineByDistance) {
    struct Case {
        const char *what;
        CPath path;
        float length;
        double t;
        Point3 expected;
    };
    // The closed two-point path runs out and back, so it is 200 long, and t 0.75 is 150 along, 50
    // back from (100, 0). The corner path is 30 + 40 = 70 long, and t 0.5 is 35 along, 5 up the
    // second leg.
    const Case cases[] = {
        {"closed square leg",
         MakePath({{0, 0, 100}, {100, 0, 100}}, kPathStraight, true),
         200,
         0.75,
         {50, 0, 100}},
        {"open", MakePath({{0, 0, 100}, {100, 0, 100}}), 100, 0.75, {75, 0, 100}},
        {"speed carried", MakePath({{0, 0, 10}, {100, 0, 30}}), 100, 0.5, {50, 0, 20}},
        {"before the start", MakePath({{0, 0, 10}, {100, 0, 30}}), 100, -2, {0, 0, 10}},
        {"past the end", MakePath({{0, 0, 10}, {100, 0, 30}}), 100, 7, {100, 0, 30}},
        {"corner", MakePath({{0, 0, 1}, {30, 0, 1}, {30, 40, 1}}), 70, 0.5, {30, 5, 1}},
        {"no points", CPath(), 0, 0.5, {0, 0, 100}},
        {"one point", MakePath({{5, 6, 7}}), 0, 0.5, {5, 6, 7}},
        {"zero length", MakePath({{5, 6, 7}, {5, 6, 9}}), 0, 0.5, {5, 6, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(c.path.GetLength(), c.length);
        // Speed is interpolated like position (10 to 30 gives 20 halfway), and t is held to 0..1.
        // An empty path gives (0, 0) at speed 100, and a zero-length one gives its first point.
        PathPoint at = c.path.GetPosition(c.t);
        EXPECT_FLOAT_EQ(at.x, c.expected.x);
        EXPECT_FLOAT_EQ(at.y, c.expected.y);
        EXPECT_FLOAT_EQ(at.speed, c.expected.speed);
        EXPECT_FLOAT_EQ(c.path.GetX(c.t), c.expected.x);
    }
}

TEST(CPath_ComputeSmooth, CurvesThroughTheMidpointsOfTheLegs) {
    CPath coarse = MakePath({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, kPathSmooth, false, 0);
    // At precision 0 an open smooth path keeps only its two end points.
    EXPECT_EQ(Polyline(coarse), (std::vector<std::pair<float, float>>{{0, 0}, {100, 100}}));

    CPath fine = MakePath({{0, 0, 100}, {100, 0, 100}, {100, 100, 100}}, kPathSmooth, false, 4);
    std::vector<std::pair<float, float>> points = Polyline(fine);
    ASSERT_GT(points.size(), 3u);
    EXPECT_EQ(points.front(), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(points.back(), std::make_pair(100.0f, 100.0f));
    // The curve runs between the leg midpoints (50, 0) and (100, 50) with the corner (100, 0) as
    // control. Halfway along it is 0.25 * 50 + 0.5 * 100 + 0.25 * 100 = 87.5 and 0.25 * 50 = 12.5.
    EXPECT_NE(std::find(points.begin(), points.end(), std::make_pair(87.5f, 12.5f)), points.end());
    // Precision 4 divides the piece at most 2^4 times.
    EXPECT_LE(points.size(), 2u + 16u);

    // A closed smooth path ends where it starts; each piece gives at most 2^precision - 1 points,
    // so precision 0 leaves a closed smooth path without any.
    EXPECT_TRUE(Polyline(MakePath({{0, 0, 1}, {200, 0, 1}, {0, 200, 1}}, kPathSmooth, true, 0)).empty());
    for (int precision = 1; precision <= 8; ++precision) {
        SCOPED_TRACE(precision);
        CPath loop = MakePath({{0, 0, 100}, {200, 0, 100}, {200, 200, 100}, {0, 200, 100}}, kPathSmooth, true,
                              precision);
        std::vector<std::pair<float, float>> ring = Polyline(loop);
        ASSERT_GE(ring.size(), 5u);
        EXPECT_EQ(ring.front(), ring.back());
        // Four points give four pieces; the closing copy of the first point is the one extra
        // point.
        EXPECT_LE(ring.size() - 1, 4u * ((1u << precision) - 1));
    }
}

TEST(CPath_Edit, PointOperationsIgnoreIndicesOutsideThePoints) {
    CPath path = MakePath({{0, 0, 1}, {10, 0, 2}});
    path.InsertPoint(2, 20, 0, 3); // at the count: appended
    // With three points, index 4 and -1 are outside the insert range and change nothing, and
    // neither do the change and delete at 3.
    path.InsertPoint(4, 99, 99, 9);
    path.InsertPoint(-1, 99, 99, 9);
    path.ChangePoint(3, 99, 99, 9);
    path.DeletePoint(3);
    path.DeletePoint(-1);
    EXPECT_EQ(path.GetNumber(), 3);
    // Only the appended (20, 0) changed the path: 0, 10, 20.
    EXPECT_FLOAT_EQ(path.GetLength(), 20);
    path.InsertPoint(0, -10, 0, 0);
    path.ChangePoint(3, 30, 0, 4);
    EXPECT_FLOAT_EQ(path.GetPoint(0).x, -10);
    EXPECT_FLOAT_EQ(path.GetPoint(3).x, 30);
    // Inserting at the front and changing the last point gives -10, 0, 10, 30, which is 40 long.
    EXPECT_FLOAT_EQ(path.GetLength(), 40);
    path.DeletePoint(0);
    EXPECT_FLOAT_EQ(path.GetPoint(0).speed, 1);
    // An index outside the points reads as all zeros.
    EXPECT_FLOAT_EQ(path.GetPoint(7).x, 0);
    EXPECT_FLOAT_EQ(path.GetPoint(7).speed, 0);
    // AddPoint returns the new point's index: 3, since the delete left three points.
    EXPECT_EQ(path.AddPoint(40, 0, 5), 3);

    path.Append(path); // from itself
    // Appending itself copies the four points once, giving eight.
    EXPECT_EQ(path.GetNumber(), 8);
    path.Reverse();
    EXPECT_FLOAT_EQ(path.GetPoint(0).x, 40);
    EXPECT_FLOAT_EQ(path.GetPoint(7).x, 0);

    path.Clear();
    EXPECT_EQ(path.GetNumber(), 0);
    EXPECT_FLOAT_EQ(path.GetLength(), 0);
    // A cleared path gives the origin at speed 100, as an empty one does.
    PathPoint nowhere = path.GetPosition(0.3);
    EXPECT_FLOAT_EQ(nowhere.x, 0);
    EXPECT_FLOAT_EQ(nowhere.speed, 100);
}

TEST(CPath_Edit, SettersClampAndTransformsTurnAboutTheCentre) {
    CPath path;
    struct Case {
        int set;
        int precision;
        int kind;
    };
    // Precision is held to 0..8. The kind becomes 1 only when set to 1; any other value here gives
    // 0.
    for (Case c : {Case{12, 8, 0}, Case{-3, 0, 0}, Case{5, 5, 0}, Case{1, 1, 1}, Case{2, 2, 0}}) {
        path.SetPrecision(c.set);
        path.SetKind(c.set);
        EXPECT_EQ(path.GetPrecision(), c.precision) << c.set;
        EXPECT_EQ(path.GetKind(), c.kind) << c.set;
    }
    EXPECT_TRUE(path.GetClosed()); // new paths are closed
    float cx = 1, cy = 1;
    // The centre of a path without points is (0, 0), written over the values passed in.
    path.GetCentre(cx, cy);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);

    CPath turned = MakePath({{10, 0, 1}, {-10, 0, 1}});
    // Rotating by 90 about the centre (0, 0) takes (10, 0) to (0, -10).
    turned.Rotate(90);
    EXPECT_NEAR(turned.GetPoint(0).x, 0, 1e-5);
    EXPECT_NEAR(turned.GetPoint(0).y, -10, 1e-5);
    EXPECT_NEAR(turned.GetPoint(1).x, 0, 1e-5);
    EXPECT_NEAR(turned.GetPoint(1).y, 10, 1e-5);

    CPath shape = MakePath({{0, 0, 1}, {10, 20, 1}});
    // The centre is (5, 10). Mirror reflects x about 5, so (0, 0) becomes (10, 0), and Flip then
    // reflects y about 10.
    shape.Mirror();
    EXPECT_FLOAT_EQ(shape.GetPoint(0).x, 10);
    EXPECT_FLOAT_EQ(shape.GetPoint(0).y, 0);
    shape.Flip();
    EXPECT_FLOAT_EQ(shape.GetPoint(0).y, 20);
    shape.Rescale(2, 0.5f); // about (5, 10)
    // Scaling about (5, 10): 5 + 2 * 5 = 15 and 10 + 0.5 * 10 = 15.
    EXPECT_FLOAT_EQ(shape.GetPoint(0).x, 15);
    EXPECT_FLOAT_EQ(shape.GetPoint(0).y, 15);
    shape.Shift(-15, 1);
    EXPECT_FLOAT_EQ(shape.GetPoint(0).x, 0);
    // Point 1 went (10, 20), (0, 20), (0, 0), (-5, 5), then (-20, 6). The two points now differ by
    // 20 in x and 10 in y, so the length is the square root of 500.
    EXPECT_FLOAT_EQ(shape.GetPoint(1).y, 6);
    EXPECT_FLOAT_EQ(shape.GetLength(), std::sqrt(10.0f * 10 + 20.0f * 20) * 1); // redone after each edit
}

// The draw hook is a plain function, so the strip it was handed is kept here.
std::vector<float> g_strip;
void CaptureStrip(const float *xy, int count) {
    g_strip.assign(xy, xy + 2 * count);
}

TEST(CPath_Draw, DrawsOnePointEveryFourPixels) {
    // Path_Hooks is global, so it is saved here and restored at the end.
    PathHooks saved = Path_Hooks;
    Path_Hooks.drawLineStrip = CaptureStrip;
    CPath path = MakePath({{20, 30, 1}, {120, 30, 1}});

    path.Draw(0, 0, false); // the start moves to (0, 0)
    // Length 100 at one point every 4 pixels gives 25 steps and 26 points; the last x, at index
    // 50, is 100.
    ASSERT_EQ(g_strip.size(), 2u * 26);
    EXPECT_FLOAT_EQ(g_strip[0], 0);
    EXPECT_FLOAT_EQ(g_strip[1], 0);
    EXPECT_FLOAT_EQ(g_strip[2], 4);
    EXPECT_FLOAT_EQ(g_strip[50], 100);

    path.Draw(5, 5, true); // moved by (5, 5)
    EXPECT_FLOAT_EQ(g_strip[0], 25);
    EXPECT_FLOAT_EQ(g_strip[1], 35);

    g_strip.clear();
    MakePath({{0, 0, 1}, {1, 0, 1}}).Draw(0, 0, true); // 1 / 4 rounds to 0: nothing
    EXPECT_TRUE(g_strip.empty());
    Path_Hooks = saved;
}

class PathListTest : public ResourceTest {
protected:
    // Only a PATH chunk is written before both passes run.
    bool Load(const std::vector<std::optional<PathFields>> &paths) {
        CAssetFile file;
        assetfile::WritePaths(file.Chunk("PATH"), paths);
        return LoadBoth(Build(file));
    }
    static PathFields Square(const char *name) {
        // A closed straight square, 100 a side and so 400 long, at precision 4.
        return {name, 0, 1, 4, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}};
    }
};

using Path_LoadTest = PathListTest;
using Path_ListTest = PathListTest;

TEST_F(Path_LoadTest, ReadsRecordsAndKeepsEmptySlots) {
    PathFields curve = {"curve", 1, 0, 40, {{0, 0, 100}, {100, 0, 50}, {100, 100, 0}}};
    PathFields odd = {"odd", 7, 0, 2, {}};
    ASSERT_TRUE(Load({Square("square"), std::nullopt, curve, odd})) << Form_LastError();
    // The count covers the empty slot 1, which reports no path and the placeholder name.
    EXPECT_EQ(Path_Count(), 4);
    EXPECT_FALSE(Path_Exists(1));
    const CPath *square = Path_Data(0);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->GetNumber(), 4);
    EXPECT_TRUE(square->GetClosed());
    EXPECT_FLOAT_EQ(square->GetLength(), 400);
    EXPECT_EQ(Path_Data(2)->GetKind(), kPathSmooth);
    EXPECT_EQ(Path_Data(2)->GetPrecision(), 8); // a file's precision is held to 0..8
    EXPECT_FLOAT_EQ(Path_Data(2)->GetPoint(1).speed, 50);
    EXPECT_EQ(Path_Data(3)->GetKind(), kPathStraight); // anything but 1
    EXPECT_STREQ(Path_GetName(2), "curve");
    EXPECT_STREQ(Path_GetName(1), "<undefined>");
    EXPECT_EQ(Path_Find("odd"), 3);
    // Path_Find is case-sensitive.
    EXPECT_EQ(Path_Find("Odd"), -1);

    CAssetFile file;
    assetfile::CChunkWriter &chunk = file.Chunk("PATH");
    assetfile::WritePaths(chunk, {Square("long")});
    chunk.At(8 + 16).U32(0x15555556u); // the point count
    // The overwritten point count asks for more points than the chunk holds, so the load fails and
    // names both the chunk and the field.
    EXPECT_FALSE(LoadBoth(Build(file)));
    EXPECT_THAT(Form_LastError(), HasSubstr("chunk PATH"));
    EXPECT_THAT(Form_LastError(), HasSubstr("path points"));
}

TEST_F(Path_ListTest, AddDuplicateAssignAndDeleteKeepIndices) {
    ASSERT_TRUE(Load({Square("a"), Square("b"), Square("c")}));
    // A deleted index is not reused: the new path takes 3 and, after 1 is deleted, the next one
    // takes 4.
    EXPECT_EQ(Path_Add(), 3);
    EXPECT_STREQ(Path_GetName(3), "__newpath3");
    EXPECT_EQ(Path_Data(3)->GetNumber(), 0);
    EXPECT_TRUE(Path_Delete(1));
    EXPECT_FALSE(Path_Delete(1));
    EXPECT_EQ(Path_Add(), 4);

    // Duplicating an empty slot gives -1. A copy is named after its own index, not after the
    // source.
    EXPECT_EQ(Path_Duplicate(1), -1);
    int copy = Path_Duplicate(0);
    EXPECT_EQ(copy, 5);
    EXPECT_STREQ(Path_GetName(5), "__newpath5");
    EXPECT_FLOAT_EQ(Path_Data(5)->GetLength(), 400);

    Error_ShowErrors = 0;
    Path_Data(2)->SetPrecision(3);
    // Assigning a path to itself reports an error that is not fatal and leaves the target as it
    // was.
    EXPECT_FALSE(Path_Assign(2, 2));
    ASSERT_NE(LastErrorText, nullptr);
    EXPECT_THAT(LastErrorText, HasSubstr("ERROR: Can not assign a path to itself!"));
    EXPECT_EQ(Path_Data(2)->GetPrecision(), 3);
    EXPECT_EQ(Run_NewRoom, kRoomNone); // not fatal

    // Index 9 lies past the list and slot 1 is empty, so neither assignment happens.
    EXPECT_FALSE(Path_Assign(9, 0));
    EXPECT_FALSE(Path_Assign(2, 1)); // no source
    EXPECT_TRUE(Path_Assign(1, 2));  // an empty target gets a path
    EXPECT_EQ(Path_Data(1)->GetPrecision(), 3);
    EXPECT_STREQ(Path_GetName(1), ""); // it keeps the name of its entry, which was cleared
    // A target keeps its own name and takes the source's points.
    EXPECT_TRUE(Path_Assign(4, 0));
    EXPECT_STREQ(Path_GetName(4), "__newpath4");
    EXPECT_EQ(Path_Data(4)->GetNumber(), 4);
}

} // namespace
