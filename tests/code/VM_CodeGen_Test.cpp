// The code generator's word sequences: constants by size, operand conversions, variables and
// arrays, every statement form, switch sharing, with and its break-out word, debug positions.
#include "Code_PhaseTestSupport.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_CodeGen.h"
#include "Files/Code/VM_Source.h"
#include "Files/Code/VM_String.h"
#include "Files/Variable/Variable_Main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Generated {
    std::vector<uint32_t> words;
    std::vector<VMLineEntry> lines;
};

// Through the four phases, then the generator; an expression leaves one variable entry.
Generated Generate(const char *text, bool expression = false) {
    Generated out;
    // The unit kind is chosen by the flag, so the same source is parsed as a program or as a
    // single expression depending on how the test calls this.
    CompileUnit unit{expression ? 2 : kCodeKindProgram, text};
    SourceTokenList source;
    CodeTokenList tokens;
    CodeNode root;
    // The phases run as one short-circuit chain, so a failing phase stops the rest and `ok` stays
    // false. The frees at the end still run, releasing whatever the earlier phases built.
    bool ok = Code_Phase1_Tokenize(unit, &source) && Code_Phase2_Resolve(unit, source, &tokens) &&
              (expression ? Code_Phase3_ParseExpression(unit, tokens, &root)
                          : Code_Phase3_ParseProgram(unit, tokens, &root)) &&
              Code_Phase4_Check(unit, &root);
    // A failure shows the source text and the phase error message, and an empty string is used
    // when no error text was set.
    EXPECT_TRUE(ok) << text << ": " << (Code_ErrorText != nullptr ? Code_ErrorText : "");
    if (ok) {
        VMCodeGen generator;
        generator.Begin(16, 16);
        if (expression)
            generator.GenerateExpression(root);
        else
            generator.GenerateProgram(root);
        VMBuffer *code = nullptr;
        VMBuffer *debug = nullptr;
        // Finish hands back the code and debug buffers through references. Wrapping them in
        // `unique_ptr` deletes both when this block ends, after their contents have been copied
        // out.
        generator.Finish(code, debug);
        std::unique_ptr<VMBuffer> ownCode(code), ownDebug(debug);
        const auto *words = reinterpret_cast<const uint32_t *>(code->Data());
        // Code is read as whole 32-bit words, so the byte size is divided by 4.
        out.words.assign(words, words + code->Size() / 4);
        // Each debug line entry is copied out, so `out.lines` keeps them after the debug buffer is
        // deleted.
        for (uint32_t i = 0; i < VM_LineEntryCount(debug); ++i)
            out.lines.push_back(VM_LineEntryAt(debug, i));
    }
    // This cleanup runs whether or not generation happened, so trees and token lists from a failed
    // phase are freed as well.
    CodeNode_Free(&root, false);
    Code_Phase2_Free(&tokens);
    Code_Phase1_FreeTokens(&source);
    return out;
}

std::string Target(int32_t target) {
    return std::to_string(target);
}

