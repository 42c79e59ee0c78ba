// CEvent: one event's code, loaded from its first action, compiled and run.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_String.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Event_Name.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/Form_Main.h"
#include "Platform/MemoryManager.h"

#include <cstdio>

namespace {

// Where an action record keeps its code: the code index, or the reference to its source text.
constexpr uint64_t kActionCodeIndex = 32;
constexpr uint64_t kActionSource = 60;

bool UsesCodeIndices() {
    return Form_HasBytecode() || Code_NativeCode != 0;
}

} // namespace

CEvent::~CEvent() {
    Release();
}

void CEvent::Release() {
    delete m_code;
    m_code = nullptr;
    MemoryManager::Free(m_text);
    m_text = nullptr;
    m_codeIndex = -1;
}

// Only the first action is read, whatever the count says. Decided here: a list of no actions
// gives an event without code rather than reading the word after the list as an action.
void CEvent::LoadFromChunk(const CFormView &records, uint64_t actionList) {
    uint32_t count = records.U32(actionList);
    uint32_t action = count > 0 ? records.U32(actionList + 4) : 0;
    Release();
    if (count == 0) {
        m_text = VM_StrDup("");
        return;
    }
    if (UsesCodeIndices()) {
        m_codeIndex = records.I32(action + kActionCodeIndex);
        m_text = VM_StrDup("");
        return;
    }
    // A missing text is an empty one: the event still counts as loaded.
    const char *source = records.String(records.U32(action + kActionSource));
    m_text = VM_StrDup(source != nullptr ? source : "");
    m_code = new CCode(m_text, false);
}

// The code object of an index build is made here rather than at load, so that the loader only
// needs the code tables by the time the game is prepared.
bool CEvent::Compile() {
    if (m_code == nullptr && m_codeIndex >= 0) {
        m_code = new CCode(m_codeIndex, false);
        return true;
    }
    if (m_code == nullptr || m_code->IsCompiled() || UsesCodeIndices())
        return true;
    char name[256];
    std::snprintf(name, sizeof name, "Object.%s.%s.%d", Object_Name(Event_Object),
                  Event_GetName(Event_Type, Event_Number), int(Event_Action));
    if (m_code->Compile(name))
        return true;
    char text[1024];
    std::snprintf(text, sizeof text, "COMPILATION ERROR in code action\n%s",
                  Code_ErrorText != nullptr ? Code_ErrorText : "");
    Error_Runtime(text, true);
    return false;
}

bool CEvent::Execute(CInstance *self, CInstance *other) {
    uint8_t relative = Action_Relative;
    Action_Relative = 0;
    bool result = Code_Execute(self, other, m_code, nullptr);
    Action_Relative = relative;
    return result;
}
