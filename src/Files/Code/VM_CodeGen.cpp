// The code generator's emitters, labels, type stack and expressions.
#include "Files/Code/VM_CodeGen.h"

#include "Files/Code/Code_Phase.h"
#include "Files/Code/VM_String.h"
#include "Platform/RealConvert.h"

#include <bit>

namespace {

// Only a starting reservation for m_types: the type stack is a vector and grows past it for deeper
// expressions.
constexpr size_t kTypeStackSize = 1024;

// Logical and bitwise forms share one opcode each, because ConvertOperand has already turned
// logical operands into bools. An assignment token inside an expression is compiled as the
// equality test.
uint8_t BinaryOpcodeOf(int32_t op) {
    switch (op) {
    case Token_Assign:
    case Token_Equal:
        return VMOp_Seq;
    case Token_Less:
        return VMOp_Slt;
    case Token_LessEqual:
        return VMOp_Sle;
    case Token_NotEqual:
        return VMOp_Sne;
    case Token_GreaterEqual:
        return VMOp_Sge;
    case Token_Greater:
        return VMOp_Sgt;
    case Token_LogicalAnd:
    case Token_BitAnd:
        return VMOp_And;
    case Token_LogicalOr:
    case Token_BitOr:
        return VMOp_Or;
    case Token_LogicalXor:
    case Token_BitXor:
        return VMOp_Xor;
    case Token_Plus:
        return VMOp_Add;
    case Token_Minus:
        return VMOp_Sub;
    case Token_Times:
        return VMOp_Mul;
    case Token_Divide:
        return VMOp_Div;
    case Token_Div:
        return VMOp_Rem;
    case Token_Mod:
        return VMOp_Mod;
    case Token_ShiftLeft:
        return VMOp_Shl;
    case Token_ShiftRight:
        return VMOp_Shr;
    default:
        return 0; // the parser makes no other binary operator
    }
}

// The 16-bit operand that names a constant target, and whether it is an instance id. A target
// the operand cannot hold (an object index above 32767, an instance id above 132767) is false:
// it goes on the stack instead, so the read or write reaches the target that was written.
bool TargetOperand(int32_t target, uint16_t *operand, bool *instance) {
    *instance = target >= VMTarget_FirstInstanceId;
    // Computed in 64 bits so the subtraction cannot overflow before the range test; a negative
    // target such as -1 fits and goes into the operand as 0xFFFF.
    int64_t value = *instance ? int64_t(target) - VMTarget_FirstInstanceId : target;
    if (value < INT16_MIN || value > INT16_MAX)
        return false;
    *operand = static_cast<uint16_t>(value);
    return true;
}

} // namespace

VMCodeGen::VMCodeGen() {
    m_types.reserve(kTypeStackSize);
}

VMCodeGen::~VMCodeGen() = default;

void VMCodeGen::Begin(uint32_t codeSize, uint32_t debugSize) {
    // Resets all per-program state so that one generator can compile program after program; the
    // two sizes are only starting capacities.
    m_code = std::make_unique<VMWriteBuffer>(codeSize);
    m_debug = std::make_unique<VMWriteBuffer>(debugSize);
    m_types.clear();
    m_continue = nullptr;
    m_break = nullptr;
    m_switchValues.clear();
    m_continueSwitchDepth = 0;
}

namespace {

// A buffer that left more than a quarter of its room unused is copied into one of its size, so
// that a generous first guess is not kept for the code's lifetime.
std::unique_ptr<VMWriteBuffer> Fitted(std::unique_ptr<VMWriteBuffer> buffer) {
    const uint32_t size = buffer->Size();
    // With capacity 64, a size of 40 leaves 24 unused, more than 16, and is copied; a size of 48
    // leaves 16 and is kept. An empty buffer is kept as it is.
    if (size == 0 || buffer->Capacity() - size <= buffer->Capacity() / 4)
        return buffer;
    auto fitted = std::make_unique<VMWriteBuffer>(size);
    // Every write is whole words, so the size is a multiple of 4 and size / 4 copies everything.
    fitted->WriteWords(reinterpret_cast<const uint32_t *>(buffer->Data()), size / 4);
    return fitted;
}

} // namespace

void VMCodeGen::Finish(VMBuffer *&code, VMBuffer *&debug) {
    // The caller takes ownership of both buffers. m_code and m_debug are left null, so Begin must
    // run before the next program is generated.
    code = Fitted(std::move(m_code)).release();
    debug = Fitted(std::move(m_debug)).release();
}

