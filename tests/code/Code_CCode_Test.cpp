#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Buffer.h"
#include "Platform/MemoryManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

// The parse tree as the stub compiler makes it.
struct StubTree {
    // Counts the Parse calls on this tree; a retried compile parses into the same root, so the
    // count reaches 2 in FailedCompileCanBeRetriedOnTheSameTree.
    int parses = 0;
};

// Reinterprets the opaque CodeNode pointer; it is valid only for roots that Parse below created.
StubTree *AsStub(CodeNode *node) {
    return reinterpret_cast<StubTree *>(node);
}

// Stands in for the front end and the code generator: records the phases it was asked to run,
// fails the one it is told to, treats "3 + 4" as the constant 7, and frees what it makes.
class StubCompiler : public ICodeCompiler {
public:
    // Phase names in call order; Generate appends its kind number, so a program logs "Generate1"
    // and a constant expression logs "Generate3".
    std::vector<std::string> calls;
    // Name of the phase that reports an error; when empty, every phase succeeds.
    std::string failIn;
    int treesFreed = 0;
    // The program test expects an 8-byte code buffer from the default of 2 words, so each word
    // takes 4 bytes.
    uint32_t programWords = 2; // words generated for a program or an expression

    bool Tokenize(CCode &code) override { return Phase("Tokenize", code); }
    bool Resolve(CCode &code) override { return Phase("Resolve", code); }
    bool ParseProgram(CCode &code, CodeNode *&root) override { return Parse("ParseProgram", code, root); }
    bool ParseExpression(CCode &code, CodeNode *&root) override {
        return Parse("ParseExpression", code, root);
    }
    // Fails the test unless Check receives the same tree the CCode keeps.
    bool Check(CCode &code, CodeNode *root) override {
        EXPECT_EQ(root, code.Tree());
        return Phase("Check", code);
    }
    void FreeTokens() override { calls.push_back("FreeTokens"); }
    // Decides constancy from the source text that the last phase saved, not from the tree. "3 + 4"
    // gives real 7, the quoted "hi" is handed over through ScriptValue_Copy, and any other source
    // is not constant.
    bool ConstantValue(const CodeNode *, ScriptValue *value) override {
        std::string source = m_source;
        if (source == "3 + 4") {
            value->real = 7;
        } else if (source == "\"hi\"") {
            ScriptValue text;
            text.kind = kKindString;
            text.string = const_cast<char *>("hi");
            ScriptValue_Copy(value, &text);
        } else {
            return false;
        }
        return true;
    }
    // Allocates both buffers on every call and returns them through the reference parameters. For
    // a constant it writes no words, so the empty code buffer it returns is the one
    // ConstantExpressionBecomesAConstantWithoutBytecode expects to be gone.
    void Generate(int kind, CodeNode *, VMBuffer *&code, VMBuffer *&debug) override {
        calls.push_back("Generate" + std::to_string(kind));
        auto *words = new VMWriteBuffer(16);
        auto *positions = new VMWriteBuffer(16);
        for (uint32_t i = 0; kind != kCodeKindConstant && i < programWords; ++i)
            words->Write(0x9E020000u);
        code = words;
        debug = positions;
    }
    // The leak check in TearDown relies on this being called for every tree that Parse made.
    void FreeTree(CodeNode *root) override {
        ++treesFreed;
        delete AsStub(root);
    }

private:
    // Clears Code_ErrorFlag first, so the return value reflects only this phase. It keeps the
    // source pointer for ConstantValue. Error_Compile at position 2 appears as "at position 3" in
    // the resulting message.
    bool Phase(const char *name, CCode &code) {
        calls.push_back(name);
        m_source = code.GetSource();
        Code_ErrorFlag = 0;
        if (failIn == name)
            Error_Compile(&code, 2, "Unexpected symbol.");
        return Code_ErrorFlag == 0;
    }
    // Creates a tree only when root is null, so a retry after a failure parses into the existing
    // tree and increments its count.
    bool Parse(const char *name, CCode &code, CodeNode *&root) {
        if (root == nullptr)
            root = reinterpret_cast<CodeNode *>(new StubTree);
        ++AsStub(root)->parses;
        return Phase(name, code);
    }

    const char *m_source = "";
};

// Each test installs the stub, starts on the bytecode path and must give back every block.
class CCodeTest : public ::testing::Test {
protected:
    StubCompiler compiler;

