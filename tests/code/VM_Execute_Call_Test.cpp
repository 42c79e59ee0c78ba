#include "VM_Execute_Fixture.h"

#include "Files/Code/VM_ExecFrames.h"
#include "Files/Code/VM_State.h"

#include <cstring>
#include <set>

namespace {

using VM_Execute_Call = VMExecuteTest;

// What the builtin "snapshot" saw of the argument slots.
struct Snapshot {
    int32_t count;
    std::string first;
    double second;
};
std::vector<Snapshot> g_snapshots;

void SnapshotArguments(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    const ScriptValue &first = VM_ArgumentSlot(0);
    g_snapshots.push_back({VM_ArgumentCount,
                           ScriptValue_Kind(first) == kKindString ? first.string : std::to_string(first.real),
                           VM_ArgumentSlot(1).real});
}

void Subtract(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    result.real = argc == 2 ? args[0].real - args[1].real : -1;
}

bool ReadArgument0(CInstance *, int, ScriptValue &out) {
    ScriptValue_Copy(&out, &VM_ArgumentSlot(0));
    return true;
}

TEST_F(VM_Execute_Call, BuiltinsTakeTheFirstArgumentFromTheTop) {
    Function_Add("sub", Subtract, 2);
    Asm code; // sub(10, 3): the compiler pushes the arguments last to first
    code.PushReal(3).PushReal(10).Call(2, 0);
    EXPECT_EQ(RunReal(code), 7.0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VM_Execute_Call, ExtensionsAndScriptsWithoutBytecodeGiveTheirResult) {
    const uint32_t text = VM_AddString("released");
    services.scripts.push_back({"native only", nullptr, nullptr, nullptr});
    Asm code;
    code.PushS(text).Conv(VMType_String, VMType_Variable).PushReal(1).Call(2, VM_ExtensionIdBase);
    code.PushS(text).Conv(VMType_String, VMType_Variable).Call(1, VM_ExtensionIdBase + 4);
    code.PushS(text).Conv(VMType_String, VMType_Variable).Call(1, VM_ScriptIdBase);
    code.Op(VMOp_Add, VMType_Variable, VMType_Variable).Op(VMOp_Add, VMType_Variable, VMType_Variable);
    EXPECT_EQ(RunReal(code), 2.0) << "2 arguments, then 0 from the missing function and the script";
    EXPECT_EQ(services.extensionCalls, (std::vector<int>{0, 4}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(VM_Execute_Call, ScriptCallsKeepTheCallersArgumentsAndLocals) {
    Function_Add("snapshot", SnapshotArguments, 0);
    g_snapshots.clear();
    const int local = Id("l");
    const int r = Id("r");

    Asm script; // snapshot(); var l = 1; (runs off its end)
    script.Call(0, 0).Popz(VMType_Variable).PushReal(1).PopV(VMTarget_Local, local);
    const int scr = AddScript(script, "scr");

    Asm code; // var l = 5; r = scr("arg"); snapshot(); return l
    code.PushReal(5).PopV(VMTarget_Local, local);
    code.PushS(VM_AddString("arg")).Conv(VMType_String, VMType_Variable).Call(1, scr).PopV(VMTarget_Self, r);
    code.Call(0, 0).Popz(VMType_Variable).PushV(VMTarget_Local, local);

    ArgumentSlots[0] = ScriptValue_MakeString("keep");
    ArgumentSlots[1] = ScriptValue_MakeReal(12);
    VM_ArgumentCount = 2;
    EXPECT_EQ(RunReal(code), 5.0);
    EXPECT_EQ(Read(self->variables, r), 0.0) << "a script without return gives 0";

    ASSERT_EQ(g_snapshots.size(), 2u);
    EXPECT_EQ(g_snapshots[0].count, 1);
    EXPECT_EQ(g_snapshots[0].first, "arg");
    EXPECT_EQ(g_snapshots[0].second, 0.0) << "slots past the arguments read 0";
    EXPECT_EQ(g_snapshots[1].count, 2);
    EXPECT_EQ(g_snapshots[1].first, "keep");
    EXPECT_EQ(g_snapshots[1].second, 12.0);
    EXPECT_EQ(VM_ArgumentCount, 2);
    EXPECT_STREQ(ArgumentSlots[0].string, "keep");
    EXPECT_TRUE(errors.empty());
}

TEST_F(VM_Execute_Call, ScriptsReturnAndExit) {
    Asm returns;
    returns.PushReal(4).Ret().PushReal(9);
    Asm exits;
    exits.PushReal(4).Exit();
    const int r = AddScript(returns, "returns");
    const int e = AddScript(exits, "exits");
    Asm code;
    code.Call(0, r).Call(0, e).PushReal(10).Op(VMOp_Add, VMType_Variable, VMType_Variable);
    code.Op(VMOp_Add, VMType_Variable, VMType_Variable);
    EXPECT_EQ(RunReal(code), 14.0);
}

TEST_F(VM_Execute_Call, RecursesFiveThousandDeep) {
    Variable_RegisterBuiltin("argument0", ReadArgument0, nullptr);
    const int argument0 = Variable_FindBuiltin("argument0");

    // count(n): if (n > 0) return count(n - 1) + 1; return 0;
    Asm count;
    uint32_t base = 0;
    count.PushV(VMTarget_Self, argument0)
        .PushE(0)
        .Op(VMOp_Sgt, VMType_Int, VMType_Variable)
        .BranchForward(VMOp_Bf, base);
    count.PushV(VMTarget_Self, argument0).PushE(1).Op(VMOp_Sub, VMType_Int, VMType_Variable);
    count.Call(1, VM_ScriptIdBase).PushE(1).Op(VMOp_Add, VMType_Int, VMType_Variable).Ret();
    count.Bind(base);
    count.PushReal(0).Ret();
    const int scr = AddScript(count, "count");

    Asm code;
    code.PushReal(5000).Call(1, scr);
    ArgumentSlots[0] = ScriptValue_MakeReal(-3);
    EXPECT_EQ(RunReal(code), 5000.0);
    EXPECT_EQ(ArgumentSlots[0].real, -3.0);
    EXPECT_TRUE(errors.empty());
}

template <int Slot> bool ReadArgumentSlot(CInstance *, int, ScriptValue &out) {
    ScriptValue_Copy(&out, &VM_ArgumentSlot(Slot));
    return true;
}
bool ReadArgumentCount(CInstance *, int, ScriptValue &out) {
    out = ScriptValue_MakeReal(VM_ArgumentCount);
    return true;
}

// A call's arguments are read where its caller pushed them: each level of a recursion deep
// enough to move the stack into a larger block reads its own after the call below it returns,
// by the loop's read and by the getter; a call of more than 16 (malformed code) gets the first 16.
TEST_F(VM_Execute_Call, ArgumentsAreReadWhereTheCallerPushedThem) {
    Variable_RegisterBuiltin("argument0", ReadArgumentSlot<0>, nullptr, &ArgumentSlots[0]);
    Variable_RegisterBuiltin("argument15", ReadArgumentSlot<15>, nullptr, &ArgumentSlots[15]);
    Variable_RegisterBuiltin("first", ReadArgumentSlot<0>, nullptr); // through the getter
    Variable_RegisterBuiltin("argument_count", ReadArgumentCount, nullptr);
    const int argument0 = Variable_FindBuiltin("argument0");
    const int argument15 = Variable_FindBuiltin("argument15");
    const int first = Variable_FindBuiltin("first");
    const int count = Variable_FindBuiltin("argument_count");

    // sum(n): if (n > 0) return sum(n - 1) + argument0 + first; return 0;
    Asm sum;
    uint32_t base = 0;
    sum.PushV(VMTarget_Self, argument0)
        .PushE(0)
        .Op(VMOp_Sgt, VMType_Int, VMType_Variable)
        .BranchForward(VMOp_Bf, base);
    sum.PushV(VMTarget_Self, argument0).PushE(1).Op(VMOp_Sub, VMType_Int, VMType_Variable);
    sum.Call(1, VM_ScriptIdBase)
        .PushV(VMTarget_Self, argument0)
        .Op(VMOp_Add, VMType_Variable, VMType_Variable);
    sum.PushV(VMTarget_Self, first).Op(VMOp_Add, VMType_Variable, VMType_Variable).Ret();
    sum.Bind(base);
    sum.PushReal(0).Ret();
    const int sumId = AddScript(sum, "sum");
    Asm deep;
    deep.PushReal(3000).Call(1, sumId);
    EXPECT_EQ(RunReal(deep), 3000.0 * 3001);

    Asm ends; // ends(...): return argument0 + argument15 + argument_count
    ends.PushV(VMTarget_Self, argument0).PushV(VMTarget_Self, argument15);
    ends.Op(VMOp_Add, VMType_Variable, VMType_Variable).PushV(VMTarget_Self, count);
    ends.Op(VMOp_Add, VMType_Variable, VMType_Variable).Ret();
    const int endsId = AddScript(ends, "ends");
    Asm many; // 1000 + ends(1, 2, ..., 18)
    many.PushReal(1000);
    for (int16_t value = 18; value >= 1; --value)
        many.PushReal(value);
    many.Call(18, endsId).Op(VMOp_Add, VMType_Variable, VMType_Variable);
    EXPECT_EQ(RunReal(many), 1000.0 + 1 + 16 + 16);
    EXPECT_TRUE(errors.empty());
}

// argumentN read where it lies, tested against a constant, its bf run with the test: the branch
// is counted, and the 4096th still pumps messages, whichever way it goes.
TEST_F(VM_Execute_Call, AnArgumentTestedAgainstAConstantCountsItsBranch) {
    Variable_RegisterBuiltin("argument0", ReadArgument0, nullptr, &ArgumentSlots[0]);
    const int argument0 = Variable_FindBuiltin("argument0");
    for (const int32_t target : {VMTarget_Self, VMTarget_Unqualified})
        for (const uint32_t start : {0u, 4094u, 4095u})
            for (const double value : {1.0, 2.0}) {
                SCOPED_TRACE(testing::Message() << target << " " << start << " " << value);
                Asm code; // if (argument0 < 2) return 1; return 2;
                uint32_t over = 0;
                code.PushV(target, argument0)
                    .PushE(2)
                    .Op(VMOp_Slt, VMType_Int, VMType_Variable)
                    .BranchForward(VMOp_Bf, over);
                code.PushReal(1).Ret();
                code.Bind(over);
                code.PushReal(2).Ret();
                services.pumps = 0;
                VM_BranchCount = start;
                ArgumentSlots[0] = ScriptValue_MakeReal(value);
                EXPECT_EQ(RunReal(code), value < 2 ? 1.0 : 2.0);
                EXPECT_EQ(VM_BranchCount, start + 1);
                EXPECT_EQ(services.pumps, start == 4095 ? 1 : 0);
            }
    ArgumentSlots[0] = ScriptValue{};
    EXPECT_TRUE(errors.empty());
}

// `x = f()`: a return whose caller pops the result into a local at once stores it there itself
// when both are reals; every result and every local, as the pop alone stores them (a break 0
// between the call and the pop keeps them apart).
TEST_F(VM_Execute_Call, AResultPoppedIntoALocalIsStoredAsThePopStoresIt) {
    const int x = Id("x");
    const uint32_t text = VM_AddString("text");
    enum Result { kRealValue, kDouble, kText };
    enum Held { kUnset, kReal, kHeldText };
    const auto run = [&](Result result, Held held, bool apart) {
        Asm give; // give(): return 4.5 (a whole value or a double) or "text"
        if (result == kText)
            give.PushS(text).Conv(VMType_String, VMType_Variable).Ret();
        else if (result == kDouble)
            give.PushD(4.5).Op(VMOp_Ret, VMType_Double);
        else
            give.PushD(4.5).Conv(VMType_Double, VMType_Variable).Ret();
        const int scr = AddScript(give, "give");
        Asm code; // var x = held; x = give(); return x
        if (held == kReal)
            code.PushReal(7).PopV(VMTarget_Local, x);
        else if (held == kHeldText)
            code.PushS(text).Conv(VMType_String, VMType_Variable).PopV(VMTarget_Local, x);
        code.Call(0, scr);
        if (apart)
            code.Op(VMOp_Break, VMType_ShortConst);
        code.PopV(VMTarget_Local, x).PushV(VMTarget_Local, x).Ret();
        errors.clear();
        ScriptValue value = Run(code);
        std::string outcome = ScriptValue_Kind(value) == kKindString ? std::string("text ") + value.string
                                                                     : "real " + std::to_string(value.real);
        ScriptValue_Free(&value);
        services.scripts.clear();
        VM_ForgetScripts();
        return std::make_pair(outcome, errors);
    };
    for (Result result : {kRealValue, kDouble, kText})
        for (Held held : {kUnset, kReal, kHeldText}) {
            const auto together = run(result, held, false);
            EXPECT_EQ(together, run(result, held, true)) << result << " " << held;
            EXPECT_EQ(together.first, result == kText ? "text text" : "real 4.500000")
                << result << " " << held;
            EXPECT_TRUE(together.second.empty());
        }
}

// `return argument0 + 1` and `return a + b`: the ret that follows the operator runs at once;
// with more than the value on the frame (a switch's value, a text among them) or at the run's
// own level, the ret is the handler's. Each as the instructions apart (a break 0 between them).
TEST_F(VM_Execute_Call, AReturnRightAfterItsOperatorReturnsAsItself) {
    Variable_RegisterBuiltin("argument0", ReadArgument0, nullptr, &ArgumentSlots[0]);
    const int argument0 = Variable_FindBuiltin("argument0");
    const uint32_t text = VM_AddString("left");
    enum Below { kNothing, kReal, kText };
    const auto run = [&](bool withConstant, Below below, bool called, bool apart) {
        Asm body;
        if (below == kReal)
            body.PushReal(9);
        else if (below == kText)
            body.PushS(text).Conv(VMType_String, VMType_Variable);
        body.PushV(VMTarget_Self, argument0);
        if (withConstant)
            body.PushE(1).Op(VMOp_Add, VMType_Int, VMType_Variable);
        else
            body.PushV(VMTarget_Self, argument0).Op(VMOp_Add, VMType_Variable, VMType_Variable);
        if (apart)
            body.Op(VMOp_Break, VMType_ShortConst);
        body.Ret();
        errors.clear();
        ArgumentSlots[0] = ScriptValue_MakeReal(2.5);
        double result;
        if (called) {
            const int scr = AddScript(body, "r");
            Asm code; // return r(2.5) * 2
            code.PushD(2.5)
                .Conv(VMType_Double, VMType_Variable)
                .Call(1, scr)
                .PushE(2)
                .Op(VMOp_Mul, VMType_Int, VMType_Variable)
                .Ret();
            result = RunReal(code);
            services.scripts.clear();
            VM_ForgetScripts();
        } else {
            result = RunReal(body);
        }
        ArgumentSlots[0] = ScriptValue{};
        return std::make_pair(result, errors);
    };
    for (const bool withConstant : {true, false})
        for (const Below below : {kNothing, kReal, kText})
            for (const bool called : {true, false}) {
                SCOPED_TRACE(testing::Message() << withConstant << " " << below << " " << called);
                const auto together = run(withConstant, below, called, false);
                EXPECT_EQ(together, run(withConstant, below, called, true));
                EXPECT_EQ(together.first, (withConstant ? 3.5 : 5.0) * (called ? 2 : 1));
                EXPECT_TRUE(together.second.empty());
            }
}

bool WriteArgument3(CInstance *, int, const ScriptValue &value) {
    ScriptValue_Copy(VM_ArgumentSlotForWrite(3), &value);
    return true;
}

// A setter that writes a slot past a call's arguments moves them into a block of every slot: the
// return must release it, and the caller's slots, set from outside the run, come back.
TEST_F(VM_Execute_Call, SlotsWrittenPastTheArgumentsAreGivenBack) {
    Variable_RegisterBuiltin("argument0", ReadArgument0, nullptr);
    Variable_RegisterBuiltin("argument3", ReadArgument0, WriteArgument3);
    const int argument0 = Variable_FindBuiltin("argument0");
    const int argument3 = Variable_FindBuiltin("argument3");
    const uint32_t text = VM_AddString("written");

    Asm inner; // inner(a, b): argument3 = "written"; return argument0
    inner.PushS(text).Conv(VMType_String, VMType_Variable).PopV(VMTarget_Self, argument3);
    inner.PushV(VMTarget_Self, argument0).Ret();
    const int innerId = AddScript(inner, "inner");
    Asm quiet; // quiet(): return 1
    quiet.PushReal(1).Ret();
    const int quietId = AddScript(quiet, "quiet");
    Asm outer; // outer(a): return inner(8, 9) + quiet() + argument0
    outer.PushReal(9).PushReal(8).Call(2, innerId).Call(0, quietId);
    outer.Op(VMOp_Add, VMType_Variable, VMType_Variable);
    outer.PushV(VMTarget_Self, argument0).Op(VMOp_Add, VMType_Variable, VMType_Variable).Ret();
    const int outerId = AddScript(outer, "outer");

    Asm code; // outer(7) twice
    code.PushReal(7).Call(1, outerId).PushReal(7).Call(1, outerId);
    code.Op(VMOp_Add, VMType_Variable, VMType_Variable);
    ArgumentSlots[0] = ScriptValue_MakeString("keep");
    ArgumentSlots[5] = ScriptValue_MakeReal(12);
    VM_ArgumentCount = 1;
    EXPECT_EQ(RunReal(code), 32.0);
    EXPECT_STREQ(ScriptValue_Chars(ArgumentSlots[0]), "keep");
    EXPECT_EQ(ArgumentSlots[5].real, 12.0);
    for (int slot : {1, 2, 3, 4, 6}) {
        EXPECT_EQ(ArgumentSlots[slot].kind, kKindReal) << slot;
        EXPECT_EQ(ArgumentSlots[slot].real, 0.0) << slot;
    }
    EXPECT_EQ(VM_ArgumentCount, 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VM_Execute_Call, RunawayRecursionIsReportedAndUnwound) {
    const uint32_t text = VM_AddString("payload");
    Asm forever; // rec("payload") calls itself until the stack limit
    forever.PushS(text).Conv(VMType_String, VMType_Variable).Call(1, VM_ScriptIdBase).Popz(VMType_Variable);
    AddScript(forever, "rec");
    Asm code;
    code.PushS(text).Conv(VMType_String, VMType_Variable).Call(1, VM_ScriptIdBase);

    ArgumentSlots[0] = ScriptValue_MakeReal(3);
    VM_ArgumentCount = 1;
    ScriptValue result = ScriptValue_MakeReal(-1);
    VM_Execute("main", AsInstance(self), AsInstance(other), &code.buffer, &result, nullptr, nullptr);
    const auto &shown = Dialog_ScriptedBackend().History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Stack overflow...\nrec");
    EXPECT_EQ(result.real, -1.0);
    EXPECT_EQ(ArgumentSlots[0].real, 3.0) << "every frame gave its caller's slots back";
    EXPECT_EQ(VM_ArgumentCount, 1);
    EXPECT_TRUE(errors.empty());
}

// ping(n) returns pong(n - 1), pong(n) ping(n - 1), without end; in the second round ping first
// calls leaf(n), which returns n + 1. The overflow names the script whose instruction found the stack
// full, as the instructions apart find it (a break 0 before each call and ret that follows an
// operator). Entries pushed first move the limit to each instruction of the cycle in turn.
TEST_F(VM_Execute_Call, AnOverflowNamesTheScriptWhoseInstructionFoundItFull) {
    Variable_RegisterBuiltin("argument0", ReadArgument0, nullptr, &ArgumentSlots[0]);
    const int argument0 = Variable_FindBuiltin("argument0");
    const int pingId = VM_ScriptIdBase, pongId = VM_ScriptIdBase + 1, leafId = VM_ScriptIdBase + 2;
    const auto run = [&](bool withLeaf, int pad, bool apart) {
        const auto gap = [apart](Asm &body) -> Asm & {
            return apart ? body.Op(VMOp_Break, VMType_ShortConst) : body;
        };
        Asm ping, pong, leaf;
        if (withLeaf)
            gap(ping.PushV(VMTarget_Self, argument0)).Call(1, leafId).Popz(VMType_Variable);
        for (Asm *body : {&ping, &pong}) {
            body->PushV(VMTarget_Self, argument0).PushE(1).Op(VMOp_Sub, VMType_Int, VMType_Variable);
            gap(*body).Call(1, body == &ping ? pongId : pingId).Ret();
        }
        leaf.PushV(VMTarget_Self, argument0).PushE(1).Op(VMOp_Add, VMType_Int, VMType_Variable);
        gap(leaf).Ret();
        AddScript(ping, "ping");
        AddScript(pong, "pong");
        AddScript(leaf, "leaf");
        Asm code;
        for (int k = 0; k < pad; ++k)
            code.PushReal(int16_t(k));
        // From -1 down: no argument is the real 0, which a break's unknown bound would not keep.
        code.PushReal(-1).Call(1, pingId);
        const size_t before = Dialog_ScriptedBackend().History().size();
        VM_Execute("main", AsInstance(self), AsInstance(other), &code.buffer, nullptr, nullptr, nullptr);
        const auto &shown = Dialog_ScriptedBackend().History();
        std::string text =
            shown.size() == before + 1 ? shown.back().text : "shown " + std::to_string(shown.size());
        services.scripts.clear();
        VM_ForgetScripts();
        return text;
    };
    for (const bool withLeaf : {false, true}) {
        std::set<std::string> named;
        for (int pad = 0; pad < 16; ++pad) {
            const std::string together = run(withLeaf, pad, false);
            EXPECT_EQ(together, run(withLeaf, pad, true)) << withLeaf << " " << pad;
            named.insert(together);
        }
        // Where the limit falls: with leaf, in leaf or in ping, never in pong's push and call.
        const std::set<std::string> expected =
            withLeaf ? std::set<std::string>{"Stack overflow...\nleaf", "Stack overflow...\nping"}
                     : std::set<std::string>{"Stack overflow...\nping", "Stack overflow...\npong"};
        EXPECT_EQ(named, expected);
    }
    EXPECT_TRUE(errors.empty());
}

// The builtin "nest" runs g_nested again: each run nests one deeper on the machine stack.
Asm *g_nested = nullptr;
int g_deepest = 0;

void Nest(ScriptValue &, CInstance *self, CInstance *other, int, ScriptValue *) {
    g_deepest = std::max(g_deepest, int(VM_CallDepth));
    VMState *caller = VM_CurrentState;
    VM_Execute("nest", self, other, &g_nested->buffer, nullptr, nullptr, nullptr);
    EXPECT_EQ(VM_CurrentState, caller);
}

TEST_F(VM_Execute_Call, NestedRunsAreCapped) {
    Function_Add("nest", Nest, 0);
    Asm code;
    code.PushReal(5).Call(0, 0).Popz(VMType_Variable);
    g_nested = &code;
    g_deepest = 0;
    EXPECT_EQ(RunReal(code), 5.0) << "the outer run goes on with its own stack";
    EXPECT_EQ(g_deepest, kVMMaxNestedRuns);
    const auto &shown = Dialog_ScriptedBackend().History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Stack overflow...\nnest");
}

// The builtin "where" reports a runtime error through the interpreter's error services.
CVMErrorServices *g_errorServices = nullptr;
std::vector<std::pair<std::string, int>> g_frames;

void Where(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    g_frames.clear();
    const int count = g_errorServices->FrameCount();
    for (int depth = 0; depth < count; ++depth) {
        ErrorFrame frame = g_errorServices->Frame(depth);
        g_frames.emplace_back(frame.name, frame.line);
    }
    EXPECT_EQ(g_errorServices->VariableCount(ErrorScope::Local), 1);
    EXPECT_EQ(g_errorServices->VariableCount(ErrorScope::Self), 1);
    Error_Runtime("DoAdd :: Execution Error", false);
}

// Debug positions: {code position, source position} pairs.
void AddLine(VMWriteBuffer &debug, int32_t codePos, int32_t sourcePos) {
    debug.Write(uint32_t(codePos), uint32_t(sourcePos));
}

TEST_F(VM_Execute_Call, ErrorReportsShowTheFrameChain) {
    CVMErrorServices errorServices;
    g_errorServices = &errorServices;
    Error_SetServices(&errorServices);
    Function_Add("where", Where, 0);
    const int local = Id("l");
    const int v = Id("v");

    const char *scriptSource = "var l = 1\nwhere()";
    Asm script; // var l = 1; where();
    script.PushReal(1).PopV(VMTarget_Local, local).Call(0, 0);
    VMWriteBuffer scriptDebug(16);
    AddLine(scriptDebug, 0, 0);
    AddLine(scriptDebug, 16, 10); // the call: after push.e, conv and pop with its immediate
    services.scripts.push_back({"scr", &script.buffer, &scriptDebug, scriptSource});

    const char *source = "v = 1\nscr()";
    Asm code;
    code.PushReal(1).PopV(VMTarget_Self, v).Call(0, VM_ScriptIdBase);
    VMWriteBuffer debug(16);
    AddLine(debug, 0, 0);
    AddLine(debug, 16, 6);
    ScriptValue result;
    VM_Execute("main", AsInstance(self), AsInstance(other), &code.buffer, &result, &debug, source);

    EXPECT_EQ(g_frames, (std::vector<std::pair<std::string, int>>{{"scr", 2}, {"main", 2}}));
    ASSERT_NE(LastErrorText, nullptr);
    EXPECT_NE(std::strstr(LastErrorText, " at scr (line 2) - where()\n"), nullptr) << LastErrorText;
    EXPECT_NE(
        std::strstr(LastErrorText, "stack frame is\nscr (line 2)\ncalled from - main (line 2) - scr()\n"),
        nullptr)
        << LastErrorText;
    EXPECT_EQ(errorServices.FrameCount(), 0) << "nothing runs any more";

    Error_SetServices(nullptr);
    MemoryManager::Free(LastErrorText);
    LastErrorText = nullptr;
    ErrorOccurred = 0;
}

void Mutate(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue text = ScriptValue_MakeString("changed");
    ScriptValue_Copy(&args[0], &text);
    ScriptValue_Free(&text);
    result.real = argc;
}

TEST_F(VM_Execute_Call, CallBuiltinByIndexPassesCopies) {
    Function_Add("mutate", Mutate, -1);
    ScriptValue first = ScriptValue_MakeString("mine");
    ScriptValue second = ScriptValue_MakeReal(2);
    ScriptValue *args[] = {&first, &second};
    ScriptValue result;
    EXPECT_EQ(VM_CallBuiltinByIndex(0, AsInstance(self), AsInstance(other), &result, 2, args), &result);
    EXPECT_EQ(result.real, 2.0);
    EXPECT_STREQ(first.string, "mine");
    ScriptValue_Free(&first);

    EXPECT_EQ(VM_CallBuiltinByIndex(3, nullptr, nullptr, &result, 0, nullptr), &result);
    EXPECT_EQ(errors, (std::vector<std::string>{"call to non-existent function 3\n"}));
}

} // namespace