void VMCodeGen::GenerateProgram(const CodeNode &root) {
    if (root.kind == Node_List)
        GenerateStatement(root);
}

void VMCodeGen::GenerateExpression(const CodeNode &root) {
    MarkPosition(root.position);
    GenerateNode(root);
    // Leaves the result as a variable, whatever type the expression produced.
    ConvertUnless(VMType_Variable);
}

// Emitters

void VMCodeGen::Emit(uint8_t opcode, uint8_t type, uint16_t operand) {
    m_code->Write(VMInstruction::Make(opcode, type, 0, operand).word);
}

void VMCodeGen::Emit2(uint8_t opcode, uint8_t first, uint8_t second) {
    m_code->Write(VMInstruction::Make(opcode, first, second).word);
}

void VMCodeGen::EmitImmediate(uint8_t opcode, uint8_t type, uint16_t operand, uint32_t immediate) {
    m_code->Write(VMInstruction::Make(opcode, type, 0, operand).word, immediate);
}

void VMCodeGen::EmitImmediate64(uint8_t opcode, uint8_t type, uint64_t immediate) {
    // Three words: the instruction, then the low and the high half of the immediate.
    m_code->Write(VMInstruction::Make(opcode, type).word);
    m_code->WriteInt64(static_cast<int64_t>(immediate));
}

void VMCodeGen::Emit2Immediate(uint8_t opcode, uint8_t first, uint8_t second, uint16_t operand,
                               uint32_t immediate) {
    m_code->Write(VMInstruction::Make(opcode, first, second, operand).word, immediate);
}

void VMCodeGen::EmitPushInt(int32_t value) {
    EmitImmediate(VMOp_Push, VMType_Int, 0, static_cast<uint32_t>(value));
    PushType(VMType_Int);
}

// An operator on the two ints on top, leaving an int, or a bool for a comparison.
void VMCodeGen::EmitIntOperation(uint8_t opcode) {
    // Both int types are popped and the result type pushed, so the type stack stays in step with
    // the values the code will leave.
    Emit2(opcode, VMType_Int, VMType_Int);
    PopType();
    PopType();
    PushType(VM_BinaryResultType(opcode, VMType_Int, VMType_Int));
}

// bt and bf take the bool on top, pushenv the target.
void VMCodeGen::EmitBranch(uint8_t opcode, CodeLabel &label) {
    if (opcode == VMOp_Bt || opcode == VMOp_Bf || opcode == VMOp_PushEnv)
        PopType();
    uint32_t here = m_code->Size();
    int32_t distance = 0;
    // A placed label lies behind, so the offset in words is known now: a branch at 100 to a label
    // at 40 gets (40 - 100) / 4 = -15. Otherwise the branch gets 0, and its position is kept for
    // PlaceLabel, inline up to kInlineFixups and then in the vector.
    if (label.placed)
        distance = (int32_t(label.position) - int32_t(here)) / 4;
    else if (label.fixupCount < CodeLabel::kInlineFixups)
        label.fixups[label.fixupCount++] = here;
    else
        label.moreFixups.push_back(here);
    m_code->Write(VMInstruction::Branch(opcode, distance).word);
}

void VMCodeGen::PlaceLabel(CodeLabel &label) {
    label.position = m_code->Size();
    label.placed = true;
    // Each pending branch gets the offset from its own position: one at 20 to a label placed at 60
    // gets +10. The lists are emptied afterwards, so later branches to this label take the direct
    // path in EmitBranch.
    auto patch = [&](uint32_t at) {
        VMInstruction branch{m_code->WordAt(at)};
        m_code->PatchWord(at, branch.WithOffset((int32_t(label.position) - int32_t(at)) / 4).word);
    };
    for (uint32_t n = 0; n < label.fixupCount; ++n)
        patch(label.fixups[n]);
    for (uint32_t at : label.moreFixups)
        patch(at);
    label.fixupCount = 0;
    label.moreFixups.clear();
}

void VMCodeGen::PushType(uint8_t type) {
    m_types.push_back(type);
}

uint8_t VMCodeGen::PopType() {
    // An empty type stack answers ShortConst rather than failing, and TopType does the same.
    if (m_types.empty())
        return VMType_ShortConst;
    uint8_t type = m_types.back();
    m_types.pop_back();
    return type;
}

