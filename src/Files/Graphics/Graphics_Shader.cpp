// The shader table: reading SHDR records, compiling their GLSL pair through the device, uniform
// lookup and setters, and binding the selected shader with the engine's own uniforms.
#include "Files/Graphics/Graphics_Shader.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorServices.h"
#include "Files/Graphics/Graphics_Clear.h"
#include "Files/Graphics/Graphics_DeviceState.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Form_View.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// pending is what scripts last chose and bound is what was last sent to the device. dirty marks
// that the two differ. Shader_FreeAll resets all three to their defaults.
ShaderState g_ShaderState;
// Read only when a shader is applied. Shader_ApplyCurrent packs each light's three vectors into
// its own 32-float array and scales the colour by the enabled flag.
ShaderLightEntry ShaderLightTable[ShaderLight_Count] = {};
// Unpacked one byte per component, lowest byte first. 0xFF0000FF becomes {1, 0, 0, 1}.
int32_t Shader_AmbientColour = 0;
uint8_t Shader_LightingEnabled = 0;
// ScriptTexture treats a null hook like a handle with no page (-1).
int (*Shader_PageEntryTexture)(int32_t handle) = nullptr;

namespace {

// Owns every slot, and a slot's position is its script handle. A null entry stands for an empty
// record, and Shader_Get returns null for it.
std::vector<std::unique_ptr<ShaderSlot>> g_shaders;

// Reports carry the shader's name and stage in place of an object and event while the report is
// made, whatever else the installed services answer.
class CShaderErrorContext : public IErrorServices {
public:
    // The constructor saves the installed services and installs this object; the destructor puts
    // them back. A context must therefore live on the stack, and nested contexts restore in
    // reverse order. The name is copied so that CurrentEvent's pointer stays valid while the
    // context lives.
    CShaderErrorContext(const ShaderSlot &slot, ShaderStage stage)
        : m_outer(Error_Services()), m_name(slot.name), m_fragment(stage == ShaderStage::Pixel) {
        Error_SetServices(this);
    }
    ~CShaderErrorContext() override { Error_SetServices(&m_outer); }
    CShaderErrorContext(const CShaderErrorContext &) = delete;
    CShaderErrorContext &operator=(const CShaderErrorContext &) = delete;

