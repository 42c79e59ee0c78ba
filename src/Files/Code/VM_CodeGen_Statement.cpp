// The code generator's statements: assignments, control flow, with and switch.
#include "Files/Code/Code_Phase.h"
#include "Files/Code/VM_CodeGen.h"
#include "Files/Variable/Variable_Main.h"

// Sets the targets of break and continue for one construct and restores the enclosing ones when
// the construct's code is done. A switch sets only break: continue still reaches the loop around.
class VMCodeGen::LoopLabels {
public:
    LoopLabels(VMCodeGen &gen, CodeLabel *continueLabel, CodeLabel *breakLabel)
        : m_gen(gen), m_continue(gen.m_continue), m_break(gen.m_break),
          m_continueSwitchDepth(gen.m_continueSwitchDepth) {
        if (continueLabel != nullptr) {
            gen.m_continue = continueLabel;
            gen.m_continueSwitchDepth = gen.m_switchValues.size();
        }
        gen.m_break = breakLabel;
    }
    ~LoopLabels() {
        m_gen.m_continue = m_continue;
        m_gen.m_break = m_break;
        m_gen.m_continueSwitchDepth = m_continueSwitchDepth;
    }
    LoopLabels(const LoopLabels &) = delete;
    LoopLabels &operator=(const LoopLabels &) = delete;

private:
    VMCodeGen &m_gen;
    CodeLabel *m_continue;
    CodeLabel *m_break;
    size_t m_continueSwitchDepth;
};

void VMCodeGen::GenerateStatement(const CodeNode &node) {
    MarkPosition(node.position);
    switch (node.kind) {
    case Node_List:
        for (int32_t i = 0; i < node.childCount; ++i)
            GenerateStatement(node.children[i]);
        break;
    case Node_Call:
        GenerateCall(node);
        Emit(VMOp_Popz, PopType());
        break;
    case Node_Assignment:
        GenerateAssignment(node);
        break;
    case Node_If:
        GenerateIf(node);
        break;
    case Node_While:
        GenerateWhile(node);
        break;
    case Node_DoUntil:
        GenerateDoUntil(node);
        break;
    case Node_For:
        GenerateFor(node);
        break;
    case Node_Repeat:
        GenerateRepeat(node);
        break;
    case Node_With:
        GenerateWith(node);
        break;
    case Node_Switch:
        GenerateSwitch(node);
        break;
    case Node_Break:
        GenerateBreak();
        break;
    case Node_Continue:
        GenerateContinue();
        break;
    case Node_Exit:
        GenerateExit();
        break;
    case Node_Return:
        GenerateReturn(node);
        break;
    case Node_GlobalVar:
        GenerateGlobalVar(node);
        break;
    default:
        break; // var, labels outside a switch and empty statements emit nothing
    }
}

void VMCodeGen::GenerateAssignment(const CodeNode &node) {
    const CodeNode &target = node.children[0];
    const CodeNode &value = node.children[1];
    uint8_t opcode = 0;
    bool bitwise = false;
    switch (node.id) {
    case Token_AddAssign:
        opcode = VMOp_Add;
        break;
    case Token_SubtractAssign:
        opcode = VMOp_Sub;
        break;
    case Token_MultiplyAssign:
        opcode = VMOp_Mul;
        break;
    case Token_DivideAssign:
        opcode = VMOp_Div;
        break;
    case Token_OrAssign:
        opcode = VMOp_Or;
        bitwise = true;
        break;
    case Token_AndAssign:
        opcode = VMOp_And;
        bitwise = true;
        break;
    case Token_XorAssign:
        opcode = VMOp_Xor;
        bitwise = true;
        break;
    default: // "=" and ":="
        GenerateNode(value);
        GeneratePopVariable(target, TopType());
        return;
    }
    GeneratePushVariable(target);
    GenerateNode(value);
    uint8_t type = TopType();
    if (bitwise ? type != VMType_Int && type != VMType_Int64 : type == VMType_Bool)
        ConvertTo(VMType_Int);
    Emit2(opcode, PopType(), VMType_Variable);
    PopType();
    PushType(VMType_Variable);
    GeneratePopVariable(target, VMType_Variable);
}

// Without an else part, Else is placed with End: the condition's branch must land somewhere.
void VMCodeGen::GenerateIf(const CodeNode &node) {
    CodeLabel end("End");
    CodeLabel otherwise("Else");
    GenerateConditionBranch(node.children[0], VMOp_Bf, otherwise);
    GenerateStatement(node.children[1]);
    if (node.childCount > 2) {
        EmitBranch(VMOp_B, end);
        PlaceLabel(otherwise);
        GenerateStatement(node.children[2]);
    } else {
        PlaceLabel(otherwise);
    }
    PlaceLabel(end);
}

void VMCodeGen::GenerateWhile(const CodeNode &node) {
    CodeLabel end("End");
    CodeLabel repeat("Repeat");
    LoopLabels labels(*this, &repeat, &end);
    PlaceLabel(repeat);
    GenerateConditionBranch(node.children[0], VMOp_Bf, end);
    GenerateStatement(node.children[1]);
    EmitBranch(VMOp_B, repeat);
    PlaceLabel(end);
}

// continue goes to the test, after the body.
void VMCodeGen::GenerateDoUntil(const CodeNode &node) {
    CodeLabel end("End");
    CodeLabel repeat("Repeat");
    CodeLabel test("Test");
    LoopLabels labels(*this, &test, &end);
    PlaceLabel(repeat);
    GenerateStatement(node.children[0]);
    PlaceLabel(test);
    MarkPosition(node.children[1].position);
    GenerateConditionBranch(node.children[1], VMOp_Bf, repeat);
    PlaceLabel(end);
}

