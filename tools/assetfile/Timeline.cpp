// The timeline list chunk writer.
#include "assetfile/Timeline.h"

namespace assetfile {

CChunkWriter &WriteTimeLines(CChunkWriter &chunk,
                             const std::vector<std::optional<TimeLineFields>> &timelines) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < timelines.size(); ++i)
        labels.push_back(timelines[i] ? "timeline." + std::to_string(i) : "");
    chunk.List(labels);
    for (size_t i = 0; i < timelines.size(); ++i) {
        if (!timelines[i])
            continue;
        const std::vector<MomentFields> &moments = timelines[i]->moments;
        // Each moment is written as its step and a reference to its action list. The label is
        // built from the timeline and moment indices, for example "timeline.2.moment.0".
        chunk.Label(labels[i]).Str(timelines[i]->name).U32(uint32_t(moments.size()));
        for (size_t m = 0; m < moments.size(); ++m)
            chunk.U32(moments[m].step).Ref(labels[i] + ".moment." + std::to_string(m));
        // The action lists are written only after every step and reference pair, so the pairs stay
        // together and each list lands at the label its pair refers to.
        for (size_t m = 0; m < moments.size(); ++m)
            WriteActionList(chunk, labels[i] + ".moment." + std::to_string(m), moments[m].actions);
    }
    return chunk;
}

} // namespace assetfile