    void LeaveFullscreen() override { m_outer.LeaveFullscreen(); }
    void RefreshDebugger() override { m_outer.RefreshDebugger(); }
    void ClearInput() override { m_outer.ClearInput(); }
    void PostQuit() override { m_outer.PostQuit(); }
    bool AbortOnEveryError() override { return m_outer.AbortOnEveryError(); }
    bool CaptureErrors() override { return m_outer.CaptureErrors(); }
    int FrameCount() override { return m_outer.FrameCount(); }
    ErrorFrame Frame(int depth) override { return m_outer.Frame(depth); }
    int CurrentActionNumber() override { return m_outer.CurrentActionNumber(); }
    // This is the one answer not forwarded to the outer services. shaderName points into m_name,
    // so it is valid only while this context exists.
    ErrorEvent CurrentEvent() override {
        ErrorEvent event;
        event.type = kErrorEventShader;
        event.fragmentShader = m_fragment;
        event.shaderName = m_name.c_str();
        return event;
    }
    std::string EventDescription(int type, int number) override {
        return m_outer.EventDescription(type, number);
    }
    std::string ObjectName(int index) override { return m_outer.ObjectName(index); }
    std::string TimeLineName(int index) override { return m_outer.TimeLineName(index); }
    int VariableCount(ErrorScope scope) override { return m_outer.VariableCount(scope); }
    void DumpVariables(ErrorScope scope, tagIConsole &console) override {
        m_outer.DumpVariables(scope, console);
    }

private:
    IErrorServices &m_outer;
    std::string m_name;
    bool m_fragment;
};

// The report is marked fatal. The context's destructor restores the outer services whether
// Error_Runtime returns or leaves by an exception.
void ReportFatal(const ShaderSlot &slot, const std::string &text, ShaderStage stage) {
    CShaderErrorContext context(slot, stage);
    Error_Runtime(text.c_str(), true);
}

// Decided here: a record's attribute names are bound to the vertex inputs by the engine's usual
// names ("in_Position", "in_Colour" or "in_Color", "in_TextureCoord", "in_Normal", ...), a
// trailing number giving the usage index; other names are left to the program. A record that
// lists none gets the usual four.
struct AttributeName {
    const char *prefix;
    DeclUsage usage;
};
constexpr AttributeName kAttributeNames[] = {
    {"in_Position", DeclUsage::Position}, {"in_Colour", DeclUsage::Color},
    {"in_Color", DeclUsage::Color},       {"in_TextureCoord", DeclUsage::TexCoord},
    {"in_Normal", DeclUsage::Normal},     {"in_BlendWeight", DeclUsage::BlendWeight},
    {"in_Tangent", DeclUsage::Tangent},   {"in_Binormal", DeclUsage::Binormal},
};

// A name matches an entry when it starts with the prefix and the rest is empty or a single digit
// 0–7. "in_TextureCoord1" binds TexCoord index 1. "in_TextureCoord12" matches no entry and returns
// false. Entries are tried in table order, and the first match wins.
bool BindingOf(const std::string &name, AttributeBinding &binding) {
    for (const AttributeName &known : kAttributeNames) {
        size_t length = std::strlen(known.prefix);
        if (name.compare(0, length, known.prefix) != 0)
            continue;
        std::string digits = name.substr(length);
        if (digits.size() > 1 || (digits.size() == 1 && (digits[0] < '0' || digits[0] > '7')))
            continue;
        binding = {name, known.usage, digits.empty() ? 0u : uint32_t(digits[0] - '0')};
        return true;
    }
    return false;
}

// Names that BindingOf does not recognise are dropped without a report. The remaining bindings
// keep the record's order.
std::vector<AttributeBinding> Bindings(const ShaderSlot &slot) {
    static const std::vector<std::string> usual = {"in_Position", "in_Colour", "in_TextureCoord",
                                                   "in_Normal"};
    std::vector<AttributeBinding> bindings;
    for (const std::string &name : slot.attributes.empty() ? usual : slot.attributes) {
        AttributeBinding binding;
        if (BindingOf(name, binding))
            bindings.push_back(binding);
    }
    return bindings;
}

// Answers null unless a shader is bound, it has a program, and that program was made by the
// current device. An index past the uniform table also gives null. Every setter goes through this
// check, so each one writes only to the bound shader.
const ShaderUniform *BoundUniform(int index) {
    ShaderSlot *slot = g_ShaderState.bound;
    if (index < 0 || !slot || !slot->native || !g_GraphicsDevice || g_GraphicsDevice != slot->native->device)
        return nullptr;
    if (static_cast<size_t>(index) >= slot->native->uniforms.size())
        return nullptr;
    return &slot->native->uniforms[static_cast<size_t>(index)];
}

// Expects five consecutive matrices. Through Shader_SetUniformMatrices they fill 20 registers of
// vt_Matrices. Nothing is sent when the bound shader lacks that uniform, because its index is then
// -1.
void UploadMatrices(const Matrix *five) {
    ShaderSlot *slot = g_ShaderState.bound;
    if (slot && slot->native)
        Shader_SetUniformMatrices(slot->matrices, 5, five[0].m);
}

// The clear is given the pending shader, not the bound one, so what it restores afterwards is the
// script's choice.
void *ClearCurrent() {
    return g_ShaderState.pending;
}

// Applies at once when the choice differs from the bound shader, so the clear draws with the
// shader it selected.
void ClearSelect(void *shader) {
    Shader_Choose(static_cast<ShaderSlot *>(shader));
    if (g_ShaderState.dirty)
        Shader_ApplyCurrent();
}

} // namespace

