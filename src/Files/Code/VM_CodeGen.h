// The code generator: a checked parse tree to bytecode, in one pass that tracks the type of every
// value it leaves on the value stack.
#pragma once

#include "Files/Code/Code_Node.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Format.h"

#include <cstdint>
#include <memory>
#include <vector>

// A branch destination. Labels live in the frame of the routine that generates their construct
// and are freed with it; a label never placed leaves its branches pointing at themselves.
struct CodeLabel {
    const char *name; // "End", "Else", "Repeat", "Start", "PopEnv", "CleanUpEnd", "Switch ..."
    uint32_t position = 0;
    // Offsets of branch words waiting for the position: the first few in place, as most labels
    // have one or two, the rest in `moreFixups`.
    static constexpr uint32_t kInlineFixups = 4;
    uint32_t fixupCount = 0;
    uint32_t fixups[kInlineFixups] = {};
    std::vector<uint32_t> moreFixups;
    bool placed = false;
    int32_t uses = 0; // breaks emitted to it

    explicit CodeLabel(const char *labelName) : name(labelName) {}
};

class VMCodeGen {
public:
    VMCodeGen();
    ~VMCodeGen();
    VMCodeGen(const VMCodeGen &) = delete;
    VMCodeGen &operator=(const VMCodeGen &) = delete;

    void Begin(uint32_t codeSize, uint32_t debugSize); // first capacities; they double as needed
    void GenerateProgram(const CodeNode &root);        // a statement list; any other root gives nothing
    void GenerateExpression(const CodeNode &root);     // leaves one variable entry
    // Hands both buffers to the caller, sized to what was written; a later Begin starts afresh.
    void Finish(VMBuffer *&code, VMBuffer *&debug); // both handed to the caller, who deletes them

private:
    class LoopLabels;

    // VM_CodeGen.cpp: emitters, labels and the type stack
    void Emit(uint8_t opcode, uint8_t type, uint16_t operand = 0);
    void Emit2(uint8_t opcode, uint8_t first, uint8_t second);
    void EmitImmediate(uint8_t opcode, uint8_t type, uint16_t operand, uint32_t immediate);
    void EmitImmediate64(uint8_t opcode, uint8_t type, uint64_t immediate);
    void Emit2Immediate(uint8_t opcode, uint8_t first, uint8_t second, uint16_t operand, uint32_t immediate);
    void EmitBranch(uint8_t opcode, CodeLabel &label);
    void PlaceLabel(CodeLabel &label);
    void PushType(uint8_t type);
    uint8_t PopType(); // VMType_ShortConst (none) when empty
    uint8_t TopType() const;
    // push.i with its immediate. Decided here: the generator's own ints (the row stride, the 0
    // and 1 of repeat) take this form, not push.e.
    void EmitPushInt(int32_t value);
    void EmitIntOperation(uint8_t opcode); // on the two ints on top
    void ConvertTo(uint8_t type);          // conv from the type on top, which becomes type
    void ConvertUnless(uint8_t type);
    // A debug position at the current code size. Decided here: every statement records one, so
    // that runtime errors and the debugger find the source line of code compiled from text.
    void MarkPosition(int32_t sourcePosition);

    // VM_CodeGen.cpp: expressions
    void GenerateNode(const CodeNode &node);
    void GenerateConstant(const ScriptValue &value);
    void GenerateCall(const CodeNode &node);
    void GenerateVariableAccess(const CodeNode &node, uint8_t opcode, uint8_t valueType);
    void GeneratePushVariable(const CodeNode &node);
    void GeneratePopVariable(const CodeNode &node, uint8_t valueType);
    void GenerateUnary(const CodeNode &node);
    void GenerateBinary(const CodeNode &node);
    void ConvertOperand(int32_t op);
    // The condition, converted to bool unless bool, and bt or bf to the label.
    void GenerateConditionBranch(const CodeNode &condition, uint8_t opcode, CodeLabel &label);

    // VM_CodeGen_Statement.cpp: statements
    void GenerateStatement(const CodeNode &node);
    void GenerateAssignment(const CodeNode &node);
    void GenerateIf(const CodeNode &node);
    void GenerateWhile(const CodeNode &node);
    void GenerateDoUntil(const CodeNode &node);
    void GenerateFor(const CodeNode &node);
    void GenerateRepeat(const CodeNode &node);
    void GenerateWith(const CodeNode &node);
    void GenerateSwitch(const CodeNode &node);
    void GenerateBreak();
    void GenerateContinue();
    void GenerateExit();
    void GenerateReturn(const CodeNode &node);
    void GenerateGlobalVar(const CodeNode &node);

    std::unique_ptr<VMWriteBuffer> m_code;
    std::unique_ptr<VMWriteBuffer> m_debug;
    // Decided here: the type stack starts with room for 1024 entries and grows when an
    // expression needs more, rather than failing; the parser's nesting limit bounds it anyway.
    std::vector<uint8_t> m_types;
    CodeLabel *m_continue = nullptr;
    CodeLabel *m_break = nullptr;
    // The types of the switch values on the value stack, outermost first, and how many of them
    // were there when the continue label was set: a continue drops the ones above.
    std::vector<uint8_t> m_switchValues;
    size_t m_continueSwitchDepth = 0;
};
