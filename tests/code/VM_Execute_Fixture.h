// Test helpers of the interpreter: an assembler over the bytecode writer, fake instances, fake
// scripts and extensions, and a fixture that collects runtime errors and checks for leaks.
#pragma once

#include "Files/Base/Console.h"
#include "Files/Base/Dialog.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_State.h"
#include "Files/Code/VM_String.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Instances.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Writes bytecode by mnemonic. Targets of push.v and pop name the operand; an instance id is
// written as id - 100000 with the instance flag, as the code generator does.
class Asm {
public:
    VMWriteBuffer buffer{16};

    uint32_t Here() const { return buffer.Size(); }

    Asm &Op(uint8_t opcode, uint8_t type1 = 0, uint8_t type2 = 0, uint16_t operand = 0) {
        buffer.Write(VMInstruction::Make(opcode, type1, type2, operand).word);
        return *this;
    }
    Asm &PushE(int16_t value) { return Op(VMOp_Push, VMType_ShortConst, 0, uint16_t(value)); }
    Asm &PushI(int32_t value) { return Word(VMOp_Push, VMType_Int, 0, 0, uint32_t(value)); }
    Asm &PushB(bool value) { return Word(VMOp_Push, VMType_Bool, 0, 0, value ? 1 : 0); }
    Asm &PushS(uint32_t stringIndex) { return Word(VMOp_Push, VMType_String, 0, 0, stringIndex); }
    Asm &PushD(double value) {
        Op(VMOp_Push, VMType_Double);
        buffer.WriteDouble(value);
        return *this;
    }
    // A real as a whole value, the usual right-hand side of a store.
    Asm &PushReal(int16_t value) { return PushE(value).Conv(VMType_Int, VMType_Variable); }

    Asm &PushV(int32_t target, int id, bool indexed = false) {
        return Word(VMOp_Push, VMType_Variable, 0, TargetOperand(target),
                    VariableWord(target, id, indexed, true));
    }
    // push.v with the target (and the index, when indexed) taken from the stack.
    Asm &PushVFromStack(int id, bool indexed = false) {
        return Word(VMOp_Push, VMType_Variable, 0, 0, VariableWord(0, id, indexed, false));
    }
    Asm &PopV(int32_t target, int id, bool indexed = false) {
        return Pop(VMType_Variable, VMType_Variable, target, id, indexed);
    }
    Asm &Pop(uint8_t form, uint8_t type, int32_t target, int id, bool indexed = false) {
        return Word(VMOp_Pop, form, type, TargetOperand(target), VariableWord(target, id, indexed, true));
    }
    Asm &PopFromStack(uint8_t form, uint8_t type, int id, bool indexed = false) {
        return Word(VMOp_Pop, form, type, 0, VariableWord(0, id, indexed, false));
    }

    Asm &Conv(uint8_t from, uint8_t to) { return Op(VMOp_Conv, from, to); }
    Asm &Call(uint16_t argc, int32_t id) { return Word(VMOp_Call, VMType_Int, 0, argc, uint32_t(id)); }
    Asm &Ret() { return Op(VMOp_Ret, VMType_Variable); }
    Asm &Exit() { return Op(VMOp_Exit, VMType_Int); }
    Asm &Popz(uint8_t type) { return Op(VMOp_Popz, type); }
    Asm &Dup(uint8_t type, uint16_t n = 0) { return Op(VMOp_Dup, type, 0, n); }

    // A branch to an earlier position, or to one that Bind fills in later.
    Asm &Branch(uint8_t opcode, int32_t wordOffset) {
        buffer.Write(VMInstruction::Branch(opcode, wordOffset).word);
        return *this;
    }
    Asm &BranchBack(uint8_t opcode, uint32_t target) {
        return Branch(opcode, (int32_t(target) - int32_t(Here())) / 4);
    }
    Asm &BranchForward(uint8_t opcode, uint32_t &fixup) {
        fixup = Here();
        return Branch(opcode, 0);
    }
    void Bind(uint32_t fixup) {
        VMInstruction branch{buffer.WordAt(fixup)};
        buffer.PatchWord(fixup, branch.WithOffset((int32_t(Here()) - int32_t(fixup)) / 4).word);
    }

private:
    Asm &Word(uint8_t opcode, uint8_t type1, uint8_t type2, uint16_t operand, uint32_t immediate) {
        buffer.Write(VMInstruction::Make(opcode, type1, type2, operand).word, immediate);
        return *this;
    }
    static uint16_t TargetOperand(int32_t target) {
        return uint16_t(target >= VMTarget_FirstInstanceId ? target - VMTarget_FirstInstanceId : target);
    }
    static uint32_t VariableWord(int32_t target, int id, bool indexed, bool inOperand) {
        uint32_t word = uint32_t(id) & VMVariableWord::IdMask;
        if (inOperand)
            word |= VMVariableWord::TargetInOperand;
        if (inOperand && target >= VMTarget_FirstInstanceId)
            word |= VMVariableWord::InstanceTarget;
        if (!indexed)
            word |= VMVariableWord::NoIndex;
        return word;
    }
};

// A test instance: the interpreter only sees it as an opaque CInstance pointer.
struct FakeInstance {
    int id = 0;
    int object = 0;
    bool destroyed = false;
    CVariableList variables;
};

inline CInstance *AsInstance(FakeInstance *fake) {
    return reinterpret_cast<CInstance *>(fake);
}
inline FakeInstance *AsFake(CInstance *instance) {
    return reinterpret_cast<FakeInstance *>(instance);
}