// One instruction a line, joined by " | ": mnemonic with type suffixes, then the operand in a
// readable form. Branches name the instruction they reach as @n (@end past the last one).
std::string Listing(const std::vector<uint32_t> &words) {
    // `starts` holds the word index of each instruction. `indexOf` maps each instruction's byte
    // offset to its ordinal, which is the n printed as @n.
    std::vector<size_t> starts;
    std::map<int64_t, size_t> indexOf;
    for (size_t pos = 0; pos < words.size();) {
        indexOf[int64_t(pos) * 4] = starts.size();
        starts.push_back(pos);
        // An instruction takes its own word plus its immediate. For example, a push.i with a
        // 4-byte immediate advances `pos` by 2.
        pos += 1 + VMInstruction{words[pos]}.ImmediateSize() / 4;
    }
    // The byte offset just past the last word maps to `SIZE_MAX`, so a branch that leaves the code
    // prints as @end instead of @?.
    indexOf[int64_t(words.size()) * 4] = SIZE_MAX;
    std::string text;
    for (size_t start : starts) {
        VMInstruction in{words[start]};
        const uint32_t *imm = &words[start] + 1;
        std::string line = VM_OpcodeName(in.Opcode());
        uint8_t op = in.Opcode();
        // Push, call, neg, not and opcodes with bit 0x80 set and 0x20 clear get one type suffix.
        // Opcodes with both bits clear, such as conv and the binary operators, get two. Every
        // other opcode gets none.
        if (op == VMOp_Push || op == VMOp_Call || op == VMOp_Neg || op == VMOp_Not || (op & 0xA0) == 0x80)
            line += VM_TypeSuffix(in.Type1());
        else if ((op & 0xA0) == 0)
            line += std::string(VM_TypeSuffix(in.Type1())) + VM_TypeSuffix(in.Type2());
        // The whole-word comparison comes before `IsBranch`. Otherwise the break-out word would be
        // printed as an ordinary branch with a target.
        if (in.word == VM_WithBreakOutWord) {
            line += " break-out";
        } else if (in.IsBranch()) {
            // Branch targets are computed from the instruction's own byte offset. A target that
            // lands between instruction starts is shown as @?.
            auto found = indexOf.find(in.BranchTarget(int64_t(start) * 4));
            line += found == indexOf.end()      ? " @?"
                    : found->second == SIZE_MAX ? " @end"
                                                : " @" + std::to_string(found->second);
        } else if (op == VMOp_Push || op == VMOp_Pop) {
            switch (in.Type1()) {
            // A short constant lives entirely in the instruction's operand bits, so no immediate
            // is read.
            case VMType_ShortConst:
                line += " " + std::to_string(in.Operand());
                break;
            case VMType_Int:
                line += " " + std::to_string(int32_t(imm[0]));
                break;
            case VMType_Int64:
                // The 64-bit immediate is stored low word first, so `imm[1]` supplies the high 32
                // bits.
                line += " " + std::to_string(int64_t(uint64_t(imm[1]) << 32 | imm[0]));
                break;
            case VMType_Double: {
                double value;
                // `memcpy` reads the two immediate words as a double. `to_string` prints six
                // decimals, which is why the expected listings show 0.500000.
                std::memcpy(&value, imm, 8);
                line += " " + std::to_string(value);
                break;
            }
            case VMType_String:
                // The string immediate is an index into the string table, which each test clears
                // in `SetUp`.
                line += std::string(" \"") + VM_GetString(imm[0]) + "\"";
                break;
            case VMType_Variable: {
                VMVariableWord variable{imm[0]};
                // A variable prints as name@target. The target comes from the instruction operand
                // when the variable word says it has one, otherwise it is "stack", and an index
                // adds []. For example, a@-6 or a@stack[].
                line += " " + TestVariables_Name(variable.Id()) + "@" +
                        (variable.HasTargetOperand() ? Target(variable.OperandTarget(in)) : "stack") +
                        (variable.HasIndex() ? "[]" : "");
                break;
            }
            default:
                break;
            }
        } else if (op == VMOp_Call) {
            // A call shows the function id from its immediate and the argument count from its
            // operand bits. For example, fn<id>/2 means two pushed arguments.
            line += " fn" + std::to_string(int32_t(imm[0])) + "/" + std::to_string(in.OperandBits());
        } else if (op == VMOp_Dup) {
            line += " " + std::to_string(in.OperandBits());
        }
        // The separator goes only between instructions, so an empty program lists as an empty
        // string.
        text += (text.empty() ? "" : " | ") + line;
    }
    return text;
}

std::string ListProgram(const char *text) {
    return Listing(Generate(text).words);
}

