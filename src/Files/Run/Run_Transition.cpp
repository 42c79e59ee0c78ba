// The transition table and step count.
#include "Files/Run/Run_Transition.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Platform/RealConvert.h"

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kTransitionKindLimit = 1000000;
constexpr int kBuiltInKinds = 21;

struct TransitionTable {
    std::vector<int32_t> functions;
    std::vector<std::optional<std::string>> names;
    int steps = 80;
};
TransitionTable g_transitions;

} // namespace

// Kinds outside 1 to 999999 are ignored. Growth fills new entries with function id -1 and no name;
// for example, kind 5 on an empty table gives 1005 entries. A null name clears any earlier name,
// but the id is still written.
void Transition_Set(int kind, const char *name, int32_t functionId) {
    if (kind <= 0 || kind >= kTransitionKindLimit)
        return;
    TransitionTable &t = g_transitions;
    if (static_cast<size_t>(kind) >= t.functions.size()) {
        t.functions.resize(static_cast<size_t>(kind) + 1000, -1);
        t.names.resize(static_cast<size_t>(kind) + 1000);
    }
    t.functions[kind] = functionId;
    if (name)
        t.names[kind] = name;
    else
        t.names[kind].reset();
}

bool Transition_Define(int kind, const char *scriptName) {
    int id = -1;
    // A null script name is looked up as an empty string. When the lookup fails or gives a
    // negative id, the table is left untouched.
    if (!Function_FindId(scriptName != nullptr ? scriptName : "", &id) || id < 0)
        return false;
    Transition_Set(kind, scriptName, id);
    return true;
}

bool TransFunctionExists(int kind) {
    // Answers from the built-in range alone, whatever the table holds; any other kind prints a
    // console line and reports false.
    if (kind >= 1 && kind <= kBuiltInKinds)
        return true;
    DebugConsole.Output("TransFunctionExists()\n");
    return false;
}

void Transition_SetSteps(int steps) {
    // Values below 1 become 1; for example, 0 or -5 give 1.
    g_transitions.steps = steps >= 1 ? steps : 1;
}

int Transition_GetSteps() {
    return g_transitions.steps;
}

void Transition_Free() {
    g_transitions = TransitionTable();
}

int32_t Transition_FunctionId(int kind) {
    // Kind 0 lies inside a grown table but Transition_Set never writes it, so it reads -1.
    if (kind < 0 || static_cast<size_t>(kind) >= g_transitions.functions.size())
        return -1;
    return g_transitions.functions[kind];
}

const char *Transition_Name(int kind) {
    if (kind < 0 || static_cast<size_t>(kind) >= g_transitions.names.size() || !g_transitions.names[kind])
        return nullptr;
    return g_transitions.names[kind]->c_str();
}

int32_t Transition_Capacity() {
    return static_cast<int32_t>(g_transitions.functions.size());
}
