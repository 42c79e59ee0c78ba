/*
 * Script builtins build vertex formats in three stages. vertex_format_begin creates a format under
 * construction in g_Formats.building. The add builtins append elements to it, each taking the next
 * of 32 usage bits. vertex_format_end hands the format to the table, which gives it the id index |
 * VertexFormat_IdBit, and builds its device declaration. Only one format can be under construction
 * at a time, and every adder fails until begin has run. VertexFormat_Init installs the hooks
 * through which the batcher reads a format's stride and declaration by id, and
 * VertexFormat_Shutdown releases the declarations and empties all of this state.
 */
#include "Files/Graphics/Graphics_VertexFormat.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Platform/RealConvert.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The table owns every registered format. building is non-null only between begin and end. nextBit
// is the bit the next element gets: 1 after begin, doubled per element, and 0 once the 32 bits are
// used or after end.
struct VertexFormatState {
    std::vector<std::unique_ptr<VertexFormat>> table; // only grows; ids are indices
    std::unique_ptr<VertexFormat> building;
    uint32_t nextBit = 0;
};
VertexFormatState g_Formats;

// Both tables are indexed by script type 0 to 6, and entry 0 is never reached through a checked
// type. For example, Float3 (3) takes 12 bytes and Colour (5) takes 4.
constexpr uint32_t kTypeSizes[] = {0, 4, 8, 12, 16, 4, 4};
constexpr DeclType kDeclTypes[] = {DeclType::Unused, DeclType::Float1, DeclType::Float2, DeclType::Float3,
                                   DeclType::Float4, DeclType::Color,  DeclType::UByte4};
// Usages 5 and 6 both become a blend weight and 7 and 8 both a tangent.
constexpr DeclUsage kDeclUsages[] = {DeclUsage::Position,    DeclUsage::Position,   DeclUsage::Color,
                                     DeclUsage::Normal,      DeclUsage::TexCoord,   DeclUsage::BlendWeight,
                                     DeclUsage::BlendWeight, DeclUsage::Tangent,    DeclUsage::Tangent,
                                     DeclUsage::Binormal,    DeclUsage::TessFactor, DeclUsage::PositionT,
                                     DeclUsage::Fog,         DeclUsage::Depth,      DeclUsage::Sample};
// kDeclUsages needs an entry for every usage up to VertexUsage_Last, so indexing with a
// range-checked usage never runs past the array.
static_assert(std::size(kDeclUsages) == VertexUsage_Last + 1);

// Messages read "name(): text". snprintf cuts anything past 127 characters instead of overflowing
// the buffer.
void Report(const char *name, const char *text) {
    char message[128];
    std::snprintf(message, sizeof message, "%s(): %s", name, text);
    Error_Runtime(message, false);
}

// The checks every element adder makes, in order; true when an element may be added.
bool CanAddElement(const char *name) {
    if (!g_Formats.building) {
        Report(name, "haven't started a new format.");
        return false;
    }
    // building was checked first, so 0 here can only mean 32 elements were already added: the 32nd
    // shift moves 1<<31 out to 0.
    if (g_Formats.nextBit == 0) {
        Report(name, "Too many elements");
        return false;
    }
    return true;
}

// The element takes the current bit, then the bit doubles. For example, the third element gets bit
// 4 and leaves nextBit at 8.
void AddNext(int32_t type, int32_t usage) {
    VertexFormat_AddElement(*g_Formats.building, type, usage, g_Formats.nextBit);
    g_Formats.nextBit <<= 1; // 0 after the 32nd element
}

// Shared body of the five fixed adders. The result is set to -1 first, so failures and successes
// alike return -1; only end returns an id.
template <int32_t Type, int32_t Usage> void AddFixed(const char *name, ScriptValue &result, int argc) {
    ScriptValue_SetReal(result, -1);
    if (argc != 0) {
        Report(name, "Illegal argument count");
        return;
    }
    if (CanAddElement(name))
        AddNext(Type, Usage);
}