    // Records the block count before the test allocates anything, then installs the stub and
    // selects bytecode generation with native code off.
    void SetUp() override {
        m_blocks = MemoryManager::BlocksInUse();
        Code_SetCompiler(&compiler);
        Code_UseVM = 1;
        Code_NativeCode = 0;
        Code_ErrorFlag = 0;
    }
    // Clears the index tables so that later tests see none. Code_ErrorText is freed before the
    // block count is compared, because a failing compile leaves it allocated.
    void TearDown() override {
        Code_SetCompiler(nullptr);
        Code_SetIndexTables({});
        Code_UseVM = 1;
        Code_NativeCode = 0;
        MemoryManager::Free(Code_ErrorText);
        Code_ErrorText = nullptr;
        EXPECT_EQ(MemoryManager::BlocksInUse(), m_blocks) << "blocks leaked";
    }

private:
    uint32_t m_blocks = 0;
};

using CCode_Compile_Test = CCodeTest;

// Before compiling, a program source gives kind Program, index -1 and a standalone object. After
// compiling, FreeTokens comes last, and the stub's 2 words give 8 bytes. ChainCount stays 0
// because objects made from text are not chained.
TEST_F(CCode_Compile_Test, ProgramRunsThePhasesInOrderAndKeepsItsBytecode) {
    const char *source = "x = 1;";
    CCode code(source, false);
    EXPECT_EQ(code.Kind(), kCodeKindProgram);
    EXPECT_FALSE(code.IsCompiled());
    EXPECT_EQ(code.CodeIndex(), -1);
    EXPECT_TRUE(code.IsStandalone());

    ASSERT_TRUE(code.Compile("Object.oPlayer.Step"));
    EXPECT_EQ(compiler.calls, (std::vector<std::string>{"Tokenize", "Resolve", "ParseProgram", "Check",
                                                        "Generate1", "FreeTokens"}));
    EXPECT_TRUE(code.IsCompiled());
    ASSERT_NE(code.Code(), nullptr);
    EXPECT_EQ(code.Code()->Size(), 8u);
    ASSERT_NE(code.Debug(), nullptr);
    EXPECT_STREQ(code.DebugSource(), source);
    EXPECT_NE(code.DebugSource(), source); // a copy the object owns
    EXPECT_STREQ(code.Name(), "Object.oPlayer.Step");
    EXPECT_EQ(CCode::ChainCount(), 0);
}

// Generate3 is still the fifth call (after Tokenize, Resolve, ParseExpression and Check), but its
// empty code buffer is dropped while the debug buffer stays.
TEST_F(CCode_Compile_Test, ConstantExpressionBecomesAConstantWithoutBytecode) {
    CCode code("3 + 4", true);
    ASSERT_TRUE(code.Compile(nullptr));
    EXPECT_EQ(code.Kind(), kCodeKindConstant);
    EXPECT_EQ(code.Constant().real, 7.0);
    EXPECT_EQ(code.Code(), nullptr); // nothing generated, so the empty buffer is gone
    EXPECT_NE(code.Debug(), nullptr);
    EXPECT_EQ(compiler.calls[2], "ParseExpression");
    EXPECT_EQ(compiler.calls[4], "Generate3");

    CCode text("\"hi\"", true); // its string goes with the object
    ASSERT_TRUE(text.Compile(nullptr));
    EXPECT_STREQ(text.Constant().string, "hi");

    // "a + 1" is not constant for the stub, so it stays an expression and keeps the 2 generated
    // words.
    CCode other("a + 1", true);
    ASSERT_TRUE(other.Compile(nullptr));
    EXPECT_EQ(other.Kind(), kCodeKindExpression);
    EXPECT_NE(other.Code(), nullptr);
}

// With Code_UseVM at 0, Generate is skipped: four phases then FreeTokens make five calls, and
// there are no buffers.
TEST_F(CCode_Compile_Test, TreeInterpreterPathGeneratesNothing) {
    Code_UseVM = 0;
    CCode code("x = 1;", false);
    ASSERT_TRUE(code.Compile("s"));
    EXPECT_EQ(code.Code(), nullptr);
    EXPECT_EQ(code.Debug(), nullptr);
    EXPECT_EQ(compiler.calls.back(), "FreeTokens");
    EXPECT_EQ(compiler.calls.size(), 5u);
}

// A second Compile fails before any phase runs; the name is still replaced and the object stays
// compiled.
TEST_F(CCode_Compile_Test, RecompilingReportsAnInternalError) {
    CCode code("x = 1;", false);
    ASSERT_TRUE(code.Compile("once"));
    compiler.calls.clear();
    EXPECT_FALSE(code.Compile("twice"));
    ASSERT_NE(Code_ErrorText, nullptr);
    EXPECT_THAT(Code_ErrorText, HasSubstr("at position 1: Internal Error: Recompiling compiled code."));
    EXPECT_TRUE(compiler.calls.empty());
    EXPECT_TRUE(code.IsCompiled());
    EXPECT_STREQ(code.Name(), "twice");
}

