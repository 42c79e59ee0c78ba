// The OpenGL device's programs: the fixed-function program's variants and uniforms, shader
// programs made from GLSL pairs, their constant tables and constant registers.
#include "Host/Host_DeviceGL_Internal.h"

#include "Files/Base/Console.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>

namespace HostGL {

// Row-vector normal transform: the inverse transpose of the upper 3 × 3 (identity if singular).
std::array<float, 9> NormalMatrix(const Matrix &m) {
    // The upper 3×3 is read from a 16-float matrix in rows of four: elements 0–2, 4–6 and 8–10.
    // Index 3, 7 and 11 and the last row are not read.
    float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    // A, B and C are the cofactors of the first row, so det is the expansion along that row. For
    // the identity, A = 1, B = 0, C = 0 and det = 1.
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    // Only an exactly zero determinant takes the identity fallback.
    if (det == 0.0f)
        return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float k = 1.0f / det;
    // The inverse transpose is the cofactor matrix over the determinant.
    return {A * k,
            B * k,
            C * k,
            -(b * i - c * h) * k,
            (a * i - c * g) * k,
            -(a * h - b * g) * k,
            (b * f - c * e) * k,
            -(a * f - c * d) * k,
            (a * e - b * d) * k};
}

// Maps a GL active-uniform type to the constant table's shape: a vector is N components in one
// row, and an n × n matrix is n rows of n components. On false the shape is left unchanged, and
// CreateProgram skips that uniform.
bool UniformShapeOf(GLenum type, UniformShape &shape) {
    switch (type) {
    case GL_FLOAT:
        shape = {ConstantType::Float, 1, 1};
        return true;
    case GL_FLOAT_VEC2:
        shape = {ConstantType::Float, 2, 1};
        return true;
    case GL_FLOAT_VEC3:
        shape = {ConstantType::Float, 3, 1};
        return true;
    case GL_FLOAT_VEC4:
        shape = {ConstantType::Float, 4, 1};
        return true;
    case GL_FLOAT_MAT2:
        shape = {ConstantType::Float, 2, 2};
        return true;
    case GL_FLOAT_MAT3:
        shape = {ConstantType::Float, 3, 3};
        return true;
    case GL_FLOAT_MAT4:
        shape = {ConstantType::Float, 4, 4};
        return true;
    // Unsigned ints fold into Int, so SetConstants truncates their register values the same way it
    // does for signed ints.
    case GL_INT:
    case GL_UNSIGNED_INT:
        shape = {ConstantType::Int, 1, 1};
        return true;
    case GL_INT_VEC2:
        shape = {ConstantType::Int, 2, 1};
        return true;
    case GL_INT_VEC3:
        shape = {ConstantType::Int, 3, 1};
        return true;
    case GL_INT_VEC4:
        shape = {ConstantType::Int, 4, 1};
        return true;
    case GL_BOOL:
        shape = {ConstantType::Bool, 1, 1};
        return true;
    case GL_BOOL_VEC2:
        shape = {ConstantType::Bool, 2, 1};
        return true;
    case GL_BOOL_VEC3:
        shape = {ConstantType::Bool, 3, 1};
        return true;
    case GL_BOOL_VEC4:
        shape = {ConstantType::Bool, 4, 1};
        return true;
    // Only 2D samplers are given a shape; any other sampler type goes to the default case.
    case GL_SAMPLER_2D:
        shape = {ConstantType::Sampler, 1, 1};
        return true;
    default:
        return false; // other types are left out of the constant table
    }
}

// A match must have no letter, digit or underscore directly before or after it. For example,
// "u_Col" is not found in "u_Colour", but it is found in "x = u_Col;". The raw source is searched,
// so a mention inside a comment also counts.
bool MentionsWord(const std::string &text, const std::string &word) {
    // Each search restarts one character past the previous hit, so a later whole-word hit is still
    // found after a partial one.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
        bool before = at == 0 || !isWord(text[at - 1]);
        bool after = at + word.size() >= text.size() || !isWord(text[at + word.size()]);
        if (before && after)
            return true;
    }
    return false;
}

