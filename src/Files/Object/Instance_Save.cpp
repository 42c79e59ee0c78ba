// CInstance in a saved game: its fields in a fixed order, then its variable list or its slots.
#include "Files/Object/Instance_Class.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_ValueBuffer.h"
#include "Files/Variable/Variable_Main.h"

#include <cstring>

namespace {

// Every value is written as a real script value tagged with its buffer type; the first failed
// write clears m_ok, and later writes are still attempted.
class Writer {
public:
    explicit Writer(IBuffer &buffer) : m_buffer(buffer) {}
    void S32(int32_t v) { Put(kBufferS32, v); }
    void U32(uint32_t v) { Put(kBufferU32, v); }
    void F32(float v) { Put(kBufferF32, v); }
    void Bool(bool v) { S32(v ? 1 : 0); }
    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }

private:
    // All types pass through a double, which holds every 32-bit integer and float exactly.
    void Put(int32_t type, double v) {
        if (m_buffer.Write(type, ScriptValue_MakeReal(v)) != kBufferOk)
            m_ok = false;
    }
    IBuffer &m_buffer;
    bool m_ok = true;
};

// Reads are outside input: the first value that is not there fails the rest.
class Reader {
public:
    explicit Reader(IBuffer &buffer) : m_buffer(buffer) {}
    int32_t S32() { return int32_t(Get(kBufferS32)); }
    uint32_t U32() { return uint32_t(Get(kBufferU32)); }
    float F32() { return float(Get(kBufferF32)); }
    // Any nonzero stored value reads as 1.
    uint8_t Bool() { return S32() != 0 ? 1 : 0; }
    bool Ok() const { return m_ok; }

private:
    // Once a read has failed, nothing more is read from the buffer and every later value is 0.
    double Get(int32_t type) {
        ScriptValue v;
        if (!m_ok || !m_buffer.TryRead(type, v)) {
            m_ok = false;
            return 0;
        }
        return v.real;
    }
    IBuffer &m_buffer;
    bool m_ok = true;
};

} // namespace

// The fields are written in exactly the order ReadSaved reads them; a change to one must be made
// to both. The box is recomputed first so that the saved box matches the saved position and
// scales. Returns false when any write failed.
bool CInstance::WriteSaved(IBuffer &buffer) {
    if (bboxDirty)
        Compute_BoundingBox();
    Writer w(buffer);
    w.S32(id);
    w.Bool(deactivated);
    w.S32(objectIndex);
    w.S32(spriteIndex);
    for (float v : {imageIndex, imageSpeed, imageXScale, imageYScale, imageAngle, imageAlpha})
        w.F32(v);
    w.U32(imageBlend);
    w.S32(maskIndex);
    w.F32(depth);
    w.Bool(preciseMask);
    for (float v : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravityDirection,
                    gravity, hspeed, vspeed})
        w.F32(v);
    for (int32_t v : {bboxLeft, bboxRight, bboxTop, bboxBottom})
        w.S32(v);
    w.Bool(visible);
    w.Bool(solid);
    w.Bool(persistent);
    const InstanceExtra &e = Extra();
    for (int32_t a : e.alarm)
        w.S32(a);
    w.Bool(markedForDeletion);
    w.S32(e.pathIndex);
    for (float v : {e.pathPosition, e.pathPositionPrevious, e.pathSpeed, e.pathScale, e.pathOrientation})
        w.F32(v);
    w.S32(e.pathEndAction);
    w.F32(e.pathStartX);
    w.F32(e.pathStartY);
    w.S32(e.timelineIndex);
    w.F32(e.timelinePosition);
    w.F32(e.timelineSpeed);
    w.Bool(e.timelineRunning);
    w.Bool(e.timelineLoop);
    w.Bool(outsideReported);
    // An instance with a variable list saves it through the list; otherwise the slot count goes
    // first, then each slot.
    if (variables != nullptr) {
        if (!variables->Save(buffer))
            w.Fail();
    } else {
        w.S32(slotCount);
        for (int32_t i = 0; i < slotCount; ++i)
            if (!ScriptValue_WriteToBuffer(&slots[i], &buffer))
                w.Fail();
    }
    return w.Ok();
}

// Fields are read in WriteSaved's order. The object index is applied straight after the id and the
// deactivated flag, with true passed only when the instance is not deactivated.
bool CInstance::ReadSaved(IBuffer &buffer) {
    Reader r(buffer);
    id = r.S32();
    deactivated = r.Bool();
    int32_t index = r.S32();
    // If the id, the flag or the index is missing, the object index is left unchanged.
    if (!r.Ok())
        return false;
    SetObjectIndex(index, deactivated == 0);
    spriteIndex = r.S32();
    for (float *v : {&imageIndex, &imageSpeed, &imageXScale, &imageYScale, &imageAngle, &imageAlpha})
        *v = r.F32();
    imageBlend = r.U32();
    maskIndex = r.S32();
    depth = r.F32();
    preciseMask = r.Bool();
    for (float *v : {&x, &y, &xstart, &ystart, &xprevious, &yprevious, &direction, &speed, &friction,
                     &gravityDirection, &gravity, &hspeed, &vspeed})
        *v = r.F32();
    for (int32_t *v : {&bboxLeft, &bboxRight, &bboxTop, &bboxBottom})
        *v = r.S32();
    visible = r.Bool();
    solid = r.Bool();
    persistent = r.Bool();
    // The extra fields are always written, whatever values they hold.
    InstanceExtra &e = EditExtra(); // a saved instance keeps every value it had
    for (int32_t &a : e.alarm)
        a = r.S32();
    markedForDeletion = r.Bool();
    e.pathIndex = r.S32();
    for (float *v :
         {&e.pathPosition, &e.pathPositionPrevious, &e.pathSpeed, &e.pathScale, &e.pathOrientation})
        *v = r.F32();
    e.pathEndAction = r.S32();
    e.pathStartX = r.F32();
    e.pathStartY = r.F32();
    e.timelineIndex = r.S32();
    e.timelinePosition = r.F32();
    e.timelineSpeed = r.F32();
    e.timelineRunning = r.Bool();
    e.timelineLoop = r.Bool();
    outsideReported = r.Bool();
    // A value missing anywhere in the fields above fails the load before the variables are
    // touched, though the fields already read may hold zeros.
    if (!r.Ok())
        return false;
    // A variable list reads its own data, so no slot count is read for it.
    if (variables != nullptr)
        return variables->Load(buffer);
    int32_t count = r.S32();
    if (!r.Ok())
        return false;
    // A count that differs from ours only warns. With a saved count of 5 and 3 slots, three values
    // fill the slots and two are read and dropped; with a count of 2, the third slot keeps its
    // value.
    if (count != slotCount)
        DebugConsole.Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    // Values beyond our slots are read into a scratch value and dropped, to stay in step.
    for (int32_t i = 0; i < count; ++i) {
        ScriptValue spare;
        ScriptValue *into = i < slotCount ? &slots[i] : &spare;
        bool read = ScriptValue_ReadFromBuffer(into, &buffer);
        if (into == &spare)
            ScriptValue_Free(&spare);
        if (!read)
            return false;
    }
    return true;
}