class VM_CodeGenTest : public CodePhaseTest {
protected:
    // Strings are cleared before and after each test, so string indices start from an empty table
    // and none carry into the next test.
    void SetUp() override {
        CodePhaseTest::SetUp();
        VM_ClearStrings();
    }
    void TearDown() override {
        VM_ClearStrings();
        CodePhaseTest::TearDown();
    }
    // The id stays -1 unless `Function_FindId` writes one.
    int Builtin(const char *name) {
        int id = -1;
        Function_FindId(name, &id);
        return id;
    }
};

using VMCodeGen_GenerateConstant = VM_CodeGenTest;
using VMCodeGen_GenerateBinary = VM_CodeGenTest;
using VMCodeGen_GenerateVariable = VM_CodeGenTest;
using VMCodeGen_GenerateStatement = VM_CodeGenTest;
using VMCodeGen_GenerateSwitch = VM_CodeGenTest;
using VMCodeGen_GenerateWith = VM_CodeGenTest;
using VMCodeGen_MarkPosition = VM_CodeGenTest;

// Each case also counts the pop, which is two words (the instruction and its variable word). A
// short constant gives 3 words in all, one with a 4-byte immediate gives 4, and an int64 or double
// gives 5. For example, 32767 fits the short form but 32768 needs push.i.
TEST_F(VMCodeGen_GenerateConstant, TakesTheSmallestFormThatHoldsTheValue) {
    struct Case {
        const char *text;
        const char *listing;
        size_t words;
    };
    const Case cases[] = {
        {"a = 5", "push.e 5 | pop.v.i a@-6", 3},
        {"a = -32768", "push.e -32768 | pop.v.i a@-6", 3},
        {"a = 32767", "push.e 32767 | pop.v.i a@-6", 3},
        {"a = 32768", "push.i 32768 | pop.v.i a@-6", 4},
        {"a = 40000", "push.i 40000 | pop.v.i a@-6", 4},
        {"a = -2147483648", "push.i -2147483648 | pop.v.i a@-6", 4},
        {"a = 2147483648", "push.l 2147483648 | pop.v.l a@-6", 5},
        {"a = 3000000000", "push.l 3000000000 | pop.v.l a@-6", 5},
        {"a = 0.5", "push.d 0.500000 | pop.v.d a@-6", 5},
        {"a = 10000000000000000000000", nullptr, 5}, // whole, but beyond int64: a double
        {"a = \"hi\"", "push.s \"hi\" | pop.v.s a@-6", 4},
    };
    for (const Case &c : cases) {
        Generated out = Generate(c.text);
        // The oversized whole number has no listing to compare. Only its word count is checked,
        // which shows it took the 8-byte form.
        if (c.listing != nullptr) {
            EXPECT_EQ(Listing(out.words), c.listing) << c.text;
        }
        EXPECT_EQ(out.words.size(), c.words) << c.text;
    }
    // The exact words of the short and the 4-byte forms.
    EXPECT_EQ(Generate("a = 5").words[0], 0xC00F0005u);
    EXPECT_EQ(Generate("a = -1").words[0], 0xC00FFFFFu);
    EXPECT_EQ(Generate("a = 10000000000000000000000").words[0], 0xC0000000u);
    std::vector<uint32_t> wide = Generate("a = 40000").words;
    // In the 4-byte form the instruction's low bits are zero and the value is the next word.
    EXPECT_EQ(wide[0], 0xC0020000u);
    EXPECT_EQ(wide[1], 40000u);
}

TEST_F(VMCodeGen_GenerateConstant, ExpressionLeavesOneVariable) {
    // In expression mode a non-variable result is converted with conv.x.v. A result that is
    // already a variable, such as `b` or the string addition, is left as it is.
    EXPECT_EQ(Listing(Generate("7", true).words), "push.e 7 | conv.i.v");
    EXPECT_EQ(Listing(Generate("\"a\" + b", true).words), "push.s \"a\" | push.v b@-6 | add.v.s");
    EXPECT_EQ(Listing(Generate("b", true).words), "push.v b@-6");
}