uint8_t VMCodeGen::TopType() const {
    return m_types.empty() ? uint8_t(VMType_ShortConst) : m_types.back();
}

void VMCodeGen::ConvertTo(uint8_t type) {
    Emit2(VMOp_Conv, PopType(), type);
    PushType(type);
}

void VMCodeGen::ConvertUnless(uint8_t type) {
    if (TopType() != type)
        ConvertTo(type);
}

// Entries keep ascending code positions: a statement that emitted nothing gives its place to
// the next one, so the entry at a position names the code that is really there.
void VMCodeGen::MarkPosition(int32_t sourcePosition) {
    uint32_t here = m_code->Size();
    uint32_t size = m_debug->Size();
    // The debug buffer holds 8-byte pairs of code position and source position. If the last pair
    // already starts at this code position, its source position is replaced: a statement A at code
    // 12 that emits nothing, then B at 12, leaves only (12, B).
    if (size >= 8 && m_debug->WordAt(size - 8) == here) {
        m_debug->PatchWord(size - 4, static_cast<uint32_t>(sourcePosition));
        return;
    }
    m_debug->Write(here, static_cast<uint32_t>(sourcePosition));
}

// Expressions

void VMCodeGen::GenerateNode(const CodeNode &node) {
    switch (node.kind) {
    case Node_Constant:
        GenerateConstant(node.value);
        break;
    case Node_Call:
        GenerateCall(node);
        break;
    case Node_Variable:
    case Node_TargetVariable:
        GeneratePushVariable(node);
        break;
    case Node_Unary:
        GenerateUnary(node);
        break;
    case Node_Binary:
        GenerateBinary(node);
        break;
    default:
        break; // the checked tree holds no other expression
    }
}

void VMCodeGen::GenerateConstant(const ScriptValue &value) {
    if (ScriptValue_Kind(value) == kKindString) {
        // Strings are pushed by the value VM_AddString returns for them.
        EmitImmediate(VMOp_Push, VMType_String, 0, VM_AddString(value.string));
        PushType(VMType_String);
        return;
    }
    double real = value.real;
    int64_t whole = Real_TruncInt64(real);
    // A whole real takes the smallest form that holds it. 3 is a 16-bit operand, though typed Int
    // on the type stack; 70000 is an Int with a 4-byte immediate; 5e9 is an Int64. 2.5, not whole,
    // is a Double.
    if (double(whole) != real) {
        EmitImmediate64(VMOp_Push, VMType_Double, std::bit_cast<uint64_t>(real));
        PushType(VMType_Double);
    } else if (whole >= INT16_MIN && whole <= INT16_MAX) {
        Emit(VMOp_Push, VMType_ShortConst, static_cast<uint16_t>(whole));
        PushType(VMType_Int);
    } else if (whole >= INT32_MIN && whole <= INT32_MAX) {
        EmitPushInt(static_cast<int32_t>(whole));
    } else {
        EmitImmediate64(VMOp_Push, VMType_Int64, static_cast<uint64_t>(whole));
        PushType(VMType_Int64);
    }
}

void VMCodeGen::GenerateCall(const CodeNode &node) {
    // Arguments are generated last to first. Each is converted to a variable and its type popped,
    // since the call takes them all and leaves one variable. The operand carries the argument
    // count, the immediate the function id.
    for (int32_t i = node.childCount - 1; i >= 0; --i) {
        GenerateNode(node.children[i]);
        ConvertUnless(VMType_Variable);
        PopType();
    }
    EmitImmediate(VMOp_Call, VMType_Int, static_cast<uint16_t>(node.childCount),
                  static_cast<uint32_t>(node.id));
    PushType(VMType_Variable);
}

