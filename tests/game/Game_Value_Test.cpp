// The value rules of the game's code: increments, text building, comparisons and truth.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Operator.h"
#include "Game/Game_Value.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace game;

namespace {

class Game_Value : public testing::Test {
protected:
    void SetUp() override {
        VM_CaptureErrors = true;
        VM_SetErrorListener([](const char *message,
                               void *self) { static_cast<Game_Value *>(self)->errors.emplace_back(message); },
                            this);
        blocksBefore = MemoryManager::BlocksInUse();
    }
    void TearDown() override {
        VM_SetErrorListener(nullptr, nullptr);
        VM_CaptureErrors = false;
        Code_ErrorFlag = 0;
        g_MathEpsilon = 1e-16;
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocksBefore) << "a text was leaked or freed twice";
    }

    static ScriptValue Text(const char *text) { return ScriptValue_MakeString(text); }
    static ScriptValue Array() {
        ScriptValue v{};
        ScriptValue_GetElementForWrite(&v, 0);
        return v;
    }

    std::vector<std::string> errors;
    size_t blocksBefore = 0;
};

TEST_F(Game_Value, IncrementsFollowTheKindOfTheTarget) {
    ScriptValue real = ScriptValue_MakeReal(2), text = Text("ab"), array = Array();
    AddNumber(real, 1.5);
    SubNumber(real, 0.5);
    EXPECT_EQ(real.real, 3);
    AddText(text, "I");
    AddText(text, "I");
    EXPECT_EQ(std::string(ScriptValue_Chars(text)), "abII");
    EXPECT_TRUE(errors.empty());

    // The two errors leave the value as it was; other kinds change silently or not at all.
    AddNumber(text, 1);
    AddText(real, "I");
    SubNumber(text, 1);
    AddNumber(array, 1);
    AddText(array, "x");
    EXPECT_EQ(errors, (std::vector<std::string>{"unable to add a number to string",
                                                "unable to add a string to a number"}));
    EXPECT_EQ(std::string(ScriptValue_Chars(text)), "abII");
    EXPECT_EQ(real.real, 3);
    EXPECT_EQ(ScriptValue_Kind(array), kKindArray);
    for (ScriptValue *v : {&real, &text, &array})
        ScriptValue_Free(v);
}

// add_money's score += amount, whose kind is known only when it runs: never an error.
TEST_F(Game_Value, AddingAValueOfRunTimeKindNeverFails) {
    ScriptValue score = ScriptValue_MakeReal(10), label = Text("$"), five = ScriptValue_MakeReal(5),
                word = Text("x");
    AddValue(score, five);
    AddValue(score, word); // a string's real is 0
    EXPECT_EQ(score.real, 15);
    AddValue(label, word);
    AddValue(label, five); // a real has no string
    EXPECT_EQ(std::string(ScriptValue_Chars(label)), "$x");
    EXPECT_TRUE(errors.empty());
    for (ScriptValue *v : {&score, &label, &five, &word})
        ScriptValue_Free(v);
}

