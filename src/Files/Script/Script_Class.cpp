// One script: its record in the asset file, and its code made ready to run.
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_String.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

#include <cstdio>

CScript::~CScript() {
    delete m_code;
    MemoryManager::Free(m_text);
    MemoryManager::Free(m_name);
}

// The second word is a code index when code comes from the CODE chunk or the compiled-code
// table. Decided here: otherwise it is a string reference, as the name is, so the loader checks
// the text like any other string of the file.
void CScript::LoadFromChunk(const CFormView &file, uint32_t record) {
    const char *name = file.String(file.U32(record));
    uint32_t second = file.U32(uint64_t(record) + 4);
    MemoryManager::Free(m_name);
    m_name = VM_StrDup(name);
    delete m_code;
    m_code = nullptr;
    m_native = nullptr;
    MemoryManager::Free(m_text);
    m_text = nullptr;
    m_codeIndex = -1;
    if (!Form_HasBytecode() && Code_NativeCode == 0)
        m_text = VM_StrDup(file.String(second));
    else
        m_codeIndex = static_cast<int32_t>(second);
}

const VMScriptCode *CScript::CallCode() {
    m_call.name = Name();
    m_call.code = m_code != nullptr ? m_code->Code() : nullptr;
    m_call.debug = m_code != nullptr ? m_code->Debug() : nullptr;
    m_call.source = m_code != nullptr ? m_code->DebugSource() : nullptr;
    return &m_call;
}

const char *CScript::GetText() const {
    return m_text != nullptr ? m_text : "";
}

// An index outside the compiled-code table leaves the script without code: calls give 0.
bool CScript::Prepare() {
    delete m_code;
    m_code = nullptr;
    m_native = nullptr;
    if (Code_NativeCode != 0) {
        const CodeIndexTables &tables = Code_IndexTables();
        if (m_codeIndex >= 0 && m_codeIndex < tables.nativeCount)
            m_native = &tables.native[m_codeIndex];
        return true;
    }
    if (Form_HasBytecode()) {
        m_code = new CCode(m_codeIndex, false);
        return true;
    }
    char name[256];
    std::snprintf(name, sizeof name, "Script.%s", Name());
    m_code = new CCode(GetText(), false);
    return m_code->CompileIndexed(name);
}
