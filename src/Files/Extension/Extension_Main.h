// Extension packages: the EXTN chunk's packages, files and functions, their preparation at game
// start, the lookups the compiler makes and the calls the interpreters make.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFormView;
class CInstance;
struct FormChunk;
struct ScriptValue;

enum class ExtensionFileKind : uint32_t { Library = 1, Script = 2, NoBody = 4 };
constexpr uint32_t kExtensionConventionCdecl = 12;    // any other convention word is stdcall
constexpr uint32_t kExtensionTypeString = 1;          // any other type word is a real
constexpr int kExtensionArgTypes = 16;                // argument types kept per function
constexpr const char *kExtensionReservedKey = "Bivo"; // packages with this key are left out

class CExtensionConstant {
public:
    virtual ~CExtensionConstant() = default;
    std::string name;
    std::string value;
};

class CExtensionPackage;

class CExtensionFunction {
public:
    virtual ~CExtensionFunction() = default;
    uint32_t GetArgType(int index) const; // 2 (a real) at 16 or more

    std::string name;         // as scripts call it
    std::string externalName; // the library's export, or the script's name in a script file
    uint32_t convention = 0;
    int32_t id = 0;
    int32_t argCount = -1; // as the record gives it, even beyond the 16 kept types
    uint32_t argTypes[kExtensionArgTypes] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    uint32_t resultType = 2;
    std::string code;                     // the text of a script-file function
    CExtensionPackage *package = nullptr; // set when the function is prepared
};

class CExtensionFile {
public:
    virtual ~CExtensionFile() = default;
    CExtensionFunction *FindFunction(const char *name) const; // exact, case-sensitive; first in order

    std::string fileName; // in the game's bundle folder
    uint32_t kind = 0;    // ExtensionFileKind, or any other word
    std::string initName;
    std::string finalName;
    std::vector<std::unique_ptr<CExtensionFunction>> functions;
    std::vector<std::unique_ptr<CExtensionConstant>> constants; // the chunk carries none
};

class CExtensionPackage {
public:
    CExtensionPackage(); // the key becomes "temp" and a random number below 999
    virtual ~CExtensionPackage() = default;
    CExtensionFunction *FindFunction(const char *name) const; // files in order
    CExtensionFunction *FindFunctionById(int id) const;

    std::string name; // in code names and messages
    std::string key;
    std::vector<std::unique_ptr<CExtensionFile>> files;
};

// What extensions need of the runner: a temporary instance for the initialisation and
// finalisation functions. Without hooks they run with no instance.
struct ExtensionHooks {
    CInstance *(*createInstance)() = nullptr; // at (0, 0)
    void (*removeInstance)(CInstance *instance) = nullptr;
};
extern ExtensionHooks Extension_Hooks;

// Extension_Load.cpp
void Extension_RegisterChunk(); // the EXTN reader, with the asset-file loader
// Replaces the packages with the chunk's; throws CFormError (the packages unchanged) for a
// malformed chunk.
void Extension_Load(const CFormView &file, const FormChunk &chunk);

// Extension_Main.cpp
void Extension_SetPackages(std::vector<std::unique_ptr<CExtensionPackage>> packages); // nothing prepared
void Extension_Clear();                                                               // no packages
int Extension_PackageCount();
CExtensionPackage *Extension_Package(int index); // null out of range and for a left-out slot
// Defines library functions and compiles script-file functions; false (the error shown, aborting)
// after a compile error.
bool Extension_Prepare();
int Extension_FindFunctionId(const char *name); // -1 when none
int Extension_GetArgCount(int id);              // -100 when no package has the id
std::string Extension_GetFunctionName(int id);  // "" when none
// Calls extension function `id`: false for an id outside the prepared table, or a script-file
// function whose code failed (its error then in Code_ErrorText). A function without a body
// leaves result untouched; one whose library could not be defined gives the real 0.
bool Extension_CallFunction(int id, CInstance *self, CInstance *other, int argc, ScriptValue *args,
                            ScriptValue &result);
// The tree interpreter's call: the same.
bool Extension_Call(int id, CInstance *self, CInstance *other, int argc, ScriptValue *args,
                    ScriptValue &result);
bool Extension_Initialise(); // false after a reported (aborting) error
bool Extension_Finalise();
