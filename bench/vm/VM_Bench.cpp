// The bytecode interpreter against Lua 5.4 on a set of programs: each side compiles once, then runs
// the program in this process, again and again until the runs add up to at least 50 ms, so that
// no case is decided by noise; prints the time of one run for both sides and the ratio ours / Lua.
// Each side runs its own idiom for the same work (Lua builds strings with table.concat); a case
// marked "naive" gives Lua a form that does more work than ours and stays out of the geomean.
#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Builtins.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Disassemble.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Math.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Script/Script_Services.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Script.h"

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Program {
    const char *name;
    std::vector<std::pair<const char *, const char *>> scripts; // name, text
    const char *main;                                           // returns the program's result
    const char *lua;                                            // a chunk that returns its main function
    bool fair = true; // both sides do the same work: counted in the geomean
};

const std::vector<Program> kPrograms = {
    {"fib(27), recursive",
     {{"fib", "if (argument0 < 2) return argument0; return fib(argument0 - 1) + fib(argument0 - 2);"}},
     "return fib(27);",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "return function() return fib(27) end"},
    {"nested arithmetic loop, 10^7 steps",
     {},
     "var i, j, s; s = 0;\n"
     "for (i = 0; i < 1000; i += 1) for (j = 0; j < 10000; j += 1) s += (i * j) mod 7;\n"
     "return s;",
     "return function() local s = 0\n"
     "for i = 0, 999 do for j = 0, 9999 do s = s + (i * j) % 7 end end\n"
     "return s end"},
    {"string building, 10^5 pieces",
     {},
     "var s, i; s = \"\"; for (i = 0; i < 100000; i += 1) s += \"x\"; return string_length(s);",
     "return function() local t = {}\n"
     "for i = 1, 100000 do t[i] = \"x\" end\n"
     "return #table.concat(t) end"},
    {"string building, 10^5 pieces, naive",
     {},
     "var s, i; s = \"\"; for (i = 0; i < 100000; i += 1) s += \"x\"; return string_length(s);",
     "return function() local s = \"\"\n"
     "for i = 0, 99999 do s = s .. \"x\" end\n"
     "return #s end",
     false},
    // Buffer kinds and types by number, as scripts without named constants write them: buffer 1
    // grows; types 1 u8, 6 s32, 9 f64; seek base 0 is the start.
    {"buffer write and read, 10^5 values",
     {},
     "var b, i, s; b = buffer_create(1024, 1, 1);\n"
     "for (i = 0; i < 100000; i += 1) { buffer_write(b, 1, i & 255); buffer_write(b, 6, i);"
     " buffer_write(b, 9, i * 0.5); }\n"
     "buffer_seek(b, 0, 0); s = 0;\n"
     "for (i = 0; i < 100000; i += 1) s += buffer_read(b, 1) + buffer_read(b, 6) + buffer_read(b, 9);\n"
     "buffer_delete(b); return s;",
     "return function() local t = {}\n"
     "for i = 0, 99999 do t[#t + 1] = string.pack(\"<Bi4d\", i & 255, i, i * 0.5) end\n"
     "local data, pos, s = table.concat(t), 1, 0\n"
     "for i = 0, 99999 do local a, b, c a, b, c, pos = string.unpack(\"<Bi4d\", data, pos)"
     " s = s + a + b + c end\n"
     "return s end"},
    {"fill and sum a 1000 x 100 array",
     {},
     "var a, i, j, s;\n"
     "for (i = 0; i < 1000; i += 1) for (j = 0; j < 100; j += 1) a[i, j] = i + j;\n"
     "s = 0; for (i = 0; i < 1000; i += 1) for (j = 0; j < 100; j += 1) s += a[i, j];\n"
     "return s;",
     "return function() local a = {}\n"
     "for i = 0, 999 do local row = {} a[i] = row for j = 0, 99 do row[j] = i + j end end\n"
     "local s = 0 for i = 0, 999 do local row = a[i] for j = 0, 99 do s = s + row[j] end end\n"
     "return s end"},
    {"nested arithmetic loop without mod, 10^7",
     {},
     "var i, j, s; s = 0;\n"
     "for (i = 0; i < 1000; i += 1) for (j = 0; j < 10000; j += 1) s += i * j + 1;\n"
     "return s;",
     "return function() local s = 0\n"
     "for i = 0, 999 do for j = 0, 9999 do s = s + i * j + 1 end end\n"
     "return s end"},
    {"append 10^5 elements to an array",
     {},
     "var a, i; for (i = 0; i < 100000; i += 1) a[i] = i; return a[99999];",
     "return function() local a = {}\n"
     "for i = 0, 99999 do a[i] = i end\n"
     "return a[99999] end"},
    {"recursion 1000 deep",
     {{"depth", "if (argument0 <= 0) return 0; return depth(argument0 - 1) + 1;"}},
     "return depth(1000);",
     "local function depth(n) if n <= 0 then return 0 end return depth(n - 1) + 1 end\n"
     "return function() return depth(1000) end"},
    {"recursion 5000 deep",
     {{"depth", "if (argument0 <= 0) return 0; return depth(argument0 - 1) + 1;"}},
     "return depth(5000);",
     "local function depth(n) if n <= 0 then return 0 end return depth(n - 1) + 1 end\n"
     "return function() return depth(5000) end"},
    {"recursion 10000 deep",
     {{"depth", "if (argument0 <= 0) return 0; return depth(argument0 - 1) + 1;"}},
     "return depth(10000);",
     "local function depth(n) if n <= 0 then return 0 end return depth(n - 1) + 1 end\n"
     "return function() return depth(10000) end"},
    {"10^6 script calls",
     {{"add1", "return argument0 + 1;"}},
     "var i, s; s = 0; for (i = 0; i < 1000000; i += 1) s = add1(s); return s;",
     "local function add1(x) return x + 1 end\n"
     "return function() local s = 0 for i = 0, 999999 do s = add1(s) end return s end"},
};

