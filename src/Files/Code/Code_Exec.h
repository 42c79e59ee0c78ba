// Running a code object for a pair of instances: its native entry, its bytecode or its constant.
#pragma once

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