TEST_F(VMCodeGen_GenerateBinary, ConvertsOperandsByOperatorAndTakesTheWiderType) {
    const std::pair<const char *, const char *> cases[] = {
        // The result of the variable's width is stored as a variable.
        {"b = a + 1.5", "push.v a@-6 | push.d 1.500000 | add.d.v | pop.v.v b@-6"},
        {"b = 2 * 1.5 + a", "push.e 3 | push.v a@-6 | add.v.i | pop.v.v b@-6"},
        {"b = true && x", "push.e 1 | conv.i.b | push.v x@-6 | conv.v.b | and.b.b | pop.v.b b@-6"},
        {"b = 3 | x", "push.e 3 | push.v x@-6 | conv.v.i | or.i.i | pop.v.i b@-6"},
        {"b = x << 2", "push.v x@-6 | conv.v.i | push.e 2 | shl.i.i | pop.v.i b@-6"},
        {"b = (a < 1) + 1",
         "push.v a@-6 | push.e 1 | slt.i.v | conv.b.i | push.e 1 | add.i.i | pop.v.i b@-6"},
        {"b = a = 2", "push.v a@-6 | push.e 2 | seq.i.v | pop.v.b b@-6"},
        {"b = a div 2", "push.v a@-6 | push.e 2 | rem.i.v | pop.v.v b@-6"},
        {"b = a mod 2", "push.v a@-6 | push.e 2 | mod.i.v | pop.v.v b@-6"},
        {"b = a ^^ a", "push.v a@-6 | conv.v.b | push.v a@-6 | conv.v.b | xor.b.b | pop.v.b b@-6"},
        {"b = !a", "push.v a@-6 | conv.v.b | not.b | pop.v.b b@-6"},
        {"b = -a", "push.v a@-6 | neg.v | pop.v.v b@-6"},
        {"b = ~a", "push.v a@-6 | conv.v.i | not.i | pop.v.i b@-6"},
        {"b = +a", "push.v a@-6 | pop.v.v b@-6"},
        {"b = !(a < 2)", "push.v a@-6 | push.e 2 | slt.i.v | not.b | pop.v.b b@-6"},
    };
    // Among these cases, `2 * 1.5` is folded to the short constant 3 before generation.
    // Comparisons produce a bool that is converted only where an integer operator needs it.
    for (const auto &[text, listing] : cases)
        EXPECT_EQ(ListProgram(text), listing) << text;
}

TEST_F(VMCodeGen_GenerateBinary, CallsPushArgumentsLastFirstAsVariables) {
    int power = Builtin("power");
    // `power`'s arguments are pushed last first, each converted to a variable, so `2` comes before
    // `a`.
    EXPECT_EQ(ListProgram("b = power(a, 2)"),
              "push.e 2 | conv.i.v | push.v a@-6 | call.i fn" + std::to_string(power) + "/2 | pop.v.v b@-6");
    int debug = Builtin("show_debug_message");
    std::vector<uint32_t> words = Generate("show_debug_message(\"x\")").words;
    EXPECT_EQ(Listing(words), "push.s \"x\" | conv.s.v | call.i fn" + std::to_string(debug) + "/1 | popz.v");
    // `words[3]` is the call word, following the 2-word push.s and the 1-word conv. `words[4]` is
    // its function-id immediate, and `words[5]` is the popz that drops the unused result.
    EXPECT_EQ(words[3], 0xDA020001u);
    EXPECT_EQ(words[4], uint32_t(debug));
    EXPECT_EQ(words[5], 0x9F050000u);
}

