/*
 * Calls the math and string builtins by name through test::Call and test::ExpectNumbers and checks
 * their answers, their error reports and their place in the function table. The family's order is
 * checked first, because compiled code refers to builtins by table position. Single-precision
 * results are derived with the helpers Rounded and Narrowed rather than written out. The epsilon
 * tests share the global g_MathEpsilon, which their fixture puts back to 1e-16 after each test.
 * The Math_ functions used by compiled code are checked on their own, since they keep double
 * precision where the abs builtin does not.
 */
#include "Files/Code/VM_Operator.h"
#include "FunctionCall.h"

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using test::Arg;
using test::Call;
using test::ErrorWatch;

// Quiet NaN, used to show how round, sign, the array sizes and math_set_epsilon treat an argument
// that is no number.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The float nearest pi, held as a double: degtorad(180) gives exactly this, and sin and tan of it
// are tiny but not zero, which the cases expect snapped to 0.
const double kPiSingle = 3.1415927410125732;

// The float nearest an exact result, and a script real narrowed to a float.
double Rounded(double exact) {
    // Casting to float picks the nearest float and the return widens it back exactly, e.g. 0.1
    // becomes 0.10000000149011612.
    return static_cast<float>(exact);
}
double Narrowed(double x) {
    // Same cast as Rounded, applied to inputs: sin(0.095) is expected to be computed on the float
    // nearest 0.095, not on the double.
    return static_cast<float>(x);
}

TEST(Math_RegisterBuiltins, RegistersTheFamilyInItsOrderWithItsCounts) {
    // Function ids are table positions, so the order is part of what compiled code relies on.
    const char *expected = "is_real 1,is_string 1,is_array 1,array_length_1d 1,array_length_2d 2,"
                           "array_height_2d 1,random 1,random_range 2,irandom 1,irandom_range 2,"
                           "random_set_seed 1,random_get_seed 0,randomize 0,abs 1,round 1,floor 1,ceil 1,"
                           "sign 1,frac 1,sqrt 1,sqr 1,exp 1,ln 1,log2 1,log10 1,sin 1,cos 1,tan 1,arcsin 1,"
                           "arccos 1,arctan 1,arctan2 2,degtorad 1,radtodeg 1,power 2,logn 2,min -1,max -1,"
                           "min3 3,max3 3,mean -1,median -1,choose -1,clamp 3,lerp 3,real 1,string 1,"
                           "string_format 3,chr 1,ansi_char 1,ord 1,string_length 1,string_pos 2,"
                           "string_copy 3,string_char_at 2,string_byte_length 1,string_byte_at 2,"
                           "string_set_byte_at 3,string_delete 3,string_insert 3,string_lower 1,"
                           "string_upper 1,string_repeat 2,string_letters 1,string_digits 1,"
                           "string_lettersdigits 1,string_replace 3,string_replace_all 3,string_count 2,"
                           "point_distance 4,point_direction 4,lengthdir_x 2,lengthdir_y 2,"
                           "point_distance_3d 6,dot_product 4,dot_product_normalised 4,dot_product_3d 6,"
                           "dot_product_3d_normalised 6,math_set_epsilon 1";
    // Registration happens if needed; the id of is_real anchors up to 79 entries read in order,
    // stopping early at the table's end so a short table gives a short string rather than an
    // out-of-range read.
    test::EnsureRegistered();
    int first = -1;
    ASSERT_TRUE(Function_FindId("is_real", &first));
    std::ostringstream actual;
    for (int i = first; i < first + 79 && i < FunctionTable.count; ++i)
        actual << (i > first ? "," : "") << FunctionTable.entries[i].name << ' '
               << FunctionTable.entries[i].argCount;
    EXPECT_EQ(actual.str(), expected);
}

