/*
 * Loader tests whose CODE entries come from our own compiler through CCode, so the bytecode
 * written into a file can be compared with what the loader links back. The Form_Code fixture
 * restarts variables, functions, constants and the compiler before each test. Compile turns source
 * into a file entry, Build writes a file with a default GEN8 header, and Linked copies a loaded
 * entry's linked bytes. The tests cover linking variable use chains across entries, running linked
 * code, string operands, chains that leave the code, unknown variables, forged branches, debug
 * companions and the log order through PrepareGame.
 */
#include "LoaderFixture.h"

#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_String.h"
#include "Files/Function/Function_Math.h"
#include "Files/Runner/Form_Code.h"
#include "Files/Runner/Runner_Load.h"
#include "Files/Variable/Variable_Main.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Code.h"
#include "assetfile/Header.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>

using assetfile::CAssetFile;
using assetfile::CodeFields;
using ::testing::HasSubstr;

namespace {

// Loader tests whose code entries come from our own compiler.
class Form_Code : public LoaderTest {
protected:
    // Variables and functions are shut down and restarted so that names registered by an earlier
    // test do not carry over. The VM's strings are cleared as well.
    void SetUp() override {
        LoaderTest::SetUp();
        Variable_Shutdown();
        Variable_Init();
        Function_Shutdown();
        Math_RegisterBuiltins();
        Code_Constant_Init(false);
        Code_InstallCompiler();
        Code_UseVM = 1;
        Code_NativeCode = 0;
        VM_ClearStrings();
    }

    // A failed compile is reported together with its source text, and it yields an empty bytecode
    // vector rather than ending the test.
    static CodeFields Compile(const char *name, const char *text, bool expression = false) {
        CCode code(text, expression);
        EXPECT_TRUE(code.Compile(name)) << text;
        const VMBuffer *bytes = code.Code();
        return {name, bytes ? std::vector<uint8_t>(bytes->Data(), bytes->Data() + bytes->Size())
                            : std::vector<uint8_t>()};
    }

    // Copies the linked bytes of code entry index. An entry with no bytes gives an empty vector.
    static std::vector<uint8_t> Linked(uint32_t index) {
        uint32_t size = 0;
        const uint8_t *bytes = Form_CodeBytes(index, &size);
        return bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
    }

