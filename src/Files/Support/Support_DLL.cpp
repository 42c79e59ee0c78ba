// External library calls: definitions kept by id, libraries shared between them, and calls
// made through the host's prepared foreign-call shapes.
#include "Files/Support/Support_DLL.h"

#include "Files/Code/Code_Main.h"
#include "Files/IO/IO_LoadSave.h"
#include "Host/Host_Library.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

uint8_t DLL_CallsDisabled = 0;

namespace {

struct ExternalFunction {
    std::string path;              // the resolved library path; functions of one library share it
    HostLibrary *module = nullptr; // shared with every function of the same path; null once freed
    std::string name;
    void *procedure = nullptr;
    int callType = 0; // kept as defined; the platform has only one convention
    int argCount = 0;
    int32_t argTypes[kDLLMaxArguments] = {};
    bool resultIsString = false;
    std::unique_ptr<CHostCall> call;
};

// Ids are indices, given out in order and never reused.
std::vector<std::unique_ptr<ExternalFunction>> g_functions;

// A plain file name: no folder part, so nothing outside the bundle can be named.
bool IsPlainName(const char *name) {
    if (name == nullptr || name[0] == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

// The library's path in the bundle, or "" for a name that may not be loaded.
std::string BundleLibraryPath(const char *name) {
    return IsPlainName(name) ? LoadSave_BundlePath(name) : std::string();
}

HostLibrary *LoadedModule(const std::string &path) {
    HostLibrary *module = nullptr;
    for (const auto &function : g_functions)
        if (function->path == path)
            module = function->module; // the last definition of the library counts
    return module;
}

void *FindProcedure(HostLibrary *module, const char *name, int argCount, const int32_t *argTypes) {
    if (void *procedure = Host_FindProcedure(module, name))
        return procedure;
    // The decorated name of a stdcall export: 4 bytes per string, 8 per real.
    int bytes = 0;
    for (int i = 0; i < argCount; ++i)
        bytes += argTypes[i] == kDLLTypeReal ? 8 : 4;
    std::string decorated = "_";
    decorated.append(name).append("@").append(std::to_string(bytes));
    return Host_FindProcedure(module, decorated.c_str());
}

} // namespace

int DLL_Define(const char *library, const char *name, int callType, int argCount, const int32_t *argTypes,
               bool resultIsString) {
    if (argCount < 0 || argCount > kDLLMaxArguments || name == nullptr ||
        (argCount > 0 && argTypes == nullptr))
        return -1;
    if (argCount > kDLLMaxMixedArguments)
        for (int i = 0; i < argCount; ++i)
            if (argTypes[i] != kDLLTypeReal)
                return -1; // only all-real functions may take more than four arguments

    std::string path = BundleLibraryPath(library);
    if (path.empty() || !LoadSave_BundleFileExists(library))
        return -1;
    HostLibrary *module = LoadedModule(path);
    bool opened = false;
    if (module == nullptr) {
        module = Host_OpenLibrary(path.c_str());
        if (module == nullptr)
            return -1;
        opened = true;
    }

    auto function = std::make_unique<ExternalFunction>();
    function->procedure = FindProcedure(module, name, argCount, argTypes);
    bool isString[kDLLMaxArguments] = {};
    for (int i = 0; i < argCount; ++i)
        isString[i] = argTypes[i] != kDLLTypeReal;
    if (function->procedure != nullptr)
        function->call = CHostCall::Prepare(argCount, isString, resultIsString);
    if (function->procedure == nullptr || function->call == nullptr) {
        // No function holds a library opened just for this definition: let it go again.
        if (opened)
            Host_CloseLibrary(module);
        return -1;
    }
    function->path = std::move(path);
    function->module = module;
    function->name = name;
    function->callType = callType;
    function->argCount = argCount;
    std::copy(argTypes, argTypes + argCount, function->argTypes);
    function->resultIsString = resultIsString;
    g_functions.push_back(std::move(function));
    return static_cast<int>(g_functions.size() - 1);
}

void DLL_Call(int id, int argCount, const ScriptValue *args, ScriptValue &result) {
    ScriptValue_SetReal(result, 0.0);
    if (id < 0 || static_cast<size_t>(id) >= g_functions.size())
        return;
    const ExternalFunction &function = *g_functions[static_cast<size_t>(id)];
    if (argCount != function.argCount || function.module == nullptr || DLL_CallsDisabled != 0)
        return;

    double reals[kDLLMaxArguments] = {};
    const char *strings[kDLLMaxArguments] = {};
    for (int i = 0; i < argCount; ++i) {
        reals[i] = args[i].real;
        // A string passes its bytes ("" for the empty string); a real passes a null pointer.
        // An array's storage is never handed out: it passes null as a real would.
        if (ScriptValue_Kind(args[i]) == kKindString)
            strings[i] = ScriptValue_Chars(args[i]);
    }
    double real = 0.0;
    const char *text = nullptr;
    function.call->Call(function.procedure, reals, strings, &real, &text);
    if (!function.resultIsString) {
        result.real = real;
        return;
    }
    // A null result stays a string without text.
    ScriptValue_SetString(result, text);
}

void DLL_FreeAll(const char *library) {
    if (library == nullptr)
        return;
    std::string resolved = BundleLibraryPath(library);
    HostLibrary *freed = nullptr;
    for (auto &function : g_functions) {
        if (function->module == nullptr || (function->path != library && function->path != resolved))
            continue;
        if (freed == nullptr) {
            freed = function->module;
            Host_CloseLibrary(freed);
        }
        function->module = nullptr;
    }
}

int DLL_Count() {
    return static_cast<int>(g_functions.size());
}