TEST(Function_Math, AnswerTheirReals) {
    // Each entry is the builtin, its arguments and the expected real. Among the less obvious rows:
    // median of an even count takes the upper of the two middle values (1,2,3,4 gives 3), mean and
    // median of no arguments give 0, and clamp with its bounds reversed (5,10,0) answers 0.
    test::ExpectNumbers({
        // Rounding: halves to even; outside 32 bits the processor's indefinite integer.
        {"round", {2.5}, 2},
        {"round", {3.5}, 4},
        {"round", {-2.5}, -2},
        {"round", {1e10}, -2147483648.0},
        {"round", {kNaN}, -2147483648.0},
        {"floor", {-0.5}, -1},
        {"floor", {2.9999}, 2},
        {"ceil", {-0.5}, 0},
        {"ceil", {2.0001}, 3},
        {"frac", {-2.75}, -0.75},
        {"frac", {3.25}, 0.25},
        {"sign", {kNaN}, -1},
        {"sign", {-3}, -1},
        {"sign", {0}, 0},
        {"sign", {0.001}, 1},
        // abs narrows to single precision.
        {"abs", {0.1}, 0.10000000149011612},
        {"abs", {-2}, 2},
        {"sqrt", {9}, 3},
        {"sqr", {-3}, 9},
        {"exp", {0}, 1},
        {"ln", {1}, 0},
        {"log2", {8}, 3},
        {"log10", {1000}, 3},
        {"power", {2, 10}, 1024},
        {"logn", {2, 8}, 3},
        {"degtorad", {180}, kPiSingle},
        {"radtodeg", {kPiSingle}, 180},
        {"clamp", {5, 10, 0}, 0},
        {"clamp", {5, 0, 10}, 5},
        {"clamp", {-1, 0, 10}, 0},
        {"lerp", {0, 10, 0.25}, 2.5},
        // Trigonometry in single precision, tiny results snapped to 0.
        {"sin", {kPiSingle}, 0},
        {"cos", {0}, 1},
        {"tan", {kPiSingle}, 0},
        {"sin", {0.5}, Rounded(std::sin(Narrowed(0.5)))},
        {"arcsin", {1}, Rounded(std::asin(1.0))},
        {"arccos", {1}, 0},
        {"arctan", {1}, Rounded(std::atan(1.0))},
        {"arctan2", {1, -1}, Rounded(std::atan2(1.0, -1.0))},
        {"arctan2", {0, 1}, 0},
        // Each result is the float nearest the true value, where the C library's float forms
        // can be a step off.
        {"sin", {0.095}, Rounded(std::sin(Narrowed(0.095)))},
        {"cos", {0.821}, Rounded(std::cos(Narrowed(0.821)))},
        {"tan", {0.349}, Rounded(std::tan(Narrowed(0.349)))},
        {"arcsin", {0.025}, Rounded(std::asin(Narrowed(0.025)))},
        {"arccos", {0.019}, Rounded(std::acos(Narrowed(0.019)))},
        {"arctan", {0.171}, Rounded(std::atan(Narrowed(0.171)))},
        {"arctan2", {1, 7}, Rounded(std::atan2(1.0, 7.0))},
        {"lengthdir_x", {1, 49}, Rounded(std::cos(double{49.0f * 3.1415927f / 180.0f}))},
        {"lengthdir_y", {1, 7}, -Rounded(std::sin(double{7.0f * 3.1415927f / 180.0f}))},
        // Aggregates.
        {"mean", {1, 2, 3, 4}, 2.5},
        {"mean", {}, 0},
        {"median", {5, 1, 3}, 3},
        {"median", {1, 2, 3, 4}, 3},
        {"median", {4}, 4},
        {"median", {}, 0},
        {"median", {2, 2, 1, 2}, 2},
        // Values beyond 2147483647 stay in the running (no sentinel picked in their place).
        {"median", {3e9, 1}, 3e9},
        {"median", {5e9, 4e9, 3e9}, 4e9},
        // Geometry: directions in degrees, y pointing down.
        {"point_distance", {0, 0, 3, 4}, 5},
        {"point_distance_3d", {1, 1, 1, 3, 4, 7}, 7},
        {"point_direction", {0, 0, 0, 0}, 0},
        {"point_direction", {0, 0, 0, 10}, 270},
        {"point_direction", {0, 0, 0, -10}, 90},
        {"point_direction", {0, 0, 10, -10}, 45},
        {"point_direction", {0, 0, -10, 0}, 180},
        {"point_direction", {0, 0, 10, 0}, 0},
        {"point_direction", {0, 0, 10, 10}, 315},
        {"lengthdir_x", {10, 90}, 0},
        {"lengthdir_y", {10, 90}, -10},
        {"lengthdir_x", {10, 180}, -10},
        {"lengthdir_y", {10, 270}, 10},
        // Within 0.0001 of a whole number snaps to it; farther stays.
        {"lengthdir_x", {3.00004, 0}, 3},
        {"lengthdir_x", {-3.00004, 0}, -3},
        {"lengthdir_x", {2.99996, 0}, static_cast<double>(2.99996f)},
        {"dot_product", {1, 2, 3, 4}, 11},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalised", {1, 0, 0, 1}, 0},
        {"dot_product_normalised", {2, 0, -3, 0}, -1},
        {"dot_product_3d_normalised", {0, 0, 2, 0, 0, 5}, 1},
    });
}