TEST_F(CCode_Compile_Test, FirstFailingPhaseEndsTheCompileAndTheTokensAreStillFreed) {
    struct Case {
        const char *failIn;
        size_t phasesRun;
    };
    // Each case lists the phases up to and including the failing one, followed by FreeTokens. For
    // example, failing in Resolve logs Tokenize, Resolve, FreeTokens, three calls in all. Only the
    // ParseProgram and Check cases made a tree, which accounts for the two frees.
    for (Case c : {Case{"Tokenize", 1}, Case{"Resolve", 2}, Case{"ParseProgram", 3}, Case{"Check", 4}}) {
        compiler.calls.clear();
        compiler.failIn = c.failIn;
        CCode code("a = @;", false);
        EXPECT_FALSE(code.Compile("broken"));
        ASSERT_EQ(compiler.calls.size(), c.phasesRun + 1) << c.failIn;
        EXPECT_EQ(compiler.calls[c.phasesRun - 1], c.failIn);
        EXPECT_EQ(compiler.calls.back(), "FreeTokens");
        EXPECT_FALSE(code.IsCompiled());
        EXPECT_EQ(code.Code(), nullptr);
        ASSERT_NE(Code_ErrorText, nullptr);
        // The message quotes the source line with a three-space indent, and Phase's position 2 is
        // printed as 3.
        EXPECT_THAT(Code_ErrorText,
                    HasSubstr("Error in code at line 1:\n   a = @;\n\nat position 3: Unexpected symbol."));
        // Freed on each pass, so the next case checks a text its own failure wrote.
        MemoryManager::Free(Code_ErrorText);
        Code_ErrorText = nullptr;
    }
    // A partial tree belongs to the object and goes with it.
    EXPECT_EQ(compiler.treesFreed, 2);
}

// The first attempt fails at Check after parsing; the retry reuses that tree, so parses ends at 2.
TEST_F(CCode_Compile_Test, FailedCompileCanBeRetriedOnTheSameTree) {
    compiler.failIn = "Check";
    CCode code("a = 1;", false);
    EXPECT_FALSE(code.Compile("retry"));
    compiler.failIn.clear();
    EXPECT_TRUE(code.Compile("retry"));
    EXPECT_EQ(AsStub(code.Tree())->parses, 2);
}

// Each space, tab or newline in the name becomes one underscore, and a null name leaves Name null.
TEST_F(CCode_Compile_Test, NameWhiteSpaceBecomesUnderscoresAndNullDropsTheName) {
    CCode code("x = 1;", false);
    compiler.failIn = "Tokenize"; // the name is taken before anything is compiled
    code.Compile("two words\tand\nlines");
    EXPECT_STREQ(code.Name(), "two_words_and_lines");
    code.Compile(code.Name()); // its own name, in place
    EXPECT_STREQ(code.Name(), "two_words_and_lines");
    // Longer than the stored name, so the stored copy must grow to hold it.
    code.Compile("a much longer name than the block held before");
    EXPECT_STREQ(code.Name(), "a_much_longer_name_than_the_block_held_before");
    code.Compile(nullptr);
    EXPECT_EQ(code.Name(), nullptr);
}

// With no compiler installed, Compile fails through Code_ErrorText, using the expression wording
// because the object was made as an expression.
TEST_F(CCode_Compile_Test, WithoutACompilerNothingCompiles) {
    Code_SetCompiler(nullptr);
    CCode code("x", true);
    EXPECT_FALSE(code.Compile(nullptr));
    EXPECT_FALSE(code.IsCompiled());
    ASSERT_NE(Code_ErrorText, nullptr);
    EXPECT_THAT(Code_ErrorText, HasSubstr("Error in expression: x"));
}

using CCode_FromIndex_Test = CCodeTest;

