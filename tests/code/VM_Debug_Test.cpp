#include "Code_CompileTestSupport.h"
#include "VM_Execute_Fixture.h"

#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_Quick.h"
#include "Files/Code/VM_State.h"
#include "Files/Variable/Variable_Main.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// What the break loop saw: the pc of each break, and the line it stood on.
struct Breaks {
    std::vector<uint32_t> pcs;
    std::vector<int> lines;
    bool everyInstruction = false; // ask for a break at the next instruction each time
    bool stepLines = false;        // ask for a step to the next line each time
};
Breaks *g_breaks = nullptr;

int RecordBreak() {
    const VMState &s = *VM_CurrentState;
    g_breaks->pcs.push_back(s.pc);
    g_breaks->lines.push_back(VM_DebugCurrentLine(s));
    if (g_breaks->everyInstruction)
        VM_BreakRequest = 1;
    if (g_breaks->stepLines) {
        VM_StepRequest = 1;
        VM_StepCode = s.running->code;
        VM_StepLine = VM_DebugCurrentLine(s);
    }
    VM_DebugUpdateTrap();
    return 0;
}

class VM_Debug_Test : public CodeCompileTest {
protected:
    void SetUp() override {
        CodeCompileTest::SetUp();
        VM_ResetBreakpoints();
        g_breaks = &breaks;
        VM_SetDebugWait(RecordBreak);
    }
    void TearDown() override {
        VM_SetDebugWait(nullptr);
        VM_ResetBreakpoints();
        VM_StepRequest = VM_BreakRequest = 0;
        VM_DebugUpdateTrap();
        VM_StepCode = nullptr;
        VM_StepLine = -1;
        VM_QuickRuns = true;
        g_breaks = nullptr;
        CodeCompileTest::TearDown();
    }

    std::string RunText(CCode &code) {
        ScriptValue value = Run(code);
        std::string text = ValueText(value);
        ScriptValue_Free(&value);
        return text;
    }

    // Every instruction start of the code, in order.
    static std::vector<uint32_t> Instructions(const VMBuffer &code) {
        std::vector<uint32_t> starts;
        for (uint32_t pc = 0; code.Size() - pc >= 4;) {
            starts.push_back(pc);
            pc += 4 + VMInstruction{code.WordAt(pc)}.ImmediateSize();
        }
        return starts;
    }

    Breaks breaks;
};

constexpr const char *kLoops = "var i, j, s, a; s = 0;\n"
                               "for (i = 0; i < 6; i += 1) for (j = 0; j < 4; j += 1) {\n"
                               "  s += i * j + 1; a[i, j] = i + j; s = s - a[i, j] * 0.5;\n"
                               "}\n"
                               "x = s; return s + a[5, 3] + x;";

// The fast paths (decoded runs, fused instructions) must stop at a break word wherever it
// stands: a breakpoint on each instruction in turn is hit exactly as often as that instruction
// runs when the program is walked one instruction at a time, and the result does not change.
TEST_F(VM_Debug_Test, BreakpointOnEveryInstructionStopsAsOftenAsItRuns) {
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "decoded runs" : "instructions");
        VM_QuickRuns = quick;
        auto code = Compile(kLoops);
        ASSERT_NE(code, nullptr);
        const std::string plain = RunText(*code);

        breaks = {};
        breaks.everyInstruction = true;
        VM_BreakRequest = 1;
        VM_DebugUpdateTrap();
        EXPECT_EQ(RunText(*code), plain);
        VM_BreakRequest = 0;
        VM_DebugUpdateTrap();
        std::map<uint32_t, size_t> runs;
        for (uint32_t pc : breaks.pcs)
            ++runs[pc];
        ASSERT_GT(breaks.pcs.size(), 200u);

        const uint32_t handle = VM_DebugCodeHandle(code->Code());
        ASSERT_NE(handle, 0u);
        for (uint32_t offset : Instructions(*code->Code())) {
            breaks = {};
            ASSERT_NE(VM_AddBreakpoint(handle + offset), kVMNoBreakpoint) << offset;
            VM_ArmBreakpoints();
            EXPECT_EQ(RunText(*code), plain) << "breakpoint at " << offset;
            VM_DisarmBreakpoints();
            EXPECT_EQ(breaks.pcs.size(), runs[offset]) << "breakpoint at " << offset;
            for (uint32_t pc : breaks.pcs)
                EXPECT_EQ(pc, offset);
            VM_RemoveBreakpoint(handle + offset);
        }
    }
}