// The argument variables that the runner's built-in variables give scripts.
template <int Slot> bool GetArgumentSlot(CInstance *, int, ScriptValue &out) {
    ScriptValue_Copy(&out, &VM_ArgumentSlot(Slot));
    return true;
}
template <int... Slots> void RegisterArgumentSlots(std::integer_sequence<int, Slots...>) {
    (Variable_RegisterBuiltin(("argument" + std::to_string(Slots)).c_str(), GetArgumentSlot<Slots>, nullptr,
                              &ArgumentSlots[Slots]),
     ...);
}

CScriptVMServices g_services;

void SetUpEngine() {
    Console_SetQuiet(true);
    Variable_Init();
    RegisterArgumentSlots(std::make_integer_sequence<int, kArgumentSlotCount>());
    Math_RegisterBuiltins();
    Buffer_RegisterBuiltins();
    Function_SetLookups({Script_Find});
    Code_Constant_Init(false);
    Code_InstallCompiler();
    VM_SetServices(&g_services);
    Script_RegisterChunk();
}

// The program's scripts through an asset file, as a game gets them.
bool LoadScripts(const Program &program, std::vector<uint8_t> &bytes) {
    assetfile::CAssetFile file;
    std::vector<std::optional<assetfile::ScriptFields>> scripts;
    for (const auto &[name, text] : program.scripts)
        scripts.push_back(assetfile::ScriptFields{name, 0, text});
    assetfile::WriteScripts(file.Chunk("SCPT"), scripts);
    bytes = file.Build();
    return Code_Load(bytes.data(), bytes.size()) && Form_ProcessChunks(bytes.data(), bytes.size()) &&
           Script_Prepare();
}

std::string Text(const ScriptValue &value) {
    if (ScriptValue_Kind(value) == kKindString)
        return value.string != nullptr ? value.string : "";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value.real);
    return text;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

constexpr double kLeastTotal = 0.05; // seconds of runs added up for one figure

// Seconds of one run of `run`: runs it until the runs add up to kLeastTotal, then divides.
template <typename Run> double SecondsPerRun(Run run) {
    int runs = 0;
    auto start = std::chrono::steady_clock::now();
    double total;
    do {
        if (!run())
            return -1;
        runs++;
        total = Seconds(std::chrono::steady_clock::now() - start);
    } while (total < kLeastTotal);
    return total / runs;
}

