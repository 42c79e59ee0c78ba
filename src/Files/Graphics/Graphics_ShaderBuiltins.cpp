// The shader_* builtins and the texture stage builtins that shaders read their extra samplers
// through.
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Platform/RealConvert.h"

#include <iterator>
#include <vector>

namespace {

// A texture value that names no texture-table entry is tried as a page entry handle only from this
// value up.
constexpr int32_t kFirstPageEntryHandle = 2048;

// Reads the real field whatever the value's kind. Callers that need a real check the kind first.
int Int(const ScriptValue &v) {
    return Real_TruncInt32(v.real);
}

bool IsReal(const ScriptValue &v) {
    return ScriptValue_Kind(v) == kKindReal;
}

// The shader a handle names, or null after reporting it.
ShaderSlot *Handle(const ScriptValue &v) {
    // The report is not fatal. A handle of -1 is reported here too, so a caller that accepts -1
    // must check for it before calling.
    ShaderSlot *slot = Shader_Get(Int(v));
    if (!slot)
        Error_Runtime("Illegal shader handle", false);
    return slot;
}

// Uniform values reach the shader that scripts chose, after what was drawn before them.
void Prepare() {
    // A uniform can only be set on the bound shader. Flushing and then applying the pending choice
    // makes the value land on the shader the script selected, after the drawing queued under the
    // old values.
    Graphics_Flush();
    if (g_ShaderState.dirty)
        Shader_ApplyCurrent();
}

// The values of an array argument's first row, rounded down to whole groups of `group`.
std::vector<double> ArrayValues(const ScriptValue &v, int group) {
    // Only row 0 is read, and its items are taken as reals. With group 4 and a row of 10 items, 8
    // values result. A missing array, row or item list gives an empty result.
    std::vector<double> values;
    const ScriptArray *array = v.array;
    if (!array || array->rowCount < 1 || !array->rows)
        return values;
    const ScriptArrayRow &row = array->rows[0];
    int n = row.items ? row.length / group * group : 0;
    values.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; i++)
        values.push_back(row.items[i].real);
    return values;
}

// A real uniform handle and an array, as the array setters take them.
bool ArrayArguments(int argc, ScriptValue *args, const char *countMessage) {
    // Both arguments' kinds are checked before anything is flushed, so a bad call leaves the queue
    // untouched.
    if (argc != 2) {
        Error_Runtime(countMessage, false);
        return false;
    }
    if (!IsReal(args[0]) || ScriptValue_Kind(args[1]) != kKindArray) {
        Error_Runtime("Illegal argument type", false);
        return false;
    }
    return true;
}

// The result is always -1. A handle of -1 means no shader. A bad handle is reported and leaves the
// pending choice unchanged. Shader_ApplyCurrent flushes before it switches.
void F_ShaderSet(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (!Function_CheckArguments(argc, args, "r", {"shader_set: Illegal argument count"}))
        return;
    if (Int(args[0]) == -1) {
        Shader_Choose(nullptr);
    } else if (ShaderSlot *slot = Handle(args[0])) {
        Shader_Choose(slot);
    } else {
        return;
    }
    if (g_ShaderState.dirty)
        Shader_ApplyCurrent();
}

// Flushes even when no shader was chosen, and then unbinds only if something differs.
void F_ShaderReset(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (!Function_CheckArguments(argc, args, "", {"shader_set: Illegal argument count"}))
        return;
    Graphics_Flush();
    Shader_Choose(nullptr);
    if (g_ShaderState.dirty)
        Shader_ApplyCurrent();
}

// Gives 1 for a slot with no stored error. A bad handle leaves 0 after its report.
void F_ShaderIsCompiled(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (!Function_CheckArguments(argc, args, "r", {"shader_set: Illegal argument count"}))
        return;
    if (ShaderSlot *slot = Handle(args[0]))
        ScriptValue_SetReal(result, slot->error ? 0 : 1);
}

