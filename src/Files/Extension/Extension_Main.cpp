// The package table, preparing packages at game start, the compiler's lookups, calls, and the
// initialisation and finalisation functions.
#include "Files/Extension/Extension_Main.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_String.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_DLL.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

ExtensionHooks Extension_Hooks;

namespace {

constexpr size_t kMessageSize = 1024;

enum class SlotKind { Library, Script, NoBody };

// One prepared function id. An id within the table that no function took answers as a library
// function that could not be defined.
struct ExtensionSlot {
    SlotKind kind = SlotKind::Library;
    int dllId = -1;
    std::string text; // the source the code was compiled from; the code borrows it
    std::unique_ptr<CCode> code;
};

std::vector<std::unique_ptr<CExtensionPackage>> g_packages;
// Ids come from the file and may be far apart, so the table holds only the ids in use; the
// highest id still bounds which calls are answered.
std::unordered_map<int32_t, ExtensionSlot> g_slots;
int32_t g_highestId = -1; // -1 until prepared: every call is refused

// A script file holds its functions one after another, each opened by a line
// "#define <name>"; the function's text is everything up to the next such line.
// Decided here: the packages' records carry no code text, so a script-file function takes the
// section named by its external name (by its own name when that is empty) from the file, which
// lies in the bundle like a library.
struct ScriptSection {
    std::string name;
    std::string text;
};

std::vector<ScriptSection> ReadScriptFile(const std::string &fileName) {
    std::vector<ScriptSection> sections;
    int32_t size = 0;
    uint8_t *block = LoadSave_LoadBundleFile(fileName.c_str(), &size);
    if (block == nullptr)
        return sections;
    std::string text(reinterpret_cast<const char *>(block), size_t(size));
    MemoryManager::Free(block);

    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line(text.data() + at, end - at);
        size_t start = line.find_first_not_of(" \t");
        if (start != std::string_view::npos && line.substr(start).starts_with("#define") &&
            (line.size() == start + 7 || std::strchr(" \t\r", line[start + 7]) != nullptr)) {
            std::string_view rest = line.substr(start + 7);
            size_t nameStart = rest.find_first_not_of(" \t\r");
            size_t nameEnd = rest.find_first_of(" \t\r", nameStart);
            std::string name;
            if (nameStart != std::string_view::npos)
                name = std::string(rest.substr(nameStart, nameEnd == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : nameEnd - nameStart));
            sections.push_back({std::move(name), {}});
        } else if (!sections.empty()) {
            sections.back().text.append(line).append("\n");
        }
        at = end + 1;
    }
    return sections;
}

std::string SectionText(const std::vector<ScriptSection> &sections, const CExtensionFunction &function) {
    const std::string &wanted = function.externalName.empty() ? function.name : function.externalName;
    for (const ScriptSection &section : sections)
        if (section.name == wanted)
            return section.text;
    return {};
}

void PrepareLibraryFunction(const CExtensionFile &file, const CExtensionFunction &function,
                            ExtensionSlot &slot) {
    int32_t types[kExtensionArgTypes];
    for (int k = 0; k < kExtensionArgTypes; ++k)
        types[k] = function.GetArgType(k) == kExtensionTypeString ? 1 : kDLLTypeReal;
    int callType = function.convention == kExtensionConventionCdecl ? 0 : kDLLCallStdcall;
    slot.dllId = DLL_Define(file.fileName.c_str(), function.externalName.c_str(), callType, function.argCount,
                            types, function.resultType == kExtensionTypeString);
    slot.kind = SlotKind::Library;
}

