/*
 * Runs hand-assembled bytecode through VM_Execute against the fixture's fake self and other
 * instances, then checks the results, where values were stored, the exact error texts the fixture
 * captures and the branch count that drives the message pump. Each test builds code with Asm and
 * runs it through Run or RunReal, or through VM_Execute directly when the starting result or the
 * buffer matters; it then reads instance, global or returned values. Table-driven tests clear
 * errors for each case, because the fixture empties it only at setup. Several tests run the same
 * program twice and compare the outcomes: once fused and once with break 0 gaps, or once against a
 * local target and once against self. This holds the interpreter's inline paths to the results of
 * its per-instruction handlers. The last tests cover load-time verification, tracing, and the
 * fatal path for a script that does not exist, which runs in a death test.
 */
#include "VM_Execute_Fixture.h"

#include "Files/Code/VM_Verify.h"

#include <functional>

namespace {

using VM_Execute_Test = VMExecuteTest;

// The sum is an int entry, and conv turns it into a whole value so that pop.v.v, which stores a
// variable-typed entry, can take it.
TEST_F(VM_Execute_Test, AddsTwoConstantsIntoAnInstanceVariable) {
    const int a = Id("a");
    Asm code;
    code.PushE(1)
        .PushE(2)
        .Op(VMOp_Add, VMType_Int, VMType_Int)
        .Conv(VMType_Int, VMType_Variable)
        .PopV(VMTarget_Self, a);
    // The result is freed even though nothing in it is checked, because the fixture fails on any
    // block still in use at teardown.
    ScriptValue result = Run(code);
    EXPECT_EQ(Read(self->variables, a), 3.0);
    EXPECT_TRUE(errors.empty());
    ScriptValue_Free(&result);
}

TEST_F(VM_Execute_Test, EmptyCodeLeavesTheResultUntouched) {
    Asm code;
    // Two cases follow: an empty buffer and a null buffer. Neither run may write to result, so the
    // preset 42 must survive both.
    ScriptValue result = ScriptValue_MakeReal(42);
    VM_Execute("empty", AsInstance(self), AsInstance(other), &code.buffer, &result, nullptr, nullptr);
    VM_Execute("none", AsInstance(self), AsInstance(other), nullptr, &result, nullptr, nullptr);
    EXPECT_EQ(result.real, 42.0);
}

// Stores 7 through a target, reads it back through the same target, and says where it landed.
struct TargetCase {
    // Passed to SCOPED_TRACE so that a failing case names its target.
    const char *name;
    int32_t target;
    std::function<double(int id)> landed; // the stored value, read where it should be
};

TEST_F(VM_Execute_Test, PushAndPopReachEveryTarget) {
    const int v = Id("v");
    const int declared = Id("declared");
    Variable_DeclareGlobal(declared);
    // Reads the global table directly, so this checks where the store landed rather than what
    // push.v hands back.
    auto global = [](int id) {
        ScriptValue value;
        EXPECT_TRUE(Variable_GetGlobal(id, kWholeValue, &value));
        return value.real;
    };
    auto onSelf = [this](int id) { return Read(self->variables, id); };
    auto onOther = [this](int id) { return Read(other->variables, id); };
    // The mean is 7 only when both instances hold 7; for example, 7 on self and 0 on other would
    // give 3.5.
    auto onBoth = [this](int id) { return (Read(self->variables, id) + Read(other->variables, id)) / 2; };
    // Because this always returns 7, the local case is checked only through the value that push.v
    // reads back within the same run.
    auto nowhere = [](int) { return 7.0; }; // locals end with the run

    // The instance-id case uses FirstInstanceId + 1, which is other's id because
    // FakeInstances::Make numbers instances in creation order. The object-index case uses 1, which
    // is other's object.
    const TargetCase cases[] = {
        {"self", VMTarget_Self, onSelf},
        {"other", VMTarget_Other, onOther},
        {"global", VMTarget_Global, global},
        {"local", VMTarget_Local, nowhere},
        {"unqualified", VMTarget_Unqualified, onSelf},
        {"instance id", VMTarget_FirstInstanceId + 1, onOther},
        {"object index", 1, onOther},
        {"all", VMTarget_All, onBoth},
    };
    for (const TargetCase &c : cases) {
        SCOPED_TRACE(c.name);
        Asm code;
        // The store and the read happen in one run, so a local still exists when it is pushed
        // back.
        code.PushReal(7).PopV(c.target, v).PushV(c.target, v);
        EXPECT_EQ(RunReal(code), 7.0);
        EXPECT_EQ(c.landed(v), 7.0);
        // Clearing both lists between cases keeps one target's store from satisfying the next
        // case's check.
        self->variables.Clear();
        other->variables.Clear();
    }

    Asm code;
    // Variable_DeclareGlobal made declared global, so an unqualified pop must reach the global
    // table. The zero count on self below shows the value did not land there as well.
    code.PushReal(5).PopV(VMTarget_Unqualified, declared).PushV(VMTarget_Global, declared);
    EXPECT_EQ(RunReal(code), 5.0) << "a globalvar name is global without a qualifier";
    EXPECT_EQ(self->variables.Count(), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VM_Execute_Test, TargetsTakenFromTheStack) {
    const int v = Id("v");
    Asm code;
    // pop.v: the target on top, the value below; pop.i: the value on top, the target below.
    code.PushReal(4).PushE(VMTarget_Other).PopFromStack(VMType_Variable, VMType_Variable, v);
    // Here the target is pushed first and the int value second, the reverse of the pop.v line
    // above.
    code.PushE(VMTarget_Self).PushE(9).PopFromStack(VMType_Int, VMType_Int, v);
    // push.v takes other as its target from the stack and reads the 4 stored by the first pop.
    // Self's v holds the 9 from pop.i.
    code.PushE(VMTarget_Other).PushVFromStack(v);
    EXPECT_EQ(RunReal(code), 4.0);
    EXPECT_EQ(Read(self->variables, v), 9.0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VM_Execute_Test, NooneReadsZeroAndIgnoresWrites) {
    const int v = Id("v");
    Asm code;
    // Both the write and the read go through noone. The read gives real 0 without an error, and
    // the counts below show that neither instance received a variable.
    code.PushReal(3).PopV(VMTarget_Noone, v).PushV(VMTarget_Noone, v);
    EXPECT_EQ(RunReal(code), 0.0);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(self->variables.Count() + other->variables.Count(), 0);
}

TEST_F(VM_Execute_Test, ArrayElementsByPackedIndex) {
    const int a = Id("a");
    Asm code;
    // a[1, 2] = 5, the index computed as the code generator does: 1 * 32000 + 2.
    code.PushReal(5)
        .PushE(1)
        .PushI(32000)
        .Op(VMOp_Mul, VMType_Int, VMType_Int)
        .PushE(2)
        .Op(VMOp_Add, VMType_Int, VMType_Int);
    // The packed index 32002 is on top, with the value 5 beneath it, which is the order the
    // indexed pop takes.
    code.PopV(VMTarget_Self, a, true);
    // Reading with the literal 32002 reaches the same element, which shows the multiply and add
    // produced the packed form.
    code.PushI(32002).PushV(VMTarget_Self, a, true);
    EXPECT_EQ(RunReal(code), 5.0);
    EXPECT_TRUE(errors.empty());

    Asm outside;
    // Element 7 of row 0 was never stored. Reading it gives one error and real 0, and the message
    // must match exactly.
    outside.PushE(7).PushV(VMTarget_Self, a, true);
    EXPECT_EQ(RunReal(outside), 0.0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Push :: Execution Error - Variable Index [0,7] out of range [2,0] - -1.a(100000,7)");
}

TEST_F(VM_Execute_Test, FailedStoresAndReadsReportTheVariable) {
    const int a = Id("a");
    const int b = Id("b");
    // Builtins take ids in registration order, so x is id 0 and y is id 1; the cases below use
    // these ids as raw operands.
    Variable_RegisterBuiltin(
        "x",
        [](CInstance *, int, ScriptValue &out) {
            out.real = 1;
            return true;
        },
        nullptr);
    // The getter of y always returns false, so every read of y fails.
    Variable_RegisterBuiltin(
        "y", [](CInstance *, int, ScriptValue &) { return false; }, nullptr);
    // With this flag set, reading b, which was never stored, is an error rather than a silent 0.
    Variable_UnsetIsError = 1;
    struct Case {
        const char *name;
        std::function<void(Asm &)> write;
        const char *message;
    } cases[] = {
        {"unset variable read", [&](Asm &c) { c.PushV(VMTarget_Self, b); },
         "Push :: Execution Error - Variable Get -1.b(100001, -1)"},
        {"failed built-in read", [&](Asm &c) { c.PushV(VMTarget_Self, 1); },
         "Push :: Execution Error - Variable Get -1.y(1, -1)"},
        {"failed unqualified built-in read", [&](Asm &c) { c.PushV(VMTarget_Unqualified, 1); },
         "Push :: Execution Error - Variable Get -6.y(1, -1)"},
        {"negative index store", [&](Asm &c) { c.PushReal(1).PushE(-2).PopV(VMTarget_Self, a, true); },
         "Pop :: Execution Error - Variable index out of range a"},
        {"read-only built-in", [&](Asm &c) { c.PushReal(1).PopV(VMTarget_Self, 0); },
         "Pop :: Execution Error - Variable set failed x - read only variable?"},
        {"pop with a float",
         [&](Asm &c) {
             c.PushD(1)
                 .Conv(VMType_Double, VMType_Float)
                 .Pop(VMType_Variable, VMType_Float, VMTarget_Self, a);
         },
         "Pop :: Execution Engine"},
        {"pop of the short-constant form",
         [&](Asm &c) { c.PushReal(1).Pop(VMType_ShortConst, VMType_Variable, VMTarget_Self, a); },
         "Pop :: Execution Error - Instruction malformed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing per case lets the size check below count only this case's errors; ASSERT stops
        // the loop before errors[0] is read from an empty list.
        errors.clear();
        Asm code;
        c.write(code);
        ScriptValue result = Run(code);
        ScriptValue_Free(&result);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.message);
        // Every failure sets Code_ErrorFlag. Resetting it keeps the next case from passing on the
        // flag left by the previous one.
        EXPECT_EQ(Code_ErrorFlag, 1);
        Code_ErrorFlag = 0;
    }
}

TEST_F(VM_Execute_Test, DupCopiesEntriesAndValues) {
    const uint32_t ab = VM_AddString("ab");
    Asm text;
    // Converting to a variable before dup makes the add a variable add, which joins the two texts:
    // "ab" + "ab".
    text.PushS(ab)
        .Conv(VMType_String, VMType_Variable)
        .Dup(VMType_Variable)
        .Op(VMOp_Add, VMType_Variable, VMType_Variable);
    ScriptValue result = Run(text);
    ASSERT_EQ(ScriptValue_Kind(result), kKindString);
    EXPECT_STREQ(result.string, "abab");
    ScriptValue_Free(&result);

    Asm block; // dup.i 1 copies the top two entries: 1 2 1 2
    block.PushE(1).PushE(2).Dup(VMType_Int, 1);
    // Three int adds fold 1 2 1 2 into 6.
    for (int i = 0; i < 3; ++i)
        block.Op(VMOp_Add, VMType_Int, VMType_Int);
    block.Conv(VMType_Int, VMType_Variable);
    EXPECT_EQ(RunReal(block), 6.0);

    Asm strings; // dup.s 2 pushes three copies of the text
    // The two copies plus the original leave four "ab" texts, and three adds join them into eight
    // characters.
    strings.PushS(ab).Dup(VMType_String, 2);
    for (int i = 0; i < 3; ++i)
        strings.Op(VMOp_Add, VMType_String, VMType_String);
    strings.Conv(VMType_String, VMType_Variable);
    result = Run(strings);
    EXPECT_STREQ(result.string, "abababab");
    ScriptValue_Free(&result);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VM_Execute_Test, PopzReleasesTextsAndArrays) {
    const int a = Id("a");
    Asm code;
    code.PushReal(1).PushE(3).PopV(VMTarget_Self, a, true); // a is an array
    // push.v of a without an index pushes the whole array.
    code.PushV(VMTarget_Self, a).Popz(VMType_Variable);     // a shared reference, dropped
    code.PushS(VM_AddString("text")).Popz(VMType_String);
    // The double and int pops are here so that every popz form runs in one program, with 8 left on
    // top as the result.
    code.PushD(1.5).Popz(VMType_Double).PushE(1).Popz(VMType_Int);
    code.PushReal(8);
    EXPECT_EQ(RunReal(code), 8.0);
    // Clearing self's list frees the array before TearDown compares the block counts.
    self->variables.Clear();
    EXPECT_TRUE(errors.empty()); // the fixture finds a reference popz kept as a leaked block
}

TEST_F(VM_Execute_Test, ExitAndReturnAtDepthZero) {
    Asm exit; // exit gives real 0, not what happens to be on top
    exit.PushReal(5).Exit().PushReal(9);
    EXPECT_EQ(RunReal(exit), 0.0);

    Asm ret;
    // ret.v returns the top entry, so the result is 5 and the push after it never runs.
    ret.PushReal(5).Ret().PushReal(9);
    EXPECT_EQ(RunReal(ret), 5.0);

    Asm typed; // a typed return value reaches the caller as a whole value
    // ret.i takes an int entry, and RunReal checks that the caller still receives a real.
    typed.PushE(6).Op(VMOp_Ret, VMType_Int);
    EXPECT_EQ(RunReal(typed), 6.0);
}

TEST_F(VM_Execute_Test, BranchesLoopAndCount) {
    const int i = Id("i");
    Asm code; // i = 0; while (i < 10) i += 1;
    // Each pass runs bf and then b. The 11th bf sees i = 10 and jumps to done with no b after it,
    // so the loop makes 11 + 10 branches.
    code.PushReal(0).PopV(VMTarget_Self, i);
    const uint32_t loop = code.Here();
    uint32_t done = 0;
    code.PushV(VMTarget_Self, i)
        .PushE(10)
        .Op(VMOp_Slt, VMType_Int, VMType_Variable)
        .BranchForward(VMOp_Bf, done);
    code.PushV(VMTarget_Self, i).PushE(1).Op(VMOp_Add, VMType_Int, VMType_Variable).PopV(VMTarget_Self, i);
    // The offset is (loop - Here()) / 4, a negative count of words.
    code.BranchBack(VMOp_B, loop);
    code.Bind(done);
    code.PushV(VMTarget_Self, i);
    EXPECT_EQ(RunReal(code), 10.0);
    EXPECT_EQ(VM_BranchCount, 21u) << "bf 11 times, taken or not, and b 10 times";
    EXPECT_TRUE(errors.empty());
}

// An operand of the operator table: an int or a double entry, or a local holding a real.
struct InlineOperand {
    // One of VMType_Int, VMType_Double or VMType_Variable. A variable operand is pushed from a
    // local that holds value as a real.
    uint8_t type;
    // Given as a double for every type; an int operand is converted by int32_t(value) when it is
    // pushed.
    double value;
};

struct InlineOperatorCase {
    uint8_t opcode;
    InlineOperand left, right;
    // The expected value after ret. Int results are compared as reals, so kMin shows a
    // wrap-around.
    double result;
};

// The loop runs these operators itself for int, double and real-variable pairs: every pair
// gives the result and type (seen through int wrapping and int division) its handler gives.
TEST_F(VM_Execute_Test, InlineOperatorsKeepTheirHandlersResults) {
    constexpr uint8_t kI = VMType_Int, kD = VMType_Double, kV = VMType_Variable;
    // These are the int32 limits. As ints, kMax + 1 gives kMin, not 2147483648.
    constexpr double kMin = -2147483648.0, kMax = 2147483647.0;
    // As ints, 65536 * 65536 wraps to 0, but with one double operand it gives 4294967296. kMin /
    // -1 gives kMin and kMin % -1 gives 0. Seq is expected to find 0.1 + 0.2 and 0.3 equal even
    // though those doubles differ in their last bit.
    const InlineOperatorCase cases[] = {
        {VMOp_Add, {kI, 7}, {kI, 2}, 9},
        {VMOp_Add, {kI, kMax}, {kI, 1}, kMin},
        {VMOp_Add, {kD, 0.5}, {kI, 1}, 1.5},
        {VMOp_Add, {kV, 1.5}, {kI, 2}, 3.5},
        {VMOp_Add, {kI, 2}, {kV, 1.5}, 3.5},
        // An int 0 reads like a variable of kind real: a pair taken for the wrong one shows.
        {VMOp_Add, {kV, 1.5}, {kI, 0}, 1.5},
        {VMOp_Sub, {kI, 0}, {kV, 1.5}, -1.5},
        {VMOp_Sub, {kD, 0}, {kV, 1.5}, -1.5},
        {VMOp_Sub, {kV, 1.5}, {kD, 0}, 1.5},
        {VMOp_Sub, {kI, 2}, {kV, 0.5}, 1.5},
        {VMOp_Sub, {kV, 2}, {kD, 0.5}, 1.5},
        {VMOp_Sub, {kD, 2}, {kV, 0.5}, 1.5},
        {VMOp_Mul, {kI, 65536}, {kI, 65536}, 0},
        {VMOp_Mul, {kI, 65536}, {kD, 65536}, 4294967296.0},
        {VMOp_Div, {kI, 7}, {kI, 2}, 3},
        {VMOp_Div, {kI, kMin}, {kI, -1}, kMin},
        {VMOp_Div, {kV, 7}, {kD, 2}, 3.5},
        {VMOp_Div, {kV, 7}, {kV, 2}, 3.5},
        {VMOp_Mod, {kI, -7}, {kI, 2}, -1},
        {VMOp_Mod, {kI, kMin}, {kI, -1}, 0},
        {VMOp_Mod, {kV, 7.5}, {kI, 2}, 1.5},
        {VMOp_Mod, {kD, 7.5}, {kD, 2}, 1.5},
        {VMOp_Slt, {kV, 1}, {kI, 2}, 1},
        {VMOp_Sle, {kI, kMin}, {kI, kMax}, 1},
        {VMOp_Seq, {kD, 0.1 + 0.2}, {kD, 0.3}, 1},
        {VMOp_Sne, {kV, 1}, {kV, 1}, 0},
        {VMOp_Sge, {kI, 2}, {kD, 2.5}, 0},
        {VMOp_Sgt, {kI, 3}, {kI, 2}, 1},
    };
    // Both locals are stored in every case, even when an operand is a constant, so each run holds
    // the same locals whatever the operand types.
    const int left = Id("left"), right = Id("right");
    for (const InlineOperatorCase &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << VM_OpcodeName(c.opcode) << " " << c.left.value << " " << c.right.value);
        Asm code;
        code.PushD(c.left.value).Conv(kD, kV).PopV(VMTarget_Local, left);
        code.PushD(c.right.value).Conv(kD, kV).PopV(VMTarget_Local, right);
        // The left operand is pushed first and the right second, so the right operand is on top of
        // the stack.
        for (const auto &[operand, id] : {std::pair{c.left, left}, std::pair{c.right, right}}) {
            if (operand.type == kI)
                code.PushI(int32_t(operand.value));
            else if (operand.type == kD)
                code.PushD(operand.value);
            else
                code.PushV(VMTarget_Local, id);
        }
        // An operator's type1 names the top entry, which here is the right operand; type2 names
        // the left.
        code.Op(c.opcode, c.right.type, c.left.type);
        // VM_BinaryResultType gives the type this pair leaves, so ret reads the result as the
        // operator left it.
        code.Op(VMOp_Ret, VM_BinaryResultType(c.opcode, c.right.type, c.left.type));
        EXPECT_EQ(RunReal(code), c.result);
        EXPECT_TRUE(errors.empty());
    }
}

// The loop converts a real variable to an int and an int or a double to a variable itself.
TEST_F(VM_Execute_Test, InlineConversionsKeepTheirHandlersResults) {
    struct ConversionCase {
        uint8_t from, to;
        double value, result;
    };
    constexpr uint8_t kI = VMType_Int, kD = VMType_Double, kV = VMType_Variable;
    // A real variable converts to an int by truncating toward zero, so 2.9 gives 2 and -2.9 gives
    // -2. 3e9 lies outside int range and is expected to come back as -2147483648.
    const ConversionCase cases[] = {
        {kV, kI, 2.9, 2}, {kV, kI, -2.9, -2}, {kV, kI, 3e9, -2147483648.0},
        {kI, kV, -7, -7}, {kD, kV, 0.5, 0.5}, {kD, kI, 2.9, 2},
    };
    const int x = Id("x");
    for (const ConversionCase &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " -> " << int(c.to) << " " << c.value);
        Asm code;
        // A real-variable operand is stored as a local and read back, so the conversion sees a
        // variable entry rather than a double.
        if (c.from == kV)
            code.PushD(c.value).Conv(kD, kV).PopV(VMTarget_Local, x).PushV(VMTarget_Local, x);
        else if (c.from == kI)
            code.PushI(int32_t(c.value));
        else
            code.PushD(c.value);
        // A ret typed with the target type returns the converted entry directly.
        code.Conv(c.from, c.to).Op(VMOp_Ret, c.to);
        EXPECT_EQ(RunReal(code), c.result);
        EXPECT_TRUE(errors.empty());
    }
}

// The loop reads a real element of a local array itself; anything else (a text, an index out
// of range, the whole value, an array that has no owner yet) is the handler's.
TEST_F(VM_Execute_Test, LocalArrayElementsReadInTheLoopAsByTheHandler) {
    const int a = Id("a");
    const uint32_t text = VM_AddString("t");
    // Stores a real or a text into local a at a packed index, with the target and the index pushed
    // on the stack.
    const auto store = [&](Asm &code, int32_t index, bool isText, int16_t real) {
        if (isText)
            code.PushS(text).Conv(VMType_String, VMType_Variable);
        else
            code.PushReal(real);
        code.PushE(VMTarget_Local).PushI(index).PopFromStack(VMType_Variable, VMType_Variable, a, true);
    };
    // Each read builds and runs a fresh program, so the local array is made anew and ends with the
    // run.
    const auto read = [&](int32_t index) {
        Asm code;
        store(code, 0, false, 5);                  // a[0, 0] = 5
        store(code, 2, false, 7);                  // a[0, 2] = 7 (a[0, 1] is real 0)
        store(code, kArrayRowStride + 1, true, 0); // a[1, 1] = "t"
        code.PushE(VMTarget_Local).PushI(index).PushVFromStack(a, true).Ret();
        errors.clear();
        return Run(code);
    };
    // Index 1 is the unset element between two stored ones and reads 0. kArrayRowStride is row 1,
    // column 0, before the text at column 1, and also reads 0.
    for (const auto &[index, expected] : {std::pair{0, 5.0}, {2, 7.0}, {1, 0.0}, {kArrayRowStride, 0.0}}) {
        ScriptValue value = read(index);
        EXPECT_EQ(ScriptValue_Kind(value), kKindReal) << index;
        EXPECT_EQ(value.real, expected) << index;
        EXPECT_TRUE(errors.empty()) << index;
        ScriptValue_Free(&value);
    }
    // This element holds a text, so the read goes through the handler, and the stored text must
    // come back.
    ScriptValue value = read(kArrayRowStride + 1);
    EXPECT_STREQ(ScriptValue_Chars(value), "t");
    ScriptValue_Free(&value);
    // kWholeValue as the index reads the whole array, not an element.
    value = read(kWholeValue);
    EXPECT_EQ(ScriptValue_Kind(value), kKindArray);
    ScriptValue_Free(&value);
    // 3 lies past row 0's three columns. 2 * stride is a row that was never made. stride + 2 lies
    // past row 1's two columns. -2 is negative. Each read gives 0 and exactly one range error.
    for (int32_t outside : {3, 2 * kArrayRowStride, kArrayRowStride + 2, -2}) {
        value = read(outside);
        EXPECT_EQ(value.real, 0.0) << outside;
        ASSERT_EQ(errors.size(), 1u) << outside;
        EXPECT_NE(errors[0].find("out of range"), std::string::npos) << errors[0];
        ScriptValue_Free(&value);
    }
}

// The loop writes a real into an element of a local array that the local owns itself, growing
// it as the store does; the same writes to an instance's array (which the loop leaves to the
// handler) give the same arrays, copies made on write and reports.
TEST_F(VM_Execute_Test, LocalArrayElementsWrittenInTheLoopAsByTheHandler) {
    const int a = Id("a"), b = Id("b");
    const uint32_t text = VM_AddString("s");
    // Runs the same sequence against a local or a self target and returns the packed sum together
    // with the errors, so two runs compare as one pair.
    const auto run = [&](int32_t target, bool withError) {
        Asm code;
        const auto store = [&](int id, int32_t index, int16_t real) {
            code.PushReal(real).PushE(int16_t(target)).PushI(index);
            code.PopFromStack(VMType_Variable, VMType_Variable, id, true);
        };
        store(a, 0, 1);                   // makes the array
        store(a, 2, 2);                   // grows the row
        store(a, kArrayRowStride + 1, 3); // grows the rows
        store(a, 0, 4);                   // in place
        // b = a makes b share a's array; the stores that follow show which side makes a copy.
        code.PushV(target, a).PopV(target, b);
        store(a, 1, 5); // the owner writes in place: b sees it
        store(b, 0, 6); // b copies first
        code.PushS(text).Conv(VMType_String, VMType_Variable).PushE(int16_t(target)).PushI(1);
        code.PopFromStack(VMType_Variable, VMType_Variable, a, true);
        store(a, 1, 8); // over a text
        if (withError)
            store(a, -5, 9);
        // a[0] + 10 a[1] + 100 a[2] + 1000 a[1, 1] + 10000 b[0] + 100000 b[1]
        const std::pair<int, int32_t> reads[] = {{a, 0}, {a, 1}, {a, 2}, {a, kArrayRowStride + 1},
                                                 {b, 0}, {b, 1}};
        // Each element read is multiplied by the next power of ten and added, which packs six
        // single-digit values into one number.
        double scale = 1;
        code.PushReal(0);
        for (const auto &[id, index] : reads) {
            code.PushE(int16_t(target)).PushI(index).PushVFromStack(id, true);
            code.PushD(scale).Op(VMOp_Mul, VMType_Double, VMType_Variable);
            code.Op(VMOp_Add, VMType_Variable, VMType_Variable);
            scale *= 10;
        }
        code.Ret();
        errors.clear();
        ScriptValue value = Run(code);
        // The errors are copied out here, because the next run clears them.
        std::pair<double, std::vector<std::string>> outcome{value.real, errors};
        ScriptValue_Free(&value);
        return outcome;
    };
    const auto local = run(VMTarget_Local, false);
    // a[0] is 4 after the in-place store, a[1] is 8 over the text, a[2] is 2 and a[1, 1] is 3.
    // b[0] is 6 in b's own copy, and b[1] is 5, the value a held when b copied.
    EXPECT_EQ(local.first, 4 + 10 * 8 + 100 * 2 + 1000 * 3 + 10000 * 6 + 100000 * 5);
    EXPECT_TRUE(local.second.empty());
    // Stores to self go through the handler, so equal pairs show the local path matches it.
    EXPECT_EQ(run(VMTarget_Self, false), local);
    // The store at -5 adds one error. For the failing runs only the errors are compared, and
    // exactly one is required.
    const auto failed = run(VMTarget_Local, true);
    ASSERT_EQ(failed.second.size(), 1u);
    EXPECT_EQ(run(VMTarget_Self, true).second, failed.second);
}

// The loop runs push.v of a real local, push.e or push.v of another real local and an operator
// on them as one step, with a pop.v.v of the result into a real local, a comparison's bf or bt,
// or a push.e and an operator on the result: results and reports are those of the instructions
// one at a time (a break 0 between two instructions does nothing but keep them apart).
TEST_F(VM_Execute_Test, FusedInstructionsKeepTheirSeparateResults) {
    constexpr uint8_t kI = VMType_Int, kV = VMType_Variable, kD = VMType_Double;
    const int x = Id("x"), z = Id("z"), y = Id("y");
    // The forms are: an operator on x with a constant or with the local z; the same comparison
    // feeding a branch; a further push.e followed by sub or mod on the result; or the result added
    // to a z pushed below it.
    enum Form {
        kConstant,
        kLocal,
        kConstantBranch,
        kLocalBranch,
        kLocalThenConstant,
        kLocalThenMod,
        kAddedBelow
    };
    struct Outcome {
        double result;
        std::vector<std::string> errors;
    };
    // Builds and runs one sequence. apart puts a break 0 after each instruction so that no two run
    // as one step, and setX false leaves x unset.
    const auto run = [&](double xValue, double zValue, int16_t constant, uint8_t op, Form form, bool apart,
                         bool setX) {
        Asm code;
        const auto gap = [&] {
            if (apart)
                code.Op(VMOp_Break, VMType_ShortConst); // no immediate
        };
        if (setX)
            code.PushD(xValue).Conv(kD, kV).PopV(VMTarget_Local, x);
        code.PushD(zValue).Conv(kD, kV).PopV(VMTarget_Local, z);
        // y is stored first as a real, so the final pop targets a real local.
        code.PushReal(0).PopV(VMTarget_Local, y);
        if (form == kAddedBelow) { // z + (x op z - k)
            code.PushV(VMTarget_Local, z);
            gap();
        }
        code.PushV(VMTarget_Local, x);
        gap();
        const bool withConstant = form == kConstant || form == kConstantBranch;
        if (withConstant)
            code.PushE(constant);
        else
            code.PushV(VMTarget_Local, z);
        gap();
        // A push.e entry is typed int for the operator, while a local read is a variable.
        const uint8_t right = withConstant ? kI : kV;
        code.Op(op, right, kV);
        gap();
        // result tracks the type on top of the stack, so each later operator and the pop name it
        // correctly.
        uint8_t result = VM_BinaryResultType(op, right, kV);
        if (form == kLocalThenConstant || form == kLocalThenMod || form == kAddedBelow) {
            const uint8_t then = form == kLocalThenMod ? VMOp_Mod : VMOp_Sub;
            code.PushE(constant);
            gap();
            code.Op(then, kI, result);
            gap();
            result = VM_BinaryResultType(then, kI, result);
        }
        if (form == kAddedBelow) {
            code.Op(VMOp_Add, result, kV);
            gap();
            result = VM_BinaryResultType(VMOp_Add, result, kV);
        }
        if (form != kConstantBranch && form != kLocalBranch) {
            // The pop's second type is whatever type the chain left, so the same pop serves every
            // form.
            code.Pop(kV, result, VMTarget_Local, y);
            gap();
            code.PushV(VMTarget_Local, y).Ret();
        } else {
            uint32_t fixup = 0;
            // Even constants use bf and odd ones use bt, so both branch forms are tried; the
            // returns of 1 and 2 show which way the branch went.
            code.BranchForward(constant % 2 == 0 ? VMOp_Bf : VMOp_Bt, fixup);
            code.PushReal(1).Ret();
            code.Bind(fixup);
            code.PushReal(2).Ret();
        }
        errors.clear();
        ScriptValue value = Run(code);
        Outcome outcome{value.real, errors};
        ScriptValue_Free(&value);
        return outcome;
    };
    // z is taken two places after x in values, so each row pairs different values, including one
    // past int range and a very large negative number.
    const double values[] = {1.5, -3, 0, 7, 2147483648.0, -1e300};
    const int16_t constants[] = {0, 1, -1, 7, 32767, -32768};
    const uint8_t operators[] = {VMOp_Add, VMOp_Sub, VMOp_Mul, VMOp_Div, VMOp_Slt,
                                 VMOp_Sle, VMOp_Seq, VMOp_Sne, VMOp_Sge, VMOp_Sgt};
    int compared = 0;
    for (uint8_t op : operators) {
        const bool comparison = op >= VMOp_Slt;
        for (Form form : {kConstant, kLocal, kConstantBranch, kLocalBranch, kLocalThenConstant, kLocalThenMod,
                          kAddedBelow}) {
            if (!comparison && (form == kConstantBranch || form == kLocalBranch))
                continue;
            for (size_t i = 0; i < std::size(values); ++i) {
                // x takes values[i] and z takes values[(i + 2) % 6], while the constant is
                // constants[i], so each row also changes the constant.
                const double xValue = values[i], zValue = values[(i + 2) % std::size(values)];
                const int16_t constant = constants[i];
                SCOPED_TRACE(testing::Message() << VM_OpcodeName(op) << " form " << int(form) << " x "
                                                << xValue << " z " << zValue << " k " << constant);
                // Unset, x is no real local: the instructions take their handlers.
                for (bool setX : {true, false}) {
                    const Outcome fused = run(xValue, zValue, constant, op, form, false, setX);
                    const Outcome apart = run(xValue, zValue, constant, op, form, true, setX);
                    // The results are compared byte for byte, so NaN, negative zero and infinities
                    // must match exactly where == would not.
                    EXPECT_EQ(std::memcmp(&fused.result, &apart.result, sizeof(double)), 0)
                        << fused.result << " / " << apart.result;
                    EXPECT_EQ(fused.errors, apart.errors);
                    ++compared;
                }
            }
        }
    }
    // The four arithmetic operators take five forms and the six comparisons take all seven, each
    // over six value rows and both settings of x.
    EXPECT_EQ(compared, (4 * 5 + 6 * 7) * 6 * 2);
}

// s += piece on a stored text grows it in place; each case must end as the four instructions
// run apart (a break between them) end: texts, errors and all.
TEST_F(VM_Execute_Test, TextAppendedToAStoredTextAsByItsInstructions) {
    const int s = Id("s"), t = Id("t"), u = Id("u");
    enum Piece { kConstant, kNullText, kOtherLocal, kItself, kRealLocal };
    struct Outcome {
        std::string s, t, u;
        std::vector<std::string> errors;
    };
    // Reads a variable of self as text, giving a real as "real n" and a failed read as "?", so
    // outcomes of different kinds compare as strings.
    const auto text = [&](int id) {
        ScriptValue value;
        std::string out = self->variables.GetVar(id, kWholeValue, &value) ? ScriptValue_Chars(value) : "?";
        if (ScriptValue_Kind(value) == kKindReal)
            out = "real " + std::to_string(value.real);
        ScriptValue_Free(&value);
        return out;
    };
    // Sets s to "ab", t to "cd" or real 4, and u to 0, then stores s + piece into s or into u.
    const auto run = [&](int32_t target, Piece piece, bool intoOther, bool apart) {
        errors.clear();
        self->variables.Clear();
        Asm code;
        const auto gap = [&] {
            if (apart)
                code.Op(VMOp_Break, VMType_ShortConst);
        };
        code.PushS(VM_AddString("ab")).Conv(VMType_String, VMType_Variable).PopV(target, s);
        if (piece == kRealLocal)
            code.PushReal(4).PopV(target, t);
        else
            code.PushS(VM_AddString("cd")).Conv(VMType_String, VMType_Variable).PopV(target, t);
        code.PushReal(0).PopV(target, u);
        code.PushV(target, s);
        gap();
        if (piece == kConstant)
            code.PushS(VM_AddString("xyz"));
        else if (piece == kNullText)
            code.PushS(VM_StringCount() + 100); // past the table: a null text
        else
            code.PushV(target, piece == kItself ? s : t);
        gap();
        const bool constant = piece == kConstant || piece == kNullText;
        code.Op(VMOp_Add, constant ? VMType_String : VMType_Variable, VMType_Variable);
        gap();
        code.PopV(target, intoOther ? u : s);
        if (target != VMTarget_Self) // locals end with the run: keep each on self
            for (int id : {s, t, u})
                code.PushV(target, id).PopV(VMTarget_Self, id);
        ScriptValue result = Run(code);
        ScriptValue_Free(&result);
        Outcome outcome{text(s), text(t), text(u), errors};
        // Clearing after the capture means the next run starts with nothing held on self.
        self->variables.Clear();
        return outcome;
    };
    for (int32_t target : {VMTarget_Local, VMTarget_Self, VMTarget_Unqualified, VMTarget_Global})
        for (Piece piece : {kConstant, kNullText, kOtherLocal, kItself, kRealLocal})
            for (bool intoOther : {false, true}) {
                SCOPED_TRACE(testing::Message() << "target " << target << " piece " << int(piece)
                                                << " into other " << intoOther);
                const Outcome fused = run(target, piece, intoOther, false);
                const Outcome apart = run(target, piece, intoOther, true);
                EXPECT_EQ(fused.s, apart.s);
                EXPECT_EQ(fused.t, apart.t);
                EXPECT_EQ(fused.u, apart.u);
                EXPECT_EQ(fused.errors, apart.errors);
                // Besides matching the gapped run, the fused forms must give their known texts,
                // and adding a real to a text must report an error.
                if (piece == kConstant && !intoOther) {
                    EXPECT_EQ(fused.s, "abxyz");
                } else if (piece == kItself && !intoOther) {
                    EXPECT_EQ(fused.s, "abab");
                } else if (piece == kRealLocal) {
                    EXPECT_FALSE(fused.errors.empty());
                }
            }
}

TEST_F(VM_Execute_Test, PumpsMessagesOnEvery4096thBranch) {
    Asm code;
    // A branch with offset 1 goes to the next word, so each of these branches only adds to the
    // count.
    for (int k = 0; k < 4095; ++k)
        code.Branch(VMOp_B, 1);
    code.PushB(false).Branch(VMOp_Bt, 1); // the 4096th: not taken, still counted
    code.Branch(VMOp_B, 1);
    code.PushReal(1);
    EXPECT_EQ(RunReal(code), 1.0);
    EXPECT_EQ(services.pumps, 1);
    EXPECT_EQ(services.branchCountAtPump, 4096u);
    // The pump ran once, at count 4096, and the final b brings the count to 4097 without a second
    // pump.
    EXPECT_EQ(VM_BranchCount, 4097u);
}

TEST_F(VM_Execute_Test, AStopAskedForByThePumpWinsOverTheBranch) {
    services.stopAtPump = true;
    const int i = Id("i");
    Asm code; // i = 0; while (i < 5000) i += 1; the 4096th branch jumps back
    code.PushReal(0).PopV(VMTarget_Self, i);
    const uint32_t loop = code.Here();
    uint32_t done = 0;
    code.PushV(VMTarget_Self, i)
        .PushI(5000)
        .Op(VMOp_Slt, VMType_Int, VMType_Variable)
        .BranchForward(VMOp_Bf, done);
    code.PushV(VMTarget_Self, i).PushE(1).Op(VMOp_Add, VMType_Int, VMType_Variable).PopV(VMTarget_Self, i);
    code.BranchBack(VMOp_B, loop);
    code.Bind(done);
    code.PushV(VMTarget_Self, i);
    ScriptValue result = Run(code);
    // The pump's stop ends the run before any result is set.
    EXPECT_EQ(result.real, 0);
    // Counting ends at the pump's branch, number 4096.
    EXPECT_EQ(VM_BranchCount, 4096u);
    // Each pass makes two branches, bf and then b, so branch 4096 is the b at the end of pass
    // 2048, by which point i is 2048.
    EXPECT_EQ(Read(self->variables, i), 2048);
    EXPECT_EQ(errors, std::vector<std::string>{"stopped at the pump"});
}

// The same loop over locals, which runs as decoded steps: the 4096th branch is still the pump's,
// whether it is the loop's test or its b back to it.
TEST_F(VM_Execute_Test, DecodedLoopsPumpOnTheSameBranch) {
    const int i = Id("i"), n = Id("n");
    // Starting the count at 1 instead of 0 moves the 4096th branch from the loop's b to its bf, so
    // both branch kinds meet the pump.
    for (const uint32_t start : {0u, 1u}) {
        SCOPED_TRACE(start);
        services.pumps = 0;
        services.stopAtPump = true;
        VM_BranchCount = start;
        Asm code; // n = 5000; i = 0; while (i < n) i += 1;
        code.PushReal(5000).PopV(VMTarget_Local, n).PushReal(0).PopV(VMTarget_Local, i);
        const uint32_t loop = code.Here();
        uint32_t done = 0;
        code.PushV(VMTarget_Local, i)
            .PushV(VMTarget_Local, n)
            .Op(VMOp_Slt, VMType_Variable, VMType_Variable)
            .BranchForward(VMOp_Bf, done);
        code.PushV(VMTarget_Local, i)
            .PushE(1)
            .Op(VMOp_Add, VMType_Int, VMType_Variable)
            .PopV(VMTarget_Local, i);
        code.BranchBack(VMOp_B, loop);
        code.Bind(done);
        code.PushV(VMTarget_Local, i);
        ScriptValue result = Run(code);
        EXPECT_EQ(services.pumps, 1);
        // With either start the count ends at 4096, where the pump stopped the run.
        EXPECT_EQ(VM_BranchCount, 4096u);
        EXPECT_EQ(result.real, 0); // the stop
        EXPECT_EQ(errors, std::vector<std::string>{"stopped at the pump"});
        errors.clear();
    }
}

// The texts and values a stopped run leaves on its value stack, at every script level, are
// released: each case stops with one error and must give back every block it took.
TEST_F(VM_Execute_Test, AStoppedRunReleasesItsValueStack) {
    const int a = Id("a");
    const int unset = Id("unset");
    const uint32_t abc = VM_AddString("abc");
    Asm setArray; // a[0] = 1
    setArray.PushReal(1).PushE(0).PopV(VMTarget_Self, a, true);
    // The array stored here stays on self across every case below, so the cases can push it.
    Run(setArray);
    // The flag is set after the store, so reading unset is an error in every case.
    Variable_UnsetIsError = 1;

    Asm failing; // a script that pushes a text, then reads an unset variable
    // When called, this script fails while its own stack holds a text, and the caller's stack
    // holds one too.
    failing.PushS(abc).PushV(VMTarget_Self, unset).Op(VMOp_Add, VMType_Variable, VMType_String).Ret();
    const int script = AddScript(failing, "failing");

    struct Case {
        const char *name;
        std::function<void(Asm &)> write;
    } cases[] = {
        {"a text below a failed read",
         [&](Asm &c) {
             c.PushS(abc)
                 .PushV(VMTarget_Self, unset)
                 .Op(VMOp_Add, VMType_Variable, VMType_String)
                 .Popz(VMType_Variable);
         }},
        {"negating a text held in a value",
         [&](Asm &c) {
             c.PushS(abc)
                 .Conv(VMType_String, VMType_Variable)
                 .Op(VMOp_Neg, VMType_Variable)
                 .Popz(VMType_Variable);
         }},
        {"an array below a failed operator",
         [&](Asm &c) {
             c.PushV(VMTarget_Self, a)
                 .PushS(abc)
                 .PushS(abc)
                 .Op(VMOp_Sub, VMType_String, VMType_String)
                 .Popz(VMType_String)
                 .Popz(VMType_Variable);
         }},
        {"texts in the caller and in the script",
         [&](Asm &c) {
             c.PushS(abc).Call(0, script).Op(VMOp_Add, VMType_Variable, VMType_String).Popz(VMType_Variable);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        Asm code;
        c.write(code);
        // The count is taken just before the run, so the check covers only what the stopped run
        // leaves behind.
        const uint32_t blocks = MemoryManager::BlocksInUse();
        ScriptValue result = Run(code);
        ScriptValue_Free(&result);
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
        // Each case sets the flag when it stops; resetting it keeps the cases apart.
        Code_ErrorFlag = 0;
    }
}

TEST_F(VM_Execute_Test, MalformedCodeStopsWithAnError) {
    struct Case {
        const char *name;
        std::function<void(Asm &)> write;
        const char *message;
    } cases[] = {
        {"popz on an empty stack", [](Asm &c) { c.Popz(VMType_Variable); },
         "VM :: Execution Error - Stack underflow"},
        {"call with missing arguments", [](Asm &c) { c.Call(3, 0); },
         "VM :: Execution Error - Stack underflow"},
        {"dup beyond the stack", [](Asm &c) { c.PushE(1).Dup(VMType_Int, 5); },
         "VM :: Execution Error - Stack underflow"},
        {"builtin past the table", [](Asm &c) { c.Call(0, 5); }, "call to non-existent function 5\n"},
        {"negative function id", [](Asm &c) { c.Call(0, -1); }, "call to non-existent function -1\n"},
        {"script that does not exist", [](Asm &c) { c.Call(0, VM_ScriptIdBase + 3); },
         "call to non-existent script\n"},
        {"call typed other than int", [](Asm &c) { c.Op(VMOp_Call, VMType_Bool, 0, 0).Op(0); },
         "DoCall :: Execution Engine type error"},
        {"variable id without a name", [](Asm &c) { c.PushV(VMTarget_Self, VMTarget_FirstInstanceId + 999); },
         "Push :: Execution Error - Unknown variable id 100999"},
        {"built-in id not registered", [](Asm &c) { c.PushReal(1).PopV(VMTarget_Self, 12); },
         "Pop :: Execution Error - Unknown variable id 12"},
        {"negative array index",
         [](Asm &c) {
             c.PushE(-1).Op(VMOp_Break, VMType_ShortConst, VMType_ShortConst, VM_BreakArrayIndexCheck);
         },
         "Array index must be +'ve"},
        {"array index of 32000",
         [](Asm &c) {
             c.PushI(32000).Op(VMOp_Break, VMType_ShortConst, VMType_ShortConst, VM_BreakArrayIndexCheck);
         },
         "Array index must be < 32000"},
        {"with on local", [](Asm &c) { c.PushE(VMTarget_Local).Branch(VMOp_PushEnv, 1); },
         "Cannot use local in with statement"},
        {"with on global", [](Asm &c) { c.PushE(VMTarget_Global).Branch(VMOp_PushEnv, 1); },
         "Cannot use global in with statement"},
        {"popenv without a with", [](Asm &c) { c.Branch(VMOp_PopEnv, 0); },
         "DoPopEnv :: Execution Error - no with environment"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        Asm code;
        c.write(code);
        // VM_Execute is called directly so that the result starts at -1 rather than with Run's
        // default.
        ScriptValue result = ScriptValue_MakeReal(-1);
        VM_Execute("bad", AsInstance(self), AsInstance(other), &code.buffer, &result, nullptr, nullptr);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.message);
        EXPECT_EQ(Code_ErrorFlag, 1);
        EXPECT_EQ(result.real, -1.0) << "a stopped run gives no result";
        Code_ErrorFlag = 0;
    }
}

// What the loop runs without a check of its own (operands in the frame, immediates in the code,
// branch destinations) is refused when code is loaded; only code that passed runs.
TEST_F(VM_Execute_Test, MalformedCodeTheLoopTakesAsGivenIsRefusedAtLoad) {
    // These cases are only verified, never run, and the refusal text must contain the phrase of
    // the case. For example, a b with offset 3 from the first of two words reaches past the end.
    struct Case {
        const char *name;
        std::function<void(Asm &)> write;
        const char *message;
    } cases[] = {
        {"add with one operand", [](Asm &c) { c.PushE(1).Op(VMOp_Add, VMType_Int, VMType_Int); },
         "the operands on the stack are not of the instruction's types"},
        {"branch past the end", [](Asm &c) { c.Branch(VMOp_B, 3).PushE(0); }, "branch out of the code"},
        {"branch before the start", [](Asm &c) { c.PushE(0).Branch(VMOp_B, -2); }, "branch out of the code"},
        {"immediate cut off", [](Asm &c) { c.Op(VMOp_Push, VMType_Double).Op(0); },
         "the instruction's operand runs past the end of the code"},
        {"bt on an empty stack", [](Asm &c) { c.Branch(VMOp_Bt, 1); }, "not a number"},
        {"conv of nothing", [](Asm &c) { c.Conv(VMType_Variable, VMType_Int); },
         "the operand on the stack is not of the instruction's type"},
        {"script call with missing arguments", [](Asm &c) { c.Call(2, VM_ScriptIdBase); },
         "call with fewer arguments than the stack holds"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Asm code;
        c.write(code);
        std::string refused;
        // VM_VerifyCode checks the raw bytes; a false return together with the phrase shows the
        // refusal came for the expected reason.
        EXPECT_FALSE(VM_VerifyCode(code.buffer.Data(), code.buffer.Size(), refused));
        EXPECT_NE(refused.find(c.message), std::string::npos) << refused;
    }
}

TEST_F(VM_Execute_Test, ArrayIndexCheckAcceptsTheRangeAndKeepsTheIndex) {
    const int a = Id("a");
    Asm code;
    code.PushReal(2)
        .PushE(0)
        .Op(VMOp_Break, VMType_ShortConst, VMType_ShortConst, VM_BreakArrayIndexCheck)
        .PopV(VMTarget_Self, a, true);
    // 31999 is the top of the accepted range; popz.i drops it after the check.
    code.PushI(31999)
        .Op(VMOp_Break, VMType_ShortConst, VMType_ShortConst, VM_BreakArrayIndexCheck)
        .Popz(VMType_Int);
    code.PushE(0).PushV(VMTarget_Self, a, true);
    EXPECT_EQ(RunReal(code), 2.0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VM_Execute_Test, UnknownOpcodesSkipTheirImmediate) {
    // Opcodes 0, 1 and 2 run without effect. The 8 bytes after 0x60 must be skipped rather than
    // decoded as instructions, or the run would not reach the push.
    Asm code;
    code.Op(0).Op(1).Op(2).Op(0x60, VMType_Double); // 0x60 has an immediate: 8 bytes
    code.buffer.WriteDouble(0);
    code.PushReal(3);
    EXPECT_EQ(RunReal(code), 3.0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VM_Execute_Test, PartialWordAtTheEndIsAnError) {
    Asm code;
    code.PushReal(3);
    // PushReal writes push.e and then conv, so cutting two bytes leaves the last instruction half
    // written.
    VMBuffer cut(code.buffer.Data(), code.buffer.Size() + 2 - 4); // the conv word cut in half
    ScriptValue result;
    VM_Execute("cut", AsInstance(self), AsInstance(other), &cut, &result, nullptr, nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "VM :: Execution Error - Instruction cut off by the end of the code");
}

TEST_F(VM_Execute_Test, TraceNamesTheRunAndItsCalls) {
    // Registered first, noop takes builtin id 0, the id the script's call uses.
    Function_Add(
        "noop", [](ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}, 0);
    Asm script;
    script.Call(0, 0);
    Asm code;
    // The script's value is dropped, and the run ends without ret; RunReal requires a real 0.
    code.Call(0, AddScript(script, "scr")).Popz(VMType_Variable);
    VM_Trace = true;
    EXPECT_EQ(RunReal(code), 0.0);
    // Trace lines go to the debug console, and the fixture's listener collects them in order: the
    // run, then the script call, then the builtin call.
    EXPECT_EQ(debugLines, "script = main\nscript call = scr\nfunc call = noop\n");
}

TEST(VM_Execute, NonExistentScriptIsFatal) {
    // The threadsafe style runs the death test in a newly started process, so the child sets up
    // its own console output.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With no fixture, errors are not captured and a missing script is fatal. The child must exit
    // with code 255 and print the message on stderr; std::exit(0) runs only if the call returned,
    // which would fail the expected exit code.
    EXPECT_EXIT(
        {
            Console_SetListener(
                [](const tagIConsole *, const char *text, void *) { std::fputs(text, stderr); }, nullptr);
            Console_SetQuiet(true);
            Asm code;
            code.Call(0, VM_ScriptIdBase + 7);
            VM_Execute("caller", nullptr, nullptr, &code.buffer, nullptr, nullptr, nullptr);
            std::exit(0);
        },
        testing::ExitedWithCode(255), "ERROR!!! :: .*FATAL ERROR in.*call to non-existent script");
}

} // namespace