TEST_F(VMCodeGen_GenerateVariable, TargetsAndIndicesGoOnTheStack) {
    const std::pair<const char *, const char *> cases[] = {
        {"b = a[i]", "push.e -6 | push.v i@-6 | conv.v.i | push.v a@stack[] | pop.v.v b@-6"},
        {"b = a[i, 2]", "push.e -6 | push.v i@-6 | conv.v.i | push.i 32000 | mul.i.i | push.e 2 | "
                        "add.i.i | push.v a@stack[] | pop.v.v b@-6"},
        {"a[1] = 5", "push.e 5 | push.e -6 | push.e 1 | pop.v.i a@stack[]"},
        {"o.a = 1", "push.e 1 | push.v o@-6 | conv.v.i | pop.v.i a@stack"},
        {"global.a = 1", "push.e 1 | pop.v.i a@-5"},
        {"other.a = self.a", "push.v a@-1 | pop.v.v a@-2"},
        {"(100005).a = 1", "push.e 1 | pop.v.i a@100005"},
        {"(132767).a = 1", "push.e 1 | pop.v.i a@132767"},
        // Beyond the operand's reach the constant target goes on the stack.
        {"(132768).a = 1", "push.e 1 | push.i 132768 | pop.v.i a@stack"},
        {"b = (40000).a", "push.i 40000 | push.v a@stack | pop.v.v b@-6"},
        {"var v; v = 1", "push.e 1 | pop.v.i v@-7"},
        {"x += 1", "push.v x@-6 | push.e 1 | add.i.v | pop.v.v x@-6"},
        {"x -= true", "push.v x@-6 | push.e 1 | sub.i.v | pop.v.v x@-6"},
        {"x |= 1.5", "push.v x@-6 | push.d 1.500000 | conv.d.i | or.i.v | pop.v.v x@-6"},
        {"x ^= 3000000000", "push.v x@-6 | push.l 3000000000 | xor.l.v | pop.v.v x@-6"},
        {"a[i] *= 2", "push.e -6 | push.v i@-6 | conv.v.i | push.v a@stack[] | push.e 2 | mul.i.v | "
                      "push.e -6 | push.v i@-6 | conv.v.i | pop.v.v a@stack[]"},
    };
    for (const auto &[text, listing] : cases)
        EXPECT_EQ(ListProgram(text), listing) << text;
    // Self with the target in the operand and no index: bits 31 and 29; an instance id adds 30.
    std::vector<uint32_t> words = Generate("(100005).a = 1").words;
    // The pop word is at index 1 because the short push.e before it takes a single word.
    EXPECT_EQ(words[1], 0x41250005u);
    EXPECT_EQ(words[2], 0xE0000000u | uint32_t(TestVariables_Find("a")));
    EXPECT_EQ(Generate("self.x = 1").words[2] & 0xE0000000u, 0xA0000000u);
}

// Branch operands below are instruction ordinals from `Listing`. For example, `bf @6` in the
// if/else case reaches the else branch's first push, just past the `b @end` that ends the
// then-branch.
TEST_F(VMCodeGen_GenerateStatement, ControlFlowForms) {
    const std::pair<const char *, const char *> cases[] = {
        {"if a b = 1", "push.v a@-6 | conv.v.b | bf @end | push.e 1 | pop.v.i b@-6"},
        {"if a b = 1 else b = 2",
         "push.v a@-6 | conv.v.b | bf @6 | push.e 1 | pop.v.i b@-6 | b @end | push.e 2 | pop.v.i b@-6"},
        {"while a < 3 a += 1", "push.v a@-6 | push.e 3 | slt.i.v | bf @end | push.v a@-6 | push.e 1 | "
                               "add.i.v | pop.v.v a@-6 | b @0"},
        {"do { a += 1; continue } until a > 3",
         "push.v a@-6 | push.e 1 | add.i.v | pop.v.v a@-6 | b @5 | push.v a@-6 | push.e 3 | sgt.i.v | bf @0"},
        {"for (i = 0; i < 3; i += 1) { if i == 1 continue; break }",
         "push.e 0 | pop.v.i i@-6 | push.v i@-6 | push.e 3 | slt.i.v | bf @end | push.v i@-6 | push.e 1 | "
         "seq.i.v | bf @11 | b @12 | b @end | push.v i@-6 | push.e 1 | add.i.v | pop.v.v i@-6 | b @2"},
        {"repeat n { if a continue; break }",
         "push.v n@-6 | conv.v.i | dup.i 0 | push.i 0 | sle.i.i | bt @16 | push.v a@-6 | conv.v.b | bf @10 | "
         "b @11 | b @16 | push.i 1 | sub.i.i | dup.i 0 | conv.i.b | bt @6 | popz.i"},
        {"repeat 3 a = 1", "push.e 3 | dup.i 0 | push.i 0 | sle.i.i | bt @12 | push.e 1 | pop.v.i a@-6 | "
                           "push.i 1 | sub.i.i | dup.i 0 | conv.i.b | bt @5 | popz.i"},
        {"return a * 2", "push.v a@-6 | push.e 2 | mul.i.v | ret.v"},
        {"return 1", "push.e 1 | conv.i.v | ret.v"},
        {"exit", "exit.i"},
        // break and continue outside any loop, with or switch emit nothing.
        {"break; continue; var q; ; a = 1", "push.e 1 | pop.v.i a@-6"},
    };
    for (const auto &[text, listing] : cases)
        EXPECT_EQ(ListProgram(text), listing) << text;
    // exit is a single word with no immediate, and return ends with the ret.v word. An empty
    // program produces no words at all.
    EXPECT_EQ(Generate("exit").words, std::vector<uint32_t>{0x9E020000u});
    EXPECT_EQ(Generate("return a").words.back(), 0x9D050000u);
    EXPECT_TRUE(Generate("").words.empty());
}

