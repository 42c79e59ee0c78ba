/*
 * Checks how code objects run: bytecode from an index entry runs on the VM and leaves its value,
 * and a native compiled entry is called with self and other. A constant-kind object gives its
 * value under either VM setting, and code with nothing to run still succeeds. Each test installs
 * index tables, a compiler or the native flag, and TearDown resets all three before the base
 * fixture's own teardown.
 */
#include "VM_Execute_Fixture.h"

#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Object.h"

namespace {

// Compiles every expression to the constant 7, so that code objects of the constant kind exist.
class ConstantCompiler : public ICodeCompiler {
public:
    bool Tokenize(CCode &) override { return true; }
    bool Resolve(CCode &) override { return true; }
    bool ParseProgram(CCode &, CodeNode *&) override { return false; }
    // Any non-null root will do: a heap int stands in for the tree, and FreeTree deletes that same
    // int.
    bool ParseExpression(CCode &, CodeNode *&root) override {
        root = reinterpret_cast<CodeNode *>(new int(0));
        return true;
    }
    bool Check(CCode &, CodeNode *) override { return true; }
    void FreeTokens() override {}
    // Giving 7 for every tree is what the test expects Compile to record as a constant-kind
    // object.
    bool ConstantValue(const CodeNode *, ScriptValue *value) override {
        value->real = 7;
        return true;
    }
    void Generate(int, CodeNode *, VMBuffer *&code, VMBuffer *&debug) override {
        code = nullptr;
        debug = nullptr;
    }
    void FreeTree(CodeNode *root) override { delete reinterpret_cast<int *>(root); }
};

class Code_ExecuteCode_Test : public VMExecuteTest {
protected:
    void TearDown() override {
        Code_SetIndexTables({});
        Code_SetCompiler(nullptr);
        Code_NativeCode = 0;
        VMExecuteTest::TearDown();
    }
};

CInstance *g_nativeSelf = nullptr;
CInstance *g_nativeOther = nullptr;

void NativeEvent(CInstance *self, CInstance *other) {
    g_nativeSelf = self;
    g_nativeOther = other;
}

TEST_F(Code_ExecuteCode_Test, RunsBytecodeForTheResult) {
    Asm words;
    words.PushReal(4).PushReal(5).Op(VMOp_Mul, VMType_Variable, VMType_Variable);
    // Index 0 of the bytecode table holds 4 * 5. The flag is preset to 1 to show that a successful
    // run clears it.
    const CodeIndexEntry entry{"expr", words.buffer.Data(), words.buffer.Size(), nullptr, nullptr, 0};
    Code_SetIndexTables({nullptr, 0, &entry, 1});
    CCode code(0, true);
    ScriptValue result;
    Code_ErrorFlag = 1;
    EXPECT_TRUE(Code_ExecuteWithResult(AsInstance(self), AsInstance(other), &code, &result));
    EXPECT_EQ(result.real, 20.0);
    EXPECT_EQ(Code_ErrorFlag, 0);
}

TEST_F(Code_ExecuteCode_Test, NativeEntryRunsWithTheInstancesAndLeavesTheResult) {
    // With Code_NativeCode set, index 0 resolves to this native function. The function sets no
    // value, so the result keeps its 3.
    const CompiledCodeEntry native{"vtl_Object_Step_0", reinterpret_cast<CompiledCodeFunction>(NativeEvent)};
    Code_SetIndexTables({&native, 1, nullptr, 0});
    Code_NativeCode = 1;
    CCode code(0, false);
    ScriptValue result = ScriptValue_MakeReal(3);
    EXPECT_TRUE(Code_Execute(AsInstance(self), AsInstance(other), &code, &result));
    EXPECT_EQ(g_nativeSelf, AsInstance(self));
    EXPECT_EQ(g_nativeOther, AsInstance(other));
    EXPECT_EQ(result.real, 3.0);
}

TEST_F(Code_ExecuteCode_Test, ConstantGivesACopyOnEitherSetting) {
    ConstantCompiler compiler;
    Code_SetCompiler(&compiler);
    CCode code("3 + 4", true);
    ASSERT_TRUE(code.Compile("constant"));
    ASSERT_EQ(code.Kind(), kCodeKindConstant);
    // The result starts as the string "old" on each pass, so the checks show it is replaced by the
    // real 7 whether or not the VM is used.
    for (uint8_t useVM : {1, 0}) {
        Code_UseVM = useVM;
        ScriptValue result = ScriptValue_MakeString("old");
        EXPECT_TRUE(Code_ExecuteCode(nullptr, nullptr, &code, &result));
        EXPECT_EQ(ScriptValue_Kind(result), kKindReal);
        EXPECT_EQ(result.real, 7.0);
    }
    Code_UseVM = 1;
}

TEST_F(Code_ExecuteCode_Test, CodeWithoutAnythingToRunSucceeds) {
    Code_SetIndexTables({});
    // Neither index 5 in empty tables nor a null code pointer has anything to run. Both succeed
    // and leave the result at 1.
    CCode code(5, false); // an index past the tables: no code
    ScriptValue result = ScriptValue_MakeReal(1);
    EXPECT_TRUE(Code_ExecuteCode(AsInstance(self), AsInstance(other), &code, &result));
    EXPECT_TRUE(Code_ExecuteCode(AsInstance(self), AsInstance(other), nullptr, &result));
    EXPECT_EQ(result.real, 1.0);
}

} // namespace
