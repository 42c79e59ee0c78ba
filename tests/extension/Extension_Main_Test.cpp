// Extension packages: the EXTN chunk, preparing packages, lookups, calls from bytecode, and the
// initialisation and finalisation functions.
#include "ExtensionSandbox.h"
#include "code/Code_CompileTestSupport.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Extension/Extension_Services.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Extension.h"
#include "assetfile/Script.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using assetfile::ExtensionFields;
using assetfile::ExtensionFileFields;
using assetfile::ExtensionFunctionFields;

// Type codes for arguments and results in the EXTN chunk. kReal is also what GetArgType gives past
// the stored types, as the test below expects 2.
constexpr uint32_t kReal = 2;
constexpr uint32_t kString = 1;

// Builds one function record. The export name defaults to the game-facing name, so
// Function("narrow", 2) gives a real result, no arguments and the export "narrow".
ExtensionFunctionFields Function(const char *name, uint32_t id, std::vector<uint32_t> types = {},
                                 uint32_t result = kReal, const char *external = nullptr) {
    ExtensionFunctionFields function;
    function.name = name;
    function.id = id;
    function.resultType = result;
    function.externalName = external != nullptr ? external : name;
    function.argTypes = std::move(types);
    return function;
}

// Builds a kind-1 library file. A nullopt entry writes an empty function slot, which reading drops
// (see the size-2 check in the first test).
ExtensionFileFields LibraryFile(std::vector<std::optional<ExtensionFunctionFields>> functions,
                                const char *fileName = ExtensionSandbox::kLibrary) {
    ExtensionFileFields file;
    file.fileName = fileName;
    file.kind = 1;
    file.functions = std::move(functions);
    return file;
}

// Fields go in the order key, name, files.
ExtensionFields Package(const char *name, std::vector<std::optional<ExtensionFileFields>> files,
                        const char *key = "key") {
    return {key, name, std::move(files)};
}

// Hook counters. MakeInstance only counts and returns null, because the tests only check how often
// the extension code asks for a temporary instance.
int g_instancesMade = 0;
int g_instancesLive = 0;
CInstance *MakeInstance() {
    ++g_instancesMade;
    ++g_instancesLive;
    return nullptr;
}
void RemoveInstance(CInstance *) {}

class ExtensionTest : public CodeCompileTest {
protected:
    void SetUp() override {
        CodeCompileTest::SetUp();
        Extension_RegisterChunk();
        Script_RegisterChunk();
        VM_SetServices(&m_services);
        // Lets the compiler resolve call names through scripts and extension functions, so
        // Evaluate can compile calls such as fx_add(1.25, 2).
        Function_SetLookups({Script_Find, Extension_FindFunctionId, Extension_GetArgCount});
        Console_SetQuiet(true);
    }
    void TearDown() override {
        // Unregisters both chunk readers and resets the extension state, the hooks, the form data
        // and the error text, so the next test starts with no packages.
        Form_RegisterChunkReader(Form_Tag("EXTN"), FormPass::Second, nullptr);
        Form_RegisterChunkReader(Form_Tag("SCPT"), FormPass::Second, nullptr);
        Form_RegisterChunkReset(Form_Tag("SCPT"), nullptr);
        Extension_Clear();
        Extension_Hooks = {};
        Form_Release();
        Console_SetQuiet(false);
        // LastErrorText is owned through MemoryManager, so it is freed there and nulled before the
        // next test checks it.
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        CodeCompileTest::TearDown();
    }

    // Writes and loads a file with these packages (and scripts given as source texts).
    bool Load(const std::vector<std::optional<ExtensionFields>> &packages,
              const std::vector<std::optional<assetfile::ScriptFields>> &scripts = {}) {
        // Builds a file with an EXTN chunk and, only if scripts are given, a SCPT chunk. The &&
        // skips Form_ProcessChunks when Code_Load fails.
        assetfile::CAssetFile file;
        assetfile::WriteExtensions(file.Chunk("EXTN"), packages);
        if (!scripts.empty())
            assetfile::WriteScripts(file.Chunk("SCPT"), scripts);
        m_bytes = file.Build();
        return Code_Load(m_bytes.data(), m_bytes.size()) &&
               Form_ProcessChunks(m_bytes.data(), m_bytes.size());
    }
    bool LoadAndPrepare(const std::vector<std::optional<ExtensionFields>> &packages) {
        // Prepare runs only after a successful load.
        return Load(packages) && Extension_Prepare();
    }