// Results are cached in m_variants, indexed by the feature bitmask. A later call with the same
// bits returns the cached variant without rebuilding. A failed build caches nothing, so the next
// call tries again.
CGLDevice::FixedVariant *CGLDevice::FixedProgram(uint32_t features, std::string *error) {
    if (m_variants[features])
        return m_variants[features].get();
    ProgramBuild build;
    std::string fragment = HostGL_FixedFragmentText(features);
    // The fixed vertex text is what CreateProgram recognises, so both texts are compiled
    // unwrapped. No attribute bindings are passed.
    if (CreateProgram(HostGL_FixedVertexText(features), fragment.c_str(), {}, build) != DeviceResult::Ok) {
        if (error)
            *error = "the fixed-function program does not build: " + build.errorLog;
        return nullptr;
    }
    auto variant = std::make_unique<FixedVariant>();
    // Take removes the object from m_programs, so the variant owns the GL program and the handle
    // in build.program no longer resolves there.
    variant->program = std::move(*m_programs.Take(static_cast<uint32_t>(build.program)));
    // A uniform that the variant's source lacks, or that the linker drops, gets location -1. GL
    // ignores uploads to location -1.
    auto loc = [&](const char *name) { return m_gl.GetUniformLocation(variant->program.name, name); };
    // The names are given in the field order of FixedUniforms, which this aggregate initialisation
    // relies on.
    variant->u = {loc("u_WorldView"),        loc("u_Projection"),
                  loc("u_NormalMatrix"),     loc("u_Pretransformed"),
                  loc("u_Viewport"),         loc("u_Lighting"),
                  loc("u_NormalizeNormals"), loc("u_VertexColour"),
                  loc("u_GlobalAmbient"),    loc("u_MaterialDiffuse"),
                  loc("u_MaterialAmbient"),  loc("u_MaterialEmissive"),
                  loc("u_LightType"),        loc("u_LightDiffuse"),
                  loc("u_LightAmbient"),     loc("u_LightPosition"),
                  loc("u_LightToward"),      loc("u_LightRangeAtten"),
                  loc("u_VertexFog"),        loc("u_RangeFog"),
                  loc("u_FogParams"),        loc("u_Texture"),
                  loc("u_HasTexture"),       loc("u_ColourCombine"),
                  loc("u_AlphaCombine"),     loc("u_FogOn"),
                  loc("u_TableFog"),         loc("u_WFog"),
                  loc("u_FogColour")};
    m_variants[features] = std::move(variant);
    return m_variants[features].get();
}

uint32_t CGLDevice::FixedFeatures() {
    uint32_t features = 0;
    // The Fog bit needs fog enabled and at least one nonzero mode; enabled fog with both modes at
    // 0 leaves it off.
    if (Rs(RenderState::FogEnable) && (Rs(RenderState::FogTableMode) || Rs(RenderState::FogVertexMode)))
        features |= FixedFeature::Fog;
    // An alpha test that compares with Always passes every pixel, so it does not need the
    // AlphaTest variant.
    if (Rs(RenderState::AlphaTestEnable) &&
        Rs(RenderState::AlphaFunc) != static_cast<uint32_t>(CompareFunc::Always))
        features |= FixedFeature::AlphaTest;
    // Stage 0's states s[1..3] are the colour op and its two arguments, and s[4..6] are the alpha
    // op and its two arguments. ApplyFixedUniforms sends them in this same split.
    const auto &s = m_stageStates[0];
    auto diffuse = [](uint32_t arg) {
        return arg == static_cast<uint32_t>(TextureArg::Diffuse) ||
               arg == static_cast<uint32_t>(TextureArg::Current);
    };
    uint32_t modulate = static_cast<uint32_t>(TextureOp::Modulate),
             texture = static_cast<uint32_t>(TextureArg::Texture);
    // Plain means colour and alpha are both texture modulated by diffuse (or current). Any other
    // setup takes GeneralCombine, and Textured and White are then never set.
    bool plain = s[1] == modulate && s[2] == texture && diffuse(s[3]) && s[4] == modulate &&
                 s[5] == texture && diffuse(s[6]);
    bool lighting = Rs(RenderState::Lighting) != 0;
    // In the plain case, Textured needs a stage-0 texture with a GL name. A system-memory texture
    // has no GL name, so it counts as untextured.
    if (!plain) {
        features |= FixedFeature::GeneralCombine;
    } else if (const TextureObject *t = m_stageTextures[0] ? m_textures.Find(m_stageTextures[0]) : nullptr;
               t && t->name) {
        features |= FixedFeature::Textured;
        // Without a colour input the vertices read the generic value, opaque white.
        if (!lighting && (!m_vertexColour || m_whiteVertices))
            features |= FixedFeature::White;
    }
    // Lighting is set apart from the combine choice, so it can come with either Textured or
    // GeneralCombine.
    if (lighting)
        features |= FixedFeature::Lighting;
    if (Rs(RenderState::ShadeMode) == static_cast<uint32_t>(ShadeMode::Flat))
        features |= FixedFeature::Flat;
    return features;
}

