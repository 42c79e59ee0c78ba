#include "DS_TestSupport.h"

#include <cmath>
#include <limits>

namespace {

ScriptValue RealValue(double real, uint32_t kind = kKindReal) {
    ScriptValue v;
    v.kind = kind;
    v.real = real;
    return v;
}

ScriptValue StringValue(const char *text) {
    ScriptValue v;
    v.kind = kKindString;
    v.string = const_cast<char *>(text); // borrowed; never freed here
    return v;
}

TEST(DS_CompareValues, FollowsKindsAndSinglePrecision) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        ScriptValue a, b;
        int expected;
    } cases[] = {
        {"within precision", RealValue(0.1), RealValue(0.10000001), 0},
        {"outside precision", RealValue(0.1), RealValue(0.1001), -1},
        {"greater", RealValue(2), RealValue(1), 1},
        {"single precision hides the difference", RealValue(16777216.0), RealValue(16777217.0), 0},
        {"NaN is never equal", RealValue(nan), RealValue(nan), 1},
        {"strings bytewise", StringValue("abc"), StringValue("abd"), -1},
        {"strings as unsigned bytes", StringValue("\xC3\xA9"), StringValue("z"), 1},
        {"equal strings", StringValue("abc"), StringValue("abc"), 0},
        {"null is the empty string", StringValue(nullptr), StringValue(""), 0},
        {"real before string", RealValue(5), StringValue("1"), -1},
        {"string after real", StringValue("1"), RealValue(5), 1},
        {"a marked real is no plain real", RealValue(1, kDSMarkList), RealValue(1), 1},
        {"a plain real sorts before a marked one", RealValue(1), RealValue(1, kDSMarkMap), -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DS_CompareValues(c.a, c.b), c.expected) << c.what;
}

TEST(DS_CompareValues, UsesTheCurrentPrecision) {
    DS_SetPrecision(0.5);
    EXPECT_EQ(DS_CompareValues(RealValue(1.0), RealValue(1.4)), 0);
    EXPECT_EQ(DS_CompareValues(RealValue(1.0), RealValue(1.5)), -1);
    DS_SetPrecision(1e-08);
}

TEST(DS_ValueMark, CountsOnlyWhenTheLow16BitsAreZero) {
    struct Case {
        uint32_t kind;
        uint32_t expected;
    } cases[] = {
        {kKindReal, 0},
        {kKindReal | kDSMarkList, kDSMarkList},
        {kKindReal | kDSMarkMap, kDSMarkMap},
        {kKindReal | kDSMarkList | kDSMarkMap, kDSMarkList | kDSMarkMap},
        {kKindString | kDSMarkMap, 0},
        {0x00010000u | kDSMarkList, kDSMarkList}, // bits above the low 16 do not matter
    };
    for (const Case &c : cases)
        EXPECT_EQ(DS_ValueMark(RealValue(3, c.kind)), c.expected) << std::hex << c.kind;
}

TEST(CDS_Table, ReusesTheLowestFreeSlotAndGrowsBy16) {
    CDS_Table<int> table;
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(table.Add(new int(i)), i);
    EXPECT_EQ(table.Count(), 17);
    delete table.Take(9);
    delete table.Take(3);
    EXPECT_EQ(table.Get(3), nullptr);
    EXPECT_EQ(table.NewIndex(), 3);
    EXPECT_EQ(table.Add(new int(100)), 3);
    EXPECT_EQ(table.Add(new int(101)), 9);
    EXPECT_EQ(table.Add(new int(102)), 17);
    EXPECT_EQ(table.Count(), 18);
    // The block holds 32 slots after the 17th: 16 more than the first growth.
    EXPECT_EQ(MemoryManager::GetSize(table.Items()), 32 * sizeof(int *));
    EXPECT_EQ(table.Get(-1), nullptr);
    EXPECT_EQ(table.Get(18), nullptr);
}

using DS_Tables = DSTest;

TEST_F(DS_Tables, DestroyingTheSecondOfThreeStacksFreesIndex1ForTheNext) {
    EXPECT_EQ(Index("ds_stack_create"), 0);
    EXPECT_EQ(Index("ds_stack_create"), 1);
    EXPECT_EQ(Index("ds_stack_create"), 2);
    Call("ds_stack_destroy", {1});
    EXPECT_EQ(Index("ds_stack_create"), 1);
    EXPECT_EQ(Index("ds_stack_create"), 3);
}

TEST_F(DS_Tables, EachKindHasItsOwnTable) {
    EXPECT_EQ(Index("ds_map_create"), 0);
    EXPECT_EQ(Index("ds_list_create"), 0);
    EXPECT_EQ(Index("ds_stack_create"), 0);
    EXPECT_EQ(Index("ds_queue_create"), 0);
    EXPECT_EQ(Index("ds_priority_create"), 0);
    EXPECT_EQ(Index("ds_list_create"), 1);
}