    // Compiles and runs an expression as bytecode, the way game code calls extension functions.
    std::string Evaluate(const char *expression) {
        // A compile failure returns "(no code)", so the string comparison fails visibly instead of
        // running nothing.
        std::unique_ptr<CCode> code = Compile(expression, true);
        if (!code)
            return "(no code)";
        ScriptValue result = Run(*code);
        std::string text = ValueText(result);
        // The result is freed after its text is taken, because it may hold a string.
        ScriptValue_Free(&result);
        return text;
    }

    ExtensionSandbox sandbox;

private:
    CExtensionVMServices m_services;
    std::vector<uint8_t> m_bytes; // the loaded file lives as long as the test
};

using Extension_LoadTest = ExtensionTest;
using Extension_PrepareTest = ExtensionTest;
using Extension_CallFunctionTest = ExtensionTest;
using Extension_InitialiseTest = ExtensionTest;

TEST_F(Extension_LoadTest, ReadsPackagesFilesAndFunctions) {
    ExtensionFunctionFields wide =
        Function("wide", 7, std::vector<uint32_t>(20, kString), kString, "wide_export");
    wide.convention = 3;
    ExtensionFileFields file = LibraryFile({wide, std::nullopt, Function("narrow", 2)}, "lib.so");
    file.initName = "start";
    file.finalName = "stop";
    // The package list {pkg, nullopt} keeps its empty slot: the count is 2 and Package(1) is null.
    // The empty file slot and the empty function slot are dropped instead.
    ASSERT_TRUE(Load({Package("pkg", {std::nullopt, file}), std::nullopt}));

    ASSERT_EQ(Extension_PackageCount(), 2);
    EXPECT_EQ(Extension_Package(1), nullptr);
    const CExtensionPackage *package = Extension_Package(0);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->name, "pkg");
    EXPECT_EQ(package->key, "key");
    ASSERT_EQ(package->files.size(), 1u);
    const CExtensionFile &read = *package->files[0];
    EXPECT_EQ(read.fileName, "lib.so");
    EXPECT_EQ(read.initName, "start");
    EXPECT_EQ(read.finalName, "stop");
    EXPECT_EQ(read.kind, 1u);
    ASSERT_EQ(read.functions.size(), 2u);
    const CExtensionFunction &function = *read.functions[0];
    EXPECT_EQ(function.name, "wide");
    EXPECT_EQ(function.externalName, "wide_export");
    EXPECT_EQ(function.id, 7);
    EXPECT_EQ(function.convention, 3u);
    EXPECT_EQ(function.resultType, kString);
    EXPECT_EQ(function.argCount, 20); // the count stays; only 16 types are kept
    EXPECT_EQ(function.GetArgType(15), kString);
    // Past the sixteen stored types, GetArgType gives 2, which is kReal.
    EXPECT_EQ(function.GetArgType(16), 2u);
    EXPECT_EQ(package->FindFunctionById(2), read.functions[1].get());
    // The lookup by name does not match "Narrow" to "narrow".
    EXPECT_EQ(package->FindFunction("Narrow"), nullptr);
}

