// Timelines: lists of moments (a step and its code), loaded from the TMLN chunk, edited at run
// time, and advanced for the instances that run them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CEvent;
class CFormView;
class CInstance;
struct FormChunk;

// One moment: its step and either an event (its code) or a script.
struct TimeLineMoment {
    int32_t step = 0;
    std::shared_ptr<CEvent>
        event;           // null for a script moment; shared so a running moment outlives its deletion
    int32_t script = -1; // the script index of a script moment
};

class CTimeLine {
public:
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine &) = delete;
    CTimeLine &operator=(const CTimeLine &) = delete;

    // TimeLine_Class.cpp
    void Clear();
    bool Prepare(); // compiles every moment's event; false at the first failure

    int MomentCount() const { return int(m_moments.size()); }
    const TimeLineMoment *GetMoment(int i) const;    // null outside the list
    int GetMomentStep(int i) const;                  // 0 outside the list
    int FindMoment(int step) const;                  // the moment at exactly that step, else -1
    int FirstMomentAtOrAfter(double position) const; // the count when every step is below it
    int LastMomentAtOrBefore(double position) const; // -1 when every step is above it
    void InsertMoment(int step, int script);         // nothing when a moment stands at the step
    // Decided here: a moment already at the step keeps its code, so adding a script to it
    // changes nothing; otherwise the script becomes a new moment there.
    void SetMomentScript(int step, int script);
    void ClearMoment(int step);

    // TimeLine_Load.cpp
    // The TMLN record at `record`; everything but strings must lie inside `records`, and the
    // steps must rise. Throws CFormError naming the timeline.
    void LoadFromChunk(const CFormView &records, uint32_t record, const char *name);

private:
    std::vector<TimeLineMoment> m_moments; // steps strictly ascending
};

// TimeLine_Main.cpp: the timeline list. Indices are kept: a deleted timeline leaves its slot
// empty, and the list never shrinks.
void TimeLine_RegisterChunk(); // the TMLN reader and its reset, with the asset-file loader
void TimeLine_Init();          // every timeline deleted, the list empty
bool TimeLine_Prepare();
int TimeLine_Count();
bool TimeLine_Exists(int index);
CTimeLine *TimeLine_Data(int index);     // null outside the list or for an empty slot
const char *TimeLine_GetName(int index); // "<undefined>" for a missing timeline
int TimeLine_Find(const char *name);     // the first existing timeline with exactly that name
bool TimeLine_Delete(int index);
// Puts a timeline and its name (null: "") at an index, growing the list to hold it.
void TimeLine_Set(int index, std::unique_ptr<CTimeLine> timeline, const char *name);

// TimeLine_Load.cpp
void TimeLine_Load(const CFormView &file, const FormChunk &chunk);

// TimeLine_Step.cpp
// Performs moment `moment` of timeline `index` for self and other, unless a room change is
// pending: a script runs without arguments, an event runs with event_object the timeline,
// event_type 100000 and event_number the moment's index.
void Timeline_Perform_Moment(CInstance *self, CInstance *other, int index, int moment);
// One step of an instance's timeline: the position moves by speed and every moment passed is
// performed for the instance, in the direction of the speed; with loop set, a position past the
// last moment (or below 0, going backwards) starts over. Nothing for a speed of 0 or a missing
// or empty timeline. Moments may edit or delete the timeline while they run.
void TimeLine_Advance(CInstance *instance, int index, float &position, float speed, bool loop);
