// The PATH reader.
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Runner/Form_Main.h"

#include <algorithm>

void Path_Load(const CFormView &file, const FormChunk &chunk) {
    CFormView records = file.Payload(chunk);
    CFormList list(records, chunk.offset);
    Path_Free();
    if (list.Count() > 0)
        Path_Set(int(list.Count() - 1), nullptr, nullptr); // empty records keep their indices
    for (uint32_t i = 0; i < list.Count(); ++i) {
        uint32_t record = list.Entry(i);
        if (record == 0)
            continue;
        const char *name = records.String(records.U32(record));
        auto path = std::make_unique<CPath>();
        path->LoadFromChunk(records, record);
        Path_Set(int(i), std::move(path), name);
    }
}

// {name, kind, closed, precision, N, N points of x, y, speed}. The precision is clamped to 0..8
// as SetPrecision does: each level can double the polyline, so a file's word is not trusted.
void CPath::LoadFromChunk(const CFormView &records, uint32_t record) {
    m_kind = records.U32(record + uint64_t(4)) == 1 ? kPathSmooth : kPathStraight;
    m_closed = records.U32(record + uint64_t(8)) != 0;
    m_precision = std::clamp(records.I32(record + uint64_t(12)), 0, 8);
    uint32_t count = records.U32(record + uint64_t(16));
    uint64_t at = record + uint64_t(20);
    records.Require(at, uint64_t(count) * 12, "path points");
    m_points.resize(count);
    for (PathPoint &point : m_points) {
        point = {records.F32(at), records.F32(at + 4), records.F32(at + 8)};
        at += 12;
    }
    Compute();
}