void VMCodeGen::GenerateFor(const CodeNode &node) {
    CodeLabel end("End");
    CodeLabel repeat("Repeat");
    CodeLabel start("Start");
    GenerateStatement(node.children[0]);
    LoopLabels labels(*this, &repeat, &end);
    PlaceLabel(start);
    MarkPosition(node.children[1].position);
    GenerateConditionBranch(node.children[1], VMOp_Bf, end);
    GenerateStatement(node.children[3]);
    PlaceLabel(repeat);
    GenerateStatement(node.children[2]);
    EmitBranch(VMOp_B, start);
    PlaceLabel(end);
}

// The count stays on the value stack while the body runs; continue counts the pass.
void VMCodeGen::GenerateRepeat(const CodeNode &node) {
    CodeLabel end("End");
    CodeLabel repeat("Repeat");
    CodeLabel next("Next");
    GenerateNode(node.children[0]);
    ConvertUnless(VMType_Int);
    Emit(VMOp_Dup, VMType_Int);
    PushType(VMType_Int);
    EmitPushInt(0);
    EmitIntOperation(VMOp_Sle);
    EmitBranch(VMOp_Bt, end);
    {
        LoopLabels labels(*this, &next, &end);
        PlaceLabel(repeat);
        GenerateStatement(node.children[1]);
        PlaceLabel(next);
        EmitPushInt(1);
        EmitIntOperation(VMOp_Sub);
        Emit(VMOp_Dup, VMType_Int);
        PushType(VMType_Int);
        ConvertTo(VMType_Bool);
        EmitBranch(VMOp_Bt, repeat);
    }
    PlaceLabel(end);
    Emit(VMOp_Popz, PopType());
}

// A break leaves through End, whose popenv ends the environment; the normal way out skips it.
void VMCodeGen::GenerateWith(const CodeNode &node) {
    CodeLabel end("End");
    CodeLabel popEnv("PopEnv");
    CodeLabel start("Start");
    GenerateNode(node.children[0]);
    ConvertUnless(VMType_Int);
    {
        LoopLabels labels(*this, &popEnv, &end);
        EmitBranch(VMOp_PushEnv, popEnv);
        PlaceLabel(start);
        GenerateStatement(node.children[1]);
        PlaceLabel(popEnv);
        EmitBranch(VMOp_PopEnv, start);
    }
    if (end.uses >= 1) {
        CodeLabel cleanUp("CleanUpEnd");
        EmitBranch(VMOp_B, cleanUp);
        PlaceLabel(end);
        m_code->Write(VM_WithBreakOutWord);
        PlaceLabel(cleanUp);
    } else {
        PlaceLabel(end);
    }
}

// The tests run first, in source order, each on a copy of the value; then the body, with each
// label placed before the next statement that is not a label. Decided here: labels with no
// statement after them go to the end, where the value is dropped.
void VMCodeGen::GenerateSwitch(const CodeNode &node) {
    CodeLabel end("End");
    GenerateNode(node.children[0]);
    uint8_t type = TopType();
    m_switchValues.push_back(type);
    LoopLabels labels(*this, nullptr, &end);

    std::vector<CodeLabel> clauses;
    for (int32_t i = 1; i < node.childCount; ++i) {
        const CodeNode &label = node.children[i];
        if (label.kind == Node_Case || label.kind == Node_ConstantCase) {
            Emit(VMOp_Dup, type);
            PushType(type);
            GenerateNode(label.children[0]);
            uint8_t caseType = PopType();
            PopType();
            Emit2(VMOp_Seq, caseType, type);
            PushType(VMType_Bool);
            clauses.emplace_back("Switch Clause");
            EmitBranch(VMOp_Bt, clauses.back());
        } else if (label.kind == Node_Default) {
            clauses.emplace_back("Switch Default");
            EmitBranch(VMOp_B, clauses.back());
        }
    }
    EmitBranch(VMOp_B, end);

    size_t placed = 0;
    size_t met = 0;
    for (int32_t i = 1; i < node.childCount; ++i) {
        const CodeNode &statement = node.children[i];
        if (statement.kind == Node_Case || statement.kind == Node_ConstantCase ||
            statement.kind == Node_Default) {
            ++met;
            continue;
        }
        for (; placed < met; ++placed)
            PlaceLabel(clauses[placed]);
        GenerateStatement(statement);
    }
    for (; placed < clauses.size(); ++placed)
        PlaceLabel(clauses[placed]);
    PlaceLabel(end);
    Emit(VMOp_Popz, PopType());
    m_switchValues.pop_back();
}

void VMCodeGen::GenerateBreak() {
    if (m_break == nullptr)
        return;
    ++m_break->uses;
    EmitBranch(VMOp_B, *m_break);
}

// The values of the switches between here and the loop are dropped first: left on the stack
// they would be taken for the loop's own entries (a repeat's count, a with's environment).
// Decided here: outside any loop or with, continue emits nothing, as break does.
void VMCodeGen::GenerateContinue() {
    if (m_continue == nullptr)
        return;
    for (size_t i = m_switchValues.size(); i > m_continueSwitchDepth; --i)
        Emit(VMOp_Popz, m_switchValues[i - 1]);
    EmitBranch(VMOp_B, *m_continue);
}

void VMCodeGen::GenerateExit() {
    Emit(VMOp_Exit, VMType_Int);
}

void VMCodeGen::GenerateReturn(const CodeNode &node) {
    GenerateNode(node.children[0]);
    ConvertUnless(VMType_Variable);
    Emit(VMOp_Ret, PopType());
}

void VMCodeGen::GenerateGlobalVar(const CodeNode &node) {
    for (int32_t i = 0; i < node.childCount; ++i)
        Variable_DeclareGlobal(node.children[i].id);
}
