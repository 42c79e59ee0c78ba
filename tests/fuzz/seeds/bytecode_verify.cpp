// Writes the seed corpus of fuzz_bytecode_verify: the bytecode our compiler makes of the test
// programs, and bytes the check must refuse.
#include "SeedFolder.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Format.h"
#include "Files/Function/Function_Math.h"
#include "Files/Variable/Variable_Main.h"

#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

// The words are copied in memory order, so the bytes follow the host's byte order.
std::vector<uint8_t> Bytes(const std::vector<uint32_t> &words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

} // namespace

int main(int argc, char **argv) {
    SeedFolder seeds;
    // argv[2] must name the source tree that holds tests/code/corpus; without it the program
    // returns 2.
    if (!seeds.Open(argc, argv) || argc < 3)
        return 2;
    Console_SetQuiet(true);
    Variable_Init();
    Math_RegisterBuiltins();
    Function_Add(
        "show_debug_message", [](ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}, 1);
    Code_Constant_Init(false);
    Code_InstallCompiler();
    Code_UseVM = 1;
    // Each program is compiled for the VM, since Code_UseVM is set just above.
    for (const auto &entry :
         std::filesystem::directory_iterator(std::filesystem::path(argv[2]) / "tests/code/corpus")) {
        // Only .vtl files are read; anything else in the folder is passed over.
        if (entry.path().extension() != ".vtl")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        CCode code(source.c_str(), false);
        // Programs that fail to compile, or that yield no code, add no seed and are skipped
        // silently.
        if (code.Compile("seed") && code.Code() != nullptr)
            seeds.Add(code.Code()->Data(), code.Code()->Size());
    }
    seeds.Add(std::vector<uint8_t>{0x00, 0x00, 0x02, 0xc0, 0x41, 0x41, 0x41, 0x41, 0x00, 0x00, 0x06, 0x9f});
    seeds.Add(std::vector<uint8_t>{0xc0, 0x00, 0x0f, 0xc0, 0x02, 0x00, 0x0f, 0xc0});
    // A with entered again before it is left: each pass would open one more environment.
    const uint32_t pushOne = VMInstruction::Make(VMOp_Push, VMType_ShortConst, 0, 1).word;
    seeds.Add(Bytes(
        {pushOne, VMInstruction::Branch(VMOp_PushEnv, 1).word, VMInstruction::Branch(VMOp_PopEnv, -2).word}));
    // The second seed reaches the PushEnv again through a VMOp_B branch of -2.
    seeds.Add(Bytes({pushOne, VMInstruction::Branch(VMOp_PushEnv, 2).word,
                     VMInstruction::Branch(VMOp_B, -2).word, VMInstruction::Branch(VMOp_PopEnv, -1).word}));
    return 0;
}