TEST_F(VMCodeGen_GenerateStatement, GlobalVarDeclaresAtCompileTimeAndEmitsNothing) {
    // globalvar emits no code, but it still marks each named variable as global while compiling,
    // and a name it does not list stays unmarked.
    EXPECT_TRUE(Generate("globalvar score, lives;").words.empty());
    EXPECT_TRUE(Variable_IsGlobalVar(TestVariables_Find("score")));
    EXPECT_TRUE(Variable_IsGlobalVar(TestVariables_Find("lives")));
    EXPECT_FALSE(Variable_IsGlobalVar(TestVariables_Find("other_name")));
    Variable_Shutdown(); // the declarations made a globals list and flags
}

TEST_F(VMCodeGen_GenerateSwitch, SharesClausesAndDropsTheValueAtTheEnd) {
    // The switch value stays on the stack. Each case duplicates it for its comparison. After the
    // last test, an unconditional branch goes to the default or past the clauses, and popz.v drops
    // the value at the end.
    EXPECT_EQ(ListProgram("switch (x) { case 1: case 2: y = 1; }"),
              "push.v x@-6 | dup.v 0 | push.e 1 | seq.i.v | bt @10 | dup.v 0 | push.e 2 | seq.i.v | bt @10 | "
              "b @12 | push.e 1 | pop.v.i y@-6 | popz.v");
    // The default's branch stands among the tests; a case after it is never reached; a label
    // with nothing after it goes to the end; break leaves through the end.
    EXPECT_EQ(ListProgram("switch (x) { case 1: y = 1; break; default: y = 2; case 3: }"),
              "push.v x@-6 | dup.v 0 | push.e 1 | seq.i.v | bt @11 | b @14 | dup.v 0 | push.e 3 | seq.i.v | "
              "bt @16 | b @16 | push.e 1 | pop.v.i y@-6 | b @16 | push.e 2 | pop.v.i y@-6 | popz.v");
    // Case values that are not constants are generated as they stand.
    EXPECT_EQ(ListProgram("switch 1 { case a: }"),
              "push.e 1 | dup.i 0 | push.v a@-6 | seq.v.i | bt @6 | b @6 | popz.i");
}