void Shader_RegisterChunk() {
    Form_RegisterChunkReader(Form_Tag("SHDR"), FormPass::Second, Shader_CompileAll);
}

// The table is emptied first, so handles from an earlier load name nothing. Shader_Compile already
// stores an error for a vertex or fragment failure. The check here therefore catches only empty
// GLSL texts or a missing device, and it stores an error so that Shader_Set reports the shader
// later.
void Shader_CompileAll(const CFormView &file, const FormChunk &chunk) {
    Shader_FreeAll();
    CFormList list(file.Payload(chunk), chunk.offset);
    for (uint32_t i = 0; i < list.Count(); i++) {
        uint32_t record = list.Entry(i);
        // Decided here: an empty entry keeps its place, so handles stay the list's positions.
        if (record == 0) {
            g_shaders.push_back(nullptr);
            continue;
        }
        ShaderSlot *slot = Shader_AddRecord(file, record);
        if (!Shader_Compile(*slot) && !slot->error) {
            DebugConsole.Output(
                "Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                slot->name.c_str());
            slot->error = "Invalid shader";
        }
    }
}

// Record layout, in 32-bit words: the name's string offset at 0 and the type at 4. The eight text
// offsets follow at 8 through 36, then the attribute count at 40 and that many string offsets.
// With count 2, the names are read at record+44 and record+48. A string that reads as null becomes
// empty.
ShaderSlot *Shader_AddRecord(const CFormView &file, uint32_t record) {
    auto slot = std::make_unique<ShaderSlot>();
    auto text = [&](uint64_t at) {
        const char *s = file.String(file.U32(at));
        return std::string(s ? s : "");
    };
    slot->name = text(record);
    slot->type = file.U32(record + uint64_t(4));
    for (uint32_t t = 0; t < ShaderText_Count; t++)
        slot->texts[t] = text(record + uint64_t(8) + 4 * t);
    uint64_t attributes = record + uint64_t(40);
    uint32_t count = file.U32(attributes);
    // The whole attribute list is checked to lie within the file before any of its entries is
    // read.
    file.Require(attributes + 4, uint64_t(count) * 4, "shader attribute list");
    slot->attributes.reserve(count);
    for (uint32_t a = 0; a < count; a++)
        slot->attributes.push_back(text(attributes + 4 + uint64_t(a) * 4));
    // The index is taken before the push, so it equals the slot's position in g_shaders.
    slot->index = static_cast<int32_t>(g_shaders.size());
    g_shaders.push_back(std::move(slot));
    return g_shaders.back().get();
}

// Only the GLSL pair is compiled. On success, the device's constant table becomes the uniform
// list. Shader_CollectUniforms has to come after that, because FindUniform searches
// native->uniforms.
bool Shader_Compile(ShaderSlot &slot) {
    const std::string &vertex = slot.texts[ShaderText_GlslVertex];
    const std::string &fragment = slot.texts[ShaderText_GlslFragment];
    // Decided here: without a device nothing compiles, and the shader is invalid like one
    // without texts.
    if (vertex.empty() || fragment.empty() || !g_GraphicsDevice)
        return false;
    ProgramBuild build;
    if (g_GraphicsDevice->CreateProgram(vertex.c_str(), fragment.c_str(), Bindings(slot), build) ==
        DeviceResult::Ok) {
        slot.native = std::make_unique<NativeShader>();
        slot.native->device = g_GraphicsDevice;
        slot.native->program = build.program;
        slot.native->uniforms = std::move(build.constants);
        Shader_CollectUniforms(slot);
        return true;
    }
    // Link errors come back as the fragment stage's.
    std::string message = build.errorLog;
    if (build.failingStage == ShaderStage::Vertex) {
        if (message.empty()) {
            message = "D3DXCompile failed - result\n";
        } else {
            DebugConsole.Output("Error in vertex shader \"%s\":\n\n %s\n", slot.name.c_str(),
                                message.c_str());
        }
        slot.error = message;
        slot.failingStage = ShaderStage::Vertex;
        return false;
    }
    if (message.empty()) {
        message = "D3DXCompile failed - result\n";
    } else {
        DebugConsole.Output("Error in fragment shader \"%s\"\n\n %s\n", slot.name.c_str(), message.c_str());
        ReportFatal(slot, message, ShaderStage::Pixel);
    }
    slot.error = message;
    slot.failingStage = ShaderStage::Pixel;
    return false;
}

// The engine uniforms are looked up once, after compiling. Each missing one stays -1.
// baseTextureRegister holds a sampler register, while the others hold indices into the uniform
// table.
void Shader_CollectUniforms(ShaderSlot &slot) {
    slot.baseTextureRegister = Shader_GetSamplerIndex(&slot, "vt_BaseTexture");
    slot.matrices = Shader_GetUniform(&slot, "vt_Matrices");
    slot.lightsDirection = Shader_GetUniform(&slot, "vt_Lights_Direction");
    slot.lightsPosRange = Shader_GetUniform(&slot, "vt_Lights_PosRange");
    slot.lightsColour = Shader_GetUniform(&slot, "vt_Lights_Colour");
    slot.ambientColour = Shader_GetUniform(&slot, "vt_AmbientColour");
    slot.lightingEnabled = Shader_GetUniform(&slot, "vt_LightingEnabled");
}

// The program is released only through the device that made it. For any other device the record is
// just dropped; it is reset in every case.
void Shader_FreeNative(std::unique_ptr<NativeShader> &native) {
    if (!native)
        return;
    if (native->device && native->device == g_GraphicsDevice)
        native->device->Release(native->program);
    native.reset();
}

// The state is reset before the slots are destroyed, so g_ShaderState never points at a freed
// slot. The texture stage returns to 0 whenever a shader was bound or pending.
void Shader_FreeAll() {
    if (g_ShaderState.bound && g_GraphicsDevice)
        g_GraphicsDevice->SetProgram(HostProgram::None);
    if (g_ShaderState.bound || g_ShaderState.pending)
        g_TextureStage = 0;
    g_ShaderState = ShaderState();
    for (auto &slot : g_shaders)
        if (slot)
            Shader_FreeNative(slot->native);
    g_shaders.clear();
}

int Shader_Count() {
    return static_cast<int>(g_shaders.size());
}

// Null both out of range and for the null entries that empty records leave.
ShaderSlot *Shader_Get(int index) {
    if (index < 0 || index >= Shader_Count())
        return nullptr;
    return g_shaders[static_cast<size_t>(index)].get();
}

// The slot is recorded as bound before any check. A slot with an error or without a program
// therefore still counts as bound, and the setters then find no uniforms on it. A slot with an
// error is reported, and the device's program is left as it was.
void Shader_Set(ShaderSlot *slot) {
    g_ShaderState.bound = slot;
    IHostDevice *device = g_GraphicsDevice;
    if (!slot) {
        if (device)
            device->SetProgram(HostProgram::None);
        return;
    }
    if (slot->error) {
        ReportFatal(*slot, *slot->error, slot->failingStage);
        return;
    }
    if (device && slot->native && slot->native->device == device)
        device->SetProgram(slot->native->program);
}

// Does no device work. Choosing the shader that is already pending returns early and leaves dirty
// unchanged. Otherwise dirty is true only when the choice differs from the bound shader.
void Shader_Choose(ShaderSlot *slot) {
    if (slot == g_ShaderState.pending)
        return;
    g_ShaderState.pending = slot;
    g_ShaderState.dirty = slot != g_ShaderState.bound;
}

// Queued drawing is flushed first so that it renders under the old shader. Shader_Set must run
// before the engine uniforms are sent, because the setters write only to the bound shader.
void Shader_ApplyCurrent() {
    Graphics_Flush();
    g_ShaderState.dirty = false;
    ShaderSlot *slot = g_ShaderState.pending;
    Shader_Set(slot);
    if (!slot || !slot->native) {
        g_TextureStage = 0;
        return;
    }
    Shader_SetUniformMatrices(slot->matrices, 5, Graphics_Matrices()[0].m);
    // Decided here: a shader without vt_BaseTexture gets the batch's texture on stage 0 rather
    // than on no stage at all.
    g_TextureStage = slot->baseTextureRegister >= 0 ? static_cast<uint32_t>(slot->baseTextureRegister) : 0;

    // Each array holds 8 lights × 4 floats = 32 floats. The array setter sends 8 registers, or
    // fewer when the uniform declares fewer. A disabled light's colour becomes zero.
    float colours[ShaderLight_Count * 4], directions[ShaderLight_Count * 4], positions[ShaderLight_Count * 4];
    for (uint32_t i = 0; i < ShaderLight_Count; i++) {
        const ShaderLightEntry &light = ShaderLightTable[i];
        for (uint32_t c = 0; c < 4; c++) {
            colours[i * 4 + c] = light.colour[c] * light.enabled;
            directions[i * 4 + c] = light.direction[c];
            positions[i * 4 + c] = light.positionRange[c];
        }
    }
    uint32_t ambient = static_cast<uint32_t>(Shader_AmbientColour);
    const float ambientValues[4] = {float(ambient & 255) / 255.0f, float(ambient >> 8 & 255) / 255.0f,
                                    float(ambient >> 16 & 255) / 255.0f, float(ambient >> 24 & 255) / 255.0f};
    Shader_SetUniformF(slot->ambientColour, 4, ambientValues);
    Shader_SetUniformFArray(slot->lightsDirection, int(std::size(directions)), directions);
    Shader_SetUniformFArray(slot->lightsColour, int(std::size(colours)), colours);
    Shader_SetUniformFArray(slot->lightsPosRange, int(std::size(positions)), positions);
    // The lighting flag goes through the boolean setter as 1.0 or 0.0, which truncates to 1 or 0.
    const float lighting[4] = {Shader_LightingEnabled ? 1.0f : 0.0f, 0, 0, 0};
    Shader_SetUniformB(slot->lightingEnabled, 1, lighting);
}

namespace {

// The whole table is searched for the "_"-prefixed name before the plain name is tried. Within
// each pass, the first entry in table order wins. A null slot, a shader without a program, or a
// null name gives -1.
int FindUniform(const ShaderSlot *slot, const char *name) {
    if (!slot || !slot->native || !name)
        return -1;
    const std::vector<ShaderUniform> &uniforms = slot->native->uniforms;
    // The name as the compiler may have stored it, with a "_" in front, wins over the plain one.
    std::string prefixed = std::string("_") + name;
    for (const char *wanted : {prefixed.c_str(), name})
        for (size_t i = 0; i < uniforms.size(); i++)
            if (uniforms[i].name == wanted)
                return static_cast<int>(i);
    return -1;
}

// The first n of four values, the rest 0.
std::array<float, 4> Four(int n, const float values[4]) {
    std::array<float, 4> out = {0, 0, 0, 0};
    for (int i = 0; i < std::min(n, 4); i++)
        out[static_cast<size_t>(i)] = values[i];
    return out;
}

// Decided here: the single-value setters send one register, which is all their four values fill,
// even to a uniform of several registers.
constexpr uint32_t kSingleRegisters = 1;

} // namespace

int Shader_GetUniform(const ShaderSlot *slot, const char *name) {
    return FindUniform(slot, name);
}

// Answers the sampler's register, not its index in the uniform table as Shader_GetUniform does.
int Shader_GetSamplerIndex(const ShaderSlot *slot, const char *name) {
    int index = FindUniform(slot, name);
    return index < 0 ? -1
                     : static_cast<int>(slot->native->uniforms[static_cast<size_t>(index)].registerIndex);
}

// Each of the four values is truncated to an integer. Up to four registers are sent, one per
// value, capped by the uniform's register count. A one-register boolean given 1.0 receives {1}.
bool Shader_SetUniformB(int index, int n, const float values[4]) {
    const ShaderUniform *u = BoundUniform(index);
    if (!u)
        return false;
    std::array<float, 4> four = Four(n, values);
    int32_t bools[4];
    for (size_t i = 0; i < 4; i++)
        bools[i] = Real_TruncInt32(four[i]);
    // One boolean a register.
    uint32_t count = std::min(u->registerCount, 4u);
    g_GraphicsDevice->SetShaderConstantB(u->stage, u->registerIndex, bools, count);
    return true;
}

// Sends the four truncated values as one register even when the uniform spans more.
bool Shader_SetUniformI(int index, int n, const float values[4]) {
    const ShaderUniform *u = BoundUniform(index);
    if (!u)
        return false;
    std::array<float, 4> four = Four(n, values);
    int32_t ints[4];
    for (size_t i = 0; i < 4; i++)
        ints[i] = Real_TruncInt32(four[i]);
    g_GraphicsDevice->SetShaderConstantI(u->stage, u->registerIndex, ints,
                                         std::min(u->registerCount, kSingleRegisters));
    return true;
}

// Missing values are sent as 0. For example, n = 2 with {3, 4} sends {3, 4, 0, 0}.
bool Shader_SetUniformF(int index, int n, const float values[4]) {
    const ShaderUniform *u = BoundUniform(index);
    if (!u)
        return false;
    std::array<float, 4> four = Four(n, values);
    g_GraphicsDevice->SetShaderConstantF(u->stage, u->registerIndex, four.data(),
                                         std::min(u->registerCount, kSingleRegisters));
    return true;
}

// n counts values, and only whole groups of four are sent, capped by the uniform's register count.
// With n = 10, 2 registers are sent and the last 2 values are dropped. With n < 4 nothing is sent,
// but the call still returns true.
bool Shader_SetUniformIArray(int index, int n, const int32_t *data) {
    const ShaderUniform *u = BoundUniform(index);
    if (!u || !data)
        return false;
    uint32_t registers = std::min(u->registerCount, static_cast<uint32_t>(std::max(n, 0)) / 4);
    if (registers > 0)
        g_GraphicsDevice->SetShaderConstantI(u->stage, u->registerIndex, data, registers);
    return true;
}

bool Shader_SetUniformFArray(int index, int n, const float *data) {
    const ShaderUniform *u = BoundUniform(index);
    if (!u || !data)
        return false;
    uint32_t registers = std::min(u->registerCount, static_cast<uint32_t>(std::max(n, 0)) / 4);
    if (registers > 0)
        g_GraphicsDevice->SetShaderConstantF(u->stage, u->registerIndex, data, registers);
    return true;
}

// Each matrix fills 4 registers. The count is not capped by the uniform's register count, so the
// caller must pass no more matrices than the data holds.
bool Shader_SetUniformMatrices(int index, int n, const float *data) {
    const ShaderUniform *u = BoundUniform(index);
    if (!u || !data || n <= 0)
        return false;
    g_GraphicsDevice->SetShaderConstantF(u->stage, u->registerIndex, data, 4 * static_cast<uint32_t>(n));
    return true;
}

// Connects this layer to the clear and to the transform layer. Until it runs, those hooks keep
// whatever they held before.
void Shader_Install() {
    Graphics_ClearShaderHooks.current = ClearCurrent;
    Graphics_ClearShaderHooks.select = ClearSelect;
    Graphics_UploadShaderMatrices = UploadMatrices;
}