// Entry sizes are in bytes: 12 for three code words and 16 for four position words. Entry b has no
// source and no debug data, so its source reads as "" and Debug is null. Index 7 lies past both
// entries and gives no code and no name.
TEST_F(CCode_FromIndex_Test, PointsAtTheBytecodeEntryAndItsDebugPositions) {
    uint32_t words[3] = {1, 2, 3};
    uint32_t positions[4] = {0, 0, 8, 5};
    const CodeIndexEntry entries[] = {
        {"vtl_Script_a", reinterpret_cast<uint8_t *>(words), 12, "return 1;",
         reinterpret_cast<uint8_t *>(positions), 16},
        {"vtl_Script_b", reinterpret_cast<uint8_t *>(words), 4, nullptr, nullptr, 0},
    };
    Code_SetIndexTables({nullptr, 0, entries, 2});

    CCode a(0, false);
    EXPECT_TRUE(a.IsCompiled());
    EXPECT_FALSE(a.IsStandalone());
    EXPECT_STREQ(a.Name(), "vtl_Script_a");
    ASSERT_NE(a.Code(), nullptr);
    EXPECT_EQ(a.Code()->Data(), reinterpret_cast<uint8_t *>(words));
    EXPECT_EQ(a.Code()->Size(), 12u);
    ASSERT_NE(a.Debug(), nullptr);
    EXPECT_EQ(a.Debug()->Size(), 16u);
    EXPECT_STREQ(a.GetSource(), "return 1;");
    // For an index-made object, the debug source is the entry's own text, so both pointers are
    // equal.
    EXPECT_EQ(a.DebugSource(), a.GetSource());

    CCode b(1, true);
    EXPECT_EQ(b.Kind(), kCodeKindExpression);
    EXPECT_STREQ(b.GetSource(), "");
    EXPECT_EQ(b.Debug(), nullptr);

    CCode missing(7, false);
    EXPECT_EQ(missing.Code(), nullptr);
    EXPECT_STREQ(missing.GetSource(), "");
    EXPECT_EQ(missing.Name(), nullptr);
    EXPECT_EQ(words[0], 1u); // views only: the file's words are left alone
}

// Has an empty body; it only gives the table entries a function pointer.
void NativeEvent() {}

// With Code_NativeCode set, the CompiledCodeEntry table is used. NativeEntry points at table[1]
// itself, the name comes from it, and no bytecode view is made. Because an index-made object
// already counts as compiled, Compile on it fails.
TEST_F(CCode_FromIndex_Test, NativeCodeTakesTheCompiledTableEntry) {
    const CompiledCodeEntry table[] = {{"vtl_Script_sound_play2", NativeEvent},
                                       {"vtl_Script_add_money", NativeEvent}};
    Code_SetIndexTables({table, 2, nullptr, 0});
    Code_NativeCode = 1;
    CCode code(1, false);
    EXPECT_EQ(code.NativeEntry(), &table[1]);
    EXPECT_STREQ(code.Name(), "vtl_Script_add_money");
    EXPECT_STREQ(code.GetSource(), "");
    EXPECT_EQ(code.Code(), nullptr);
    EXPECT_TRUE(code.IsCompiled());

    CCode beyond(2, false); // past the table: no entry rather than a read beyond it
    EXPECT_EQ(beyond.NativeEntry(), nullptr);
    EXPECT_FALSE(code.Compile("again"));
}

// Each object built from a non-negative index is pushed at the head of the chain; the -1 object
// and the text-made object stay out, which leaves three members. Removing b from the middle
// relinks c to a.
TEST_F(CCode_FromIndex_Test, ChainHoldsIndexMadeObjectsNewestFirst) {
    auto a = std::make_unique<CCode>(0, false);
    auto b = std::make_unique<CCode>(1, false);
    auto c = std::make_unique<CCode>(2, false);
    CCode negative(-1, false);
    CCode text("x", true);
    EXPECT_EQ(CCode::ChainCount(), 3);
    EXPECT_EQ(CCode::ChainHead(), c.get());

    b.reset();
    EXPECT_EQ(CCode::ChainCount(), 2);
    EXPECT_EQ(CCode::ChainHead()->Next(), a.get());
    c.reset();
    EXPECT_EQ(CCode::ChainHead(), a.get());
    EXPECT_EQ(a->Next(), nullptr);
    a.reset();
    EXPECT_EQ(CCode::ChainHead(), nullptr);
    EXPECT_EQ(CCode::ChainCount(), 0);
}

// A plain TEST without the fixture, so it resets Code_ErrorFlag and frees Code_ErrorText itself.
// The expression kind gives the "Error in expression:" header without a quoted line, and position
// 3 is printed as 4.
TEST(Error_Compile, TakesKindAndSourceFromTheCodeObject) {
    Code_ErrorFlag = 0;
    CCode code("1 +", true);
    Error_Compile(&code, 3, "Unexpected end.");
    ASSERT_NE(Code_ErrorText, nullptr);
    EXPECT_STREQ(Code_ErrorText, "Error in expression: 1 +\n position 4: Unexpected end.");
    MemoryManager::Free(Code_ErrorText);
    Code_ErrorText = nullptr;
    Code_ErrorFlag = 0;
}

} // namespace