// continue inside a switch leaves the loop's own entries alone: the switch values between it
// and the loop are dropped before the branch.
TEST_F(VMCodeGen_GenerateSwitch, ContinueDropsTheSwitchValues) {
    // Inside the two switches, continue pops the string value and then the outer variable value
    // before branching to the repeat's counter step at @19.
    EXPECT_EQ(
        ListProgram("repeat 2 switch a { case 1: switch \"s\" { default: continue } }"),
        "push.e 2 | dup.i 0 | push.i 0 | sle.i.i | bt @24 | push.v a@-6 | dup.v 0 | push.e 1 | seq.i.v | "
        "bt @11 | b @18 | push.s \"s\" | b @14 | b @17 | popz.s | popz.v | b @19 | popz.s | popz.v | "
        "push.i 1 | sub.i.i | dup.i 0 | conv.i.b | bt @5 | popz.i");
    // A loop inside the switch is its own: its continue drops nothing.
    EXPECT_EQ(ListProgram("switch a { default: while 1 continue }"),
              "push.v a@-6 | b @3 | b @8 | push.e 1 | conv.i.b | bf @8 | b @3 | b @3 | popz.v");
}

TEST_F(VMCodeGen_GenerateWith, BreakLeavesThroughTheBreakOutWord) {
    // pushenv skips to @8 when there is nothing to run. popenv @3 loops back to the body's start,
    // continue branches to the popenv, and break branches to the trailing break-out popenv.
    std::vector<uint32_t> words = Generate("with (o) { if a continue; break }").words;
    EXPECT_EQ(Listing(words), "push.v o@-6 | conv.v.i | pushenv @8 | push.v a@-6 | conv.v.b | bf @7 | b @8 | "
                              "b @10 | popenv @3 | b @end | popenv break-out");
    // The break-out word is the last word of the code.
    EXPECT_EQ(words.back(), 0xBCF00000u);
    EXPECT_EQ(ListProgram("with (-3) a = 1"), "push.e -3 | pushenv @4 | push.e 1 | pop.v.i a@-6 | popenv @2");
    EXPECT_EQ(Generate("with (-3) a = 1").words.back(), 0xBCFFFFFDu); // back three words, no break-out
}

// Code positions are byte offsets. `a = 1` is 3 words (12 bytes), so the if starts at 12. Its
// condition, conv and bf take 4 words, placing `b = 2` at 28.
TEST_F(VMCodeGen_MarkPosition, EveryStatementFindsItsSourcePosition) {
    const char *text = "a = 1;\nif a {\n  b = 2\n}\nfor (i = 0; i < 2; i += 1) c = 3";
    Generated out = Generate(text);
    // {code position, source position}: the if keeps its condition, the block and the for give
    // way to their first statements, the for's condition comes after its initial statement.
    std::vector<std::pair<int32_t, int32_t>> lines;
    for (const VMLineEntry &entry : out.lines)
        lines.emplace_back(entry.codePos, entry.sourcePos);
    std::string source = text;
    // Continuing the trace: `b = 2` and `i = 0` each take 12 bytes, giving 40 and 52. The
    // condition with its bf is 5 words, so `c = 3` is at 72 and `i += 1` is at 84.
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {0, 0},
        {12, int32_t(source.find("if"))},
        {28, int32_t(source.find("b = 2"))},
        {40, int32_t(source.find("i = 0"))},
        {52, int32_t(source.find("< 2"))},
        {72, int32_t(source.find("c = 3"))},
        {84, int32_t(source.find("i += 1"))},
    };
    EXPECT_EQ(lines, expected);
    // The copied line entries are wrapped in a `VMBuffer`, 8 bytes each, so they can be searched
    // as a debug buffer.
    VMBuffer debug(reinterpret_cast<uint8_t *>(out.lines.data()), uint32_t(out.lines.size() * 8));
    for (auto [pc, line] : {std::pair{28, 3}, std::pair{70, 5}}) {
        std::optional<VMLineEntry> entry = VM_FindLineEntry(&debug, pc);
        ASSERT_TRUE(entry) << pc;
        EXPECT_EQ(VM_GetSourceLineNumber(&*entry, text), line) << pc;
    }
}

} // namespace
