// The compile and run fixture: builtins, argument variables, instances and captured output.
#include "Code_CompileTestSupport.h"

#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Phase.h"
#include "Files/Code/VM_Disassemble.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_String.h"
#include "Files/Code/VM_Verify.h"
#include "Files/Function/Function_Math.h"
#include "Files/Script/Script_Main.h"
#include "Files/Script/Script_Services.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Instances.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"
#include "ScriptEngineReset.h"

#include <charconv>
#include <cstring>
#include <memory>

namespace {

// Collects show_debug_message lines; SetUp clears it.
std::string g_output;
// Runtime errors from the VM error listener and from the tree path of RunEither.
std::vector<std::string> g_errors;

// Instances are opaque pointers to these.
struct TestInstance {
    CVariableList variables;
    int id = 0;
    int object = 0;
    bool destroyed = false;
    bool deactivated = false;
};

TestInstance *AsTest(CInstance *instance) {
    return reinterpret_cast<TestInstance *>(instance);
}

// self and other are not in any room list; Find checks them before the room.
TestInstance g_self;
TestInstance g_other;
// Owns every instance AddInstance makes. g_room and g_newInstances hold raw pointers into it, so
// TearDown clears those lists before it.
std::vector<std::unique_ptr<TestInstance>> g_made;
std::vector<CInstance *> g_room;         // the room's active list, in order
std::vector<CInstance *> g_newInstances; // the runner's new-instance list

// The room list and the object lists are the same instances; an object's list is the room's
// instances of that object, in room order.
class TestInstances : public IVariableInstances {
public:
    // A linear search over self, other, then the room. An instance held only in g_newInstances is
    // never found by id.
    CInstance *Find(int id) override {
        for (CInstance *instance :
             {reinterpret_cast<CInstance *>(&g_self), reinterpret_cast<CInstance *>(&g_other)})
            if (AsTest(instance)->id == id)
                return instance;
        for (CInstance *instance : g_room)
            if (AsTest(instance)->id == id)
                return instance;
        return nullptr;
    }
    // Room and Object both walk g_room, with Object skipping instances of other objects;
    // NewInstances walks g_newInstances, and any other list visits nothing. The walk ends as soon
    // as visit returns false.
    void Walk(InstanceList list, int objectIndex, InstanceVisitor visit, void *context) override {
        const std::vector<CInstance *> *from = list == InstanceList::NewInstances ? &g_newInstances : &g_room;
        if (list != InstanceList::Room && list != InstanceList::Object && list != InstanceList::NewInstances)
            return;
        // By index, so that instances the visit adds are seen, as the room's list sees them.
        for (size_t i = 0; i < from->size(); ++i) {
            CInstance *instance = (*from)[i];
            if (list == InstanceList::Object && AsTest(instance)->object != objectIndex)
                continue;
            if (!visit(instance, context))
                return;
        }
    }
    bool IsDestroyed(CInstance *instance) override { return AsTest(instance)->destroyed; }
    bool IsDeactivated(CInstance *instance) override { return AsTest(instance)->deactivated; }
    int ObjectIndex(CInstance *instance) override { return AsTest(instance)->object; }
    CVariableList *Variables(CInstance *instance) override { return &AsTest(instance)->variables; }
};

TestInstances g_instances;
CScriptVMServices g_services;

std::string Text(const ScriptValue &value) {
    return ScriptValue_Text(value);
}

// show_debug_message as the debug message console would show it.
void ShowDebugMessage(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    // Prints only the first argument, one line per call, each ending in a newline.
    g_output += Text(args[0]) + "\n";
}

// The argument variables of scripts, as the runner's built-in variables give them.
template <int Slot> bool GetArgumentSlot(CInstance *, int, ScriptValue &out) {
    // Argument N reads fixed slot N and copies it into out, whatever VM_ArgumentCount holds.
    ScriptValue_Copy(&out, &VM_ArgumentSlot(Slot));
    return true;
}
// The fold expression registers argument0 through argument(kArgumentSlotCount - 1), binding each
// getter to its slot and passing that slot's address.
template <int... Slots> void RegisterArgumentSlots(std::integer_sequence<int, Slots...>) {
    (Variable_RegisterBuiltin(("argument" + std::to_string(Slots)).c_str(), GetArgumentSlot<Slots>, nullptr,
                              &ArgumentSlots[Slots]),
     ...);
}
// The indexed form of argument accepts 0 up to VM_ArgumentCount - 1. With 2 arguments, index 2
// fails.
bool GetArgument(CInstance *, int index, ScriptValue &out) {
    if (index < 0 || index >= VM_ArgumentCount)
        return false;
    ScriptValue_Copy(&out, &VM_ArgumentSlot(index));
    return true;
}
bool GetArgumentCount(CInstance *, int, ScriptValue &out) {
    out.real = VM_ArgumentCount;
    return true;
}

// Listener installed in SetUp; each message becomes one entry of Errors().
void CollectError(const char *message, void *) {
    g_errors.emplace_back(message);
}

CInstance *AsInstance(TestInstance &instance) {
    return reinterpret_cast<CInstance *>(&instance);
}

} // namespace

std::string ValueText(const ScriptValue &value) {
    // Quotes strings, so the text "42" and the number 42 give different results.
    if (ScriptValue_Kind(value) == kKindString)
        return "\"" + Text(value) + "\"";
    return Text(value);
}

const std::string &CodeCompileTest::Output() {
    return g_output;
}

const std::vector<std::string> &CodeCompileTest::Errors() {
    return g_errors;
}

