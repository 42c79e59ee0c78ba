// Running a code object for a pair of instances: its native entry, its bytecode or its constant.
#pragma once

#include <cstddef>

class CCode;
class CInstance;
struct ScriptValue;

// Clears Code_ErrorFlag, then runs the code; result (may be null) receives the value of an
// expression or constant. True on success.
bool Code_ExecuteCode(CInstance *self, CInstance *other, CCode *code, ScriptValue *result);
// The same; a failure is shown as a runtime error (not fatal) and the flag cleared.
bool Code_Execute(CInstance *self, CInstance *other, CCode *code, ScriptValue *result);
// The same; a failure leaves the string "ERROR" in result and reports nothing.
bool Code_ExecuteWithResult(CInstance *self, CInstance *other, CCode *code, ScriptValue *result);

// The tree interpreter (the "-oldexec" road): walks a code object's parse tree.
class CVariableList;
struct CodeNode;

// One tree-interpreted run.
struct CodeExecContext {
    CInstance *self;
    CInstance *other;
    CVariableList *locals; // made on the first store into a var variable; deleted when the run ends
    CCode *code;           // for messages
};

// Statement result codes.
constexpr int kCodeNormal = 0;
constexpr int kCodeError = -1;
constexpr int kCodeExit = -2; // exit or return
constexpr int kCodeBreak = -3;
constexpr int kCodeContinue = -4;

// The whole tree road of Code_ExecuteCode for a code object with a parse tree; result must not
// be null.
bool Code_ExecuteTree(CInstance *self, CInstance *other, CCode *code, ScriptValue *result);
int Code_ExecuteProgram(CodeExecContext &context, const CodeNode *root, ScriptValue *result);
int Code_ExecuteStatement(CodeExecContext &context, const CodeNode &node, ScriptValue *result);
// 0, or -1 after the error is reported; `out` is overwritten (its old payload released).
int Code_Evaluate(CodeExecContext &context, const CodeNode &node, ScriptValue *out);

// Decided here: the tree interpreter stops with this error once its runs, nested through script
// calls and with bodies, have used this much of the machine stack.
constexpr std::size_t kCodeTreeStackLimit = 2u << 20;
