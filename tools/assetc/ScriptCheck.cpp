// The compile check: the runner's own start-up for the builtin table, then one CCode per text.
#include "assetc/ScriptCheck.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Option/Options_Main.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Variable/Variable_Main.h"
#include "Native/Run_Program.h"

#include <cstdio>
#include <cstring>

namespace assetc {

namespace {

// Points at the names given to the latest ScriptCheck_Begin. Every finder below reads through it,
// so the names must outlive the checks, and no lookup may run before the first Begin.
const ResourceNames *g_names = nullptr;

// A linear search that returns the index of the first equal name, or -1 when there is none. A name
// listed twice therefore always resolves to its first index.
int Find(const std::vector<std::string> &list, const char *name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name)
            return int(i);
    return -1;
}

// One finder per ResourceNames list, picked at compile time by member pointer so that each can be
// handed over as a plain function. A null name gives -1.
template <std::vector<std::string> ResourceNames::*List> int FindIn(const char *name) {
    return name != nullptr ? Find(g_names->*List, name) : -1;
}

int FindExtension(const char *name) {
    return name != nullptr ? Find(g_names->extensionFunctions, name) : -1;
}

// An id outside the counts gives kArgCountUnknown. For example, with three counts, ids -1 and 3
// both give unknown.
int ExtensionArgCount(int id) {
    if (id < 0 || size_t(id) >= g_names->extensionArgCounts.size())
        return kArgCountUnknown;
    return g_names->extensionArgCounts[size_t(id)];
}

// Empty until the first Begin. After that it holds the setting the builtins were last registered
// under, so the one-time start-up runs once and registration repeats only when the setting
// changes.
std::optional<BuiltinSetting> g_registered;

} // namespace

void ScriptCheck_Begin(const ResourceNames &names, const BuiltinSetting &setting) {
    g_names = &names;
    if (!g_registered) {
        // Its start-up log lines are not the tool's output.
        Console_SetQuiet(true);
        Code_InstallCompiler();
        Variable_Init();
        Variable_InitBuiltins();
    }
    // An empty optional compares unequal to any setting, so the first call always registers.
    if (g_registered != setting) {
        // The runner's own registration for this file, so that a name and its argument count
        // compile here exactly when they load there.
        Form_SetFormatLevel(setting.formatLevel);
        Run_ExternalCallsForbidden = setting.externalCallsForbidden;
        // The old table is shut down before registering, so that builtins from an earlier setting
        // do not linger.
        Function_Shutdown();
        Function_RegisterAll();
        g_registered = setting;
    }
    // The built-in constants, then the option constants, which hold 0 as they do in the runner.
    std::vector<const char *> constants;
    // The c_str pointers stay valid as long as names lives; this vector only adapts them for the
    // call below.
    for (const std::string &name : names.constants)
        constants.push_back(name.c_str());
    // The constant table is initialised again on every Begin, with the external-call flag, before
    // the names are prepared.
    Code_Constant_Init(setting.externalCallsForbidden);
    Code_Constant_Prepare(constants.data(), int32_t(constants.size()));
    Function_SetLookups({FindIn<&ResourceNames::scripts>, FindExtension, ExtensionArgCount});
    Code_Constant_SetResourceFinder(ConstantResource::Object, FindIn<&ResourceNames::objects>);
    Code_Constant_SetResourceFinder(ConstantResource::Sprite, FindIn<&ResourceNames::sprites>);
    Code_Constant_SetResourceFinder(ConstantResource::Sound, FindIn<&ResourceNames::sounds>);
    // Sound and Audio constants both resolve against the sounds list.
    Code_Constant_SetResourceFinder(ConstantResource::Audio, FindIn<&ResourceNames::sounds>);
    Code_Constant_SetResourceFinder(ConstantResource::Background, FindIn<&ResourceNames::backgrounds>);
    Code_Constant_SetResourceFinder(ConstantResource::Path, FindIn<&ResourceNames::paths>);
    Code_Constant_SetResourceFinder(ConstantResource::Font, FindIn<&ResourceNames::fonts>);
    Code_Constant_SetResourceFinder(ConstantResource::TimeLine, FindIn<&ResourceNames::timelines>);
    Code_Constant_SetResourceFinder(ConstantResource::Script, FindIn<&ResourceNames::scripts>);
    Code_Constant_SetResourceFinder(ConstantResource::Room, FindIn<&ResourceNames::rooms>);
}

std::optional<ScriptProblem> ScriptCheck_Compile(const std::string &source, const std::string &name) {
    CCode code(source.c_str(), false);
    if (code.Compile(name.c_str()))
        return std::nullopt;
    // The compiler's report: "Error in code at line L:\n   TEXT\n\nat position C: MESSAGE".
    ScriptProblem problem;
    // A null report is read as empty text, so the scan finds nothing and line keeps its default of
    // 1.
    const char *text = Code_ErrorText != nullptr ? Code_ErrorText : "";
    std::sscanf(text, "Error in code at line %d", &problem.line);
    const char *at = std::strstr(text, "\nat position ");
    if (at != nullptr) {
        std::sscanf(at, "\nat position %d", &problem.column);
        const char *colon = std::strstr(at, ": ");
        // Without ": " after the marker, the message is the whole tail from "\nat position".
        problem.message = colon != nullptr ? colon + 2 : at;
    } else {
        // A report with no position marker becomes the message as it stands, or "does not compile"
        // when it is empty.
        problem.message = *text != '\0' ? text : "does not compile";
    }
    return problem;
}

std::vector<uint32_t> ScriptCheck_LineTable(const std::string &source, const std::string &name) {
    CCode code(source.c_str(), false);
    std::vector<uint32_t> words;
    // Gives an empty table when the text fails to compile, makes no code, or makes no debug table.
    if (!code.Compile(name.c_str()) || code.Code() == nullptr || code.Debug() == nullptr)
        return words;
    const VMBuffer &table = *code.Debug();
    // Only whole 4-byte words are read, and a trailing 1 to 3 bytes are dropped. For a 10-byte
    // table, words are taken at 0 and 4; at 8 only 2 bytes remain, so the loop stops.
    for (uint32_t at = 0; table.Size() - at >= 4; at += 4)
        words.push_back(table.WordAt(at));
    return words;
}

} // namespace assetc
