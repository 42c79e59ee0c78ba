// CInstance in a saved game: its fields in a fixed order, then its variable list or its slots.
#include "Files/Object/Instance_Class.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_ValueBuffer.h"
#include "Files/Variable/Variable_Main.h"

#include <cstring>

namespace {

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
    uint8_t Bool() { return S32() != 0 ? 1 : 0; }
    bool Ok() const { return m_ok; }

private:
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
    for (int32_t a : alarm)
        w.S32(a);
    w.Bool(markedForDeletion);
    w.S32(pathIndex);
    for (float v : {pathPosition, pathPositionPrevious, pathSpeed, pathScale, pathOrientation})
        w.F32(v);
    w.S32(pathEndAction);
    w.F32(pathStartX);
    w.F32(pathStartY);
    w.S32(timelineIndex);
    w.F32(timelinePosition);
    w.F32(timelineSpeed);
    w.Bool(timelineRunning);
    w.Bool(timelineLoop);
    w.Bool(outsideReported);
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

bool CInstance::ReadSaved(IBuffer &buffer) {
    Reader r(buffer);
    id = r.S32();
    deactivated = r.Bool();
    int32_t index = r.S32();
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
    for (int32_t &a : alarm)
        a = r.S32();
    markedForDeletion = r.Bool();
    pathIndex = r.S32();
    for (float *v : {&pathPosition, &pathPositionPrevious, &pathSpeed, &pathScale, &pathOrientation})
        *v = r.F32();
    pathEndAction = r.S32();
    pathStartX = r.F32();
    pathStartY = r.F32();
    timelineIndex = r.S32();
    timelinePosition = r.F32();
    timelineSpeed = r.F32();
    timelineRunning = r.Bool();
    timelineLoop = r.Bool();
    outsideReported = r.Bool();
    if (!r.Ok())
        return false;
    if (variables != nullptr)
        return variables->Load(buffer);
    int32_t count = r.S32();
    if (!r.Ok())
        return false;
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