// A string that reads as a number is still a string, and a one-row array counts as an array.
TEST(Function_Math, KindTestsReadTheWholeKindWord) {
    EXPECT_EQ(Call("is_real", {1.5}).Real(), 1);
    EXPECT_EQ(Call("is_real", {"1.5"}).Real(), 0);
    EXPECT_EQ(Call("is_string", {"x"}).Real(), 1);
    EXPECT_EQ(Call("is_string", {2}).Real(), 0);
    EXPECT_EQ(Call("is_array", {Arg::Rows({{1}})}).Real(), 1);
    EXPECT_EQ(Call("is_array", {"x"}).Real(), 0);
    // A value carrying flag bits is none of the three.
    EXPECT_EQ(Call("is_real", {Arg::Flagged(1)}).Real(), 0);
    EXPECT_EQ(Call("is_string", {Arg::Flagged(1)}).Real(), 0);
    EXPECT_EQ(Call("is_array", {Arg::Flagged(1)}).Real(), 0);
}

// Rows of 3, 1 and 2 items: array_length_2d(n) answers row n's length (row 2 has two items, row
// 1.9 truncates to row 1 with one), and indices past the end, negative, NaN or a string answer 0,
// as does any non-array.
TEST(Function_Math, ArraySizes) {
    Arg threeRows = Arg::Rows({{1, 2, 3}, {4}, {5, 6}});
    EXPECT_EQ(Call("array_length_1d", {threeRows}).Real(), 3);
    EXPECT_EQ(Call("array_length_1d", {7}).Real(), 0);
    EXPECT_EQ(Call("array_length_1d", {"abc"}).Real(), 0);
    EXPECT_EQ(Call("array_length_2d", {threeRows, 2}).Real(), 2);
    EXPECT_EQ(Call("array_length_2d", {threeRows, 1.9}).Real(), 1); // truncated
    EXPECT_EQ(Call("array_length_2d", {threeRows, 5}).Real(), 0);
    EXPECT_EQ(Call("array_length_2d", {threeRows, -1}).Real(), 0);
    EXPECT_EQ(Call("array_length_2d", {threeRows, kNaN}).Real(), 0);
    EXPECT_EQ(Call("array_length_2d", {threeRows, "1"}).Real(), 0);
    EXPECT_EQ(Call("array_height_2d", {threeRows}).Real(), 3);
    EXPECT_EQ(Call("array_height_2d", {3}).Real(), 0);
}

// sqrt of a negative and arcsin or arccos outside -1 to 1 each report a non-fatal error and answer
// 0.
TEST(Function_Math, DomainErrorsReportAndAnswerZero) {
    struct Case {
        const char *name;
        double x;
        const char *message;
    } cases[] = {
        {"sqrt", -1, "Cannot apply sqrt to negative number."},
        {"arcsin", 1.5, "Error in function arcsin()."},
        {"arccos", -1.5, "Error in function arccos()."},
    };
    for (const Case &c : cases) {
        ErrorWatch errors;
        test::Value r = Call(c.name, {c.x});
        EXPECT_EQ(r.Real(), 0) << c.name;
        EXPECT_TRUE(errors.Reported(c.message)) << errors.Text();
        EXPECT_FALSE(errors.Fatal()) << c.name;
    }
    // The rest answer what the floating-point operation gives, without a report.
    ErrorWatch errors;
    // ln(0) gives an infinity and power(-8, 1/3) a NaN; dot_product_normalised with a zero-length
    // first vector gives NaN too.
    EXPECT_TRUE(std::isinf(Call("ln", {0}).Real()));
    EXPECT_TRUE(std::isnan(Call("power", {-8, 1.0 / 3}).Real()));
    EXPECT_TRUE(std::isnan(Call("dot_product_normalised", {0, 0, 1, 0}).Real()));
    EXPECT_FALSE(errors.Any());
}