// The runner's instances: every instance is in the room list and in its object's list.
class FakeInstances : public IVariableInstances {
public:
    std::vector<std::unique_ptr<FakeInstance>> all;

    FakeInstance *Make(int object) {
        all.push_back(std::make_unique<FakeInstance>());
        all.back()->id = VMTarget_FirstInstanceId + int(all.size()) - 1;
        all.back()->object = object;
        return all.back().get();
    }
    CInstance *Find(int id) override {
        for (auto &fake : all)
            if (fake->id == id)
                return AsInstance(fake.get());
        return nullptr;
    }
    void Walk(InstanceList list, int objectIndex, InstanceVisitor visit, void *context) override {
        if (list != InstanceList::Room && list != InstanceList::Object)
            return;
        for (auto &fake : all)
            if ((list == InstanceList::Room || fake->object == objectIndex) &&
                !visit(AsInstance(fake.get()), context))
                return;
    }
    bool IsDestroyed(CInstance *i) override { return AsFake(i)->destroyed; }
    int ObjectIndex(CInstance *i) override { return AsFake(i)->object; }
    CVariableList *Variables(CInstance *i) override { return &AsFake(i)->variables; }
};

// Scripts by index, extension function 0 (gives its argument count), and the message pump.
class FakeServices : public IVMServices {
public:
    std::vector<VMScriptCode> scripts;
    std::vector<int> extensionCalls;
    int pumps = 0;
    uint32_t branchCountAtPump = 0;
    bool stopAtPump = false; // the pump stops the run, as the debugger's pause does

    const VMScriptCode *FindScript(int index) override {
        return index >= 0 && size_t(index) < scripts.size() ? &scripts[size_t(index)] : nullptr;
    }
    bool CallExtension(int id, CInstance *, CInstance *, int argc, ScriptValue *,
                       ScriptValue &result) override {
        extensionCalls.push_back(id);
        if (id != 0)
            return false;
        result.real = argc;
        return true;
    }
    void ProcessMessages() override {
        ++pumps;
        branchCountAtPump = VM_BranchCount;
        if (stopAtPump)
            VM_ErrorWithFrame(VM_CurrentState, "stopped at the pump");
    }
};

// Every test runs with errors captured (listed in `errors`), fresh variable tables, self and
// other instances (objects 0 and 1), no builtins but those it adds, and must give back every
// block it took.
class VMExecuteTest : public ::testing::Test {
protected:
    FakeInstances instances;
    FakeServices services;
    FakeInstance *self = nullptr;
    FakeInstance *other = nullptr;
    std::vector<std::string> errors;
    std::string debugLines;

    void SetUp() override {
        m_blocks = MemoryManager::BlocksInUse();
        Variable_UnsetIsError = 0;
        Variable_Init();
        Variable_SetInstances(&instances);
        VM_SetServices(&services);
        VM_CaptureErrors = true;
        VM_SetErrorListener([](const char *message,
                               void *t) { static_cast<VMExecuteTest *>(t)->errors.emplace_back(message); },
                            this);
        Console_SetQuiet(true);
        Console_SetListener(
            [](const tagIConsole *console, const char *text, void *t) {
                if (console == &DebugConsole)
                    static_cast<VMExecuteTest *>(t)->debugLines += text;
            },
            this);
        Dialog_ScriptedBackend().Reset();
        VM_BranchCount = 0;
        VM_Trace = false;
        VM_ArgumentCount = 0;
        Code_ErrorFlag = 0;
        self = instances.Make(0);
        other = instances.Make(1);
    }

    void TearDown() override {
        EXPECT_EQ(VM_CallDepth, 0);
        instances.all.clear();
        Variable_SetInstances(nullptr);
        VM_SetServices(nullptr);
        VM_SetErrorListener(nullptr, nullptr);
        VM_CaptureErrors = false;
        VM_Trace = false;
        Console_SetListener(nullptr, nullptr);
        Console_SetQuiet(false);
        Code_ErrorFlag = 0;
        Variable_UnsetIsError = 0;
        Function_Shutdown();
        Variable_Shutdown();
        Code_ClearArguments();
        VM_ClearStrings();
        VM_FreeLocals();
        EXPECT_EQ(MemoryManager::BlocksInUse(), m_blocks) << "blocks leaked";
    }

    // Runs code as the run at depth 0 for self and other; the caller frees the result.
    ScriptValue Run(Asm &code, const char *name = "main") {
        ScriptValue result;
        VM_Execute(name, AsInstance(self), AsInstance(other), &code.buffer, &result, nullptr, nullptr);
        return result;
    }
    double RunReal(Asm &code) {
        ScriptValue result = Run(code);
        EXPECT_EQ(ScriptValue_Kind(result), kKindReal);
        ScriptValue_Free(&result);
        return result.real;
    }

    // Adds a script whose code is the assembler's; its index is the script's.
    int AddScript(Asm &code, const char *name) {
        services.scripts.push_back({name, &code.buffer, nullptr, nullptr});
        VM_ForgetScripts(); // the records may have moved
        return VM_ScriptIdBase + int(services.scripts.size()) - 1;
    }

    static int Id(const char *name) { return Variable_FindOrAddUser(name); }

    static double Read(CVariableList &list, int id) {
        ScriptValue value;
        EXPECT_TRUE(list.GetVar(id, kWholeValue, &value));
        double real = value.real;
        ScriptValue_Free(&value);
        return real;
    }

private:
    uint32_t m_blocks = 0;
};
