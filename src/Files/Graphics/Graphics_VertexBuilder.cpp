/*
 * Script builtins that fill vertex buffers, plus the handle table that holds those buffers.
 * vertex_begin binds a format and rewinds a buffer. The checked writers then store each element
 * where PlaceElement puts it in the current vertex, and the write that completes a vertex advances
 * the buffer by one stride. vertex_end moves the format to finishedFormat; only then can
 * vertex_submit copy the finished vertices to the batcher, or vertex_freeze move them into a
 * static buffer and drop the CPU copy. Vertex_BindFastBuiltins can swap the writers for unchecked
 * ones that append elements in call order.
 */
#include "Files/Graphics/Graphics_VertexBuilder.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// While this is null, every submit draws with no texture.
const NativeTexture *(*Vertex_TextureLookup)(int32_t texture) = nullptr;

namespace {

// The slot index is the handle scripts hold. A deleted slot becomes null and is reused by the next
// create.
std::vector<std::unique_ptr<VertexBufferObject>> g_Buffers; // empty slots are null

// When the table is full it doubles: 32, then 64, then 128 slots.
constexpr size_t kFirstTableSize = 32;

void Fatal(const char *message) {
    Error_Runtime(message, true);
}

bool AllReals(int argc, const ScriptValue *args) {
    for (int i = 0; i < argc; i++)
        if (ScriptValue_Kind(args[i]) != kKindReal)
            return false;
    return true;
}

// An existing buffer that is not frozen, or null.
VertexBufferObject *Writable(const ScriptValue &index) {
    // The index is truncated. Frozen buffers are refused here, so neither vertex_begin nor any
    // writer touches one; submit and freeze use VertexBuffer_Get instead.
    VertexBufferObject *buffer = VertexBuffer_Get(Real_TruncInt32(index.real));
    return buffer && !buffer->frozen ? buffer : nullptr;
}

// Grows one step only, by half the capacity plus one stride, not all the way to needed. For
// example, 100 bytes with stride 24 and needed 124 becomes 174, and an empty buffer becomes one
// stride. The new bytes are zero.
void Grow(VertexBufferObject &buffer, uint32_t needed) {
    uint32_t capacity = static_cast<uint32_t>(buffer.data.size());
    if (capacity < needed)
        buffer.data.resize(capacity + capacity / 2 + buffer.writingFormat->stride); // zero-filled
}

// The checks of every element writer and the write rule; where to store, or null.
uint8_t *BeginElement(int argc, const ScriptValue *args, int expected, int32_t usage, int32_t type,
                      VertexBufferObject *&out) {
    // The checks run in this order: count, types, buffer, bound format. Each failure is fatal and
    // answers null, so the writer stores nothing.
    if (argc != expected) {
        Fatal("VERTEX BUILDER: Illegal argument count");
        return nullptr;
    }
    if (!AllReals(argc, args)) {
        Fatal("VERTEX BUILDER: Illegal argument type");
        return nullptr;
    }
    VertexBufferObject *buffer = Writable(args[0]);
    if (!buffer) {
        Fatal("VERTEX BUILDER: Illegal vertex buffer specified.");
        return nullptr;
    }
    if (!buffer->writingFormat) {
        Fatal("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return nullptr;
    }
    // Room is made only when a vertex starts (no bits written yet), and it is made for the whole
    // stride, so later elements of that vertex fit without further checks.
    if (buffer->writtenMask == 0)
        Grow(*buffer, buffer->writeOffset + buffer->writingFormat->stride);
    out = buffer;
    // A usage of 0 takes the first unwritten element of the type, whatever its usage.
    return usage ? VertexBuffer_WriteElement(*buffer, usage, type)
                 : VertexBuffer_WriteElementOfType(*buffer, type);
}

// Each value is narrowed to float and copied with memcpy, since element offsets inside the byte
// vector need not be aligned.
void StoreFloats(uint8_t *at, const ScriptValue *values, int count) {
    for (int i = 0; i < count; i++) {
        float f = static_cast<float>(values[i].real);
        std::memcpy(at + 4 * i, &f, 4);
    }
}

void StoreWord(uint8_t *at, uint32_t word) {
    std::memcpy(at, &word, 4);
}

// A script colour (0xBBGGRR) and alpha (0 to 1) as a device ARGB word.
uint32_t ScriptArgb(double colour, double alpha) {
    // The red and blue bytes are swapped and alpha becomes the top byte. For example, 0x0000FF at
    // alpha 1 gives 0xFFFF0000. Alpha 0.5 gives 127 (127.5 truncated), and alpha is clamped, so 2
    // gives 255.
    uint32_t bgr = static_cast<uint32_t>(Real_TruncInt64(colour));
    uint32_t a = static_cast<uint32_t>(std::clamp<int64_t>(Real_TruncInt64(alpha * 255.0), 0, 255));
    return a << 24 | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

// Each value is truncated and only its low byte is kept: 300 stores 44 and -1 stores 255.
void StoreBytes(uint8_t *at, const ScriptValue *values) {
    for (int i = 0; i < 4; i++)
        at[i] = static_cast<uint8_t>(Real_TruncInt64(values[i].real)); // the low 8 bits
}

// A float writer of `count` values for the element of that usage (0: the first of the type).
template <int32_t Usage, int32_t Type, int Count>
void WriteFloats(ScriptValue &result, int argc, ScriptValue *args) {
    // The answer is 0 whether or not anything was written; failures show only through Fatal.
    ScriptValue_SetReal(result, 0);
    VertexBufferObject *buffer = nullptr;
    if (uint8_t *at = BeginElement(argc, args, Count + 1, Usage, Type, buffer))
        StoreFloats(at, args + 1, Count);
}

void F_VertexPosition(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    WriteFloats<VertexUsage_Position, VertexType_Float2, 2>(r, argc, args);
}
void F_VertexPosition3d(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    WriteFloats<VertexUsage_Position, VertexType_Float3, 3>(r, argc, args);
}
void F_VertexTexcoord(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    WriteFloats<VertexUsage_TexCoord, VertexType_Float2, 2>(r, argc, args);
}
void F_VertexNormal(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    WriteFloats<VertexUsage_Normal, VertexType_Float3, 3>(r, argc, args);
}
void F_VertexFloat1(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    WriteFloats<0, VertexType_Float1, 1>(r, argc, args);
}
void F_VertexFloat2(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    WriteFloats<0, VertexType_Float2, 2>(r, argc, args);
}
void F_VertexFloat3(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    WriteFloats<0, VertexType_Float3, 3>(r, argc, args);
}
void F_VertexFloat4(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    WriteFloats<0, VertexType_Float4, 4>(r, argc, args);
}

// Takes three arguments: buffer, 0xBBGGRR colour, then alpha.
void F_VertexColour(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    VertexBufferObject *buffer = nullptr;
    uint8_t *at = BeginElement(argc, args, 3, VertexUsage_Colour, VertexType_Colour, buffer);
    if (!at)
        return;
    StoreWord(at, ScriptArgb(args[1].real, args[2].real));
}

// The second argument is truncated and stored unchanged: no byte swap and no alpha clamp.
void F_VertexArgb(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    VertexBufferObject *buffer = nullptr;
    if (uint8_t *at = BeginElement(argc, args, 2, VertexUsage_Colour, VertexType_Colour, buffer))
        StoreWord(at, static_cast<uint32_t>(Real_TruncInt64(args[1].real)));
}

void F_VertexUbyte4(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    VertexBufferObject *buffer = nullptr;
    // Usage 0, so this fills the first unwritten UByte4 element of any usage.
    uint8_t *at = BeginElement(argc, args, 5, 0, VertexType_UByte4, buffer);
    if (!at)
        return;
    StoreBytes(at, args + 1);
}

// Answers -1 on error, otherwise the handle of a new buffer of the default size.
void F_VertexCreateBuffer(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    ScriptValue_SetReal(result, -1);
    if (argc != 0) {
        Fatal("vertex_create_buffer: Illegal argument count");
        return;
    }
    ScriptValue_SetReal(result, VertexBuffer_Create(VertexBuffer_DefaultBytes));
}

void F_VertexCreateBufferExt(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (argc != 1) {
        Fatal("vertex_create_buffer: Illegal argument count");
        return;
    }
    if (!AllReals(argc, args)) {
        Fatal("vertex_create_buffer: Illegal argument type");
        return;
    }
    // Left to us: a negative size gives the least buffer rather than a huge request.
    int64_t size = Real_TruncInt64(args[0].real);
    // Values above INT32_MAX clamp to INT32_MAX before the size is cast to uint32.
    uint32_t bytes = static_cast<uint32_t>(std::clamp<int64_t>(size, VertexBuffer_MinimumBytes, INT32_MAX));
    ScriptValue_SetReal(result, VertexBuffer_Create(bytes));
}

void F_VertexDeleteBuffer(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (argc != 1) {
        Fatal("vertex_delete_buffer: Illegal argument count");
        return;
    }
    if (!AllReals(argc, args)) {
        Fatal("vertex_delete_buffer: Illegal argument type");
        return;
    }
    // A handle out of range, or one already deleted, is fatal.
    if (!VertexBuffer_Delete(Real_TruncInt32(args[0].real)))
        Fatal("vertex_delete_buffer: Invalid vertex buffer specified");
}

void F_VertexBegin(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (argc != 2) {
        Fatal("vertex_begin: Illegal argument count");
        return;
    }
    if (!AllReals(argc, args)) {
        Fatal("vertex_begin: Illegal argument type");
        return;
    }
    VertexBufferObject *buffer = Writable(args[0]);
    if (!buffer) {
        Fatal("vertex_begin: Illegal vertex buffer specified.");
        return;
    }
    VertexFormat *format = VertexFormat_Get(Real_TruncInt32(args[1].real));
    if (!format) {
        Fatal("vertex_create_buffer: Illegal vertex format specified");
        return;
    }
    // Rewinding keeps the old bytes and the old size; new vertices overwrite them from the start.
    buffer->writeOffset = 0;
    buffer->writtenMask = 0;
    buffer->vertexCount = 0;
    buffer->elementsWritten = 0;
    buffer->writingFormat = format;
    // elementCount is copied onto the buffer because the unchecked writers count vertices by it.
    buffer->elementCount = format->elementCount;
    // The old contents are being overwritten, so they can no longer be drawn by the old format:
    // submitting or freezing waits for vertex_end.
    buffer->finishedFormat = nullptr;
}

void F_VertexEnd(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (argc != 1) {
        Fatal("vertex_end: Illegal argument count");
        return;
    }
    if (!AllReals(argc, args)) {
        Fatal("vertex_end: Illegal argument type");
        return;
    }
    VertexBufferObject *buffer = Writable(args[0]);
    if (!buffer) {
        Fatal("vertex_end: Illegal vertex buffer specified.");
        return;
    }
    // Only the checked writers set writtenMask, so a vertex left half-written by the unchecked
    // ones passes this check; ContentBytes later drops it.
    if (buffer->writtenMask != 0) {
        Fatal("vertex_end: Must finish writing vertex before end.");
        return;
    }
    // From here the buffer can be submitted or frozen, and the writers refuse it until the next
    // vertex_begin.
    buffer->finishedFormat = buffer->writingFormat;
    buffer->writingFormat = nullptr;
}

void F_VertexSubmit(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (argc != 3) {
        Fatal("vertex_submit: Illegal argument count");
        return;
    }
    if (!AllReals(argc, args)) {
        Fatal("vertex_submit: Illegal argument type");
        return;
    }
    // Frozen buffers are accepted here and drawn from their static buffer.
    VertexBufferObject *buffer = VertexBuffer_Get(Real_TruncInt32(args[0].real));
    if (!buffer) {
        Fatal("vertex_submit: Illegal vertex buffer specified.");
        return;
    }
    if (!buffer->finishedFormat) {
        Fatal("vertex_submit: Must finish with vertex_end() before submitting.");
        return;
    }
    int32_t type = Real_TruncInt32(args[1].real);
    // Only primitive types 1 to 5 are passed on to the graphics layer.
    if (type < 1 || type > 5) {
        Fatal("vertex_submit: Primitive type error.");
        return;
    }
    // A texture of -1 means draw untextured.
    VertexBuffer_Submit(*buffer, static_cast<uint32_t>(type), Real_TruncInt32(args[2].real));
}

void F_VertexFreeze(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (argc != 1) {
        Fatal("vertex_freeze: Illegal argument count");
        return;
    }
    if (!AllReals(argc, args)) {
        Fatal("vertex_freeze: Illegal argument type");
        return;
    }
    VertexBufferObject *buffer = VertexBuffer_Get(Real_TruncInt32(args[0].real));
    if (!buffer) {
        Fatal("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    // The checks run in this order: still writing, already frozen, never ended. Each is fatal.
    if (buffer->writingFormat) {
        Fatal("vertex_freeze: must end the vertex builder first");
        return;
    }
    if (buffer->frozen) {
        Fatal("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    if (!buffer->finishedFormat) {
        // Never ended: the format of the contents is unknown, so there is nothing to freeze.
        Fatal("vertex_freeze: must end the vertex builder first");
        return;
    }
    VertexBuffer_Freeze(*buffer);
}

// The unchecked writers append blindly in format order. Left to us: they still need a live,
// unfrozen buffer with a bound format and enough arguments, and do nothing otherwise, since
// without those there is nowhere safe to write.
uint8_t *AppendElement(int argc, const ScriptValue *args, int expected, int32_t type) {
    if (argc < expected)
        return nullptr;
    VertexBufferObject *buffer = Writable(args[0]);
    if (!buffer || !buffer->writingFormat)
        return nullptr;
    uint32_t size = VertexType_Size(type);
    // Grow may still fall short of the element's size, so the resize below covers whatever
    // remains.
    if (buffer->data.size() < size_t{buffer->writeOffset} + size)
        Grow(*buffer, buffer->writeOffset + size);
    if (buffer->data.size() < size_t{buffer->writeOffset} + size) // a format without elements
        buffer->data.resize(buffer->writeOffset + size);
    uint8_t *at = buffer->data.data() + buffer->writeOffset;
    buffer->writeOffset += size;
    if (++buffer->elementsWritten >= buffer->elementCount) {
        buffer->elementsWritten = 0;
        buffer->vertexCount++;
    }
    return at;
}

// The result is always 0, and a failed check writes nothing without any report.
template <int32_t Type, int Count> void AppendFloats(ScriptValue &result, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (uint8_t *at = AppendElement(argc, args, Count + 1, Type))
        StoreFloats(at, args + 1, Count);
}

void F_FastPosition(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    AppendFloats<VertexType_Float2, 2>(r, argc, args);
}
void F_FastPosition3d(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    AppendFloats<VertexType_Float3, 3>(r, argc, args);
}
// Only the type counts here, so this writes exactly what F_FastPosition writes; usage is never
// looked at.
void F_FastTexcoord(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    AppendFloats<VertexType_Float2, 2>(r, argc, args);
}
void F_FastNormal(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    AppendFloats<VertexType_Float3, 3>(r, argc, args);
}
void F_FastFloat1(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    AppendFloats<VertexType_Float1, 1>(r, argc, args);
}
void F_FastFloat2(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    AppendFloats<VertexType_Float2, 2>(r, argc, args);
}
void F_FastFloat3(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    AppendFloats<VertexType_Float3, 3>(r, argc, args);
}
void F_FastFloat4(ScriptValue &r, CInstance *, CInstance *, int argc, ScriptValue *args) {
    AppendFloats<VertexType_Float4, 4>(r, argc, args);
}
void F_FastColour(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (uint8_t *at = AppendElement(argc, args, 3, VertexType_Colour))
        StoreWord(at, ScriptArgb(args[1].real, args[2].real));
}
void F_FastArgb(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (uint8_t *at = AppendElement(argc, args, 2, VertexType_Colour))
        StoreWord(at, static_cast<uint32_t>(Real_TruncInt64(args[1].real)));
}
void F_FastUbyte4(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (uint8_t *at = AppendElement(argc, args, 5, VertexType_UByte4))
        StoreBytes(at, args + 1);
}

// Pairs a script name with its checked routine and its unchecked routine, so the two can be
// swapped by name.
struct WriterPair {
    const char *name;
    BuiltinRoutine checked, unchecked;
};
// The checked routines here are the same ones kBuiltins registers under these names.
constexpr WriterPair kWriters[] = {
    {"vertex_position", F_VertexPosition, F_FastPosition},
    {"vertex_position_3d", F_VertexPosition3d, F_FastPosition3d},
    {"vertex_colour", F_VertexColour, F_FastColour},
    {"vertex_argb", F_VertexArgb, F_FastArgb},
    {"vertex_texcoord", F_VertexTexcoord, F_FastTexcoord},
    {"vertex_normal", F_VertexNormal, F_FastNormal},
    {"vertex_float1", F_VertexFloat1, F_FastFloat1},
    {"vertex_float2", F_VertexFloat2, F_FastFloat2},
    {"vertex_float3", F_VertexFloat3, F_FastFloat3},
    {"vertex_float4", F_VertexFloat4, F_FastFloat4},
    {"vertex_ubyte4", F_VertexUbyte4, F_FastUbyte4},
};

// The argument counts match the counts BeginElement and each builtin expect.
constexpr BuiltinRow kBuiltins[] = {
    {"vertex_create_buffer", F_VertexCreateBuffer, 0},
    {"vertex_create_buffer_ext", F_VertexCreateBufferExt, 1},
    {"vertex_delete_buffer", F_VertexDeleteBuffer, 1},
    {"vertex_begin", F_VertexBegin, 2},
    {"vertex_end", F_VertexEnd, 1},
    {"vertex_position", F_VertexPosition, 3},
    {"vertex_position_3d", F_VertexPosition3d, 4},
    {"vertex_colour", F_VertexColour, 3},
    {"vertex_argb", F_VertexArgb, 2},
    {"vertex_texcoord", F_VertexTexcoord, 3},
    {"vertex_normal", F_VertexNormal, 4},
    {"vertex_float1", F_VertexFloat1, 2},
    {"vertex_float2", F_VertexFloat2, 3},
    {"vertex_float3", F_VertexFloat3, 4},
    {"vertex_float4", F_VertexFloat4, 5},
    {"vertex_ubyte4", F_VertexUbyte4, 5},
    {"vertex_submit", F_VertexSubmit, 3},
    {"vertex_freeze", F_VertexFreeze, 1},
};
// This keeps the row count in step with the table.
static_assert(std::size(kBuiltins) == 18);

// The write rule: the first element matching usage (0: any) and type whose bit is unwritten.
uint8_t *PlaceElement(VertexBufferObject &buffer, int32_t usage, int32_t type) {
    VertexFormat &format = *buffer.writingFormat;
    bool matched = false;
    for (int32_t i = 0; i < format.elementCount; i++) {
        const VertexFormatElement &element = format.elements[i];
        if (element.type != type || (usage != 0 && element.usage != usage))
            continue;
        matched = true;
        if (buffer.writtenMask & element.usageBit)
            continue;
        uint8_t *at = buffer.data.data() + buffer.writeOffset + element.offset;
        buffer.writtenMask |= element.usageBit;
        if (buffer.writtenMask == format.usageMask) {
            buffer.writtenMask = 0;
            buffer.vertexCount++;
            buffer.writeOffset += format.stride;
        }
        return at;
    }
    Fatal(matched ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                  : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    return nullptr;
}

} // namespace

// The new buffer's bytes start zeroed. It takes the first null slot, so a deleted handle's number
// comes back first. When there is none, the table doubles and the buffer takes the first slot of
// the new half.
int32_t VertexBuffer_Create(uint32_t bytes) {
    auto buffer = std::make_unique<VertexBufferObject>();
    buffer->data.resize(bytes);
    auto empty = std::find(g_Buffers.begin(), g_Buffers.end(), nullptr);
    if (empty == g_Buffers.end()) {
        size_t size = g_Buffers.size();
        g_Buffers.resize(size ? size * 2 : kFirstTableSize);
        empty = g_Buffers.begin() + static_cast<ptrdiff_t>(size);
    }
    *empty = std::move(buffer);
    return static_cast<int32_t>(empty - g_Buffers.begin());
}

// Answers null for negative, out-of-range or deleted handles.
VertexBufferObject *VertexBuffer_Get(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < g_Buffers.size() ? g_Buffers[index].get() : nullptr;
}

// The object's static buffer, empty unless frozen, goes to VertexBuffer_Release before the slot is
// emptied.
bool VertexBuffer_Delete(int32_t index) {
    VertexBufferObject *buffer = VertexBuffer_Get(index);
    if (!buffer)
        return false;
    VertexBuffer_Release(buffer->staticBuffer.get());
    g_Buffers[index].reset();
    return true;
}

uint8_t *VertexBuffer_WriteElement(VertexBufferObject &buffer, int32_t usage, int32_t type) {
    return PlaceElement(buffer, usage, type);
}

uint8_t *VertexBuffer_WriteElementOfType(VertexBufferObject &buffer, int32_t type) {
    return PlaceElement(buffer, 0, type);
}

namespace {

// The bytes of the finished vertices. The unchecked writers may leave the write offset off the
// vertex count times the stride (a part vertex, elements of the wrong size); what is drawn is
// always count × stride bytes, the part never written being zeros.
uint32_t ContentBytes(VertexBufferObject &buffer) {
    // For example, 10 vertices with stride 24 give 240 bytes. A shorter data vector is
    // zero-extended to that length first, so the copy never reads past it.
    uint32_t bytes = static_cast<uint32_t>(buffer.vertexCount) * buffer.finishedFormat->stride;
    if (buffer.data.size() < bytes)
        buffer.data.resize(bytes);
    return bytes;
}

} // namespace

// If VertexBuffer_Init fails, the record is released and the buffer stays unfrozen, with no
// report. On success, count × stride bytes are uploaded and the CPU copy is dropped, so only the
// static buffer remains.
void VertexBuffer_Freeze(VertexBufferObject &buffer) {
    auto record = std::make_unique<VertexBufferRecord>();
    if (!VertexBuffer_Init(record.get(), static_cast<uint32_t>(buffer.finishedFormat->id),
                           static_cast<uint32_t>(buffer.vertexCount), 0)) {
        VertexBuffer_Release(record.get());
        return;
    }
    VertexBuffer_Update(record.get(), buffer.data.data(), ContentBytes(buffer));
    buffer.staticBuffer = std::move(record);
    buffer.frozen = true;
    buffer.data = {};
}

// The empty-buffer check below applies only to unfrozen buffers; a frozen one is handed over even
// with a count of 0.
void VertexBuffer_Submit(VertexBufferObject &buffer, uint32_t primitiveType, int32_t texture) {
    const NativeTexture *native =
        texture != -1 && Vertex_TextureLookup ? Vertex_TextureLookup(texture) : nullptr;
    uint32_t id = static_cast<uint32_t>(buffer.finishedFormat->id);
    uint32_t count = static_cast<uint32_t>(buffer.vertexCount);
    if (buffer.frozen) {
        Graphics_DrawVertexBuffer(primitiveType, count, id, native, buffer.staticBuffer.get());
        return;
    }
    if (count == 0)
        return; // nothing to draw
    // When Graphics_AllocVerts answers null, nothing is copied.
    if (void *vertices = Graphics_AllocVerts(primitiveType, native, id, count))
        std::memcpy(vertices, buffer.data.data(), ContentBytes(buffer));
}

// Delete answers false for empty slots, so every slot can be passed. The table's memory is then
// freed.
void Vertex_Shutdown() {
    for (size_t i = 0; i < g_Buffers.size(); i++)
        VertexBuffer_Delete(static_cast<int32_t>(i));
    g_Buffers.clear();
    g_Buffers.shrink_to_fit();
}

void Vertex_RegisterBuiltins() {
    Function_AddTable(kBuiltins);
}

// A flag of 0 installs the unchecked writers; any other value restores the checked ones.
void Vertex_BindFastBuiltins(int flag) {
    for (const WriterPair &writer : kWriters)
        Function_Replace(writer.name, flag == 0 ? writer.unchecked : writer.checked);
}
