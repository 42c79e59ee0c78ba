// CDS_Priority: the ds_priority, two parallel arrays of values and their priorities.
#include "Files/Support/DS_Values.h"
#include "Files/Support/Support_Data_Structures.h"

CDS_Priority::~CDS_Priority() {
    Clear();
}

void CDS_Priority::Add(const ScriptValue &value, const ScriptValue &priority) {
    ScriptValue valueCopy = DS_OwnedCopy(value);
    ScriptValue priorityCopy = DS_OwnedCopy(priority);
    // The two arrays grow separately by 16 each, and every add fills both at the same index. Their
    // used parts therefore stay equal at m_size.
    if (m_size >= m_values.Capacity())
        m_values.Grow(static_cast<int64_t>(m_values.Capacity()) + 16);
    if (m_size >= m_priorities.Capacity())
        m_priorities.Grow(static_cast<int64_t>(m_priorities.Capacity()) + 16);
    m_values[m_size] = valueCopy;
    m_priorities[m_size] = priorityCopy;
    ++m_size;
}

int32_t CDS_Priority::Find(const ScriptValue &value) const {
    // This is a linear search over values only: the first value equal under DS_CompareValues gives
    // the index, else -1.
    for (int32_t i = 0; i < m_size; ++i)
        if (DS_CompareValues(m_values[i], value) == 0)
            return i;
    return -1;
}

bool CDS_Priority::ChangePriority(const ScriptValue &value, const ScriptValue &priority) {
    int32_t i = Find(value);
    if (i < 0)
        return false;
    // Only the first matching value has its priority changed; later duplicates keep theirs.
    ScriptValue_Copy(&m_priorities[i], &priority);
    return true;
}

const ScriptValue *CDS_Priority::FindPriority(const ScriptValue &value) const {
    int32_t i = Find(value);
    return i >= 0 ? &m_priorities[i] : nullptr;
}

bool CDS_Priority::DeleteValue(const ScriptValue &value) {
    int32_t i = Find(value);
    if (i < 0)
        return false;
    ScriptValue discarded;
    // TakeAt copies the value out into discarded, which is released here because no caller
    // receives it.
    TakeAt(i, discarded);
    ScriptValue_Release(discarded);
    return true;
}

// sign -1 finds the smallest priority, 1 the largest; only a strictly better one replaces the
// best so far, so the earliest of equal priorities wins.
int32_t CDS_Priority::FindExtreme(int sign) const {
    if (m_size <= 0)
        return -1;
    int32_t best = 0;
    // With priorities 3, 1, 1 and sign -1, index 1 wins, because the second 1 is not strictly
    // smaller.
    for (int32_t i = 1; i < m_size; ++i)
        if (DS_CompareValues(m_priorities[i], m_priorities[best]) == sign)
            best = i;
    return best;
}

int32_t CDS_Priority::FindMin() const {
    return FindExtreme(-1);
}

int32_t CDS_Priority::FindMax() const {
    return FindExtreme(1);
}

// The last entry moves into the freed position; the order of the rest is not kept.
void CDS_Priority::TakeAt(int32_t position, ScriptValue &result) {
    // An out-of-range position leaves result untouched and the queue unchanged.
    if (position < 0 || position >= m_size)
        return;
    DS_CopyOut(result, m_values[position]);
    ScriptValue_Release(m_values[position]);
    ScriptValue_Release(m_priorities[position]);
    int32_t last = --m_size;
    if (position != last) {
        // With size 4, taking position 1 moves entry 3 into slot 1 and leaves size 3. The vacated
        // last slots are reset so the moved values have a single owner.
        m_values[position] = m_values[last];
        m_priorities[position] = m_priorities[last];
        m_values[last] = ScriptValue{};
        m_priorities[last] = ScriptValue{};
    }
}

void CDS_Priority::Clear() {
    m_values.Clear();
    m_priorities.Clear();
    m_size = 0;
}

void CDS_Priority::Copy(const CDS_Priority &source) {
    if (&source == this)
        return;
    m_values.CopyFrom(source.m_values);
    m_priorities.CopyFrom(source.m_priorities);
    m_size = source.m_size;
}