// Answers an index into the uniform table, which the setters take, or -1 when the shader lacks the
// uniform.
void F_ShaderGetUniform(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (!Function_CheckArguments(argc, args, "rs", {"shader_get_uniform: Illegal argument count"}))
        return;
    if (ShaderSlot *slot = Handle(args[0]))
        ScriptValue_SetReal(result, Shader_GetUniform(slot, ScriptValue_Chars(args[1])));
}

void F_ShaderGetSamplerIndex(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (!Function_CheckArguments(argc, args, "rs", {"shader_get_sampler_index: Illegal argument count"}))
        return;
    if (ShaderSlot *slot = Handle(args[0]))
        ScriptValue_SetReal(result, Shader_GetSamplerIndex(slot, ScriptValue_Chars(args[1])));
}

// shader_set_uniform_i and _f: a uniform and one to four values.
template <bool (*Setter)(int, int, const float[4])>
void SetUniformValues(ScriptValue &result, int argc, ScriptValue *args, const char *countMessage) {
    // Two to five arguments give one to four values, and every argument, the handle included, must
    // be real. The setter's own result is ignored.
    ScriptValue_SetReal(result, -1);
    if (argc < 2 || argc > 5) {
        Error_Runtime(countMessage, false);
        return;
    }
    for (int i = 0; i < argc; i++)
        if (!IsReal(args[i])) {
            Error_Runtime("Illegal argument type", false);
            return;
        }
    Prepare();
    float values[4] = {0, 0, 0, 0};
    for (int i = 1; i < argc; i++)
        values[i - 1] = static_cast<float>(args[i].real);
    Setter(Int(args[0]), argc - 1, values);
}

void F_ShaderSetUniformI(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    SetUniformValues<Shader_SetUniformI>(result, argc, args, "shader_set_uniform_i: Illegal argument count");
}

void F_ShaderSetUniformF(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    SetUniformValues<Shader_SetUniformF>(result, argc, args, "shader_set_uniform_f: Illegal argument count");
}

// An array setter's checks, the queued drawing flushed, then the array's values in whole groups;
// false after the report of a bad count or an empty array.
bool ArrayUniformValues(int argc, ScriptValue *args, const char *countMessage, int group,
                        std::vector<double> &values) {
    // Arguments are checked before the flush, and the array is read after it. An array with fewer
    // values than one group is reported as an illegal count.
    if (!ArrayArguments(argc, args, countMessage))
        return false;
    Prepare();
    values = ArrayValues(args[1], group);
    if (values.empty()) {
        Error_Runtime("Illegal array count", false);
        return false;
    }
    return true;
}

// Whole groups of four are kept, and each value is truncated to an integer.
void F_ShaderSetUniformIArray(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    std::vector<double> values;
    if (!ArrayUniformValues(argc, args, "Illegal argument count", 4, values))
        return;
    std::vector<int32_t> ints(values.size());
    for (size_t i = 0; i < values.size(); i++)
        ints[i] = Real_TruncInt32(values[i]);
    Shader_SetUniformIArray(Int(args[0]), static_cast<int>(ints.size()), ints.data());
}

void F_ShaderSetUniformFArray(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    std::vector<double> values;
    if (!ArrayUniformValues(argc, args, "Illegal argument count", 4, values))
        return;
    // The doubles are narrowed to float before sending.
    std::vector<float> floats(values.begin(), values.end());
    Shader_SetUniformFArray(Int(args[0]), static_cast<int>(floats.size()), floats.data());
}

// Decided here: both matrix setters write into the uniform whose handle they are given (as the
// other setters do), not always into the bound shader's vt_Matrices.
void F_ShaderSetUniformMatrix(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (!Function_CheckArguments(argc, args, "r", {"shader_set_uniform_matrix: Illegal argument count"}))
        return;
    Prepare();
    // Sends only the world matrix, as one matrix of 4 registers, to the given uniform.
    Shader_SetUniformMatrices(Int(args[0]), 1, Graphics_Matrices()[Matrix_World].m);
}

