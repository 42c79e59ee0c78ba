// The TMLN reader: timeline records and their moments.
#include "Files/Object/Object_Class.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Timeline/TimeLine_Main.h"

#include <string>

namespace {

std::string Describe(const char *name, uint32_t record) {
    return "timeline \"" + std::string(name != nullptr ? name : "") + "\" (record at " +
           std::to_string(record) + ")";
}

} // namespace

void TimeLine_Load(const CFormView &file, const FormChunk &chunk) {
    CFormView records = file.Payload(chunk);
    CFormList list(records, chunk.offset);
    TimeLine_Init();
    if (list.Count() > 0)
        TimeLine_Set(int(list.Count() - 1), nullptr, nullptr); // empty slots keep their indices
    for (uint32_t i = 0; i < list.Count(); ++i) {
        uint32_t record = list.Entry(i);
        if (record == 0)
            continue;
        const char *name = records.String(records.U32(record));
        auto timeline = std::make_unique<CTimeLine>();
        timeline->LoadFromChunk(records, record, name);
        TimeLine_Set(int(i), std::move(timeline), name);
    }
}

// Moments are taken in record order; the file lists them by rising step, and the lookups rely
// on it, so a record whose steps do not rise is refused.
void CTimeLine::LoadFromChunk(const CFormView &records, uint32_t record, const char *name) {
    Clear();
    uint32_t count = records.U32(record + uint64_t(4));
    uint64_t at = record + uint64_t(8);
    records.Require(at, uint64_t(count) * 8, "moments");
    m_moments.resize(count);
    for (uint32_t i = 0; i < count; ++i, at += 8) {
        auto step = int32_t(records.U32(at));
        if (i > 0 && step <= m_moments[i - 1].step)
            throw CFormError(at, Describe(name, record) + " has moment " + std::to_string(i) + " at step " +
                                     std::to_string(step) + ", not after step " +
                                     std::to_string(m_moments[i - 1].step));
        m_moments[i].step = step;
        m_moments[i].event = std::make_shared<CEvent>();
        m_moments[i].event->LoadFromChunk(records, records.U32(at + 4));
    }
}
