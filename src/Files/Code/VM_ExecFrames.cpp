// Where bytecode stood when an error was reported, and the variables it could see.
#include "Files/Code/VM_ExecFrames.h"

#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Source.h"
#include "Files/Code/VM_State.h"
#include "Files/Variable/Variable_Instances.h"
#include "Files/Variable/Variable_Main.h"

namespace {

// Local gives the running state's locals, Self the variables of the running self instance, and
// every other scope the globals. Null when no run is active or it has no self; VariableCount then
// answers 0 and DumpVariables prints nothing.
CVariableList *ScopeList(ErrorScope scope) {
    switch (scope) {
    case ErrorScope::Local:
        return VM_CurrentState != nullptr ? VM_CurrentState->locals : nullptr;
    case ErrorScope::Self:
        return VM_CurrentState != nullptr && VM_CurrentState->self != nullptr
                   ? Variable_Instances().Variables(VM_CurrentState->self)
                   : nullptr;
    default:
        return Variable_Globals();
    }
}

} // namespace

bool CVMErrorServices::CaptureErrors() {
    return VM_CaptureErrors;
}

int CVMErrorServices::FrameCount() {
    // The snapshot is rebuilt on every call from VM_CallChain, so Frame(0) is the running
    // instruction and higher depths are the waiting calls and the runs it is nested in.
    m_frames.clear();
    for (const VMCodePosition &position : VM_CallChain()) {
        const std::optional<VMLineEntry> entry = VM_FindLineEntry(position.debug, int32_t(position.pc));
        // A position without a debug entry keeps line -1 and an empty text; a null name becomes an
        // empty one.
        Snapshot frame{position.name != nullptr ? position.name : "", entry.has_value(), -1, {}};
        if (entry) {
            frame.line = VM_GetSourceLineNumber(&*entry, position.source);
            frame.sourceLine = VM_GetSourceLineText(&*entry, position.source);
        }
        m_frames.push_back(std::move(frame));
    }
    return int(m_frames.size());
}

ErrorFrame CVMErrorServices::Frame(int depth) {
    if (depth < 0 || size_t(depth) >= m_frames.size())
        return {};
    const Snapshot &frame = m_frames[size_t(depth)];
    ErrorFrame out;
    // Both texts point into m_frames and stay valid only until the next FrameCount clears it.
    out.name = frame.name.c_str();
    out.runsCode = true;
    out.hasDebugInfo = frame.hasDebugInfo;
    out.line = frame.line;
    out.sourceLine = frame.hasDebugInfo ? frame.sourceLine.c_str() : nullptr;
    return out;
}

int CVMErrorServices::VariableCount(ErrorScope scope) {
    CVariableList *list = ScopeList(scope);
    return list != nullptr ? list->Count() : 0;
}

void CVMErrorServices::DumpVariables(ErrorScope scope, tagIConsole &console) {
    if (CVariableList *list = ScopeList(scope))
        list->Dump(console);
}