// A second begin while one format is building is refused, so a format in progress is never
// replaced.
void F_VertexFormatBegin(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    ScriptValue_SetReal(result, -1);
    if (argc != 0) {
        Report("vertex_format_begin", "Illegal argument count");
        return;
    }
    if (g_Formats.building) {
        Report("vertex_format_begin", "Can't start a new format, still creating another one.");
        return;
    }
    g_Formats.building = std::make_unique<VertexFormat>();
    g_Formats.nextBit = 1;
}

void F_VertexFormatAddPosition(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    AddFixed<VertexType_Float2, VertexUsage_Position>("vertex_format_add_position", result, argc);
}
void F_VertexFormatAddPosition3d(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    AddFixed<VertexType_Float3, VertexUsage_Position>("vertex_format_add_position_3d", result, argc);
}
void F_VertexFormatAddColour(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    AddFixed<VertexType_Colour, VertexUsage_Colour>("vertex_format_add_colour", result, argc);
}
void F_VertexFormatAddNormal(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    AddFixed<VertexType_Float3, VertexUsage_Normal>("vertex_format_add_normal", result, argc);
}
void F_VertexFormatAddTextcoord(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    AddFixed<VertexType_Float2, VertexUsage_TexCoord>("vertex_format_add_textcoord", result, argc);
}

void F_VertexFormatAddCustom(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    constexpr const char *name = "vertex_format_add_custom";
    ScriptValue_SetReal(result, -1);
    if (argc != 2) {
        Report(name, "Illegal argument count");
        return;
    }
    // A kind error is reported and the checks go on: a string reads as 0 and fails the range
    // checks below, so nothing is added.
    bool reals = ScriptValue_Kind(args[0]) == kKindReal && ScriptValue_Kind(args[1]) == kKindReal;
    if (!reals)
        Report(name, "incorrect formats.");
    // The add checks run before the range checks, so with no format begun the report is "haven't
    // started", not "illegal types".
    if (!CanAddElement(name))
        return;
    int32_t type = reals ? Real_TruncInt32(args[0].real) : 0;
    int32_t usage = reals ? Real_TruncInt32(args[1].real) : 0;
    // Valid types are 1 to 6 and usages 1 to 14. A type of 7 or a usage of 0 is reported, and
    // nothing is added, so nextBit is unchanged.
    if (type < VertexType_Float1 || type > VertexType_UByte4) {
        Report(name, "illegal types");
        return;
    }
    if (usage < VertexUsage_Position || usage > VertexUsage_Last) {
        Report(name, "illegal usage");
        return;
    }
    AddNext(type, usage);
}

// Ownership passes from building to the table through release and Register. That leaves building
// null and nextBit 0, so adders fail until the next begin. A format with no elements is still
// registered, with stride 0.
void F_VertexFormatEnd(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *) {
    ScriptValue_SetReal(result, -1);
    if (argc != 0) {
        Report("vertex_format_end", "Illegal argument count");
        return;
    }
    if (!g_Formats.building) {
        Report("vertex_format_end", "Can't end format, you haven't started one yet.");
        return;
    }
    VertexFormat *format = g_Formats.building.release();
    VertexFormat_Register(format);
    VertexFormat_CreateDeclaration(*format);
    g_Formats.nextBit = 0;
    // The first format ended returns 0 | VertexFormat_IdBit.
    ScriptValue_SetReal(result, format->id);
}

// Each row gives a name, a function and a count matching the argc that function checks. The
// static_assert keeps the table at eight rows.
constexpr BuiltinRow kBuiltins[] = {
    {"vertex_format_begin", F_VertexFormatBegin, 0},
    {"vertex_format_add_position", F_VertexFormatAddPosition, 0},
    {"vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0},
    {"vertex_format_add_colour", F_VertexFormatAddColour, 0},
    {"vertex_format_add_normal", F_VertexFormatAddNormal, 0},
    {"vertex_format_add_textcoord", F_VertexFormatAddTextcoord, 0},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
    {"vertex_format_end", F_VertexFormatEnd, 0},
};
static_assert(std::size(kBuiltins) == 8);

// For an id that is not a registered format, the batcher gets stride 0 or no declaration rather
// than a failure.
uint32_t HookStride(uint32_t id) {
    const VertexFormat *format = VertexFormat_Get(static_cast<int32_t>(id));
    return format ? format->stride : 0;
}

HostVertexDecl HookDeclaration(uint32_t id) {
    const VertexFormat *format = VertexFormat_Get(static_cast<int32_t>(id));
    return format ? format->declaration : HostVertexDecl::None;
}

} // namespace

