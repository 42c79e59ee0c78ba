#include "DS_TestSupport.h"

#include "Files/Base/Random.h"
#include "Files/Support/DS_Grid.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

class DS_Grid : public DSTest {
protected:
    std::vector<std::string> lines; // error-console lines other than runtime-error reports

    void SetUp() override {
        DSTest::SetUp();
        Console_SetListener(Collect, this);
    }

    int Grid(int width, int height, std::initializer_list<Val> cells = {}) {
        int g = Index("ds_grid_create", {width, height});
        int i = 0;
        for (const Val &v : cells) {
            Call("ds_grid_set", {g, i % width, i / width, v});
            ++i;
        }
        return g;
    }

    // Row by row, "/" between rows: reals as whole numbers, strings quoted.
    std::string Contents(int g) {
        std::string out;
        int w = static_cast<int>(Real("ds_grid_width", {g}));
        int h = static_cast<int>(Real("ds_grid_height", {g}));
        for (int y = 0; y < h; ++y) {
            if (y > 0)
                out += "/";
            for (int x = 0; x < w; ++x) {
                Val v = Call("ds_grid_get", {g, x, y});
                out += (x > 0 ? " " : "") + (v.IsString() ? "'" + v.Text() + "'" : Whole(v.Real()));
            }
        }
        return out;
    }

    static std::string Whole(double real) {
        return real == std::floor(real) ? std::to_string(static_cast<long long>(real)) : std::to_string(real);
    }

private:
    static void Collect(const tagIConsole *console, const char *text, void *context) {
        auto *self = static_cast<DS_Grid *>(context);
        if (console != &ErrorConsole)
            return;
        if (std::strncmp(text, "ERROR!!! :: ", 12) == 0)
            self->errors.push_back(text + 12);
        else
            self->lines.push_back(text);
    }
};

