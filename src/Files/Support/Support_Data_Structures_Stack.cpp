// CDS_Stack: the ds_stack.
#include "Files/Support/DS_Values.h"
#include "Files/Support/Support_Data_Structures.h"

CDS_Stack::~CDS_Stack() {
    Clear();
}

void CDS_Stack::Push(const ScriptValue &v) {
    ScriptValue copy = DS_OwnedCopy(v);
    // A full stack grows by 16 slots: at size 16 the capacity becomes 32.
    if (m_size == m_items.Capacity())
        m_items.Grow(static_cast<int64_t>(m_size) + 16);
    m_items[m_size++] = copy;
}

bool CDS_Stack::Pop(ScriptValue &result) {
    if (m_size <= 0)
        return false;
    // Size drops first, so m_size then indexes the top item. Its slot is released after the
    // copy-out.
    ScriptValue &top = m_items[--m_size];
    DS_CopyOut(result, top);
    ScriptValue_Release(top);
    return true;
}

const ScriptValue *CDS_Stack::Top() const {
    return m_size > 0 ? &m_items[m_size - 1] : nullptr;
}

void CDS_Stack::Clear() {
    m_items.Clear();
    m_size = 0;
}

void CDS_Stack::Copy(const CDS_Stack &source) {
    if (&source == this)
        return;
    m_items.CopyFrom(source.m_items);
    m_size = source.m_size;
}