void F_ShaderSetUniformMatrixArray(ScriptValue &result, CInstance *, CInstance *, int argc,
                                   ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    // Decided here: like the other setters it first draws what was queued under the old values.
    std::vector<double> values;
    // Whole groups of 16 are kept. A 40-item row keeps 32 values and sends 2 matrices.
    if (!ArrayUniformValues(argc, args, "shader_set_uniform_matrix: Illegal argument count", 16, values))
        return;
    std::vector<float> floats(values.begin(), values.end());
    Shader_SetUniformMatrices(Int(args[0]), static_cast<int>(floats.size() / 16), floats.data());
}

void F_ShadersAreSupported(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, 0);
    if (!Function_CheckArguments(argc, args, "", {"shaders_are_supported: Illegal argument count"}))
        return;
    ScriptValue_SetReal(result, Display_ShadersSupported() ? 1 : 0);
}

// The device texture a script's texture value names: a texture-table index, else (from 2048 up)
// a texture page entry handle. Null after reporting a value below 2048 that is no texture.
NativeTexture *ScriptTexture(int value, const char *illegal) {
    // A texture-table index is checked first, so it wins even from 2048 up. A value at or above
    // 2048 that no page resolves gives null without a report.
    if (Texture_Exists(value))
        return Texture_GetD3DTexture(value);
    if (value < kFirstPageEntryHandle) {
        Error_Runtime(illegal, false);
        return nullptr;
    }
    int page = Shader_PageEntryTexture ? Shader_PageEntryTexture(value) : -1;
    return Texture_Exists(page) ? Texture_GetD3DTexture(page) : nullptr;
}

void F_TextureSetStage(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    ScriptValue_SetReal(result, -1);
    if (!Function_CheckArguments(argc, args, "rr", {"texture_set_stage: Illegal argument count"}))
        return;
    // Stages 0 through 8 are accepted. Any other stage is ignored without a report or a flush.
    int stage = Int(args[0]);
    if (stage < 0 || stage > 8)
        return;
    Graphics_Flush();
    int texture = Int(args[1]);
    // -1 unbinds the stage.
    if (texture == -1) {
        Texture_Set(static_cast<uint32_t>(stage), nullptr);
        return;
    }
    // A value that resolves to no texture leaves the stage's texture unchanged.
    NativeTexture *native = ScriptTexture(
        texture, "texture_set_stage: illegal texture provided, This looks like a sprite or background ID.");
    if (native)
        Texture_Set(static_cast<uint32_t>(stage), native);
}

// 1 / the device texture's width or height; 1 when the value names none.
void TexelSize(ScriptValue &result, int argc, ScriptValue *args, bool width, const char *illegal) {
    // The count is checked here as well as by the table's count. A 256-texel-wide texture gives
    // 1/256 = 0.00390625.
    ScriptValue_SetReal(result, 1);
    if (argc != 1) {
        Error_Runtime("Illegal argument count", false);
        return;
    }
    NativeTexture *native = ScriptTexture(Int(args[0]), illegal);
    uint32_t size = native ? (width ? native->width : native->height) : 0;
    if (size > 0)
        ScriptValue_SetReal(result, 1.0 / static_cast<double>(size));
}

void F_TextureGetTexelWidth(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    TexelSize(
        result, argc, args, true,
        "texture_get_texel_width: illegal texture provided, This looks like a sprite or background ID.");
}

void F_TextureGetTexelHeight(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    TexelSize(
        result, argc, args, false,
        "texture_get_texel_height: illegal texture provided, This looks like a sprite or background ID.");
}

// The third column is the argument count. The single-value setters take any count and check it
// themselves.
constexpr BuiltinRow kBuiltins[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_reset", F_ShaderReset, 0},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_set_uniform_i", F_ShaderSetUniformI, kArgCountAny},
    {"shader_set_uniform_f", F_ShaderSetUniformF, kArgCountAny},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};
// Keeps the table at the 15 builtins listed.
static_assert(std::size(kBuiltins) == 15);

} // namespace

// Registers every row of the table with the function layer in one call.
void Shader_RegisterBuiltins() {
    Function_AddTable(kBuiltins);
}
