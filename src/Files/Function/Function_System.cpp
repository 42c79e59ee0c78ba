// File-system, program and parameter builtins: listing files by mask, attributes, file-name
// parts, folders, starting programs, the command line and the environment.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_File_Builtins.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/IO/IO_SafePath.h"
#include "Files/Support/Support_File.h"
#include "Host/Host_Files.h"
#include "Host/Host_Process.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Attribute bits as the original platform's find functions reported them.
constexpr int kReadOnly = 1, kHidden = 2, kSystem = 4, kFolder = 16, kArchive = 32;
constexpr int kAttributeMask = 0x37;
constexpr size_t kParameterLimit = 1023; // bytes of one command-line word

struct FindList {
    std::vector<std::string> names;
    size_t index = 0;
    bool found = false;
};
FindList g_find;

std::vector<std::string> g_parameters;
void (*g_pump)() = nullptr;

const char *NameOf(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindString ? ScriptValue_Chars(v) : nullptr;
}

void ReturnText(ScriptValue &result, const std::string &text) {
    ScriptValue_SetString(result, text.c_str(), text.size());
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// '*' any run, '?' any one character; letters match in either case, as on the original
// platform's file systems.
bool Matches(const char *pattern, const char *name) {
    const char *star = nullptr;
    const char *resume = nullptr;
    while (*name != 0) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern != 0 && Lower(*pattern) == Lower(*name))) {
            pattern++;
            name++;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        pattern++;
    return *pattern == 0;
}

// Decided here: a folder is 16, a plain file carries the archive bit 32, a device or other
// special file the system bit 4; a name starting with '.' is hidden; a file its owner may not
// write is read-only. -1 when nothing is there.
int Attributes(const std::string &path) {
    HostPathKind kind = Host_GetPathKind(path);
    if (kind == HostPathKind::Missing)
        return -1;
    int bits = kind == HostPathKind::Directory ? kFolder : kind == HostPathKind::File ? kArchive : kSystem;
    std::string name = File_GetName(path.c_str());
    if (!name.empty() && name[0] == '.')
        bits |= kHidden;
    if (Host_IsReadOnly(path))
        bits |= kReadOnly;
    return bits;
}

// Adds the entries of one resolved mask that pass the attribute test. Entries are taken in
// byte order of their lower-case names, close to the order the original platform listed them.
void Scan(const std::string &mask, int attr) {
    if (mask.empty())
        return;
    size_t cut = mask.find_last_of('/');
    std::string folder = cut == 0 ? std::string("/") : mask.substr(0, cut);
    std::string pattern = mask.substr(cut + 1);
    if (pattern == "*.*") // the original platform's "every name", with or without a dot
        pattern = "*";
    std::vector<std::string> names;
    Host_ListDirectory(folder, names);
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return Lower(x) < Lower(y); });
    });
    for (const std::string &name : names) {
        if (!Matches(pattern.c_str(), name.c_str()))
            continue;
        int a = Attributes(folder + "/" + name);
        if (a < 0)
            continue;
        bool keep = (a & kFolder) != 0 ? (attr & kFolder) != 0
                                       : (attr & ~kFolder) == 0 || (a & attr & kAttributeMask) != 0;
        if (keep && std::find(g_find.names.begin(), g_find.names.end(), name) == g_find.names.end())
            g_find.names.push_back(name);
    }
}

// The original platform's path splitting: both separators count.
size_t NameStart(const std::string &name) {
    size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? 0 : cut + 1;
}

// The part before the last backslash, or before the last slash when there is none.
bool SplitAtSeparator(const char *name, std::string *before, std::string *after) {
    std::string text = name;
    size_t cut = text.rfind('\\');
    if (cut == std::string::npos)
        cut = text.rfind('/');
    if (cut == std::string::npos) {
        *before = "";
        *after = text;
        return false;
    }
    *before = text.substr(0, cut);
    *after = text.substr(cut + 1);
    return true;
}

