// Shaders: the SHDR chunk's records compiled at load (the GLSL pair, through the device), their
// uniform tables, the shader that scripts select with the engine's own uniforms sent on binding,
// and the shader_* and texture stage builtins.
#pragma once

#include "Host/Host_Device.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CFormView;
struct FormChunk;

// The eight texts of a record, in the file's order.
enum ShaderText : uint32_t {
    ShaderText_GlslEsVertex = 0,
    ShaderText_GlslEsFragment = 1,
    ShaderText_GlslVertex = 2, // the pair compiled here
    ShaderText_GlslFragment = 3,
    ShaderText_HlslVertex = 4, // kept, not compiled
    ShaderText_HlslFragment = 5,
    ShaderText_Hlsl11Vertex = 6,
    ShaderText_Hlsl11Fragment = 7,
    ShaderText_Count = 8,
};

// One uniform of a compiled shader: the device's constant-table entry. The stage says vertex or
// pixel constant; a uniform that both stages read appears once for each.
using ShaderUniform = ShaderConstant;

struct NativeShader {
    IHostDevice *device = nullptr; // that made the program; it is released only there
    HostProgram program = HostProgram::None;
    std::vector<ShaderUniform> uniforms; // vertex constants first, then pixel constants
};

struct ShaderSlot {
    int32_t index = -1; // the handle scripts hold
    std::string name;
    uint32_t type = 0;                               // as stored; its meaning is not used here
    std::array<std::string, ShaderText_Count> texts; // empty when the record has none
    std::optional<std::string> error;                // none while the shader is usable
    ShaderStage failingStage = ShaderStage::Vertex;
    std::vector<std::string> attributes;
    std::unique_ptr<NativeShader> native; // null until compiled
    // -1 when the shader lacks the uniform.
    int32_t baseTextureRegister = -1;
    int32_t matrices = -1, lightsDirection = -1, lightsPosRange = -1, lightsColour = -1, ambientColour = -1,
            lightingEnabled = -1;
};

struct ShaderState {
    ShaderSlot *pending = nullptr; // chosen by shader_set
    bool dirty = false;            // pending differs from bound
    ShaderSlot *bound = nullptr;
};
extern ShaderState g_ShaderState;

// What the 3D light builtins keep beside the device lights for the shader uniforms.
constexpr uint32_t ShaderLight_Count = 8;
struct ShaderLightEntry {
    float colour[4];
    float direction[4];
    float positionRange[4]; // x, y, z, range
    float enabled;          // 1.0 or 0.0
};
extern ShaderLightEntry ShaderLightTable[ShaderLight_Count];
extern int32_t Shader_AmbientColour; // a script colour, top byte included
extern uint8_t Shader_LightingEnabled;

// Texture page entry handles (2048 and up) are issued by the builtins that hand out textures;
// this answers the texture-table index of a handle's page, or -1. Null: no handle is known.
extern int (*Shader_PageEntryTexture)(int32_t handle);

// Graphics_Shader.cpp: the table, compiling and binding
void Shader_RegisterChunk(); // the SHDR reader, with the asset-file loader
// The SHDR reader: empties the table, then adds and compiles every record. Throws CFormError for
// a record the file does not hold.
void Shader_CompileAll(const CFormView &file, const FormChunk &chunk);
ShaderSlot *Shader_AddRecord(const CFormView &file, uint32_t record);
bool Shader_Compile(ShaderSlot &slot);
void Shader_CollectUniforms(ShaderSlot &slot);
void Shader_FreeNative(std::unique_ptr<NativeShader> &native);
void Shader_FreeAll(); // unbinds and empties the table (before the device is released)
int Shader_Count();
ShaderSlot *Shader_Get(int index); // null out of range or for an empty slot

void Shader_Set(ShaderSlot *slot); // binds at the device
void Shader_Choose(ShaderSlot *slot);
void Shader_ApplyCurrent();

int Shader_GetUniform(const ShaderSlot *slot, const char *name);      // index or -1
int Shader_GetSamplerIndex(const ShaderSlot *slot, const char *name); // register or -1

// Setters on the bound shader; false for a negative or too large index or no bound program.
bool Shader_SetUniformB(int index, int n, const float values[4]);
bool Shader_SetUniformI(int index, int n, const float values[4]);
bool Shader_SetUniformF(int index, int n, const float values[4]);
bool Shader_SetUniformIArray(int index, int n, const int32_t *data);
bool Shader_SetUniformFArray(int index, int n, const float *data);
bool Shader_SetUniformMatrices(int index, int n, const float *data); // n 4 x 4 matrices

// Installs the clear's shader hooks and the matrix upload into the transform layer.
void Shader_Install();

// Graphics_ShaderBuiltins.cpp
void Shader_RegisterBuiltins();
