// INI builtins over one open IniFile, and the registry list: a small key/value store kept in
// memory for the run under the names of the registry functions.
#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_File_Builtins.h"
#include "Files/IO/IO_SafePath.h"
#include "Platform/CLocale.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The one open INI, or null; opening another, by name or from text, first writes back and drops
// this one through CloseIni.
std::unique_ptr<IniFile> g_ini; // null when none is open

// One registry key with its value kept as text; reals are stored as FixedText and parsed back on
// reading.
struct RegistryEntry {
    std::string key;
    std::string value;
};
// Searched front to back with SameKey, so a key rewritten in other letter case keeps its first
// spelling and only its value changes.
std::vector<RegistryEntry> g_registry; // in the order the keys were first written

bool IsString(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindString;
}

// "%f" in the C locale: six decimals.
std::string FixedText(double value) {
    // Switching the thread to the C locale makes the decimal point '.' whatever the user's locale,
    // so 2.5 always becomes "2.500000"; the old locale comes back before returning.
    locale_t old = uselocale(CLocale_Get());
    char buffer[400];
    int n = std::snprintf(buffer, sizeof buffer, "%f", value);
    uselocale(old);
    // snprintf answers the length it wanted, so the copy is capped at what the buffer holds; a
    // negative answer gives an empty string. The largest finite doubles print with 309 integer
    // digits, which 400 bytes hold.
    return std::string(buffer, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

// Writes the open INI back when it has changed and drops it; answers its text.
std::string CloseIni() {
    std::string text;
    if (g_ini == nullptr)
        return text;
    // Flush hands back the INI's text; when writing fails the message goes out and the INI is
    // dropped all the same.
    if (!g_ini->Flush(&text))
        DebugConsole.Output("Cannot write INI file %s\n", g_ini->GetFileName().c_str());
    g_ini.reset();
    return text;
}

// A name that would leave the save area opens nothing: its changes could not be written back.
void OpenIni(const char *name) {
    // Closing comes first, so the previous file is written back even when this name is refused,
    // and after a refusal no INI is open.
    CloseIni();
    if (LoadSave_SafeSavePath(name).empty()) {
        DebugConsole.Output("Cannot open INI file %s\n", name);
        return;
    }
    g_ini = std::make_unique<IniFile>();
    // With false passed, a name whose file is absent still opens, as an empty INI.
    g_ini->Load(name, false); // a missing file leaves an empty INI under that name
}

// With no INI open the runtime error is raised and null comes back; every caller tests the null
// before using it.
IniFile *ReadableIni() {
    if (g_ini == nullptr)
        Error_Runtime("Trying to read from undefined INI file", false);
    return g_ini.get();
}

// Same as ReadableIni, with the message for calls that remove keys or sections.
IniFile *ChangeableIni() {
    if (g_ini == nullptr)
        Error_Runtime("Trying to change undefined INI file", false);
    return g_ini.get();
}

// The value is parsed in the C locale, so "2.5" reads the same everywhere; a missing key answers
// the fallback.
double ReadReal(const IniFile &ini, const char *section, const char *key, double fallback) {
    const IniKey *found = ini.FindKey(section, key);
    return found != nullptr ? CLocale_StrToD(found->value.c_str()) : fallback;
}

// ASCII letters only are folded, and the names must end together: "Score" matches "score", while
// "Score" and "Scores" differ because b[5] is not 0.
bool SameKey(const std::string &a, const char *b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != 0; i++) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == 0;
}

RegistryEntry *FindEntry(const ScriptValue &key) {
    const char *name = ScriptValue_Chars(key);
    for (RegistryEntry &e : g_registry)
        if (SameKey(e.key, name))
            return &e;
    return nullptr;
}

// A known key gets the new value; an unknown one is appended with its key text as given.
void RegistryWrite(const ScriptValue &key, std::string value) {
    if (RegistryEntry *e = FindEntry(key))
        e->value = std::move(value);
    else
        g_registry.push_back({ScriptValue_Chars(key), std::move(value)});
}

} // namespace

void Ini_Open(const char *name) {
    // A null name opens nothing and leaves any open INI as it is.
    if (name != nullptr)
        OpenIni(name);
}

double Ini_ReadReal(const char *section, const char *key, double fallback) {
    IniFile *ini = ReadableIni();
    // With no INI open this reports the error and answers the caller's fallback.
    return ini != nullptr ? ReadReal(*ini, section, key, fallback) : fallback;
}

void Ini_WriteReal(const char *section, const char *key, double value) {
    if (IniFile *ini = ReadableIni())
        ini->WriteString(section, key, FixedText(value).c_str());
}

void Ini_Close() {
    CloseIni();
}

void Registry_Clear() {
    g_registry.clear();
    // shrink_to_fit releases the storage as well as the entries.
    g_registry.shrink_to_fit();
}

// INI builtins

void F_IniOpen(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // A bad call raises the error and leaves the result and any open INI untouched.
    if (argc != 1 || !IsString(args[0])) {
        Error_Runtime("invalid parameter", true);
        return;
    }
    OpenIni(ScriptValue_Chars(args[0]));
    ScriptValue_SetReal(result, 0);
}