// Every program gets the reciprocal viewport size as hostdev_PixelShift. A zero width or height
// counts as 1, to avoid dividing by zero. For example, 640 × 480 gives (1/640, 1/480).
void CGLDevice::ApplyProgramUniforms(ProgramObject &program) {
    float w = m_viewport.width ? static_cast<float>(m_viewport.width) : 1.0f;
    float h = m_viewport.height ? static_cast<float>(m_viewport.height) : 1.0f;
    m_gl.Uniform2f(program.pixelShift, 1.0f / w, 1.0f / h);
    // With alpha test off, Always is sent, so the shader's test passes everything without needing
    // a separate switch.
    m_gl.Uniform1i(program.alphaFunc, Rs(RenderState::AlphaTestEnable)
                                          ? static_cast<GLint>(Rs(RenderState::AlphaFunc))
                                          : static_cast<GLint>(CompareFunc::Always));
    // Only the low 8 bits of the reference are used, sent as a float from 0 to 255.
    m_gl.Uniform1f(program.alphaRef, static_cast<float>(Rs(RenderState::AlphaRef) & 255));
}

// Only the groups whose bits are in groups are uploaded. No UseProgram call is made here, so
// m_fixed's program must already be the one in use.
void CGLDevice::ApplyFixedUniforms(uint32_t groups) {
    const FixedUniforms &u = m_fixed->u;
    if (groups & Dirty::FixedAlpha)
        ApplyProgramUniforms(m_fixed->program);
    if (groups & Dirty::FixedMatrices) {
        // The normal matrix comes from the same world × view product, so normals follow the
        // vertices into eye space.
        Matrix worldView = Multiply(m_world, m_view);
        m_gl.UniformMatrix4fv(u.worldView, 1, GL_FALSE, worldView.data());
        m_gl.UniformMatrix4fv(u.projection, 1, GL_FALSE, m_projection.data());
        std::array<float, 9> normal = NormalMatrix(worldView);
        m_gl.UniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, normal.data());
    }
    if (groups & Dirty::FixedMisc) {
        m_gl.Uniform1i(u.pretransformed, m_pretransformed);
        // The viewport is sent as x, y, width and height, with a zero size taken as 1, the same
        // guard as the pixel shift.
        m_gl.Uniform4f(u.viewport, static_cast<float>(m_viewport.x), static_cast<float>(m_viewport.y),
                       static_cast<float>(m_viewport.width ? m_viewport.width : 1),
                       static_cast<float>(m_viewport.height ? m_viewport.height : 1));
        m_gl.Uniform1i(u.vertexColour, m_vertexColour);
        // hasTexture uses the same test as the Textured feature: a stage-0 texture that has a GL
        // name. The sampler always reads unit 0.
        TextureObject *texture = m_stageTextures[0] ? m_textures.Find(m_stageTextures[0]) : nullptr;
        m_gl.Uniform1i(u.texture, 0);
        m_gl.Uniform1i(u.hasTexture, texture && texture->name);
        const auto &s = m_stageStates[0];
        GLint colour[3] = {static_cast<GLint>(s[1]), static_cast<GLint>(s[2]), static_cast<GLint>(s[3])};
        GLint alpha[3] = {static_cast<GLint>(s[4]), static_cast<GLint>(s[5]), static_cast<GLint>(s[6])};
        // A disabled stage's colour op (Disable) is copied into the alpha op, so both halves pass
        // the diffuse value through.
        if (s[1] == static_cast<uint32_t>(TextureOp::Disable))
            alpha[0] = colour[0]; // a disabled stage passes the diffuse colour and alpha through
        m_gl.Uniform3iv(u.colourCombine, 1, colour);
        m_gl.Uniform3iv(u.alphaCombine, 1, alpha);
    }
    if (groups & Dirty::FixedLights) {
        m_gl.Uniform1i(u.lighting, Rs(RenderState::Lighting) != 0);
        m_gl.Uniform1i(u.normalizeNormals, Rs(RenderState::NormalizeNormals) != 0);
        ColourValue ambient = Argb(Rs(RenderState::Ambient));
        m_gl.Uniform4f(u.globalAmbient, ambient.r, ambient.g, ambient.b, ambient.a);
        m_gl.Uniform4fv(u.materialDiffuse, 1, &m_material.diffuse.r);
        m_gl.Uniform4fv(u.materialAmbient, 1, &m_material.ambient.r);
        m_gl.Uniform4fv(u.materialEmissive, 1, &m_material.emissive.r);
        // Lights are given in world space and seen through the current view.
        GLint types[MaxLights];
        float diffuse[MaxLights * 4], lightAmbient[MaxLights * 4], position[MaxLights * 3],
            toward[MaxLights * 3], rangeAtten[MaxLights * 4];
        for (uint32_t i = 0; i < MaxLights; i++) {
            const LightDesc &l = m_lights[i];
            // Type 0 marks an off light for the shader, whatever its stored type is.
            types[i] = m_lightOn[i] ? static_cast<GLint>(l.type) : 0;
            // Each colour is copied as 16 bytes, four floats per light, into its slot of the flat
            // array.
            std::memcpy(&diffuse[i * 4], &l.diffuse, 16);
            std::memcpy(&lightAmbient[i * 4], &l.ambient, 16);
            const Matrix &v = m_view;
            for (int c = 0; c < 3; c++) {
                // The position is transformed as a point, so the view's translation row v[12..14]
                // is added. The direction is transformed without it.
                position[i * 3 + c] =
                    l.position[0] * v[c] + l.position[1] * v[4 + c] + l.position[2] * v[8 + c] + v[12 + c];
                float d = l.direction[0] * v[c] + l.direction[1] * v[4 + c] + l.direction[2] * v[8 + c];
                // The direction is negated, so toward points from the lit surface back to the
                // light.
                toward[i * 3 + c] = -d;
            }
            // The toward vector is normalised. A zero direction keeps length 0 and stays (0, 0, 0)
            // instead of being divided by zero.
            float length = std::sqrt(toward[i * 3] * toward[i * 3] + toward[i * 3 + 1] * toward[i * 3 + 1] +
                                     toward[i * 3 + 2] * toward[i * 3 + 2]);
            if (length > 0)
                for (int c = 0; c < 3; c++)
                    toward[i * 3 + c] /= length;
            // The range and the three attenuation coefficients are packed into one vec4 per light.
            rangeAtten[i * 4] = l.range;
            rangeAtten[i * 4 + 1] = l.attenuation0;
            rangeAtten[i * 4 + 2] = l.attenuation1;
            rangeAtten[i * 4 + 3] = l.attenuation2;
        }
        m_gl.Uniform1iv(u.lightType, MaxLights, types);
        m_gl.Uniform4fv(u.lightDiffuse, MaxLights, diffuse);
        m_gl.Uniform4fv(u.lightAmbient, MaxLights, lightAmbient);
        m_gl.Uniform3fv(u.lightPosition, MaxLights, position);
        m_gl.Uniform3fv(u.lightToward, MaxLights, toward);
        m_gl.Uniform4fv(u.lightRangeAtten, MaxLights, rangeAtten);
    }
    if (groups & Dirty::FixedFog) {
        bool fog = Rs(RenderState::FogEnable) != 0;
        // Table fog wins: vertex fog applies only when the table mode is 0 and vertices are not
        // pretransformed. For example, table 0, vertex mode 3 and not pretransformed gives vertex
        // = 3. Table 2 gives vertex = 0.
        uint32_t table = fog ? Rs(RenderState::FogTableMode) : 0;
        uint32_t vertex = fog && table == 0 && !m_pretransformed ? Rs(RenderState::FogVertexMode) : 0;
        m_gl.Uniform1i(u.fogOn, table != 0 || vertex != 0);
        m_gl.Uniform1i(u.tableFog, static_cast<GLint>(table));
        m_gl.Uniform1i(u.vertexFog, static_cast<GLint>(vertex));
        m_gl.Uniform1i(u.rangeFog, Rs(RenderState::RangeFogEnable) != 0);
        // Table fog goes by eye depth under a projection with a w term, by buffer depth otherwise.
        m_gl.Uniform1i(u.wFog, m_projection[11] != 0.0f);
        // FloatBits reads each state's 32 bits as a float. The third entry is fixed at 1.
        float params[3] = {FloatBits(Rs(RenderState::FogStart)), FloatBits(Rs(RenderState::FogEnd)), 1.0f};
        m_gl.Uniform3fv(u.fogParams, 1, params);
        ColourValue fogColour = Argb(Rs(RenderState::FogColor));
        // The fog colour's alpha is forced to 1, whatever the state holds.
        m_gl.Uniform4f(u.fogColour, fogColour.r, fogColour.g, fogColour.b, 1.0f);
    }
}

