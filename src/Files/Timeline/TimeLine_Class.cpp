// CTimeLine: the moments of one timeline, kept sorted by step.
#include "Files/Code/Code_Object.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Object_Class.h"
#include "Files/Timeline/TimeLine_Main.h"

#include <algorithm>

CTimeLine::~CTimeLine() {
    Clear();
}

void CTimeLine::Clear() {
    m_moments.clear();
}

// Before each event compiles, the event globals are set to the timeline type and that moment's
// step. Script moments have no event and are skipped, and a failure leaves the moments after it
// uncompiled.
bool CTimeLine::Prepare() {
    Event_Type = kEventTypeTimeLine;
    for (TimeLineMoment &moment : m_moments) {
        Event_Number = moment.step;
        if (moment.event == nullptr)
            continue;
        if (!moment.event->Compile())
            return false;
        if (CCode *code = moment.event->GetCode())
            code->TakeLoadIndex();
    }
    return true;
}

const TimeLineMoment *CTimeLine::GetMoment(int i) const {
    return (i >= 0 && i < MomentCount()) ? &m_moments[size_t(i)] : nullptr;
}

int CTimeLine::GetMomentStep(int i) const {
    const TimeLineMoment *moment = GetMoment(i);
    return moment != nullptr ? moment->step : 0;
}

// With steps 0, 10 and 20, step 10 finds index 1; for step 15 the search lands on index 2, whose
// step is 20, so the result is -1.
int CTimeLine::FindMoment(int step) const {
    int i = FirstMomentAtOrAfter(step);
    return (i < MomentCount() && m_moments[size_t(i)].step == step) ? i : -1;
}

int CTimeLine::FirstMomentAtOrAfter(double position) const {
    auto at = std::lower_bound(m_moments.begin(), m_moments.end(), position,
                               [](const TimeLineMoment &moment, double p) { return moment.step < p; });
    return int(at - m_moments.begin());
}

// One before the first step above the position: with steps 0, 10 and 20, a position of 10.5 gives
// 1, and a position below 0 gives -1.
int CTimeLine::LastMomentAtOrBefore(double position) const {
    auto after = std::upper_bound(m_moments.begin(), m_moments.end(), position,
                                  [](double p, const TimeLineMoment &moment) { return p < moment.step; });
    return int(after - m_moments.begin()) - 1;
}

// Inserting at the lower-bound index keeps the steps strictly rising, and a step that is already
// present is left alone.
void CTimeLine::InsertMoment(int step, int script) {
    int i = FirstMomentAtOrAfter(step);
    if (i < MomentCount() && m_moments[size_t(i)].step == step)
        return;
    TimeLineMoment moment;
    moment.step = step;
    moment.script = script;
    m_moments.insert(m_moments.begin() + i, std::move(moment));
}

void CTimeLine::SetMomentScript(int step, int script) {
    if (FindMoment(step) < 0)
        InsertMoment(step, script);
}

// Nothing happens when no moment stands at the step; a running moment's event stays alive through
// its shared pointer.
void CTimeLine::ClearMoment(int step) {
    int i = FindMoment(step);
    if (i >= 0)
        m_moments.erase(m_moments.begin() + i);
}