// Shutting the variables down before Variable_Init rebuilds the builtin table, so the argument
// builtins are registered afresh for each test, followed by the functions, constants, compiler and
// VM services.
void CodeCompileTest::SetUp() {
    g_output.clear();
    g_errors.clear();
    Variable_Shutdown();
    Variable_Init();
    RegisterArgumentSlots(std::make_integer_sequence<int, kArgumentSlotCount>());
    Variable_RegisterBuiltin("argument", GetArgument, nullptr);
    Variable_RegisterBuiltin("argument_count", GetArgumentCount, nullptr);
    Variable_SetInstances(&g_instances);
    g_self.variables.Clear();
    g_other.variables.Clear();
    // self takes kFirstInstanceId and keeps object 0. other takes the next id and object 1, which
    // is where AddInstance ids continue from.
    g_self.id = kFirstInstanceId;
    g_other.id = kFirstInstanceId + 1;
    g_other.object = 1;
    self = AsInstance(g_self);
    other = AsInstance(g_other);

    Function_Shutdown();
    Math_RegisterBuiltins();
    Function_Add("show_debug_message", ShowDebugMessage, 1);
    Function_SetLookups({Script_Find});
    Code_Constant_Init(false);
    Code_InstallCompiler();
    VM_SetServices(&g_services);
    VM_ClearStrings();
    Script_Clear();
    Code_UseVM = 1;
    Code_NativeCode = 0;
    Code_ErrorFlag = 0;
    VM_CaptureErrors = true;
    // VM errors are collected into g_errors instead of going elsewhere.
    VM_SetErrorListener(CollectError, nullptr);
    GameQuitting = 0;
}

// Clears the room and new-instance lists before g_made, so neither list is left pointing at freed
// instances. The error text and flags are reset for the next test.
void CodeCompileTest::TearDown() {
    Script_Clear();
    ResetScriptEngine();
    g_self.variables.Clear();
    g_other.variables.Clear();
    g_room.clear();
    g_newInstances.clear();
    g_made.clear();
    Variable_SetInstances(nullptr);
    Variable_Shutdown();
    Code_ClearArguments();
    VM_ClearStrings();
    MemoryManager::Free(Code_ErrorText);
    Code_ErrorText = nullptr;
    Code_ErrorFlag = 0;
    Code_NativeCode = 0;
    GameQuitting = 0;
}

// On a compile failure, the error text is added to the test failure and null is returned, so
// callers ASSERT_TRUE the pointer. Code with no bytecode, such as an empty program, is not
// verified.
std::unique_ptr<CCode> CodeCompileTest::Compile(const char *text, bool expression, const char *name) {
    auto code = std::make_unique<CCode>(text, expression);
    if (!code->Compile(name)) {
        ADD_FAILURE() << "compile of " << text << ":\n" << (Code_ErrorText != nullptr ? Code_ErrorText : "");
        return nullptr;
    }
    // Everything our compiler writes must pass the check that bytecode from a file must pass.
    std::string refused;
    if (code->Code() != nullptr && !VM_VerifyCode(code->Code()->Data(), code->Code()->Size(), refused))
        ADD_FAILURE() << "refused bytecode of " << text << ":\n" << refused;
    return code;
}

ScriptValue CodeCompileTest::Run(CCode &code) {
    ScriptValue result{};
    // Passes the code's name, debug buffer and debug source along with the bytecode; result starts
    // zeroed.
    VM_Execute(code.Name(), self, other, code.Code(), &result, code.Debug(), code.DebugSource());
    return result;
}

ScriptValue CodeCompileTest::RunEither(CCode &code) {
    // Chooses the path by the current value of Code_UseVM, which matches the compile-time path
    // only if the caller has not changed it since.
    if (Code_UseVM != 0)
        return Run(code);
    ScriptValue result{};
    // On failure, the error text is recorded and Code_ErrorFlag is cleared, so the next compile or
    // run starts without the flag.
    if (!Code_ExecuteCode(self, other, &code, &result)) {
        g_errors.emplace_back(Code_ErrorText != nullptr ? Code_ErrorText : "");
        Code_ErrorFlag = 0;
    }
    return result;
}

CInstance *CodeCompileTest::AddInstance(int object, bool toRoom) {
    g_made.push_back(std::make_unique<TestInstance>());
    TestInstance &made = *g_made.back();
    // Ids continue after self and other: the first instance made gets kFirstInstanceId + 2, the
    // second gets + 3.
    made.id = kFirstInstanceId + 2 + int(g_made.size()) - 1;
    made.object = object;
    CInstance *instance = reinterpret_cast<CInstance *>(&made);
    (toRoom ? g_room : g_newInstances).push_back(instance);
    return instance;
}

int CodeCompileTest::InstanceId(CInstance *instance) {
    return AsTest(instance)->id;
}

void CodeCompileTest::SetFlags(CInstance *instance, bool destroyed, bool deactivated) {
    AsTest(instance)->destroyed = destroyed;
    AsTest(instance)->deactivated = deactivated;
}

// Copies the variable out with index -1, keeps its real field and frees the copy.
double CodeCompileTest::RealOf(CInstance *instance, const char *name) {
    ScriptValue value{};
    AsTest(instance)->variables.GetVar(Variable_FindByName(name), -1, &value);
    const double real = value.real;
    ScriptValue_Free(&value);
    return real;
}

const std::vector<CInstance *> &CodeCompileTest::Room() {
    return g_room;
}

double CodeCompileTest::SelfReal(const char *name) {
    ScriptValue value{};
    g_self.variables.GetVar(Variable_FindByName(name), -1, &value);
    double real = value.real;
    ScriptValue_Free(&value);
    return real;
}

std::string CodeCompileTest::SelfText(const char *name) {
    ScriptValue value{};
    g_self.variables.GetVar(Variable_FindByName(name), -1, &value);
    // Converted through ScriptValue_Text before the copy is freed.
    std::string text = Text(value);
    ScriptValue_Free(&value);
    return text;
}