// Also 0 for type 0, so such an element would not advance the stride.
uint32_t VertexType_Size(int32_t type) {
    return type >= VertexType_Float1 && type <= VertexType_UByte4 ? kTypeSizes[type] : 0;
}

// Ids below VertexFormat_IdBit, including negatives and bare indices, give null. Otherwise only
// that bit is masked off, so any other high bit leaves an index past the table and also gives
// null.
VertexFormat *VertexFormat_Get(int32_t id) {
    if (id < static_cast<int32_t>(VertexFormat_IdBit))
        return nullptr;
    uint32_t index = static_cast<uint32_t>(id) & ~VertexFormat_IdBit;
    return index < g_Formats.table.size() ? g_Formats.table[index].get() : nullptr;
}

int32_t VertexFormat_Count() {
    return static_cast<int32_t>(g_Formats.table.size());
}

// Each element's offset is the stride before it, which packs elements in the order added. For
// example, position Float2 sits at 0, colour at 8, texcoord Float2 at 12, and the stride ends at
// 20.
void VertexFormat_AddElement(VertexFormat &format, int32_t type, int32_t usage, uint32_t usageBit) {
    if (format.elementCount >= static_cast<int32_t>(VertexFormat_MaxElements))
        return; // the usage bits run out first; this only guards direct callers
    VertexFormatElement &element = format.elements[format.elementCount++];
    element = {format.stride, type, usage, usageBit};
    format.usageMask |= usageBit;
    format.stride += VertexType_Size(type);
}

// The id comes from the table size before the push, so it matches the slot the format lands in.
int32_t VertexFormat_Register(VertexFormat *format) {
    format->id = static_cast<int32_t>(g_Formats.table.size() | VertexFormat_IdBit);
    g_Formats.table.emplace_back(format);
    return format->id;
}

void VertexFormat_CreateDeclaration(VertexFormat &format) {
    // One slot past the 32 elements holds the end marker written after the loop.
    std::array<VertexElement, VertexFormat_MaxElements + 1> list{};
    // Usage indices are counted per device usage, not per script usage, so a format holding both
    // blend weights (5 and 6) or both tangents (7 and 8) gets distinct indices the device accepts.
    uint8_t nextIndex[256] = {};
    for (int32_t i = 0; i < format.elementCount; i++) {
        const VertexFormatElement &element = format.elements[i];
        DeclUsage usage = kDeclUsages[element.usage];
        list[i] = {0,     static_cast<uint16_t>(element.offset),   kDeclTypes[element.type], 0,
                   usage, nextIndex[static_cast<uint8_t>(usage)]++};
    }
    list[format.elementCount] = DeclEnd();
    // Reset before creating, so when there is no device, or the device refuses, the format is left
    // with no declaration.
    format.declaration = HostVertexDecl::None;
    if (g_GraphicsDevice)
        g_GraphicsDevice->CreateVertexDeclaration(list.data(), format.declaration);
}

void VertexFormat_Init() {
    Graphics_VertexFormatHooks.size = HookStride;
    Graphics_VertexFormatHooks.declaration = HookDeclaration;
}

// Declarations are released only while a device exists. Resetting g_Formats then also drops any
// format still under construction, and the hooks are cleared with it.
void VertexFormat_Shutdown() {
    for (const std::unique_ptr<VertexFormat> &format : g_Formats.table)
        if (format->declaration != HostVertexDecl::None && g_GraphicsDevice)
            g_GraphicsDevice->Release(format->declaration);
    g_Formats = {};
    Graphics_VertexFormatHooks = {};
}

void VertexFormat_RegisterBuiltins() {
    Function_AddTable(kBuiltins);
}