    // Every file gets a GEN8 header with default fields ahead of the chunks WriteCode writes.
    static std::vector<uint8_t> Build(const std::vector<CodeFields> &entries) {
        CAssetFile file;
        assetfile::WriteHeader(file.Chunk("GEN8"), {});
        assetfile::WriteCode(file, entries);
        return file.Build();
    }
};

TEST_F(Form_Code, LinksEveryUseOfEachNameAcrossEntries) {
    // `a` is used five times over two entries, by pop.v and push.v words whose top bits differ.
    const std::vector<CodeFields> entries = {
        Compile("first", "a = 1; b = a + a; global.g = floor(a)"),
        Compile("second", "a = sqrt(b) + a; c = floor(global.g)"),
    };
    const std::vector<uint8_t> file = Build(entries);
    // This copy is compared after loading to show the buffer was not written to.
    const std::vector<uint8_t> before = file;
    ASSERT_TRUE(LoadBoth(file)) << Form_LastError();
    // Linked again, the bytecode is what the compiler wrote; the file itself is not touched.
    EXPECT_EQ(Linked(0), entries[0].bytecode);
    // Equality with the compiler's bytes shows that every chained use was linked back to its
    // original operand.
    EXPECT_EQ(Linked(1), entries[1].bytecode);
    EXPECT_EQ(file, before);
}

TEST_F(Form_Code, LinkedCodeRunsThroughItsCodeIndex) {
    // An expression of builtins only: no instance is needed to run it.
    const std::vector<uint8_t> runnable = Build({Compile("value", "floor(7.5) * 2", true)});
    ASSERT_TRUE(LoadBoth(runnable)) << Form_LastError();
    // Built from code index 0 rather than from source, so it runs the linked entry.
    CCode code(0, true);
    ASSERT_NE(code.Code(), nullptr);
    ScriptValue result{};
    VM_Execute(code.Name(), nullptr, nullptr, code.Code(), &result, nullptr, nullptr);
    EXPECT_EQ(result.real, 14.0);
    ScriptValue_Free(&result);
}

TEST_F(Form_Code, StringOperandsStayIndicesOfTheFileTable) {
    // The file lives as long as what was loaded from it.
    const std::vector<uint8_t> file = Build({Compile("text", "s = \"hello\"; t = \"!\"")});
    ASSERT_TRUE(LoadBoth(file)) << Form_LastError();
    const std::vector<uint8_t> code = Linked(0);
    std::vector<std::string> pushed;
    // Steps one instruction at a time: a 4-byte word plus its immediate. A string push's immediate
    // is the string index in the word after it.
    for (size_t pc = 0; pc + 4 <= code.size();) {
        const VMInstruction in{VM_ReadWord(code.data() + pc)};
        if (in.Opcode() == VMOp_Push && in.Type1() == VMType_String) {
            const uint32_t index = VM_ReadWord(code.data() + pc + 4);
            // The index must name the same string in the VM's table and in the file's table.
            EXPECT_STREQ(VM_GetString(index), Form_GetString(index));
            pushed.emplace_back(VM_GetString(index));
        }
        pc += 4 + in.ImmediateSize();
    }
    EXPECT_THAT(pushed, ::testing::UnorderedElementsAre("hello", "!"));
}

TEST_F(Form_Code, RefusesChainsThatLeaveTheCodeOrLoop) {
    // Compiled once; each case corrupts a copy of its bytecode.
    const CodeFields entry = Compile("entry", "a = 1; b = a");
    struct Case {
        const char *what;
        uint32_t uses;
        int32_t distance; // from the first use, written into its operand
        const char *message;
    };
    const Case cases[] = {
        {"past the end of the code", 2, 4096, "use of variable a outside the code"},
        {"back before the file", 2, -(1 << 20), "use of variable a outside the code"},
        {"onto itself", 2, 0, "use chain of variable a comes back"},
        {"into the middle of a word", 2, 2, "use of variable a outside the code"},
    };
    for (const Case &c : cases) {
        // A chunk of our own: the first use is entry 0's first instruction (a push.e, whose
        // operand bits carry the distance in its low 16 bits).
        CAssetFile file;
        assetfile::WriteHeader(file.Chunk("GEN8"), {});
        // The word at offset 4 is the first use's operand. Only its IdMask bits are replaced; the
        // rest stays as compiled.
        std::vector<uint8_t> bytes = entry.bytecode;
        const uint32_t operand = (VM_ReadWord(bytes.data() + 4) & ~VMVariableWord::IdMask) |
                                 (uint32_t(c.distance) & VMVariableWord::IdMask);
        std::memcpy(bytes.data() + 4, &operand, 4);
        file.Chunk("CODE")
            .List({"e"})
            .Label("e")
            .Str("entry")
            .U32(uint32_t(bytes.size()))
            .Label("first")
            .Bytes(bytes.data(), bytes.size());
        // VARI gives the name, a use count of 2 so the chain is followed one step, and a reference
        // to the first use.
        file.Chunk("VARI").Str("a").U32(c.uses).Ref("first");
        const std::vector<uint8_t> built = file.Build();
        const std::vector<uint8_t> before = built;
        EXPECT_FALSE(Code_Load(built.data(), built.size())) << c.what;
        EXPECT_THAT(Form_LastError(), HasSubstr(c.message)) << c.what;
        // A refused load must leave the input bytes unchanged.
        EXPECT_EQ(built, before) << c.what;
        // Clears loader state so that each case starts fresh.
        ResetLoader();
    }
}

TEST_F(Form_Code, AnUnknownVariableEndsTheProcess) {
    const std::vector<CodeFields> entries = {Compile("entry", "a = 1")};
    CAssetFile file;
    assetfile::WriteHeader(file.Chunk("GEN8"), {});
    assetfile::WriteCode(file, entries);
    file.Chunk("VARI").Str("").U32(0).U32(0); // a name no variable can have
    const std::vector<uint8_t> built = file.Build();
    // Turned off around the death test and back on afterwards, so later tests keep showing errors.
    Error_ShowErrors = 0;
    EXPECT_EXIT(
        {
            // The consoles write to standard output; the death test reads standard error.
            Console_SetListener(
                [](const tagIConsole *, const char *text, void *) { std::fputs(text, stderr); }, nullptr);
            Code_Load(built.data(), built.size());
        },
        ::testing::ExitedWithCode(1), "Unable to find variable");
    Error_ShowErrors = 1;
}

TEST_F(Form_Code, ForgedBytecodeIsRefusedAtLoad) {
    CodeFields entry = Compile("scr_forged", "a = 1");
    // A branch 1000 ahead, placed at offset 0, lies far past this entry's end.
    const uint32_t branch = VMInstruction::Branch(VMOp_B, 1000).word; // far past the end
    entry.bytecode.insert(entry.bytecode.begin(), reinterpret_cast<const uint8_t *>(&branch),
                          reinterpret_cast<const uint8_t *>(&branch) + 4);
    // A valid entry comes first, so the check below shows that it is not kept either.
    const std::vector<uint8_t> file = Build({Compile("fine", "b = 2"), entry});
    EXPECT_FALSE(LoadBoth(file));
    EXPECT_THAT(Form_LastError(),
                HasSubstr("code entry scr_forged: invalid bytecode at 0: branch out of the code"));
    // Nothing of it reaches the code objects.
    EXPECT_EQ(Code_IndexTables().entryCount, 0);
}

TEST_F(Form_Code, CodeObjectsGetTheCompanionsLineTablesAndTexts) {
    CAssetFile debug;
    debug.Chunk("DBGI")
        .List({"lines0", "lines1"})
        .Label("lines0")
        .U32(2)
        .U32(5)
        .U32(9)
        .Label("lines1")
        .U32(0);
    debug.Chunk("SCPT").U32(2).Str("a = 1").Str("b = 2"); // a list whose entries are the texts
    debug.StringTable();
    const std::vector<uint8_t> companion = debug.Build();
    // The companion is processed before the main file in this test.
    ASSERT_TRUE(Form_ProcessDebugChunks(companion.data(), companion.size()));
    const std::vector<uint8_t> file = Build({Compile("first", "a = 1"), Compile("second", "b = 2")});
    ASSERT_TRUE(LoadBoth(file)) << Form_LastError();

    CCode first(0, false), second(1, false);
    ASSERT_NE(first.Debug(), nullptr);
    ASSERT_EQ(first.Debug()->Size(), 8u);
    EXPECT_EQ(VM_ReadWord(first.Debug()->Data() + 4), 9u);
    EXPECT_STREQ(first.DebugSource(), "a = 1");
    EXPECT_EQ(second.Debug(), nullptr); // an empty line table
    EXPECT_STREQ(second.DebugSource(), "b = 2");
}

TEST_F(Form_Code, LoadAndPrepareLogInOrder) {
    const std::vector<uint8_t> file = Build({Compile("entry", "a = floor(1.5)")});
    ASSERT_TRUE(LoadBoth(file)) << Form_LastError();
    ASSERT_TRUE(PrepareGame());
    // HasInOrder checks only relative order, so other log lines may appear in between.
    EXPECT_TRUE(log.HasInOrder(
        {"Get Header Information\n", "InitVTLFunctions\n", "Code_Load()", "VARI_Load()",
         "initialise everything!\n", "Process Chunk: GEN8", "Process Chunk: CODE", "Process Chunk: VARI",
         "Process Chunk: FUNC", "Process Chunk: STRG", "Extension_Prepare() \n", "Code_Constant_Prepare() \n",
         "Script_Prepare() \n", "TimeLine_Prepare() \n", "Object_Prepare() \n", "Room_Prepare() \n",
         "Sound_Prepare() \n", "InitGraphics() \n", "Finished PrepareGame() \n"}))
        << log.Text();
}

} // namespace