// push.v or pop.v.T: the target and index on the stack (kind 7) or the target in the operand
// (kind 8), then the word and its variable word.
void VMCodeGen::GenerateVariableAccess(const CodeNode &node, uint8_t opcode, uint8_t valueType) {
    uint32_t variable = static_cast<uint32_t>(node.id) & VMVariableWord::IdMask;
    uint16_t operand = 0;
    bool instance = false;
    // A constant target whose operand fits needs nothing on the stack. One that does not is pushed
    // as an int, and its type is popped again because the instruction takes it.
    if (node.kind == Node_TargetVariable) {
        if (TargetOperand(node.target, &operand, &instance)) {
            variable |= VMVariableWord::NoIndex | VMVariableWord::TargetInOperand;
            if (instance)
                variable |= VMVariableWord::InstanceTarget;
            Emit2Immediate(opcode, VMType_Variable, valueType, operand, variable);
            return;
        }
        EmitPushInt(node.target);
        Emit2Immediate(opcode, VMType_Variable, valueType, 0, variable | VMVariableWord::NoIndex);
        PopType();
        return;
    }
    GenerateNode(node.children[0]);
    ConvertUnless(VMType_Int);
    if (node.childCount > 1) {
        GenerateNode(node.children[1]);
        ConvertUnless(VMType_Int);
    }
    // Two indices are folded into one: [2, 5] becomes 2 * VM_ArrayRowStride + 5, so the
    // instruction sees at most one index.
    if (node.childCount > 2) {
        EmitPushInt(VM_ArrayRowStride);
        EmitIntOperation(VMOp_Mul);
        GenerateNode(node.children[2]);
        ConvertUnless(VMType_Int);
        EmitIntOperation(VMOp_Add);
    }
    if (node.childCount == 1)
        variable |= VMVariableWord::NoIndex;
    Emit2Immediate(opcode, VMType_Variable, valueType, 0, variable);
    // The instruction takes the index and the target, so both types go; the caller accounts for
    // the value it pushes or pops.
    if (node.childCount > 1)
        PopType();
    PopType();
}

void VMCodeGen::GeneratePushVariable(const CodeNode &node) {
    GenerateVariableAccess(node, VMOp_Push, 0);
    PushType(VMType_Variable);
}

void VMCodeGen::GeneratePopVariable(const CodeNode &node, uint8_t valueType) {
    GenerateVariableAccess(node, VMOp_Pop, valueType);
    // Removes the type of the value being stored, which the instruction takes off the stack.
    PopType();
}

void VMCodeGen::GenerateUnary(const CodeNode &node) {
    GenerateNode(node.children[0]);
    // Logical not first turns numbers and variables into a bool, bitwise not turns reals and
    // variables into an int, and negation keeps the type. Each leaves one value in place of one,
    // so only the conversions touch the type stack.
    uint8_t type = TopType();
    switch (node.id) {
    case Token_LogicalNot:
        if (type == VMType_Double || type == VMType_Float || type == VMType_Int || type == VMType_Int64 ||
            type == VMType_Variable)
            ConvertTo(VMType_Bool);
        Emit(VMOp_Not, TopType());
        break;
    case Token_Minus:
        Emit(VMOp_Neg, type);
        break;
    case Token_BitNot:
        if (type == VMType_Double || type == VMType_Float || type == VMType_Variable)
            ConvertTo(VMType_Int);
        Emit(VMOp_Not, TopType());
        break;
    default:
        break; // unary plus emits nothing
    }
}

// Runs after each operand. Arithmetic converts only a bool, so other types reach the instruction
// unchanged.
void VMCodeGen::ConvertOperand(int32_t op) {
    switch (op) {
    case Token_LogicalAnd:
    case Token_LogicalOr:
    case Token_LogicalXor:
        ConvertUnless(VMType_Bool);
        break;
    case Token_Plus:
    case Token_Minus:
    case Token_Times:
    case Token_Divide:
    case Token_Div:
    case Token_Mod:
        if (TopType() == VMType_Bool)
            ConvertTo(VMType_Int);
        break;
    case Token_BitOr:
    case Token_BitAnd:
    case Token_BitXor:
    case Token_ShiftLeft:
    case Token_ShiftRight:
        ConvertUnless(VMType_Int);
        break;
    default:
        break; // comparisons take their operands as they are
    }
}

void VMCodeGen::GenerateBinary(const CodeNode &node) {
    GenerateNode(node.children[0]);
    ConvertOperand(node.id);
    GenerateNode(node.children[1]);
    ConvertOperand(node.id);
    uint8_t right = PopType();
    uint8_t left = PopType();
    uint8_t opcode = BinaryOpcodeOf(node.id);
    // The instruction takes the right operand's type first, then the left's, and
    // VM_BinaryResultType picks the result type from the same pair.
    Emit2(opcode, right, left);
    PushType(VM_BinaryResultType(opcode, right, left));
}

void VMCodeGen::GenerateConditionBranch(const CodeNode &condition, uint8_t opcode, CodeLabel &label) {
    GenerateNode(condition);
    // The condition becomes a bool, which EmitBranch pops when the opcode is bt or bf.
    ConvertUnless(VMType_Bool);
    EmitBranch(opcode, label);
}