// False after showing the compile error.
bool PrepareScriptFunction(const CExtensionPackage &package, CExtensionFunction &function, std::string text,
                           ExtensionSlot &slot) {
    function.code.clear();
    if (text.empty())
        return true; // no code: calls answer as an undefined library function
    slot.text = std::move(text);
    slot.code = std::make_unique<CCode>(slot.text.c_str(), false);
    std::string name = "Extension." + package.name + "." + function.name;
    if (!slot.code->Compile(name.c_str())) {
        char message[kMessageSize];
        std::snprintf(message, sizeof message, "COMPILATION ERROR in extension package %s\n%s",
                      package.name.c_str(), Code_ErrorText != nullptr ? Code_ErrorText : "");
        Error_Message(message, true);
        return false;
    }
    slot.kind = SlotKind::Script;
    return true;
}

void SetErrorText(const char *text) {
    MemoryManager::Free(Code_ErrorText);
    Code_ErrorText = VM_StrDup(text);
}

// Runs a script-file function; on failure Code_ErrorText names the function.
bool RunScriptFunction(int id, const ExtensionSlot &slot, CInstance *self, CInstance *other, int argc,
                       ScriptValue *args, ScriptValue &result) {
    if (slot.code == nullptr)
        return false;
    if (Script_RunWithArguments(slot.code.get(), self, other, argc, args, &result))
        return true;
    char text[kMessageSize];
    std::snprintf(text, sizeof text, "In extension function %s: \n%s", Extension_GetFunctionName(id).c_str(),
                  Code_ErrorText != nullptr ? Code_ErrorText : "");
    SetErrorText(text);
    return false;
}

// One initialisation or finalisation function, with a temporary instance as self and other.
// False after showing the error (aborting).
bool RunFileFunction(const CExtensionPackage &package, const std::string &name, CInstance *instance,
                     const char *missingMessage) {
    ScriptValue result{};
    bool ran = true;
    if (int script = Script_Find(name.c_str()); script >= 0) {
        ran = Script_Perform(script, instance, instance, 0, &result, nullptr);
    } else if (const CExtensionFunction *function = package.FindFunction(name.c_str()); function == nullptr) {
        char message[kMessageSize];
        std::snprintf(message, sizeof message, missingMessage, name.c_str());
        Error_Message(message, true);
        return false;
    } else if (auto slot = g_slots.find(function->id);
               function->id >= 0 && function->id <= g_highestId && slot != g_slots.end()) {
        // Decided here: a script-file function runs as well as a library one; a function
        // without a body has nothing to run.
        if (slot->second.kind == SlotKind::Library)
            DLL_Call(slot->second.dllId, 0, nullptr, result);
        else if (slot->second.kind == SlotKind::Script)
            ran = RunScriptFunction(function->id, slot->second, instance, instance, 0, nullptr, result);
    }
    ScriptValue_Free(&result);
    if (!ran)
        Error_Message(Code_ErrorText != nullptr ? Code_ErrorText : "", true);
    return ran;
}

bool RunFileFunctions(bool initialise) {
    for (const auto &package : g_packages) {
        if (package == nullptr)
            continue;
        for (const auto &file : package->files) {
            const std::string &name = initialise ? file->initName : file->finalName;
            if (name.empty())
                continue;
            CInstance *instance = Extension_Hooks.createInstance ? Extension_Hooks.createInstance() : nullptr;
            bool ran = RunFileFunction(*package, name, instance,
                                       initialise ? "Could not locate initialization function %s"
                                                  : "Could not locate finalization function %s");
            if (instance != nullptr && Extension_Hooks.removeInstance)
                Extension_Hooks.removeInstance(instance);
            if (!ran)
                return false;
        }
    }
    return true;
}

} // namespace

void Extension_SetPackages(std::vector<std::unique_ptr<CExtensionPackage>> packages) {
    g_slots.clear();
    g_highestId = -1;
    g_packages = std::move(packages);
}

void Extension_Clear() {
    Extension_SetPackages({});
}

int Extension_PackageCount() {
    return static_cast<int>(g_packages.size());
}

CExtensionPackage *Extension_Package(int index) {
    if (index < 0 || static_cast<size_t>(index) >= g_packages.size())
        return nullptr;
    return g_packages[static_cast<size_t>(index)].get();
}

