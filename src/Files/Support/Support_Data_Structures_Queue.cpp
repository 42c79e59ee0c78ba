// CDS_Queue: the ds_queue, and the queue operations native code calls by index.
#include "Files/Support/DS_Values.h"
#include "Files/Support/Support_Data_Structures.h"

#include <cstring>

namespace {

// Once this many slots at the front are spent and they are more than half the array's used
// part, the live items move down to the start. Decided: the test is on the head after the
// dequeue (a 20-item queue compacts on its 17th dequeue).
constexpr int32_t kCompactHead = 17;

} // namespace

CDS_Queue::~CDS_Queue() {
    Clear();
}

void CDS_Queue::Enqueue(const ScriptValue &v) {
    ScriptValue copy = DS_OwnedCopy(v);
    if (m_end == m_items.Capacity())
        m_items.Grow(static_cast<int64_t>(m_end) + 16);
    m_items[m_end++] = copy;
}

bool CDS_Queue::Dequeue(ScriptValue &result) {
    if (m_head >= m_end)
        return false;
    ScriptValue &first = m_items[m_head++];
    DS_CopyOut(result, first);
    ScriptValue_Release(first);
    if (m_head >= kCompactHead && m_head > m_end / 2) {
        int32_t live = m_end - m_head;
        std::memmove(static_cast<void *>(m_items.Data()), m_items.Data() + m_head,
                     static_cast<size_t>(live) * sizeof(ScriptValue));
        // The moved-from slots past the new end must read as released.
        std::memset(static_cast<void *>(m_items.Data() + live), 0,
                    static_cast<size_t>(m_head) * sizeof(ScriptValue));
        m_end = live;
        m_head = 0;
    }
    return true;
}

const ScriptValue *CDS_Queue::Head() const {
    return m_head < m_end ? &m_items[m_head] : nullptr;
}

const ScriptValue *CDS_Queue::Tail() const {
    return m_head < m_end ? &m_items[m_end - 1] : nullptr;
}

void CDS_Queue::Clear() {
    m_items.Clear();
    m_end = 0;
    m_head = 0;
}

void CDS_Queue::Copy(const CDS_Queue &source) {
    if (&source == this)
        return;
    m_items.CopyFrom(source.m_items);
    m_end = source.m_end;
    m_head = source.m_head;
}

bool DS_QueueDequeue(int index, ScriptValue &result) {
    CDS_Queue *queue = DS_GetQueueTable().Get(index);
    if (queue == nullptr) {
        DS_ReportMissing();
        return false;
    }
    return queue->Dequeue(result);
}

int DS_QueueSize(int index) {
    CDS_Queue *queue = DS_GetQueueTable().Get(index);
    if (queue == nullptr) {
        DS_ReportMissing();
        return 0;
    }
    return queue->Size();
}

void DS_QueueClear(int index) {
    CDS_Queue *queue = DS_GetQueueTable().Get(index);
    if (queue == nullptr) {
        DS_ReportMissing();
        return;
    }
    queue->Clear();
}