bool IsWebAddress(const char *text) {
    auto starts = [&](const char *prefix) {
        size_t n = std::strlen(prefix);
        for (size_t i = 0; i < n; i++)
            if (text[i] == 0 || Lower(text[i]) != prefix[i])
                return false;
        return true;
    };
    return starts("http://") || starts("https://");
}

// The program to start: a plain name is looked for in the bundle first, as the original
// platform looked in the program's own folder first, then along PATH.
std::string ProgramPath(const char *program) {
    std::string name = program;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (!name.empty() && name.find('/') == std::string::npos) {
        std::string bundled = LoadSave_GetBundleDirectory() + name;
        if (Host_GetPathKind(bundled) == HostPathKind::File)
            return bundled;
    }
    return name;
}

bool Start(std::vector<std::string> argv, int64_t *pid) {
    return Host_SpawnProcess(argv, pid) == 0;
}

} // namespace

void File_SetParameters(int argc, const char *const *argv) {
    g_parameters.clear();
    for (int i = 0; i < argc && argv != nullptr; i++)
        g_parameters.emplace_back(argv[i] != nullptr ? argv[i] : "");
}

void File_SetMessagePump(void (*pump)()) {
    g_pump = pump;
}

std::vector<std::string> File_SplitCommandLine(const char *text) {
    std::vector<std::string> words;
    if (text == nullptr)
        return words;
    const char *p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p == 0)
            break;
        std::string word;
        bool quoted = false;
        while (*p != 0 && (quoted || (*p != ' ' && *p != '\t'))) {
            size_t slashes = 0;
            while (*p == '\\') {
                slashes++;
                p++;
            }
            if (*p == '"') {
                word.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    word += '"';
                } else if (quoted && p[1] == '"') {
                    word += '"'; // "" inside quotes is one quote
                    p++;
                } else {
                    quoted = !quoted;
                }
                p++;
            } else {
                word.append(slashes, '\\');
                if (*p != 0 && (quoted || (*p != ' ' && *p != '\t')))
                    word += *p++;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

// Listing files

void F_FileFindFirst(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    g_find = FindList{};
    ScriptValue_SetString(result, "");
    const char *mask = NameOf(args[0]);
    if (mask == nullptr)
        return;
    int attr = Real_RoundInt32(args[1].real);
    Scan(LoadSave_SafeSavePath(mask), attr);
    Scan(LoadSave_SafeBundlePath(mask), attr);
    if (!g_find.names.empty()) {
        g_find.found = true;
        ScriptValue_SetString(result, g_find.names[0].c_str());
    }
}

void F_FileFindNext(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    if (g_find.found && g_find.index + 1 < g_find.names.size()) {
        g_find.index++;
        ScriptValue_SetString(result, g_find.names[g_find.index].c_str());
    } else {
        g_find.index = g_find.names.size();
        ScriptValue_SetString(result, "");
    }
}

void F_FileFindClose(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    g_find = FindList{};
}

void F_FileAttributes(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *name = NameOf(args[0]);
    int bits = -1;
    if (name != nullptr) {
        bits = Attributes(LoadSave_SafeSavePath(name));
        if (bits < 0)
            bits = Attributes(LoadSave_SafeBundlePath(name));
    }
    ScriptValue_SetReal(result, bits < 0 ? 0 : bits & kAttributeMask);
}

// File-name parts

void F_FilenameName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::string before, after;
    SplitAtSeparator(ScriptValue_Chars(args[0]), &before, &after);
    ReturnText(result, after);
}

void F_FilenamePath(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::string before, after;
    SplitAtSeparator(ScriptValue_Chars(args[0]), &before, &after);
    ReturnText(result, before);
}

void F_FilenameDir(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::string before, after;
    SplitAtSeparator(ScriptValue_Chars(args[0]), &before, &after);
    if (!before.empty() && (before.back() == '\\' || before.back() == '/'))
        before.pop_back();
    ReturnText(result, before);
}