void F_IniOpenFromString(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // Text is parsed in place of a file, so no save path is checked.
    CloseIni();
    g_ini = std::make_unique<IniFile>();
    g_ini->ParseText(ScriptValue_Chars(args[0]));
    ScriptValue_SetReal(result, 0);
}

void F_IniClose(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // Answers the text Flush gave, or "" when no INI was open.
    std::string text = CloseIni();
    ScriptValue_SetString(result, text.c_str(), text.size());
}

void F_IniReadString(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // With no INI the answer is the real 0, checked before the arguments; bad arguments with an
    // INI open answer "".
    if (ReadableIni() == nullptr) {
        ScriptValue_SetReal(result, 0);
        return;
    }
    if (argc != 3 || !IsString(args[0]) || !IsString(args[1]) || !IsString(args[2])) {
        Error_Runtime("ini_read_string wrong type of arguments", false);
        ScriptValue_SetString(result, "");
        return;
    }
    ScriptValue_SetString(result, g_ini->ReadString(ScriptValue_Chars(args[0]), ScriptValue_Chars(args[1]),
                                                    ScriptValue_Chars(args[2])));
}

void F_IniReadReal(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // Arguments are checked first here; a missing INI is handled in Ini_ReadReal, which answers
    // the given default.
    if (argc != 3 || !IsString(args[0]) || !IsString(args[1]) || ScriptValue_Kind(args[2]) != kKindReal) {
        Error_Runtime("ini_read_real wrong type of arguments", false);
        ScriptValue_SetReal(result, 0);
        return;
    }
    ScriptValue_SetReal(result,
                        Ini_ReadReal(ScriptValue_Chars(args[0]), ScriptValue_Chars(args[1]), args[2].real));
}

void F_IniWriteString(ScriptValue &, CInstance *, CInstance *, int argc, ScriptValue *args) {
    // The INI is checked before the arguments, so with none open a bad call raises only the
    // missing-INI error.
    IniFile *ini = ReadableIni();
    if (ini == nullptr)
        return;
    if (argc != 3 || !IsString(args[0]) || !IsString(args[1]) || !IsString(args[2])) {
        Error_Runtime("Wrong argument types for ini_write_string", false);
        return;
    }
    ini->WriteString(ScriptValue_Chars(args[0]), ScriptValue_Chars(args[1]), ScriptValue_Chars(args[2]));
}

void F_IniWriteReal(ScriptValue &, CInstance *, CInstance *, int argc, ScriptValue *args) {
    if (ReadableIni() == nullptr)
        return;
    if (argc != 3 || !IsString(args[0]) || !IsString(args[1]) || ScriptValue_Kind(args[2]) != kKindReal) {
        Error_Runtime("Wrong argument types for ini_write_real", false);
        return;
    }
    Ini_WriteReal(ScriptValue_Chars(args[0]), ScriptValue_Chars(args[1]), args[2].real);
}

void F_IniKeyExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // With no INI open the result is left as it came in.
    if (IniFile *ini = ReadableIni())
        ScriptValue_SetReal(result,
                            ini->FindKey(ScriptValue_Chars(args[0]), ScriptValue_Chars(args[1])) ? 1 : 0);
}

void F_IniSectionExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    if (IniFile *ini = ReadableIni())
        ScriptValue_SetReal(result, ini->FindSection(ScriptValue_Chars(args[0])) ? 1 : 0);
}

void F_IniKeyDelete(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (IniFile *ini = ChangeableIni())
        ini->DeleteKey(ScriptValue_Chars(args[0]), ScriptValue_Chars(args[1]));
}

void F_IniSectionDelete(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    if (IniFile *ini = ChangeableIni())
        ini->DeleteSection(ScriptValue_Chars(args[0]));
}

// Registry builtins

void F_RegistryWriteString(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // The key is compared by SameKey, so "Volume" overwrites "volume".
    RegistryWrite(args[0], ScriptValue_Chars(args[1]));
}

void F_RegistryWriteReal(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // args[1] is read as a real without a kind check and stored as FixedText.
    RegistryWrite(args[0], FixedText(args[1].real));
}

void F_RegistryReadString(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    RegistryEntry *e = FindEntry(args[0]);
    ScriptValue_SetString(result, e != nullptr ? e->value.c_str() : "");
}

void F_RegistryReadReal(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    RegistryEntry *e = FindEntry(args[0]);
    // A missing key answers 0.0.
    ScriptValue_SetReal(result, e != nullptr ? CLocale_StrToD(e->value.c_str()) : 0.0);
}

void F_RegistryExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, FindEntry(args[0]) != nullptr ? 1 : 0);
}

// These registry variants never touch g_registry: reads answer "" or 0 and the writes and set-root
// answer 0.
void F_RegistryReadStringExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetString(result, "");
}

void F_RegistryReadRealExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, 0);
}

void F_RegistryExistsExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, 0);
}

void F_RegistryWriteStringExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, 0);
}

void F_RegistryWriteRealExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, 0);
}

void F_RegistrySetRoot(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, 0);
}