TEST_F(Game_Value, ComparisonsOfPlainValuesTestTheKinds) {
    ScriptValue one = ScriptValue_MakeReal(1), text1 = Text("1"), a = Text("a"), high = Text("\xC3\xA9"),
                a2 = Text("a");
    ScriptValue missing{};
    missing.kind = kKindString; // a string value without its text
    struct Case {
        const ScriptValue *left, *right;
        bool eq, ne, lt, le, gt, ge;
    };
    const Case cases[] = {
        {&one, &text1, false, false, false, false, false, false}, // different kinds: nothing holds
        {&text1, &one, false, false, false, false, false, false},
        {&a, &a2, true, false, false, true, false, true},         // same bytes, different blocks
        {&a, &high, false, true, true, true, false, false},       // bytes compare unsigned
        {&missing, &a, false, false, false, false, false, false}, // a missing text never compares
        {&missing, &missing, true, false, false, true, false, true},
        {&one, &one, true, false, false, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(ScriptValue_Text(*c.left) + " vs " + ScriptValue_Text(*c.right));
        EXPECT_EQ(Eq(*c.left, *c.right), c.eq);
        EXPECT_EQ(Ne(*c.left, *c.right), c.ne);
        EXPECT_EQ(Lt(*c.left, *c.right), c.lt);
        EXPECT_EQ(Le(*c.left, *c.right), c.le);
        EXPECT_EQ(Gt(*c.left, *c.right), c.gt);
        EXPECT_EQ(Ge(*c.left, *c.right), c.ge);
    }
    for (ScriptValue *v : {&one, &text1, &a, &high, &a2})
        ScriptValue_Free(v);
}

TEST_F(Game_Value, RealsCompareWithinTheMathEpsilon) {
    EXPECT_TRUE(RealEq(0.1 + 0.2, 0.3)); // about 5.6e-17 apart
    EXPECT_FALSE(RealLt(1.0, 1.0 + 5e-17));
    EXPECT_TRUE(RealLe(1.0 + 5e-17, 1.0));
    EXPECT_TRUE(RealGe(1.0, 1.0 + 5e-17));
    EXPECT_TRUE(RealLt(1.0, 1.0 + 1e-9));
    EXPECT_TRUE(RealGt(1.0 + 1e-9, 1.0));
    ScriptValue x = ScriptValue_MakeReal(0.1 + 0.2), y = ScriptValue_MakeReal(0.3);
    EXPECT_TRUE(Eq(x, y));
    g_MathEpsilon = 0.5; // as math_set_epsilon would
    EXPECT_TRUE(RealEq(1, 1.4));
    g_MathEpsilon = 0; // exact, but a value still equals itself
    EXPECT_TRUE(RealEq(2, 2));
    EXPECT_FALSE(RealEq(0.1 + 0.2, 0.3));
}

// Two plain reals compare as the inline form compares them, also at a difference of exactly the
// epsilon (equal only below it; ordered only above it, though <= and >= hold) and for NaN.
TEST_F(Game_Value, PlainRealsCompareAsTheInlineForm) {
    g_MathEpsilon = 0.5;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double pairs[][2] = {{1.5, 1}, {1, 1.5}, {1.25, 1}, {1, 1}, {2, 1}, {nan, 1}, {1, nan}};
    for (const auto &[a, b] : pairs) {
        SCOPED_TRACE(std::to_string(a) + " vs " + std::to_string(b));
        const ScriptValue x = ScriptValue_MakeReal(a), y = ScriptValue_MakeReal(b);
        EXPECT_EQ(Eq(x, y), RealEq(a, b));
        EXPECT_EQ(Ne(x, y), RealNe(a, b));
        EXPECT_EQ(Lt(x, y), RealLt(a, b));
        EXPECT_EQ(Le(x, y), RealLe(a, b));
        EXPECT_EQ(Gt(x, y), RealGt(a, b));
        EXPECT_EQ(Ge(x, y), RealGe(a, b));
    }
    EXPECT_FALSE(Eq(ScriptValue_MakeReal(1.5), ScriptValue_MakeReal(1))); // |a - b| < e, not <=
}

TEST_F(Game_Value, AConditionIsARealAboveOneHalf) {
    ScriptValue text = Text("1");
    EXPECT_FALSE(Truth(ScriptValue_MakeReal(0.5)));
    EXPECT_TRUE(Truth(ScriptValue_MakeReal(0.5000001)));
    EXPECT_FALSE(Truth(ScriptValue_MakeReal(-1)));
    EXPECT_FALSE(Truth(text)); // a string's real is 0
    ScriptValue_Free(&text);
}

TEST_F(Game_Value, JoinedTextReplacesTheTarget) {
    ScriptValue target = ScriptValue_MakeReal(4);
    StoreJoined(target, {"$", "120"});
    EXPECT_EQ(std::string(ScriptValue_Chars(target)), "$120");
    StoreJoined(target, {"", ""});
    EXPECT_EQ(ScriptValue_Kind(target), kKindString);
    EXPECT_EQ(std::string(ScriptValue_Chars(target)), "");
    Temp copy;
    Store(copy.v, target);
    Store(target, 7);
    EXPECT_EQ(std::string(ScriptValue_Chars(copy.v)), ""); // a copy of its own
    EXPECT_EQ(target.real, 7);
}

} // namespace