// Ours: compiled once, then timed while it runs; the result as text, or an error.
double RunOurs(const Program &program, std::string &result) {
    std::vector<uint8_t> bytes;
    if (!LoadScripts(program, bytes)) {
        result = std::string("scripts failed: ") + (Code_ErrorText != nullptr ? Code_ErrorText : "");
        return -1;
    }
    CCode code(program.main, false);
    if (!code.Compile("bench")) {
        result = std::string("compile failed: ") + (Code_ErrorText != nullptr ? Code_ErrorText : "");
        return -1;
    }
    if (std::getenv("VM_BENCH_DISASSEMBLE") != nullptr)
        Console_SetQuiet(false), VM_DisassembleBlock(code.Code(), &DebugConsole), Console_SetQuiet(true);
    ScriptValue value{};
    double seconds = SecondsPerRun([&] {
        ScriptValue_Free(&value);
        value = ScriptValue{};
        VM_Execute(code.Name(), nullptr, nullptr, code.Code(), &value, code.Debug(), code.DebugSource());
        return true;
    });
    result = Text(value);
    ScriptValue_Free(&value);
    Script_Clear();
    return seconds;
}

double RunLua(const Program &program, std::string &result) {
    std::unique_ptr<lua_State, void (*)(lua_State *)> state(luaL_newstate(), lua_close);
    lua_State *L = state.get();
    luaL_openlibs(L);
    if (luaL_loadstring(L, program.lua) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        result = std::string("Lua: ") + lua_tostring(L, -1);
        return -1;
    }
    // The main function stays below each call's copy, so every run calls the same function.
    double seconds = SecondsPerRun([&] {
        lua_settop(L, 1);
        lua_pushvalue(L, 1);
        return lua_pcall(L, 0, 1, 0) == LUA_OK;
    });
    if (seconds < 0) {
        result = std::string("Lua: ") + lua_tostring(L, -1);
        return -1;
    }
    result = lua_isinteger(L, -1) ? std::to_string(lua_tointeger(L, -1)) : luaL_tolstring(L, -1, nullptr);
    return seconds;
}

} // namespace

// Arguments, for profiling one program under callgrind: "--ours" skips Lua, any other argument
// runs only the programs whose name contains it. VM_BENCH_DISASSEMBLE prints the main code.
int main(int argc, char **argv) {
    bool oursOnly = false;
    std::string filter;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--ours")
            oursOnly = true;
        else
            filter = argv[i];
    }
    SetUpEngine();
    std::vector<double> ratios;
    std::map<std::string, double> oursTimes;
    std::printf("%-40s %12s %12s %8s   %s\n", "program", "ours (s/run)", "Lua (s/run)", "ours/Lua",
                "results");
    std::vector<Program> programs = kPrograms;
    // VM_BENCH_MAIN runs one program of the caller's instead, for callgrind on a smaller load,
    // with the scripts of the first program whose name contains the filter argument.
    if (const char *main = std::getenv("VM_BENCH_MAIN")) {
        Program mine{"VM_BENCH_MAIN", {}, main, "return function() return 0 end"};
        for (const Program &program : kPrograms)
            if (!filter.empty() && std::string(program.name).find(filter) != std::string::npos) {
                mine.scripts = program.scripts;
                break;
            }
        programs = {mine};
        filter.clear();
    }
    for (const Program &program : programs) {
        if (std::string(program.name).find(filter) == std::string::npos)
            continue;
        std::string ours, lua = "-";
        double oursTime = RunOurs(program, ours);
        double luaTime = oursOnly ? 1.0 : RunLua(program, lua);
        if (oursTime < 0 || luaTime < 0) {
            std::printf("%-40s failed: %s | %s\n", program.name, ours.c_str(), lua.c_str());
            continue;
        }
        std::printf("%-40s %12.4f %12.4f %8.2f   %s / %s\n", program.name, oursTime, luaTime,
                    oursTime / luaTime, ours.c_str(), lua.c_str());
        if (program.fair)
            ratios.push_back(oursTime / luaTime);
        oursTimes[program.name] = oursTime;
    }
    // Deep recursion must cost linear time: twice the depth, at most 2.5 times the time.
    if (oursTimes.count("recursion 5000 deep") != 0 && oursTimes.count("recursion 10000 deep") != 0)
        std::printf("recursion 10000 / 5000 deep (ours): %.2f\n",
                    oursTimes["recursion 10000 deep"] / oursTimes["recursion 5000 deep"]);
    if (!ratios.empty() && !oursOnly) {
        double logSum = 0, worst = 0;
        for (double ratio : ratios) {
            logSum += std::log(ratio);
            worst = std::max(worst, ratio);
        }
        std::printf("geomean ours/Lua: %.2f, worst: %.2f\n", std::exp(logSum / double(ratios.size())), worst);
    }
    return 0;
}