TEST_F(Extension_LoadTest, RefusesAChunkThatPointsOutsideTheFileAndKeepsThePackages) {
    ASSERT_TRUE(Load({Package("kept", {LibraryFile({Function("f", 0)})})}));
    ASSERT_EQ(Extension_PackageCount(), 1);

    struct Case {
        const char *what;
        std::vector<uint32_t> words; // the payload
    } cases[] = {
        {"a package past the end", {1, 0x7FFFFF00}},
        {"a file list running past the end", {1, 16, 0, 0, 0x10000000}},
        {"a string reference past the end", {1, 16, 0xFFFFFF00, 0, 0}},
    };
    // Each payload is written as raw words, not in the writer's layout. Code_Load still accepts
    // the file, but the EXTN reader refuses it, names the chunk in the error, and leaves the
    // packages from the first load in place.
    for (const Case &c : cases) {
        assetfile::CAssetFile file;
        assetfile::CChunkWriter &chunk = file.Chunk("EXTN");
        for (uint32_t word : c.words)
            chunk.U32(word);
        std::vector<uint8_t> bytes = file.Build();
        EXPECT_TRUE(Code_Load(bytes.data(), bytes.size()));
        EXPECT_FALSE(Form_ProcessChunks(bytes.data(), bytes.size())) << c.what;
        EXPECT_NE(Form_LastError().find("EXTN"), std::string::npos) << Form_LastError();
        ASSERT_NE(Extension_Package(0), nullptr) << c.what;
        EXPECT_EQ(Extension_Package(0)->name, "kept");
    }
}

// Even with no packages, id 0 exists: it overwrites the 5 with the real 0. Ids 1 and -1 are
// refused.
TEST_F(Extension_PrepareTest, AnEmptyChunkLeavesOneIdThatGivesZero) {
    ASSERT_TRUE(LoadAndPrepare({}));
    EXPECT_EQ(Extension_PackageCount(), 0);
    ScriptValue result = ScriptValue_MakeReal(5);
    EXPECT_TRUE(Extension_CallFunction(0, nullptr, nullptr, 0, nullptr, result));
    EXPECT_EQ(result.real, 0);
    EXPECT_FALSE(Extension_CallFunction(1, nullptr, nullptr, 0, nullptr, result));
    EXPECT_FALSE(Extension_CallFunction(-1, nullptr, nullptr, 0, nullptr, result));
}

TEST_F(Extension_PrepareTest, LeavesOutTheReservedPackageAndFindsTheEarlierOfTwoNames) {
    ExtensionFileFields reserved = LibraryFile({Function("hidden", 1), Function("twin", 2)});
    reserved.initName = "hidden"; // would fail: nothing of that name can run
    ExtensionFunctionFields anyCount = Function("any", 6);
    // The all-ones word reads back as -1 from GetArgCount.
    anyCount.argCount = uint32_t(-1);
    ASSERT_TRUE(LoadAndPrepare({Package("reserved", {reserved}, "Bivo"),
                                Package("first", {LibraryFile({Function("twin", 3), anyCount})}),
                                Package("second", {LibraryFile({Function("twin", 4, {kReal, kReal})})})}));
    EXPECT_EQ(Extension_Package(0), nullptr);
    EXPECT_EQ(Extension_FindFunctionId("hidden"), -1);
    // Two packages define "twin", and the earlier package wins: the lookup gives 3 from "first",
    // not 4 from "second".
    EXPECT_EQ(Extension_FindFunctionId("twin"), 3);
    EXPECT_EQ(Extension_GetFunctionName(4), "twin");
    // Id 4 still keeps its name and its own argument count of 2.
    EXPECT_EQ(Extension_GetArgCount(4), 2);
    EXPECT_EQ(Extension_GetArgCount(6), -1);
    // No function has id 5, and an unknown id gives -100.
    EXPECT_EQ(Extension_GetArgCount(5), -100);
    // This succeeds even though the reserved package names "hidden" as its init function, because
    // that package was left out.
    EXPECT_TRUE(Extension_Initialise());

    int id = -1;
    EXPECT_TRUE(Function_FindId("twin", &id));
    // Function_FindId reports extension ids offset by kExtensionFunctionBase, so id 3 becomes
    // kExtensionFunctionBase + 3.
    EXPECT_EQ(id, kExtensionFunctionBase + 3);
}