TEST_F(DS_Grid, CreatesCellsOfRealZeroAndCountsAsKindFive) {
    int g = Grid(3, 2);
    EXPECT_EQ(Contents(g), "0 0 0/0 0 0");
    EXPECT_EQ(Real("ds_exists", {g, 5}), 1);
    int empty = Grid(-4, 2); // a negative side counts as 0
    EXPECT_EQ(Real("ds_grid_width", {empty}), 0);
    EXPECT_EQ(Real("ds_grid_height", {empty}), 2);
    Call("ds_grid_destroy", {g});
    EXPECT_EQ(Real("ds_exists", {g, 5}), 0);
    EXPECT_EQ(Index("ds_grid_create", {1, 1}), g);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DS_Grid, SingleCellAccessOutsideWritesTheBoundsLineAndChangesNothing) {
    struct Case {
        double x, y;
        bool inside;
    } cases[] = {
        {0, 0, true},    {2, 1, true},   {2.5, 1, true}, // 2.5 rounds to 2
        {3.5, 1, false}, {-1, 0, false}, {0, 2, false},  {std::nan(""), 0, false},
    };
    for (const Case &c : cases) {
        int g = Grid(3, 2);
        lines.clear();
        Call("ds_grid_set", {g, c.x, c.y, 7});
        Val got = Call("ds_grid_get", {g, c.x, c.y});
        if (c.inside) {
            EXPECT_TRUE(lines.empty()) << c.x << "," << c.y;
            EXPECT_EQ(got.Real(), 7);
        } else {
            std::string at = "[" + std::to_string(Real_RoundInt32(c.x)) + "," +
                             std::to_string(Real_RoundInt32(c.y)) + "] - size is [3,2]\n";
            ASSERT_EQ(lines.size(), 2u) << c.x << "," << c.y;
            EXPECT_EQ(lines[0], "Grid " + std::to_string(g) + ", index out of bounds writing " + at);
            EXPECT_EQ(lines[1], "Grid " + std::to_string(g) + ", index out of bounds reading " + at);
            EXPECT_TRUE(got.IsReal() && got.Real() == 0);
            EXPECT_EQ(Contents(g), "0 0 0/0 0 0");
        }
        Call("ds_grid_destroy", {g});
    }
    int g = Grid(3, 2);
    for (const char *name : {"ds_grid_set_pre", "ds_grid_set_post", "ds_grid_add", "ds_grid_multiply"}) {
        lines.clear();
        Val r = Call(name, {g, 9, 0, 1});
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_NE(lines[0].find("writing [9,0]"), std::string::npos) << name;
        EXPECT_TRUE(r.IsReal() && r.Real() == 0) << name;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(DS_Grid, SetPreGivesTheNewValueAndSetPostTheOld) {
    int g = Grid(1, 1, {"old"});
    EXPECT_EQ(Text("ds_grid_set_pre", {g, 0, 0, "new"}), "new");
    EXPECT_EQ(Text("ds_grid_set_post", {g, 0, 0, 5}), "new");
    EXPECT_EQ(Real("ds_grid_get", {g, 0, 0}), 5);
}

TEST_F(DS_Grid, AddAndMultiplyFollowTheKindsOfCellAndValue) {
    std::string longText(1000, 'x');
    struct Case {
        const char *op;
        Val cell, value;
        Val expected;
    } cases[] = {
        {"ds_grid_add", 2, 3, 5},
        {"ds_grid_add", "ab", "cd", "abcd"},
        {"ds_grid_add", 2, "s", "s"}, // any other pairing sets
        {"ds_grid_add", "s", 4, 4},
        {"ds_grid_add", longText.c_str(), longText.c_str(), std::string(1023, 'x').c_str()},
        {"ds_grid_multiply", 2, 3, 6},
        {"ds_grid_multiply", "s", 3, "s"}, // anything else leaves the cell
        {"ds_grid_multiply", 2, "s", 2},
    };
    for (const Case &c : cases) {
        int g = Grid(1, 1, {c.cell});
        Call(c.op, {g, 0, 0, c.value});
        Val got = Call("ds_grid_get", {g, 0, 0});
        ASSERT_EQ(got.IsString(), c.expected.IsString()) << c.op;
        if (got.IsString())
            EXPECT_EQ(got.Text(), c.expected.Text()) << c.op;
        else
            EXPECT_EQ(got.Real(), c.expected.Real()) << c.op;
        Call("ds_grid_destroy", {g});
    }
}

TEST_F(DS_Grid, RegionsTakeCornersInEitherOrderAndAreClipped) {
    struct Case {
        double x1, y1, x2, y2;
        const char *after;
    } cases[] = {
        {1, 1, 2, 2, "0 0 0 0/0 1 1 0/0 1 1 0"}, {2, 2, 1, 1, "0 0 0 0/0 1 1 0/0 1 1 0"},
        {2, 1, 9, 9, "0 0 0 0/0 0 1 1/0 0 1 1"}, {-5, -5, 0, 0, "1 0 0 0/0 0 0 0/0 0 0 0"},
        {4, 0, 9, 2, "0 0 0 0/0 0 0 0/0 0 0 0"}, {-3, -1, -1, 9, "0 0 0 0/0 0 0 0/0 0 0 0"},
    };
    for (const Case &c : cases) {
        int g = Grid(4, 3);
        Call("ds_grid_set_region", {g, c.x1, c.y1, c.x2, c.y2, 1});
        EXPECT_EQ(Contents(g), c.after) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        Call("ds_grid_destroy", {g});
    }
    int g = Grid(3, 1, {1, "a", 2});
    Call("ds_grid_add_region", {g, 0, 0, 2, 0, 10});
    EXPECT_EQ(Contents(g), "11 10 12");
    Call("ds_grid_multiply_region", {g, 1, 0, 2, 0, 2});
    EXPECT_EQ(Contents(g), "11 20 24");
    Call("ds_grid_clear", {g, "z"});
    EXPECT_EQ(Contents(g), "'z' 'z' 'z'");
}

TEST_F(DS_Grid, DisksTakeARoundedCentreAndARealRadius) {
    int g = Grid(5, 5);
    Call("ds_grid_set_disk", {g, 2, 2, 1, 1});
    EXPECT_EQ(Contents(g), "0 0 0 0 0/0 0 1 0 0/0 1 1 1 0/0 0 1 0 0/0 0 0 0 0");
    Call("ds_grid_add_disk", {g, 2.5, 1.5, 0.8, 10}); // the centre rounds to (2, 2): one cell
    EXPECT_EQ(Contents(g), "0 0 0 0 0/0 0 1 0 0/0 1 11 1 0/0 0 1 0 0/0 0 0 0 0");
    Call("ds_grid_add_disk", {g, 3.5, 2.5, 1.2, 10}); // (4, 2); the radius stays 1.2
    EXPECT_EQ(Contents(g), "0 0 0 0 0/0 0 1 0 10/0 1 11 11 10/0 0 1 0 10/0 0 0 0 0");
    Call("ds_grid_set_disk", {g, 0, 0, 1.5, 2}); // clipped at the corner
    EXPECT_EQ(Contents(g), "2 2 0 0 0/2 2 1 0 10/0 1 11 11 10/0 0 1 0 10/0 0 0 0 0");
    Call("ds_grid_multiply_disk", {g, 2, 2, 1, 3});
    EXPECT_EQ(Contents(g), "2 2 0 0 0/2 2 3 0 10/0 3 33 33 10/0 0 3 0 10/0 0 0 0 0");
    EXPECT_EQ(Real("ds_grid_get_disk_sum", {g, 2.5, 1.5, 0.8}), 33);
    EXPECT_EQ(Real("ds_grid_value_disk_x", {g, 3.5, 2.5, 1.2, 33}), 3);
    const double inf = std::numeric_limits<double>::infinity();
    for (double r : {std::nan(""), -inf}) {
        Call("ds_grid_set_disk", {g, 2, 2, r, 9});
        Call("ds_grid_set_disk", {g, std::nan(""), 2, 1, 9});
    }
    EXPECT_EQ(Real("ds_grid_value_exists", {g, 0, 0, 4, 4, 9}), 0);
    Call("ds_grid_set_disk", {g, 1e300, -1e300, inf, 7});
    EXPECT_EQ(Real("ds_grid_get_sum", {g, 0, 0, 4, 4}), 25 * 7);
}

TEST_F(DS_Grid, StatisticsCountRealsAndCompareLikeKinds) {
    // Scan order is column by column: 1, 2, 'b', 3, then 'a', 'c'.
    int g = Grid(3, 2, {1, "b", "a", 2, 3, "c"});
    struct Case {
        const char *builtin;
        std::vector<double> area;
        Val expected;
    } cases[] = {
        {"ds_grid_get_mean", {0, 0, 1, 1}, 2}, // 1, 2, 3 and a string
        {"ds_grid_get_sum", {0, 0, 2, 1}, 6},
        {"ds_grid_get_max", {0, 0, 2, 1}, 3}, // the first cell is a real: strings are passed over
        {"ds_grid_get_min", {0, 0, 2, 1}, 1},
        {"ds_grid_get_max", {2, 0, 2, 1}, "c"}, // starts from 'a'
        {"ds_grid_get_min", {1, 0, 2, 1}, "a"},
        {"ds_grid_get_mean", {2, 0, 2, 1}, 0}, // no reals
        {"ds_grid_get_max", {5, 5, 6, 6}, 0},  // no cells
        {"ds_grid_get_disk_sum", {0, 0, 1}, 3},
        {"ds_grid_get_disk_mean", {0, 0, 1}, 1.5},
        {"ds_grid_get_disk_max", {1, 1, 1}, 3},
        {"ds_grid_get_disk_min", {2, 0, 0.5}, "a"},
    };
    for (const Case &c : cases) {
        std::vector<Val> args{g};
        for (double a : c.area)
            args.emplace_back(a);
        int id = -1;
        ASSERT_TRUE(Function_FindId(c.builtin, &id));
        Val got;
        std::vector<ScriptValue> raw;
        for (const Val &a : args)
            raw.push_back(a.v);
        FunctionTable.entries[id].function(got.v, nullptr, nullptr, static_cast<int>(raw.size()), raw.data());
        ASSERT_EQ(got.IsString(), c.expected.IsString()) << c.builtin;
        if (got.IsString())
            EXPECT_EQ(got.Text(), c.expected.Text()) << c.builtin;
        else
            EXPECT_EQ(got.Real(), c.expected.Real()) << c.builtin;
    }
}

TEST_F(DS_Grid, ValueSearchesFindTheFirstCellColumnByColumn) {
    int g = Grid(3, 2, {0, 0, 7, 0, 7, "s"});
    EXPECT_EQ(Real("ds_grid_value_exists", {g, 0, 0, 2, 1, 7}), 1);
    EXPECT_EQ(Real("ds_grid_value_x", {g, 0, 0, 2, 1, 7}), 1); // (1,1) comes before (2,0)
    EXPECT_EQ(Real("ds_grid_value_y", {g, 0, 0, 2, 1, 7}), 1);
    EXPECT_EQ(Real("ds_grid_value_x", {g, 0, 0, 2, 1, 7.000000001}), 1); // within the precision
    EXPECT_EQ(Real("ds_grid_value_y", {g, 2, 0, 2, 1, "s"}), 1);
    EXPECT_EQ(Real("ds_grid_value_exists", {g, 0, 0, 1, 0, 7}), 0);
    EXPECT_EQ(Real("ds_grid_value_x", {g, 0, 0, 1, 0, 7}), 0);
    EXPECT_EQ(Real("ds_grid_value_disk_exists", {g, 2, 0, 0.5, 7}), 1);
    // (1,1) comes first in the disk's box but lies outside the disk.
    EXPECT_EQ(Real("ds_grid_value_disk_x", {g, 2, 0, 1, 7}), 2);
    EXPECT_EQ(Real("ds_grid_value_disk_y", {g, 2, 0, 1, 7}), 0);
    EXPECT_EQ(Real("ds_grid_value_disk_exists", {g, 0, 0, 0.5, 7}), 0);
}

// Combining a grid's region into itself in any direction gives what combining from a separate
// copy gives.
TEST_F(DS_Grid, GridRegionIntoItselfMatchesACopy) {
    struct Case {
        double x1, y1, x2, y2, xpos, ypos;
    } cases[] = {
        {0, 0, 2, 2, 1, 0}, {1, 0, 3, 3, 0, 0}, {0, 0, 3, 2, 0, 1}, {0, 1, 3, 3, 0, 0},
        {0, 0, 2, 2, 1, 1}, {1, 1, 3, 3, 0, 0}, {0, 1, 2, 3, 1, 0}, {0, 0, 3, 3, 2, 2},
    };
    for (const char *op :
         {"ds_grid_set_grid_region", "ds_grid_add_grid_region", "ds_grid_multiply_grid_region"}) {
        for (const Case &c : cases) {
            int g = Grid(4, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
            int copy = Grid(1, 1);
            Call("ds_grid_copy", {copy, g});
            int expected = Grid(1, 1);
            Call("ds_grid_copy", {expected, g});
            Call(op, {expected, copy, c.x1, c.y1, c.x2, c.y2, c.xpos, c.ypos});
            Call(op, {g, g, c.x1, c.y1, c.x2, c.y2, c.xpos, c.ypos});
            EXPECT_EQ(Contents(g), Contents(expected)) << op << " to " << c.xpos << "," << c.ypos;
            for (int i : {g, copy, expected})
                Call("ds_grid_destroy", {i});
        }
    }
}

TEST_F(DS_Grid, GridRegionClipsTheSourceAndShiftsForNegativePositions) {
    int source = Grid(3, 1, {1, 2, 3});
    struct Case {
        double x1, x2, xpos;
        const char *after;
    } cases[] = {
        {0, 2, 0, "1 2 3 0"},  {0, 2, 2, "0 0 1 2"}, {0, 2, -1, "2 3 0 0"},
        {-2, 9, 1, "0 1 2 3"}, {0, 2, 4, "0 0 0 0"}, {0, 2, -3, "0 0 0 0"},
    };
    for (const Case &c : cases) {
        int g = Grid(4, 1);
        Call("ds_grid_set_grid_region", {g, source, c.x1, 0, c.x2, 0, c.xpos, 0});
        EXPECT_EQ(Contents(g), c.after) << c.x1 << ".." << c.x2 << " at " << c.xpos;
        Call("ds_grid_destroy", {g});
    }
}

TEST_F(DS_Grid, ResizeKeepsCellsAndRefusesAZeroSideAsFatal) {
    int g = Grid(2, 2, {1, 2, "c", 4});
    Call("ds_grid_resize", {g, 3, 3});
    EXPECT_EQ(Contents(g), "1 2 0/'c' 4 0/0 0 0");
    Call("ds_grid_resize", {g, 1, 2});
    EXPECT_EQ(Contents(g), "1/'c'");
    Call("ds_grid_resize", {g, 2, 1});
    EXPECT_EQ(Contents(g), "1 0");
    EXPECT_TRUE(errors.empty());
    Call("ds_grid_resize", {g, 2, 0});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("FATAL ERROR"), std::string::npos);
    EXPECT_NE(errors[0].find("Error: Can not resize a grid with a dimension of 0\n"), std::string::npos);
    EXPECT_EQ(GameQuitting, 1);
    EXPECT_EQ(Contents(g), "1 0");
}

TEST_F(DS_Grid, CopyTakesTheSourceSizeAndOwnCopies) {
    int a = Grid(2, 1, {"x", 1});
    int b = Grid(5, 5, {9});
    Call("ds_grid_copy", {b, a});
    Call("ds_grid_set", {a, 0, 0, "changed"});
    EXPECT_EQ(Contents(b), "'x' 1");
    Call("ds_grid_copy", {b, b});
    EXPECT_EQ(Contents(b), "'x' 1");
}

TEST_F(DS_Grid, ShuffleSwapsCellsChosenXXYYFromTheGenerator) {
    int g = Grid(3, 2, {0, 1, 2, 3, 4, 5});
    Random_SetSeed(1234);
    Call("ds_grid_shuffle", {g});
    int cells[3][2] = {{0, 3}, {1, 4}, {2, 5}};
    Random_SetSeed(1234);
    for (int i = 0; i < 3 * 2 * 8; ++i) {
        int x1 = Random_Int(3);
        int x2 = Random_Int(3);
        int y1 = Random_Int(2);
        int y2 = Random_Int(2);
        std::swap(cells[x1][y1], cells[x2][y2]);
    }
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(Real("ds_grid_get", {g, x, y}), cells[x][y]) << x << "," << y;
    Call("ds_grid_shuffle", {Grid(0, 5)});
}

TEST_F(DS_Grid, SortMovesWholeRowsByOneColumn) {
    int g = Grid(2, 4, {3, "c", "b", "b", 1, "a", 2, "d"});
    Call("ds_grid_sort", {g, 0, 1});
    EXPECT_EQ(Contents(g), "'b' 'b'/1 'a'/2 'd'/3 'c'"); // strings before reals
    Call("ds_grid_sort", {g, 0, 0.5});                   // not greater than 0.5: descending
    EXPECT_EQ(Contents(g), "3 'c'/2 'd'/1 'a'/'b' 'b'");
    Call("ds_grid_sort", {g, 1, 1});
    EXPECT_EQ(Contents(g), "1 'a'/'b' 'b'/3 'c'/2 'd'");
    for (double column : {-1.0, 2.0})
        Call("ds_grid_sort", {g, column, 1});
    EXPECT_EQ(Contents(g), "1 'a'/'b' 'b'/3 'c'/2 'd'");
    // Only three plain reals sort.
    int id = -1;
    ASSERT_TRUE(Function_FindId("ds_grid_sort", &id));
    Val args[] = {g, 0, 1, 0};
    ScriptValue raw[] = {args[0].v, args[1].v, args[2].v, args[3].v};
    Val ignored;
    FunctionTable.entries[id].function(ignored.v, nullptr, nullptr, 2, raw);
    FunctionTable.entries[id].function(ignored.v, nullptr, nullptr, 4, raw);
    Call("ds_grid_sort", {g, 0, "1"});
    EXPECT_EQ(Contents(g), "1 'a'/'b' 'b'/3 'c'/2 'd'");
    EXPECT_TRUE(errors.empty());
}

// NaN and empty strings make no order of their own; the sort still ends with every row kept.
TEST_F(DS_Grid, SortSurvivesCellsWithoutAnOrder) {
    const double nan = std::nan("");
    int g = Index("ds_grid_create", {2, 40});
    for (int y = 0; y < 40; ++y) {
        Val key = y % 3 == 0 ? Val(nan) : (y % 3 == 1 ? Val("") : Val(40 - y));
        Call("ds_grid_set", {g, 0, y, key});
        Call("ds_grid_set", {g, 1, y, y});
    }
    Call("ds_grid_sort", {g, 0, 1});
    std::vector<bool> seen(40);
    for (int y = 0; y < 40; ++y)
        seen[static_cast<size_t>(Real("ds_grid_get", {g, 1, y}))] = true;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 40);
    EXPECT_TRUE(Call("ds_grid_get", {g, 0, 0}).IsString());
    EXPECT_TRUE(std::isnan(Real("ds_grid_get", {g, 0, 39})));
}

TEST_F(DS_Grid, QuietAccessorsSkipEveryReport) {
    int g = Grid(2, 2);
    DS_RegisterGridAccessors(false);
    Call("ds_grid_set", {g, 1, 1, "in"});
    Call("ds_grid_set", {g, 5, 1, "out"});
    Call("ds_grid_set", {9, 0, 0, "none"});
    EXPECT_EQ(Text("ds_grid_get", {g, 1, 1}), "in");
    EXPECT_EQ(Real("ds_grid_get", {g, -1, 0}), 0);
    EXPECT_EQ(Real("ds_grid_get", {9, 0, 0}), 0);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(errors.empty());
    DS_RegisterGridAccessors(true);
    Call("ds_grid_get", {g, -1, 0});
    Call("ds_grid_get", {9, 0, 0});
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(errors.size(), 1u);
}

} // namespace