bool Extension_Prepare() {
    g_slots.clear();
    g_highestId = 0;
    for (auto &package : g_packages) {
        if (package != nullptr && package->key == kExtensionReservedKey) {
            package.reset();
            continue;
        }
        if (package == nullptr)
            continue;
        for (const auto &file : package->files)
            for (const auto &constant : file->constants)
                Code_Constant_Define(constant->name.c_str());
        for (const auto &file : package->files)
            for (const auto &function : file->functions)
                g_highestId = std::max(g_highestId, function->id);
    }

    for (const auto &package : g_packages) {
        if (package == nullptr)
            continue;
        for (const auto &file : package->files) {
            std::vector<ScriptSection> sections;
            if (file->kind == uint32_t(ExtensionFileKind::Script))
                sections = ReadScriptFile(file->fileName);
            for (const auto &function : file->functions) {
                function->package = package.get();
                // A negative id has no place in the table: the function cannot be called.
                if (function->id < 0)
                    continue;
                ExtensionSlot &slot = g_slots[function->id];
                slot = ExtensionSlot{};
                switch (file->kind) {
                case uint32_t(ExtensionFileKind::Library):
                    PrepareLibraryFunction(*file, *function, slot);
                    break;
                case uint32_t(ExtensionFileKind::Script): {
                    std::string text =
                        function->code.empty() ? SectionText(sections, *function) : function->code;
                    if (!PrepareScriptFunction(*package, *function, std::move(text), slot))
                        return false;
                    break;
                }
                case uint32_t(ExtensionFileKind::NoBody):
                    function->code.clear();
                    slot.kind = SlotKind::NoBody;
                    break;
                default:
                    break; // an unknown file kind: calls give the real 0
                }
            }
        }
    }
    return true;
}

int Extension_FindFunctionId(const char *name) {
    for (const auto &package : g_packages) {
        if (package == nullptr)
            continue;
        if (const CExtensionFunction *function = package->FindFunction(name); function && function->id >= 0)
            return function->id;
    }
    return -1;
}

int Extension_GetArgCount(int id) {
    bool found = false;
    int count = -100;
    for (const auto &package : g_packages) {
        const CExtensionFunction *function = package != nullptr ? package->FindFunctionById(id) : nullptr;
        if (function == nullptr)
            continue;
        if (function->argCount >= 0)
            return function->argCount;
        found = true;
        count = function->argCount;
    }
    return found ? count : -100;
}

std::string Extension_GetFunctionName(int id) {
    for (const auto &package : g_packages) {
        const CExtensionFunction *function = package != nullptr ? package->FindFunctionById(id) : nullptr;
        if (function != nullptr && !function->name.empty())
            return function->name;
    }
    return {};
}

// Decided here: the bytecode interpreter runs a script-file function as the tree interpreter
// does, with the calling code's self and other; so both calls are one.
bool Extension_CallFunction(int id, CInstance *self, CInstance *other, int argc, ScriptValue *args,
                            ScriptValue &result) {
    if (id < 0 || id > g_highestId)
        return false;
    auto found = g_slots.find(id);
    if (found == g_slots.end()) {
        DLL_Call(-1, argc, args, result);
        return true;
    }
    const ExtensionSlot &slot = found->second;
    switch (slot.kind) {
    case SlotKind::Library:
        DLL_Call(slot.dllId, argc, args, result);
        return true;
    case SlotKind::NoBody:
        return true;
    case SlotKind::Script:
        return RunScriptFunction(id, slot, self, other, argc, args, result);
    }
    return false;
}

bool Extension_Call(int id, CInstance *self, CInstance *other, int argc, ScriptValue *args,
                    ScriptValue &result) {
    return Extension_CallFunction(id, self, other, argc, args, result);
}

bool Extension_Initialise() {
    return RunFileFunctions(true);
}

bool Extension_Finalise() {
    return RunFileFunctions(false);
}