TEST(Function_Math, MinAndMaxAnswerACopyOfTheFirstExtremeArgument) {
    // Signed zeros tell equal arguments apart: the earlier one is kept.
    EXPECT_TRUE(std::signbit(Call("min", {3, -0.0, 0.0}).Real()));
    EXPECT_FALSE(std::signbit(Call("min", {3, 0.0, -0.0}).Real()));
    EXPECT_FALSE(std::signbit(Call("max", {-3, 0.0, -0.0}).Real()));
    EXPECT_TRUE(std::signbit(Call("max3", {-3, -0.0, 0.0}).Real()));
    // Apart from signed zeros, the usual minimum and maximum, and 0 when there are no arguments.
    EXPECT_EQ(Call("min", {3, 1, 2}).Real(), 1);
    EXPECT_EQ(Call("max", {3, 7, 2}).Real(), 7);
    EXPECT_EQ(Call("min3", {3, 1, 2}).Real(), 1);
    EXPECT_EQ(Call("max3", {3, 7, 2}).Real(), 7);
    EXPECT_EQ(Call("min", {}).Real(), 0);
    EXPECT_EQ(Call("max", {}).Real(), 0);
}

// A string among the arguments makes min and max report a non-fatal error and answer the real 0.
TEST(Function_Math, MinAndMaxRefuseStrings) {
    for (const char *name : {"min", "max"}) {
        ErrorWatch errors;
        test::Value r = Call(name, {1, "a"});
        EXPECT_EQ(r.v.kind, kKindReal);
        EXPECT_EQ(r.Real(), 0);
        EXPECT_TRUE(
            errors.Reported(std::string("Error ") + name + "(): illegal argument; strings not permitted"))
            << errors.Text();
        EXPECT_FALSE(errors.Fatal());
    }
}

// math_set_epsilon writes the shared g_MathEpsilon, so TearDown puts back 1e-16 to keep later
// tests unaffected.
class Function_MathSetEpsilon : public ::testing::Test {
protected:
    void TearDown() override { g_MathEpsilon = 1e-16; }
};

TEST_F(Function_MathSetEpsilon, AcceptsFromZeroUpToOne) {
    // Each test starts from the default 1e-16 that TearDown restores.
    EXPECT_EQ(g_MathEpsilon, 1e-16);
    EXPECT_EQ(Call("math_set_epsilon", {0.25}).Real(), 0);
    EXPECT_EQ(g_MathEpsilon, 0.25);
    Call("math_set_epsilon", {0});
    EXPECT_EQ(g_MathEpsilon, 0);
    Call("math_set_epsilon", {"0.5"}); // not a real: nothing happens
    EXPECT_EQ(g_MathEpsilon, 0);
}

TEST_F(Function_MathSetEpsilon, OtherValuesAreFatalAndKeepTheOldEpsilon) {
    // 1, negatives and NaN are each reported as a fatal error, answer 0 and leave the earlier
    // epsilon in place.
    for (double bad : {1.0, -0.1, kNaN}) {
        ErrorWatch errors;
        test::Value r = Call("math_set_epsilon", {bad});
        EXPECT_EQ(r.Real(), 0);
        EXPECT_TRUE(errors.Reported("math_set_epsilon :: value should be between 0 and 1")) << bad;
        EXPECT_TRUE(errors.Fatal()) << bad;
        EXPECT_EQ(g_MathEpsilon, 1e-16);
    }
}

TEST(Math_Direct, PlainFormsForCompiledCode) {
    // Math_Abs stays in double precision, unlike the builtin.
    EXPECT_EQ(Math_Abs(-0.1), 0.1);
    EXPECT_EQ(Math_Abs(2.5), 2.5);
    EXPECT_EQ(Math_FAbs(-0.1), 0.1);
    // Math_Sign gives -1 for NaN like the builtin, treats -0.0 as zero and any positive value,
    // however tiny, as 1.
    EXPECT_EQ(Math_Sign(kNaN), -1);
    EXPECT_EQ(Math_Sign(-0.0), 0);
    EXPECT_EQ(Math_Sign(1e-300), 1);
    // With y pointing down, (10,-10) from the origin is 45 degrees and a point straight above is
    // 90.
    EXPECT_EQ(Math_PointDirection(0, 0, 10, -10), 45.0f);
    EXPECT_EQ(Math_PointDirection(5, 5, 5, 0), 90.0f);
    EXPECT_EQ(Math_LengthdirX(10, 90), 0.0f);
    EXPECT_EQ(Math_LengthdirY(10, 90), -10.0f);
    // Math_LengthdirX snaps 3.00004 to 3, as the builtin does.
    EXPECT_EQ(Math_LengthdirX(3.00004f, 0), 3.0f);
}

} // namespace
