// The timeline list.
#include "Files/Timeline/TimeLine_Main.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Runner/Form_Main.h"

#include <cstring>
#include <string>

namespace {

// A null timeline marks an empty slot, which keeps its place so that later indices do not move.
struct TimeLineSlot {
    std::unique_ptr<CTimeLine> timeline;
    std::string name;
};

// The position in this list is the timeline's index.
std::vector<TimeLineSlot> g_timelines;

} // namespace

// TMLN is read in the second pass, and a reset of the asset file clears the list through
// TimeLine_Init.
void TimeLine_RegisterChunk() {
    Form_RegisterChunkReader(Form_Tag("TMLN"), FormPass::Second, TimeLine_Load);
    Form_RegisterChunkReset(Form_Tag("TMLN"), TimeLine_Init);
}

void TimeLine_Init() {
    g_timelines.clear();
}

// Before each timeline compiles, Event_Object is set to its index; empty slots are skipped, and
// the first failure stops the loop.
bool TimeLine_Prepare() {
    for (size_t i = 0; i < g_timelines.size(); ++i) {
        if (g_timelines[i].timeline == nullptr)
            continue;
        Event_Object = int32_t(i);
        if (!g_timelines[i].timeline->Prepare())
            return false;
    }
    return true;
}

int TimeLine_Count() {
    return int(g_timelines.size());
}

bool TimeLine_Exists(int index) {
    return TimeLine_Data(index) != nullptr;
}

CTimeLine *TimeLine_Data(int index) {
    if (index < 0 || size_t(index) >= g_timelines.size())
        return nullptr;
    return g_timelines[size_t(index)].timeline.get();
}

const char *TimeLine_GetName(int index) {
    return TimeLine_Exists(index) ? g_timelines[size_t(index)].name.c_str() : "<undefined>";
}

// A linear search that skips empty slots, so a deleted timeline's leftover name never matches.
int TimeLine_Find(const char *name) {
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < g_timelines.size(); ++i)
        if (g_timelines[i].timeline != nullptr && g_timelines[i].name == name)
            return int(i);
    return -1;
}

// Resetting the slot destroys the timeline and clears its name while keeping the list's length.
bool TimeLine_Delete(int index) {
    if (!TimeLine_Exists(index))
        return false;
    g_timelines[size_t(index)] = TimeLineSlot();
    return true;
}

// A negative index is ignored; setting index 5 on a list of 2 grows it to 6 with slots 2 to 4
// empty, and a timeline already in the slot is destroyed.
void TimeLine_Set(int index, std::unique_ptr<CTimeLine> timeline, const char *name) {
    if (index < 0)
        return;
    if (size_t(index) >= g_timelines.size())
        g_timelines.resize(size_t(index) + 1);
    g_timelines[size_t(index)].name = name != nullptr ? name : "";
    g_timelines[size_t(index)].timeline = std::move(timeline);
}