TEST_F(Extension_CallFunctionTest, CallsLibraryFunctionsWithRealsAndStrings) {
    ExtensionFunctionFields stdcallAdd = Function("fx_add", 0, {kReal, kReal}, kReal, "fixture_add");
    stdcallAdd.convention = 0; // any word but 12 asks for stdcall: the one convention here
    ExtensionFunctionFields join = Function("fx_join", 1, {kString, kString}, kString, "fixture_join");
    ExtensionFunctionFields weigh =
        Function("fx_weigh", 2, std::vector<uint32_t>(16, kReal), kReal, "fixture_weigh16");
    ExtensionFunctionFields mix =
        Function("fx_mix", 3, {kString, kReal, kString, kReal}, kString, "fixture_mix4");
    // Twenty real arguments point at an export that takes sixteen.
    ExtensionFunctionFields tooWide =
        Function("fx_wide", 4, std::vector<uint32_t>(20, kReal), kReal, "fixture_weigh16");
    ExtensionFileFields missing =
        LibraryFile({Function("fx_gone", 5, {}, kReal, "fixture_add")}, "missing.so");
    // A kind-4 file with no file name, so fx_empty has no body.
    ExtensionFileFields empty;
    empty.kind = 4;
    empty.functions = {Function("fx_empty", 6)};
    ASSERT_TRUE(
        LoadAndPrepare({Package("fx", {LibraryFile({stdcallAdd, join, weigh, mix, tooWide,
                                                    Function("fx_absent", 7, {}, kReal, "no_export")}),
                                       missing, empty})}));

    // 1.25 + 2 gives 3.25.
    EXPECT_EQ(Evaluate("fx_add(1.25, 2)"), "3.25");
    EXPECT_EQ(Evaluate("fx_join(\"left\", \"right\")"), "\"left+right\"");
    // Sixteen ones, weighted by 1, 2, 4 and so on up to 32768, add up to 2^16 − 1 = 65535.
    EXPECT_EQ(Evaluate("fx_weigh(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1)"), "65535");
    EXPECT_EQ(Evaluate("fx_mix(\"a\", 1.5, \"c\", -2)"), "\"a|1.5|c|-2\"");
    // Functions that could not be defined answer the real 0.
    EXPECT_EQ(Evaluate("fx_gone()"), "0");
    EXPECT_EQ(Evaluate("fx_absent()"), "0");
    // The undefined functions answer 0 without raising a compile or run error.
    EXPECT_TRUE(Errors().empty());

    std::vector<ScriptValue> reals(20, ScriptValue_MakeReal(1));
    ScriptValue result = ScriptValue_MakeReal(-7);
    EXPECT_TRUE(Extension_CallFunction(4, nullptr, nullptr, 20, reals.data(), result));
    EXPECT_EQ(result.real, 0); // twenty arguments: refused when defined
    ScriptValue_SetReal(result, -7);
    // Id 6 is fx_empty from the kind-4 file.
    EXPECT_TRUE(Extension_CallFunction(6, nullptr, nullptr, 0, nullptr, result));
    EXPECT_EQ(result.real, -7); // no body: the result is untouched
}

TEST_F(Extension_CallFunctionTest, RunsScriptFileFunctionsWithTheirOwnArguments) {
    // Sections start at #define lines. Text before the first one is ignored. A #define may be
    // indented and followed by a // comment. The bare #define makes a section that no function
    // refers to.
    sandbox.Put(sandbox.bundle + "/tools.vtl", "// before any section: ignored\n"
                                               "#define ext_double\n"
                                               "return argument0 * 2\n"
                                               "  #define ext_greet  // a comment after the name\n"
                                               "return \"hi \" + argument0 + string(argument_count)\n"
                                               "#define\n"
                                               "return 99\n");
    ExtensionFileFields file;
    file.fileName = "tools.vtl";
    // Kind 2 is a script file. Each function's external name picks its section, so "twice" runs
    // ext_double.
    file.kind = 2;
    file.functions = {Function("twice", 0, {kReal}, kReal, "ext_double"), Function("ext_greet", 1, {kString}),
                      Function("not_in_file", 2)};
    ASSERT_TRUE(LoadAndPrepare({Package("tools", {file})}));

    EXPECT_EQ(Evaluate("twice(21)"), "42");
    // argument_count is 1 here, giving "hi " + "you" + "1".
    EXPECT_EQ(Evaluate("ext_greet(\"you\")"), "\"hi you1\"");
    EXPECT_EQ(Evaluate("not_in_file()"), "0"); // no text: it answers as an undefined library function

    // The caller's argument slots come back as they were.
    ScriptValue_SetString(ArgumentSlots[0], "caller");
    ScriptValue arg = ScriptValue_MakeReal(5), result{};
    EXPECT_TRUE(Extension_Call(0, self, other, 1, &arg, result));
    // 5 * 2 gives 10.
    EXPECT_EQ(result.real, 10);
    EXPECT_EQ(ScriptValue_Text(ArgumentSlots[0]), "caller");
}