TEST_F(DS_Tables, IndexesRoundToNearestTiesToEven) {
    Call("ds_list_create");
    Call("ds_list_create");
    Call("ds_list_create");
    Call("ds_list_add", {1.4, "one"});
    Call("ds_list_add", {2.5, "two"});
    EXPECT_EQ(Real("ds_list_size", {1}), 1);
    EXPECT_EQ(Real("ds_list_size", {2}), 1);
    EXPECT_EQ(Real("ds_list_size", {0}), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DS_Tables, ExistsAnswersPerKind) {
    Call("ds_map_create");
    Call("ds_list_create");
    Call("ds_list_create");
    Call("ds_stack_create");
    Call("ds_queue_create");
    Call("ds_priority_create");
    Call("ds_list_destroy", {0});
    struct Case {
        double index, kind, expected;
    } cases[] = {
        {0, 1, 1}, {1, 1, 0}, {0, 2, 0}, {1, 2, 1},  {0, 3, 1},   {0, 4, 1},   {0, 5, 0},
        {0, 6, 1}, {0, 7, 0}, {0, 0, 0}, {-1, 1, 0}, {0.4, 1, 1}, {0, 1.4, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Real("ds_exists", {c.index, c.kind}), c.expected) << c.index << " of kind " << c.kind;
    EXPECT_TRUE(errors.empty()) << "ds_exists never reports";
}

TEST_F(DS_Tables, SetPrecisionStoresTheMagnitude) {
    Call("ds_set_precision", {-0.25});
    EXPECT_EQ(DS_Precision, 0.25);
}

// Every builtin that takes a structure first reports a bad index once, leaves the result the
// real 0 and changes nothing.
TEST_F(DS_Tables, EveryBuiltinReportsAMissingStructure) {
    Call("ds_map_create");
    Call("ds_list_create");
    Call("ds_stack_create");
    Call("ds_queue_create");
    Call("ds_priority_create");
    Call("ds_grid_create", {1, 1});
    int checked = 0;
    for (int32_t id = 0; id < FunctionTable.count; ++id) {
        FunctionEntry entry = FunctionTable.entries[id];
        std::string name = entry.name;
        if (entry.argCount < 1 || name == "ds_set_precision" || name == "ds_exists" ||
            name == "ds_grid_create")
            continue;
        for (double index : {7.0, -1.0, std::nan("")}) {
            errors.clear();
            std::vector<ScriptValue> args(static_cast<size_t>(entry.argCount));
            args[0].real = index;
            for (size_t i = 1; i < args.size(); ++i)
                args[i].real = 0; // a valid index in every table, for the copy builtins
            Val result;
            entry.function(result.v, nullptr, nullptr, entry.argCount, args.data());
            ExpectOneReport(kDSMissingMessage, name + " " + std::to_string(index));
            EXPECT_TRUE(result.IsReal() && result.Real() == 0) << name;
        }
        ++checked;
    }
    EXPECT_GT(checked, 60);
    EXPECT_EQ(Real("ds_map_size", {0}) + Real("ds_list_size", {0}) + Real("ds_stack_size", {0}) +
                  Real("ds_queue_size", {0}) + Real("ds_priority_size", {0}),
              0);
}

TEST_F(DS_Tables, CopyReportsAMissingSourceToo) {
    Call("ds_list_create");
    Call("ds_list_add", {0, 5});
    Call("ds_list_copy", {0, 3});
    EXPECT_EQ(Reports(kDSMissingMessage), 1);
    EXPECT_EQ(Real("ds_list_size", {0}), 1);
}

// The kinds register in the order precision, exists, stacks, queues, lists, priority queues,
// maps, grids, each name once, and ds_map_create takes none or one argument.
TEST_F(DS_Tables, RegistersEachKindTogetherInOrder) {
    const char *order[] = {"ds_set_precision", "ds_exists",    "ds_stack_", "ds_queue_",
                           "ds_list_",         "ds_priority_", "ds_map_",   "ds_grid_"};
    size_t group = 0;
    std::vector<std::string> seen;
    for (int32_t id = 0; id < FunctionTable.count; ++id) {
        std::string name = FunctionTable.entries[id].name;
        while (group < std::size(order) && name.rfind(order[group], 0) != 0)
            ++group;
        ASSERT_LT(group, std::size(order)) << name << " is out of order";
        for (const std::string &s : seen)
            EXPECT_NE(s, name);
        seen.push_back(name);
    }
    int id = -1;
    ASSERT_TRUE(Function_FindId("ds_map_create", &id));
    EXPECT_EQ(Function_GetArgCount(id), kArgCountAny);
    ASSERT_TRUE(Function_FindId("ds_list_insert", &id));
    EXPECT_EQ(Function_GetArgCount(id), 3);
}

TEST_F(DS_Tables, ResultsNeverCarryMarks) {
    Call("ds_list_create");
    Call("ds_list_create");
    Call("ds_list_add", {0, 1});
    Val marked = Call("ds_list_mark_as_list", {0, 0});
    EXPECT_TRUE(marked.IsReal());
    EXPECT_EQ(marked.Real(), 1);
    Val found = Call("ds_list_find_value", {0, 0});
    EXPECT_TRUE(found.IsReal()) << std::hex << found.v.kind;
    EXPECT_EQ(DS_ValueMark(DS_GetListTable().Get(0)->Items()[0]), kDSMarkList);
}

} // namespace