// A break word covers only the instruction word; the immediate after it stays and is read again
// when the covered word runs.
TEST_F(VM_Debug_Test, ArmingWritesTheBreakWordAndDisarmingPutsTheWordBack) {
    auto code = Compile("var a; a = 123456; return a;");
    ASSERT_NE(code, nullptr);
    VMBuffer &bytes = *code->Code();
    const std::vector<uint8_t> before(bytes.Data(), bytes.Data() + bytes.Size());
    uint32_t withImmediate = kVMNoAddress;
    for (uint32_t pc : Instructions(bytes))
        if (VMInstruction{bytes.WordAt(pc)}.ImmediateSize() != 0) {
            withImmediate = pc;
            break;
        }
    ASSERT_NE(withImmediate, kVMNoAddress);
    const uint32_t handle = VM_DebugCodeHandle(&bytes);
    ASSERT_EQ(VM_AddBreakpoint(handle + withImmediate), 0);
    VM_ArmBreakpoints();
    VM_ArmBreakpoints(); // twice changes nothing
    EXPECT_EQ(bytes.WordAt(withImmediate), VM_BreakpointWord);
    EXPECT_EQ(std::memcmp(bytes.Data() + withImmediate + 4, before.data() + withImmediate + 4, 4), 0);
    EXPECT_EQ(RunText(*code), "123456");
    EXPECT_EQ(breaks.pcs, std::vector<uint32_t>{withImmediate});
    // Removing an armed breakpoint puts its word back at once.
    EXPECT_EQ(VM_RemoveBreakpoint(handle + withImmediate), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Size()), before);
    VM_DisarmBreakpoints();
    EXPECT_EQ(std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Size()), before);
}

TEST_F(VM_Debug_Test, TableTakesEachAddressOnceAndAtMost255) {
    std::string text = "var a; a = 0;";
    for (int i = 0; i < 100; ++i)
        text += " a += 1;";
    text += " return a;";
    auto code = Compile(text.c_str());
    ASSERT_NE(code, nullptr);
    const uint32_t handle = VM_DebugCodeHandle(code->Code());
    const std::vector<uint32_t> starts = Instructions(*code->Code());
    ASSERT_GT(starts.size(), 256u);

    EXPECT_EQ(VM_AddBreakpoint(handle + starts[3]), 0);
    EXPECT_EQ(VM_AddBreakpoint(handle + starts[3]), 0);
    EXPECT_EQ(VM_AddBreakpoint(handle + starts[4]), 1);
    EXPECT_EQ(VM_RemoveBreakpoint(handle + starts[3]), 0);
    EXPECT_EQ(VM_RemoveBreakpoint(handle + starts[3]), kVMNoBreakpoint);
    EXPECT_EQ(VM_AddBreakpoint(handle + starts[5]), 0); // the first free slot
    VM_ClearBreakpoints();

    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(VM_AddBreakpoint(handle + starts[size_t(i)]), i);
    EXPECT_EQ(VM_AddBreakpoint(handle + starts[255]), kVMNoBreakpoint);
    EXPECT_EQ(VM_Breakpoints[255].address, kVMNoAddress);
    EXPECT_EQ(VM_AddBreakpoint(handle + starts[7]), 7); // present already
    VM_ArmBreakpoints();
    EXPECT_EQ(RunText(*code), "100");
    EXPECT_EQ(breaks.pcs.size(), 255u);
}

// Words that name no instruction of a live code buffer take no slot and change no byte.
TEST_F(VM_Debug_Test, AddressesNotHandedOutAreRefused) {
    auto code = Compile("var a; a = 5; return a;");
    ASSERT_NE(code, nullptr);
    VMBuffer &bytes = *code->Code();
    const std::vector<uint8_t> before(bytes.Data(), bytes.Data() + bytes.Size());
    const uint32_t handle = VM_DebugCodeHandle(&bytes);
    uint32_t immediate = 0;
    for (uint32_t pc : Instructions(bytes))
        if (VMInstruction{bytes.WordAt(pc)}.ImmediateSize() != 0)
            immediate = pc + 4;
    ASSERT_NE(immediate, 0u);
    for (uint32_t address : {0u, 1u, 12345u, handle - 4, handle + 2, handle + immediate,
                             handle + bytes.Size(), handle + bytes.Size() + 8, kVMNoAddress})
        EXPECT_EQ(VM_AddBreakpoint(address), kVMNoBreakpoint) << address;
    VM_ArmBreakpoints();
    EXPECT_EQ(std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Size()), before);

    // A buffer that ends takes its handle and breakpoints along.
    ASSERT_EQ(VM_AddBreakpoint(handle), 0);
    code.reset();
    VMBuffer *found = nullptr;
    uint32_t offset = 0;
    EXPECT_FALSE(VM_DebugResolveCode(handle, found, offset));
    EXPECT_EQ(VM_Breakpoints[0].address, kVMNoAddress);
    VM_DisarmBreakpoints();
    VM_ArmBreakpoints();
}