// On success, the new ProgramObject is stored in m_programs and its handle is in build.program,
// along with the constant table. On failure, build holds the log and the failing stage, and no
// program object is kept.
DeviceResult CGLDevice::CreateProgram(const char *vertexText, const char *fragmentText,
                                      const std::vector<AttributeBinding> &attributes, ProgramBuild &build) {
    // build is reset first, so a failed call never returns constants or a handle from an earlier
    // build.
    build = ProgramBuild();
    if (!vertexText || !fragmentText)
        return DeviceResult::InvalidCall;
    // User texts are wrapped. When the vertex text is recognised as the fixed-function one, both
    // texts are compiled exactly as given.
    std::string texts[2] = {HostGL_WrapVertexText(vertexText), HostGL_WrapFragmentText(fragmentText)};
    bool fixed = HostGL_IsFixedVertexText(vertexText);
    if (fixed) {
        texts[0] = vertexText;
        texts[1] = fragmentText;
    }
    GLuint shaders[2] = {0, 0};
    GLenum kinds[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    // The vertex shader is compiled before the fragment shader. When the vertex shader fails, the
    // fragment shader has not been created yet, so shaders[1] is still 0.
    for (int i = 0; i < 2; i++) {
        shaders[i] = m_gl.CreateShader(kinds[i]);
        const char *source = texts[i].c_str();
        m_gl.ShaderSource(shaders[i], 1, &source, nullptr);
        m_gl.CompileShader(shaders[i]);
        GLint ok = 0, length = 0;
        m_gl.GetShaderiv(shaders[i], GL_COMPILE_STATUS, &ok);
        if (!ok) {
            m_gl.GetShaderiv(shaders[i], GL_INFO_LOG_LENGTH, &length);
            // At least one byte is assigned so the log buffer is writable even when GL reports
            // length 0. The string is then cut at the first NUL.
            build.errorLog.assign(static_cast<size_t>(std::max(length, 1)), '\0');
            m_gl.GetShaderInfoLog(shaders[i], length, nullptr, build.errorLog.data());
            build.errorLog.resize(std::strlen(build.errorLog.c_str()));
            build.failingStage = i == 0 ? ShaderStage::Vertex : ShaderStage::Pixel;
            m_gl.DeleteShader(shaders[0]);
            if (shaders[1])
                m_gl.DeleteShader(shaders[1]);
            return DeviceResult::InvalidCall;
        }
    }
    GLuint name = m_gl.CreateProgram();
    m_gl.AttachShader(name, shaders[0]);
    m_gl.AttachShader(name, shaders[1]);
    // Attribute locations only take effect if bound before LinkProgram. A binding whose usage has
    // no location (negative) is skipped.
    for (const AttributeBinding &binding : attributes) {
        int location = VertexInput_Location(binding.usage, binding.usageIndex);
        if (location >= 0)
            m_gl.BindAttribLocation(name, static_cast<GLuint>(location), binding.name.c_str());
    }
    m_gl.LinkProgram(name);
    // The shaders are flagged for deletion right after linking. GL keeps them while they are
    // attached, and they go when the program is deleted.
    m_gl.DeleteShader(shaders[0]);
    m_gl.DeleteShader(shaders[1]);
    GLint ok = 0, length = 0;
    m_gl.GetProgramiv(name, GL_LINK_STATUS, &ok);
    if (!ok) {
        m_gl.GetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
        build.errorLog.assign(static_cast<size_t>(std::max(length, 1)), '\0');
        m_gl.GetProgramInfoLog(name, length, nullptr, build.errorLog.data());
        build.errorLog.resize(std::strlen(build.errorLog.c_str()));
        // A link failure has no single stage, so it is reported as the pixel stage.
        build.failingStage = ShaderStage::Pixel;
        m_gl.DeleteProgram(name);
        return DeviceResult::InvalidCall;
    }

    auto object = std::make_unique<ProgramObject>();
    object->name = name;
    // The hostdev_ uniforms are fed by ApplyProgramUniforms. A missing one has location -1, and
    // its uploads are ignored.
    object->pixelShift = m_gl.GetUniformLocation(name, "hostdev_PixelShift");
    object->alphaFunc = m_gl.GetUniformLocation(name, "hostdev_AlphaFunc");
    object->alphaRef = m_gl.GetUniformLocation(name, "hostdev_AlphaRef");
    // The new program is bound now, so the sampler unit uploads below land on it. m_boundProgram
    // records this so SetConstants can skip rebinding.
    m_gl.UseProgram(name);
    m_boundProgram = name;
    GLint count = 0;
    m_gl.GetProgramiv(name, GL_ACTIVE_UNIFORMS, &count);
    // Texture units are handed to samplers in active-uniform order, starting at 0.
    uint32_t nextUnit = 0;
    for (GLint i = 0; i < count; i++) {
        char raw[256];
        GLsizei rawLength = 0;
        GLint size = 0;
        GLenum type = 0;
        // raw holds at most 255 characters plus the terminator, so a longer name is cut short.
        m_gl.GetActiveUniform(name, static_cast<GLuint>(i), sizeof raw, &rawLength, &size, &type, raw);
        std::string uniform(raw, static_cast<size_t>(rawLength));
        UniformShape shape;
        // Internal hostdev_ uniforms, gl_ built-ins and types without a shape stay out of the
        // constant table.
        if (uniform.rfind("hostdev_", 0) == 0 || uniform.rfind("gl_", 0) == 0 || !UniformShapeOf(type, shape))
            continue;
        GLint location = m_gl.GetUniformLocation(name, uniform.c_str());
        if (location < 0)
            continue; // a member of a block, which has no place in the table
        // GL reports arrays as "name[0]". The suffix is dropped, so "u_Bones[0]" is listed as
        // "u_Bones".
        if (uniform.size() > 3 && uniform.compare(uniform.size() - 3, 3, "[0]") == 0)
            uniform.resize(uniform.size() - 3);
        UniformSlot slot;
        slot.location = location;
        slot.shape = shape;
        ShaderConstant &c = slot.constant;
        c.name = uniform;
        c.type = shape.type;
        c.rows = shape.rows;
        c.columns = shape.components;
        c.elements = static_cast<uint32_t>(size);
        // Four bytes per value. For example, a mat4 array of 2 gives 4 × 4 × 4 × 2 = 128 bytes.
        c.bytes = shape.rows * shape.components * 4 * c.elements;
        if (shape.type == ConstantType::Sampler) {
            // Samplers read the texture stages in the order they are met.
            c.constantClass = ConstantClass::Object;
            // A sampler's register is its first unit. Units past the last stage are clamped to
            // MaxStages - 1, so extra samplers share that unit.
            c.registerIndex = nextUnit;
            c.registerCount = c.elements;
            std::vector<GLint> units(c.elements);
            for (uint32_t u = 0; u < c.elements; u++)
                units[u] = static_cast<GLint>(std::min(nextUnit + u, MaxStages - 1));
            m_gl.Uniform1iv(location, size, units.data());
            nextUnit += c.elements;
        } else {
            c.constantClass = shape.rows > 1         ? ConstantClass::MatrixRows
                              : shape.components > 1 ? ConstantClass::Vector
                                                     : ConstantClass::Scalar;
            // Other constants use their GL location as the register and cover one register per row
            // of each element. For example, a vec4 array of 3 at location 2 covers registers 2, 3
            // and 4.
            c.registerIndex = static_cast<uint32_t>(location);
            c.registerCount = shape.rows * c.elements;
        }
        bool inVertex = false, inFragment = false;
        // The resource query gives exact per-stage use. Without it, a whole-word search of each
        // source stands in.
        if (m_hasResourceQuery) {
            GLuint index = m_gl.GetProgramResourceIndex(name, GL_UNIFORM, raw);
            GLenum props[2] = {GL_REFERENCED_BY_VERTEX_SHADER, GL_REFERENCED_BY_FRAGMENT_SHADER};
            GLint values[2] = {0, 0};
            // An index that is not found leaves both values 0, which then defaults to the pixel
            // stage below.
            if (index != GL_INVALID_INDEX)
                m_gl.GetProgramResourceiv(name, GL_UNIFORM, index, 2, props, 2, nullptr, values);
            inVertex = values[0] != 0;
            inFragment = values[1] != 0;
        } else {
            inVertex = MentionsWord(vertexText, c.name);
            inFragment = MentionsWord(fragmentText, c.name);
        }
        // A uniform found in neither stage is assigned to the pixel stage, so it still appears in
        // the table.
        if (!inVertex && !inFragment)
            inFragment = true;
        // A uniform used by both stages gets two slots with the same location, one in each stage's
        // list and register table.
        if (inVertex) {
            c.stage = ShaderStage::Vertex;
            object->uniforms.push_back(slot);
        }
        if (inFragment) {
            c.stage = ShaderStage::Pixel;
            object->uniforms.push_back(slot);
        }
    }
    // Vertex constants first, then pixel constants, each by register.
    std::stable_sort(object->uniforms.begin(), object->uniforms.end(),
                     [](const UniformSlot &a, const UniformSlot &b) {
                         if (a.constant.stage != b.constant.stage)
                             return a.constant.stage < b.constant.stage;
                         return a.location < b.location;
                     });
    // build.constants takes the same sorted order, so its entries line up with object->uniforms.
    for (const UniformSlot &slot : object->uniforms)
        build.constants.push_back(slot.constant);
    // Register lookup table: a register that starts a constant takes it (the first such); a
    // register inside a vector array takes the first array that holds it.
    for (int pass = 0; pass < 2; pass++)
        for (size_t i = 0; i < object->uniforms.size(); i++) {
            const UniformSlot &s = object->uniforms[i];
            // Samplers get no register entries, so SetConstants never reaches them.
            if (s.shape.type == ConstantType::Sampler)
                continue;
            // Each stage has its own table, so the same register number can mean different
            // constants in the vertex and pixel stages.
            auto &table = object->registers[static_cast<size_t>(s.constant.stage)];
            uint32_t first = s.constant.registerIndex, end = first + s.constant.registerCount;
            if (table.size() < end)
                table.resize(end);
            if (pass == 0) {
                if (s.shape.rows == 1)
                    for (uint32_t r = first + 1; r < end; r++)
                        if (table[r].slot < 0)
                            table[r] = {static_cast<int32_t>(i), r - first};
            } else if (table[first].slot < 0 || table[first].element != 0 ||
                       object->uniforms[static_cast<size_t>(table[first].slot)].constant.registerIndex !=
                           first) {
                table[first] = {static_cast<int32_t>(i), 0};
            }
        }
    // Binding the new program displaced whatever was in use, so the fixed state is marked to be
    // applied again.
    build.program = static_cast<HostProgram>(m_programs.Add(std::move(object)));
    m_dirty |= Dirty::Fixed;
    return DeviceResult::Ok;
}

// Handle 0 clears the program; a nonzero handle must exist. The new program gains its reference
// before the old one is released, so setting the current program again never drops it to zero.
DeviceResult CGLDevice::SetProgram(HostProgram program) {
    uint32_t id = static_cast<uint32_t>(program);
    ProgramObject *object = id ? m_programs.Find(id) : nullptr;
    if (id && !object)
        return DeviceResult::InvalidCall;
    if (object)
        object->refs++;
    uint32_t old = m_program;
    m_program = id;
    // Releasing handle 0 does nothing, so clearing from an empty state is harmless.
    Release(static_cast<HostProgram>(old));
    m_dirty |= Dirty::Fixed;
    return DeviceResult::Ok;
}

// Registers are four values each; they fill the uniform that starts at the register (or the
// elements of a vector array from the one it lands on).
DeviceResult CGLDevice::SetConstants(ShaderStage stage, uint32_t reg, const float *registers,
                                     uint32_t count) {
    // Constants always go to the current program; without one the call fails.
    ProgramObject *program = m_program ? m_programs.Find(m_program) : nullptr;
    if (!program || !registers)
        return DeviceResult::InvalidCall;
    const auto &table = program->registers[static_cast<size_t>(stage)];
    // A register outside the table, or one no constant uses, returns Ok without uploading
    // anything.
    if (reg >= table.size() || table[reg].slot < 0)
        return DeviceResult::Ok; // the platform ignores registers that no constant uses
    const UniformSlot *slot = &program->uniforms[static_cast<size_t>(table[reg].slot)];
    // element is the array index that reg lands on, so a write into the middle of an array starts
    // there.
    uint32_t element = table[reg].element;
    if (m_boundProgram != program->name) {
        m_gl.UseProgram(program->name);
        m_boundProgram = program->name;
    }
    const UniformShape &shape = slot->shape;
    // count is in registers and each element takes shape.rows of them, capped by the elements left
    // from element. For example, a mat4 array of 3 at element 1 with count 10 gives min(10 / 4, 2)
    // = 2. A count of 3 gives 0, and nothing is written.
    uint32_t elements = std::min(count / shape.rows, slot->constant.elements - element);
    if (elements == 0)
        return DeviceResult::Ok;
    GLint location = slot->location + static_cast<GLint>(element);
    GLsizei n = static_cast<GLsizei>(elements);
    uint32_t values = shape.rows * shape.components;
    if (shape.type == ConstantType::Float) {
        std::vector<float> &packed = m_constantFloats;
        if (packed.size() < static_cast<size_t>(elements) * values)
            packed.resize(static_cast<size_t>(elements) * values);
        // Each register is four floats, and only the first `components` of each row are kept. For
        // example, a vec3 takes x, y and z from (x, y, z, w).
        for (uint32_t e = 0; e < elements; e++)
            for (uint32_t r = 0; r < shape.rows; r++)
                for (uint32_t c = 0; c < shape.components; c++)
                    packed[(e * shape.rows + r) * shape.components + c] =
                        registers[(e * shape.rows + r) * 4 + c];
        // With transpose false, GL reads packed as column-major, so register row r of an element
        // becomes column r of the matrix.
        if (shape.rows == 4)
            m_gl.UniformMatrix4fv(location, n, GL_FALSE, packed.data());
        else if (shape.rows == 3)
            m_gl.UniformMatrix3fv(location, n, GL_FALSE, packed.data());
        else if (shape.rows == 2)
            m_gl.UniformMatrix2fv(location, n, GL_FALSE, packed.data());
        else if (shape.components == 1)
            m_gl.Uniform1fv(location, n, packed.data());
        else if (shape.components == 2)
            m_gl.Uniform2fv(location, n, packed.data());
        else if (shape.components == 3)
            m_gl.Uniform3fv(location, n, packed.data());
        else
            m_gl.Uniform4fv(location, n, packed.data());
    } else {
        // Int and Bool shapes have one row, so each element reads one register.
        std::vector<GLint> &packed = m_constantInts;
        if (packed.size() < static_cast<size_t>(elements) * values)
            packed.resize(static_cast<size_t>(elements) * values);
        for (uint32_t e = 0; e < elements; e++)
            for (uint32_t c = 0; c < shape.components; c++) {
                // Ints truncate toward zero, so 2.7 gives 2 and -2.7 gives -2. A Bool is 1 for any
                // nonzero value.
                float v = registers[e * 4 + c];
                packed[e * shape.components + c] =
                    shape.type == ConstantType::Bool ? (v != 0.0f) : static_cast<GLint>(std::trunc(v));
            }
        if (shape.components == 1)
            m_gl.Uniform1iv(location, n, packed.data());
        else if (shape.components == 2)
            m_gl.Uniform2iv(location, n, packed.data());
        else if (shape.components == 3)
            m_gl.Uniform3iv(location, n, packed.data());
        else
            m_gl.Uniform4iv(location, n, packed.data());
    }
    return DeviceResult::Ok;
}

DeviceResult CGLDevice::SetShaderConstantF(ShaderStage stage, uint32_t reg, const float *data,
                                           uint32_t count) {
    return SetConstants(stage, reg, data, count);
}

// Each register's four ints become floats in a shared scratch buffer, and SetConstants truncates
// them back for int uniforms.
DeviceResult CGLDevice::SetShaderConstantI(ShaderStage stage, uint32_t reg, const int32_t *data,
                                           uint32_t count) {
    if (!data)
        return DeviceResult::InvalidCall;
    // m_constantRegisters is reused across calls and only grows.
    std::vector<float> &registers = m_constantRegisters;
    if (registers.size() < static_cast<size_t>(count) * 4)
        registers.resize(static_cast<size_t>(count) * 4);
    for (size_t i = 0; i < static_cast<size_t>(count) * 4; i++)
        registers[i] = static_cast<float>(data[i]);
    return SetConstants(stage, reg, registers.data(), count);
}

// One boolean per register.
DeviceResult CGLDevice::SetShaderConstantB(ShaderStage stage, uint32_t reg, const int32_t *data,
                                           uint32_t count) {
    if (!data)
        return DeviceResult::InvalidCall;
    std::vector<float> &registers = m_constantRegisters;
    if (registers.size() < static_cast<size_t>(count) * 4)
        registers.resize(static_cast<size_t>(count) * 4);
    // Each boolean goes in x as 1 or 0, with y, z and w zeroed. A bool vector uniform therefore
    // sees only its first component set.
    for (uint32_t i = 0; i < count; i++) {
        registers[i * 4] = data[i] ? 1.0f : 0.0f;
        registers[i * 4 + 1] = registers[i * 4 + 2] = registers[i * 4 + 3] = 0.0f;
    }
    return SetConstants(stage, reg, registers.data(), count);
}

} // namespace HostGL
