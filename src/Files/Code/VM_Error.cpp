// Runtime errors of the bytecode path.
#include "Files/Code/VM_Error.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_State.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

bool VM_CaptureErrors = false;
VMState *VM_CurrentState = nullptr;

namespace {

VMErrorListener g_listener = nullptr;
void *g_listenerContext = nullptr;

// The message is cut at 1023 characters. The listener sees it before either outcome.
void Report(VMState *state, const char *format, va_list args) {
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);
    if (g_listener != nullptr)
        g_listener(message, g_listenerContext);
    if (VM_CaptureErrors) {
        // Abandon the run, pending script frames included; the debugger reads the flag.
        if (state != nullptr) {
            // Only the first stop of a run is recorded; later errors keep its kind and pc.
            if (state->stopKind == VMStopKind::None) {
                state->stopKind = VMStopKind::Error;
                state->stopPc = state->pc;
            }
            // A pc at the code's end and depth 0 make the loop finish; VM_Execute then unwinds the
            // frames.
            state->pc = state->codeSize;
            state->callDepth = 0;
        }
        Code_ErrorFlag = 1;
        return;
    }
    // Without capture the report never returns: the process exits after Error_Runtime.
    Error_Runtime(message, true);
    std::exit(-1);
}

} // namespace

void VM_ErrorWithFrame(VMState *state, const char *format, ...) {
    va_list args;
    va_start(args, format);
    Report(state, format, args);
    va_end(args);
}

void VM_Error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    // With a null state, a captured error only sets Code_ErrorFlag and stops no run.
    Report(nullptr, format, args);
    va_end(args);
}

// The context is passed back unchanged to each listener call.
void VM_SetErrorListener(VMErrorListener listener, void *context) {
    g_listener = listener;
    g_listenerContext = context;
}
