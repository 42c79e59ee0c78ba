// Performing timeline moments, and the per-step advance of an instance's timeline.
#include "Files/Code/Code_Main.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Pending.h"
#include "Files/Script/Script_Main.h"
#include "Files/Timeline/TimeLine_Main.h"

// event_number is the moment's index here, as timelines define it; the event dispatch's own
// description (the moment's step) disagrees, and the timelines' rule was taken.
void Timeline_Perform_Moment(CInstance *self, CInstance *other, int index, int moment) {
    if (Run_NewRoom != kRoomNone)
        return;
    const CTimeLine *timeline = TimeLine_Data(index);
    const TimeLineMoment *entry = timeline != nullptr ? timeline->GetMoment(moment) : nullptr;
    if (entry == nullptr)
        return;
    // The moment's code may delete its own timeline; the event lives until it returns.
    std::shared_ptr<CEvent> event = entry->event;
    int script = entry->script;
    CSavedEvent saved;
    Event_Object = index;
    Event_Type = kEventTypeTimeLine;
    Event_Number = moment;
    if (event != nullptr) {
        event->Execute(self, other);
    } else if (script >= 0) {
        ScriptValue result{};
        Script_Perform(script, self, other, 0, &result, nullptr);
        ScriptValue_Free(&result);
    }
}

// The moments to perform are fixed before the first runs; each is looked up again when its turn
// comes, so a moment that edits or deletes the timeline leaves the rest safe to run.
void TimeLine_Advance(CInstance *instance, int index, float &position, float speed, bool loop) {
    const CTimeLine *timeline = TimeLine_Data(index);
    if (timeline == nullptr || speed == 0 || timeline->MomentCount() == 0)
        return;
    if (speed > 0) {
        int first = timeline->FirstMomentAtOrAfter(position);
        position += speed;
        int end = timeline->FirstMomentAtOrAfter(position);
        for (int moment = first; moment < end; ++moment)
            Timeline_Perform_Moment(instance, instance, index, moment);
        timeline = TimeLine_Data(index);
        if (loop && timeline != nullptr && timeline->MomentCount() > 0 &&
            double(position) > double(timeline->GetMomentStep(timeline->MomentCount() - 1)))
            position = 0;
    } else {
        int first = timeline->LastMomentAtOrBefore(position);
        position += speed;
        int end = timeline->LastMomentAtOrBefore(position);
        for (int moment = first; moment > end; --moment)
            Timeline_Perform_Moment(instance, instance, index, moment);
        timeline = TimeLine_Data(index);
        if (loop && timeline != nullptr && timeline->MomentCount() > 0 && position < 0)
            position = float(timeline->GetMomentStep(timeline->MomentCount() - 1));
    }
}