// A compile error in any section makes Prepare fail. The error text starts with the package name
// (rfind at 0 is a starts-with check), and GameQuitting is set to 1.
TEST_F(Extension_PrepareTest, AScriptFileThatDoesNotCompileStopsWithItsPackage) {
    sandbox.Put(sandbox.bundle + "/bad.vtl", "#define fine\nreturn 1\n#define broken\nreturn )\n");
    ExtensionFileFields file;
    file.fileName = "bad.vtl";
    file.kind = 2;
    file.functions = {Function("fine", 0), Function("broken", 1)};
    ASSERT_TRUE(Load({Package("bad package", {file})}));
    EXPECT_FALSE(Extension_Prepare());
    ASSERT_NE(LastErrorText, nullptr);
    std::string shown = LastErrorText;
    EXPECT_EQ(shown.rfind("COMPILATION ERROR in extension package bad package\n", 0), 0u) << shown;
    EXPECT_EQ(GameQuitting, 1);
}

TEST_F(Extension_InitialiseTest, RunsLibraryAndScriptFunctionsWithATemporaryInstance) {
    ExtensionFileFields library = LibraryFile({Function("fixture_start", 0), Function("fixture_stop", 1),
                                               Function("started", 2, {}, kReal, "fixture_started")});
    library.initName = "fixture_start";
    library.finalName = "fixture_stop";
    // A kind-4 file with no file name. Its init function is the on_start script from the SCPT
    // chunk.
    ExtensionFileFields scripted;
    scripted.kind = 4;
    scripted.initName = "on_start";
    assetfile::ScriptFields onStart{"on_start", 0,
                                    "show_debug_message(\"started \" + string(argument_count))"};
    ASSERT_TRUE(Load({Package("life", {library, scripted})}, {onStart}));
    ASSERT_TRUE(Script_Prepare());
    ASSERT_TRUE(Extension_Prepare());
    g_instancesMade = 0;
    // Set after preparation, with the counter reset, so only Initialise and Finalise count.
    Extension_Hooks = {MakeInstance, RemoveInstance};

    // fixture_started reads the library flag, which stays 0 until fixture_start runs.
    EXPECT_EQ(Evaluate("started()"), "0");
    EXPECT_TRUE(Extension_Initialise());
    EXPECT_EQ(Evaluate("started()"), "1");
    // The count of 0 shows that init functions are called without arguments.
    EXPECT_EQ(Output(), "started 0\n");
    EXPECT_EQ(g_instancesMade, 2); // one for each file
    EXPECT_TRUE(Extension_Finalise());
    EXPECT_EQ(Evaluate("started()"), "0");
    // Only the library file has a finalName, so Finalise asks for one more instance, making 3.
    EXPECT_EQ(g_instancesMade, 3);
}

TEST_F(Extension_InitialiseTest, AMissingFunctionEndsTheGame) {
    struct Case {
        bool initialise;
        const char *message;
    } cases[] = {
        {true, "Could not locate initialization function nope"},
        {false, "Could not locate finalization function nope"},
    };
    for (const Case &c : cases) {
        ExtensionFileFields file = LibraryFile({Function("fixture_start", 0)});
        (c.initialise ? file.initName : file.finalName) = "nope";
        ASSERT_TRUE(LoadAndPrepare({Package("p", {file})}));
        // This is reset each round because the first case sets it to 1.
        GameQuitting = 0;
        EXPECT_FALSE(c.initialise ? Extension_Initialise() : Extension_Finalise());
        ASSERT_NE(LastErrorText, nullptr);
        EXPECT_STREQ(LastErrorText, c.message);
        EXPECT_EQ(GameQuitting, 1);
    }
}

} // namespace