// A step stops at the first instruction of each new line, the loop's lines each time round.
TEST_F(VM_Debug_Test, StepStopsAtEachNewLine) {
    auto code = Compile("var a, b, i;\n"
                        "a = 1;\n"
                        "b = a + 2;\n"
                        "for (i = 0; i < 2; i += 1)\n"
                        "  a += b;\n"
                        "return a;");
    ASSERT_NE(code, nullptr);
    breaks.stepLines = true;
    VM_BreakRequest = 1;
    VM_DebugUpdateTrap();
    EXPECT_EQ(RunText(*code), "7");
    VM_StepRequest = 0;
    VM_DebugUpdateTrap();
    const std::vector<int> expected = {2, 3, 4, 5, 4, 5, 4, 6};
    EXPECT_EQ(breaks.lines, expected);
}

// A break word compiled into the code stops in the debugger and then runs on.
TEST_F(VM_Debug_Test, BreakWordInTheCodeIsAPlainBreak) {
    Asm a;
    a.PushReal(4).Op(VMOp_Break, 0xF, 0xF).Ret();
    VMBuffer code(a.buffer.Data(), a.buffer.Size());
    ScriptValue result{};
    VM_Execute("break", self, other, &code, &result, nullptr, nullptr);
    EXPECT_EQ(ValueText(result), "4");
    EXPECT_EQ(breaks.pcs.size(), 1u);
    ScriptValue_Free(&result);
}

TEST_F(VM_Debug_Test, ValuesAndVariablesAsTheDebuggerReadsThem) {
    IBuffer buffer(16, kBufferGrow, 1);
    ScriptValue real = ScriptValue_MakeReal(2.5), text{};
    ScriptValue_SetString(text, "hi");
    auto made = Compile("var a; a[0] = 1; return a;");
    ASSERT_NE(made, nullptr);
    ScriptValue array = Run(*made);
    ASSERT_EQ(ScriptValue_Kind(array), kKindArray);
    VM_DebugWriteValue(real, buffer);
    VM_DebugWriteValue(text, buffer);
    VM_DebugWriteValue(array, buffer);
    const uint32_t arrayHandle = VM_DebugArrayHandle(array.array);
    EXPECT_EQ(VM_DebugFindArray(arrayHandle), array.array);

    std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0,   0,   4, 0x40, // kind 0, 2.5
                                     1, 0, 0, 0, 3, 0, 0, 0, 'h', 'i', 0,       // kind 1, "hi"
                                     2, 0, 0, 0};                               // kind 2, handle
    for (int i = 0; i < 4; ++i)
        expected.push_back(uint8_t(arrayHandle >> (8 * i)));
    ASSERT_EQ(buffer.Position(), int32_t(expected.size()));
    EXPECT_EQ(std::vector<uint8_t>(buffer.Data(), buffer.Data() + expected.size()), expected);

    // The array's end forgets its handle.
    ScriptValue_Free(&array);
    EXPECT_EQ(VM_DebugFindArray(arrayHandle), nullptr);

    IBuffer variables(16, kBufferGrow, 1);
    VM_DebugWriteVariables(variables, nullptr);
    CVariableList list;
    list.SetVar(100001, -1, &real);
    list.SetVar(100002, -1, &text);
    VM_DebugWriteVariables(variables, &list);
    const uint8_t *bytes = variables.Data();
    uint32_t words[3];
    std::memcpy(words, bytes, 12);
    EXPECT_EQ(words[0], 0u); // the null list
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[2], 100001u); // bucket 33 before bucket 34
    EXPECT_EQ(variables.Position(), 4 + 4 + (4 + 4 + 8) + (4 + 4 + 4 + 3));
    ScriptValue_Free(&text);
}

} // namespace
