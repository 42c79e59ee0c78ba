// Runtime errors of the bytecode path: fatal, unless the debugger is evaluating code.
#pragma once

struct VMState;

// Set while the debugger evaluates an expression: an error stops the run (and sets
// Code_ErrorFlag) instead of ending the process.
extern bool VM_CaptureErrors;

// Reports a runtime error of the run `state` (may be null): fatal through Error_Runtime, after
// which the process ends with exit code -1; under VM_CaptureErrors the run stops instead.
void VM_ErrorWithFrame(VMState *state, const char *format, ...) __attribute__((format(printf, 2, 3)));
void VM_Error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Sees every message before it is reported (tests run with VM_CaptureErrors set and read them).
// Null removes it.
using VMErrorListener = void (*)(const char *message, void *context);
void VM_SetErrorListener(VMErrorListener listener, void *context);