void F_FilenameDrive(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::string name = ScriptValue_Chars(args[0]);
    ReturnText(result, name.size() >= 2 && name[1] == ':' ? name.substr(0, 2) : std::string());
}

void F_FilenameExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::string name = ScriptValue_Chars(args[0]);
    size_t dot = name.rfind('.');
    ReturnText(result, dot != std::string::npos && dot >= NameStart(name) ? name.substr(dot) : std::string());
}

void F_FilenameChangeExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::string name = ScriptValue_Chars(args[0]);
    std::string ext = ScriptValue_Chars(args[1]);
    if (name.empty() || ext.empty()) {
        ScriptValue_SetString(result, "");
        return;
    }
    size_t dot = name.rfind('.');
    ReturnText(result, dot != std::string::npos ? name.substr(0, dot) + ext : name + "." + ext);
}

// Folders

void F_DirectoryExists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *name = NameOf(args[0]);
    bool exists = name != nullptr && (Directory_Exists(LoadSave_SafeSavePath(name).c_str()) ||
                                      Directory_Exists(LoadSave_SafeBundlePath(name).c_str()));
    ScriptValue_SetReal(result, exists ? 1 : 0);
}

void F_DirectoryCreate(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::string path = LoadSave_SafeSavePath(NameOf(args[0]));
    if (!path.empty())
        Directory_Create(path.c_str());
    ScriptValue_SetReal(result, 0);
}

// Programs: started with an argument vector, never through a shell, so that no text a script
// hands over can become a command of its own.

void F_ExecuteProgram(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *program = ScriptValue_Chars(args[0]);
    std::vector<std::string> argv = File_SplitCommandLine(ScriptValue_Chars(args[1]));
    argv.insert(argv.begin(), ProgramPath(program));
    int64_t pid = 0;
    if (!Start(std::move(argv), &pid)) {
        DebugConsole.Output("Cannot execute %s\n", program);
        ScriptValue_SetReal(result, -1);
        return;
    }
    if (args[2].real >= 0.5) {
        while (Host_ProcessRunning(pid)) {
            if (g_pump != nullptr)
                g_pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ScriptValue_SetReal(result, 0);
}

// A web address opens in the desktop's browser; anything else is started as a program. Other
// documents and other schemes are not opened: their handlers could run anything.
void F_ExecuteShell(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *file = ScriptValue_Chars(args[0]);
    std::vector<std::string> argv;
    if (IsWebAddress(file)) {
        argv = {"xdg-open", file};
    } else if (std::strchr(file, ':') == nullptr) {
        argv = File_SplitCommandLine(ScriptValue_Chars(args[1]));
        argv.insert(argv.begin(), ProgramPath(file));
    }
    if (argv.empty() || !Start(std::move(argv), nullptr)) {
        DebugConsole.Output("Cannot execute %s\n", file);
        ScriptValue_SetReal(result, -1);
        return;
    }
    ScriptValue_SetReal(result, 0);
}

// The command line and the environment

void F_ParameterCount(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, static_cast<double>(g_parameters.size()));
}

void F_ParameterString(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    int32_t n = Real_RoundInt32(args[0].real);
    if (n < 0 || static_cast<size_t>(n) >= g_parameters.size()) {
        ScriptValue_SetString(result, "");
        return;
    }
    std::string word = g_parameters[static_cast<size_t>(n)];
    if (word.size() > kParameterLimit) {
        size_t cut = kParameterLimit;
        while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
            cut--; // never half a character
        word.resize(cut);
    }
    ReturnText(result, word);
}

void F_EnvironmentGetVariable(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const char *name = NameOf(args[0]);
    const char *value = name != nullptr && name[0] != 0 ? std::getenv(name) : nullptr;
    ScriptValue_SetString(result, value != nullptr ? value : "");
}
