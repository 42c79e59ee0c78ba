// GLSL texts of the device: the fixed-function program and the wrappers around script programs.
#include "Host/Host_DeviceGL_Shaders.h"

#include <array>
#include <cctype>
#include <cstdlib>

namespace {

// Direct3D keeps row 0 at the top of every target, depth in 0..1 and pixel centres on whole
// numbers; the device stores every target top-down, so clip space is turned over here.
#define HOSTDEV_CLIP_FIX                                                                                     \
    "    clip.y = -clip.y;\n"                                                                                \
    "    clip.z = 2.0 * clip.z - clip.w;\n"                                                                  \
    "    clip.xy += hostdev_PixelShift * clip.w;\n"

// The alpha test compares the colour's alpha byte with the reference (functions as the
// compare-function numbers; 8 always passes).
#define HOSTDEV_ALPHA_TEST                                                                                   \
    "uniform int hostdev_AlphaFunc;\n"                                                                       \
    "uniform float hostdev_AlphaRef;\n"                                                                      \
    "bool hostdev_AlphaPass(float alpha) {\n"                                                                \
    "    float a = floor(clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);\n"                                           \
    "    float r = hostdev_AlphaRef;\n"                                                                      \
    "    if (hostdev_AlphaFunc == 1) return false;\n"                                                        \
    "    if (hostdev_AlphaFunc == 2) return a < r;\n"                                                        \
    "    if (hostdev_AlphaFunc == 3) return a == r;\n"                                                       \
    "    if (hostdev_AlphaFunc == 4) return a <= r;\n"                                                       \
    "    if (hostdev_AlphaFunc == 5) return a > r;\n"                                                        \
    "    if (hostdev_AlphaFunc == 6) return a != r;\n"                                                       \
    "    if (hostdev_AlphaFunc == 7) return a >= r;\n"                                                       \
    "    return true;\n"                                                                                     \
    "}\n"

// Fog factor from distance d with params as (start, end, density). Mode 3 fades linearly: start
// 10, end 50, d 30 gives (50 - 30) / 40 = 0.5. If start equals end, it gives a hard step at end.
// Mode 1 gives exp(-d * density). Any other mode squares the exponent: density 0.1 and d 10 give
// exp(-1), about 0.37. The result is clamped to 0..1 and is the weight of the unfogged colour.
#define HOSTDEV_FOG_FACTOR                                                                                   \
    "float FogFactor(int mode, float d, vec3 params) {\n"                                                    \
    "    if (mode == 3) {\n"                                                                                 \
    "        float span = params.y - params.x;\n"                                                            \
    "        if (span == 0.0) return d < params.y ? 1.0 : 0.0;\n"                                            \
    "        return clamp((params.y - d) / span, 0.0, 1.0);\n"                                               \
    "    }\n"                                                                                                \
    "    if (mode == 1) return clamp(exp(-d * params.z), 0.0, 1.0);\n"                                       \
    "    float e = d * params.z;\n"                                                                          \
    "    return clamp(exp(-e * e), 0.0, 1.0);\n"                                                             \
    "}\n"

// Puts a macro after the #version line (which must stay first) that renames the text's main,
// and keeps the compiler's line numbers those of the original text.
std::string RenameMain(const std::string &text) {
    // With no #version the insertion point stays 0, so the macro and #line go at the very top.
    size_t insertAt = 0;
    size_t version = text.find("#version");
    if (version != std::string::npos) {
        size_t end = text.find('\n', version);
        // Insert just after the newline that ends the #version line, or at the end of the text
        // when that line has none.
        insertAt = end == std::string::npos ? text.size() : end + 1;
    }
    int nextLine = 1;
    for (size_t i = 0; i < insertAt; i++)
        nextLine += text[i] == '\n';
    std::string out = text.substr(0, insertAt);
    // A #version line with no newline of its own gets one, so the #define starts on a line of its
    // own.
    if (insertAt > 0 && out.back() != '\n')
        out += '\n';
    // The #line directive makes the line after it carry the number counted above, whatever was
    // inserted.
    out += "#define main hostdev_UserMain\n#line " + std::to_string(nextLine) + "\n";
    out += text.substr(insertAt);
    // The rename ends here, so a wrapper's own void main() appended after this text keeps its
    // name.
    out += "\n#undef main\n";
    return out;
}

// Texts older than GLSL 1.30 (or GLSL ES 1.00) are given the names that a core context knows:
// attributes and varyings become inputs and outputs, the old texture functions the new one, and
// gl_FragColor an output of our own. The compiler's line numbers stay those of the text.
std::string UpgradeLegacy(const std::string &text, bool vertex) {
    // A text without #version is treated as GLSL 1.10 and upgraded.
    int version = 110;
    size_t at = text.find("#version");
    size_t lineEnd = 0;
    if (at != std::string::npos) {
        // atoi reads from just after the 8 characters of "#version" and skips the blanks.
        // "#version 100" gives 100 and is upgraded; "#version 300 es" gives 300 and is returned
        // unchanged.
        version = std::atoi(text.c_str() + at + 8);
        lineEnd = text.find('\n', at);
        lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd;
    }
    if (version >= 130)
        return text;
    std::string body = text;
    if (at != std::string::npos)
        body.replace(at, lineEnd - at, ""); // keeps the line, now empty
    std::string prelude = "#version 330 core\n";
    // In a vertex text, attributes become inputs and varyings outputs. In a fragment text,
    // varyings become inputs and gl_FragColor is mapped onto a declared output. The alpha-test
    // wrapper later finds that output by name.
    prelude +=
        vertex ? "#define attribute in\n#define varying out\n"
               : "#define varying in\nout vec4 hostdev_FragColor;\n#define gl_FragColor hostdev_FragColor\n";
    prelude += "#define texture2D texture\n#define textureCube texture\n#line 1\n";
    return prelude + body;
}

// The name in the first "out vec4 NAME;" (a precision word may stand before vec4).
std::string ColourOutput(const std::string &text) {
    // Identifier characters. They let the scan reject "out" inside longer words such as "layout"
    // or "output".
    auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    size_t at = 0;
    // Skips blanks, then reads one identifier starting at the shared position at, and moves at
    // past it. It returns an empty string if no identifier follows.
    auto word = [&]() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            at++;
        size_t start = at;
        while (at < text.size() && isWord(text[at]))
            at++;
        return text.substr(start, at - start);
    };
    // Tries each occurrence of "out" in turn. When a candidate fails, the search resumes one
    // character later.
    for (size_t found = text.find("out"); found != std::string::npos; found = text.find("out", found + 1)) {
        // Skips "out" when it is only part of a word; "layout" is rejected because 'y' precedes
        // it.
        if ((found > 0 && isWord(text[found - 1])) || (found + 3 < text.size() && isWord(text[found + 3])))
            continue;
        at = found + 3;
        std::string type = word();
        // One precision word is allowed between out and vec4.
        if (type == "highp" || type == "mediump" || type == "lowp")
            type = word();
        // Other output types, such as "out float x;", are passed over and the search goes on.
        if (type != "vec4")
            continue;
        std::string name = word();
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            at++;
        // The name must be followed directly, after blanks only, by ';'. So "out vec4 a, b;" and
        // "out vec4 c[2];" do not count. An empty result means no match was found.
        if (!name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) && at < text.size() &&
            text[at] == ';')
            return name;
    }
    return "";
}

} // namespace

namespace {

// The vertex half, specialised like the fragment half (FIXED_LIGHTING, FIXED_FOG).
const char *const FixedVertexBody =
    "layout(location = 0) in vec4 a_Position;\n"
    "layout(location = 1) in vec4 a_Colour;\n"
    "layout(location = 2) in vec3 a_Normal;\n"
    "layout(location = 3) in vec2 a_TexCoord;\n"
    "uniform mat4 u_WorldView;\n"
    "uniform mat4 u_Projection;\n"
    "uniform mat3 u_NormalMatrix;\n"
    "uniform bool u_Pretransformed;\n"
    "uniform vec4 u_Viewport;\n"
    "uniform vec2 hostdev_PixelShift;\n"
    "uniform bool u_Lighting;\n"
    "uniform bool u_NormalizeNormals;\n"
    "uniform bool u_VertexColour;\n"
    "uniform vec4 u_GlobalAmbient;\n"
    "uniform vec4 u_MaterialDiffuse;\n"
    "uniform vec4 u_MaterialAmbient;\n"
    "uniform vec4 u_MaterialEmissive;\n"
    "uniform int u_LightType[8];\n"
    "uniform vec4 u_LightDiffuse[8];\n"
    "uniform vec4 u_LightAmbient[8];\n"
    "uniform vec3 u_LightPosition[8];\n"
    "uniform vec3 u_LightToward[8];\n"
    "uniform vec4 u_LightRangeAtten[8];\n"
    "uniform int u_VertexFog;\n"
    "uniform bool u_RangeFog;\n"
    "uniform vec3 u_FogParams;\n"
    "#if FIXED_FLAT\n"
    "flat out vec4 v_Colour;\n"
    "#else\n"
    "out vec4 v_Colour;\n"
    "#endif\n"
    "out vec2 v_TexCoord;\n"
    "out float v_Fog;\n" HOSTDEV_FOG_FACTOR "void main() {\n"
    "    vec4 clip;\n"
    "    vec3 eye = vec3(0.0);\n"
    "    vec4 colour = a_Colour;\n"
    "    if (u_Pretransformed) {\n"
    "        float w = a_Position.w == 0.0 ? 1.0 : 1.0 / a_Position.w;\n"
    "        vec2 ndc = vec2((a_Position.x - u_Viewport.x) / u_Viewport.z * 2.0 - 1.0,\n"
    "                        1.0 - (a_Position.y - u_Viewport.y) / u_Viewport.w * 2.0);\n"
    "        clip = vec4(ndc * w, a_Position.z * w, w);\n"
    "    } else {\n"
    "        vec4 e = u_WorldView * vec4(a_Position.xyz, 1.0);\n"
    "        eye = e.xyz;\n"
    "        clip = u_Projection * e;\n"
    "#if FIXED_LIGHTING\n"
    "        if (u_Lighting) {\n"
    "            vec3 n = u_NormalMatrix * a_Normal;\n"
    "            if (u_NormalizeNormals && dot(n, n) > 0.0) n = normalize(n);\n"
    "            vec4 source = u_VertexColour ? a_Colour : u_MaterialDiffuse;\n"
    "            vec3 ambient = u_GlobalAmbient.rgb;\n"
    "            vec3 diffuse = vec3(0.0);\n"
    "            for (int i = 0; i < 8; i++) {\n"
    "                if (u_LightType[i] == 0) continue;\n"
    "                vec3 toward = u_LightToward[i];\n"
    "                float atten = 1.0;\n"
    "                if (u_LightType[i] == 1) {\n"
    "                    vec3 d = u_LightPosition[i] - eye;\n"
    "                    float dist = length(d);\n"
    "                    if (dist > u_LightRangeAtten[i].x) continue;\n"
    "                    toward = dist > 0.0 ? d / dist : vec3(0.0);\n"
    "                    float k = u_LightRangeAtten[i].y + u_LightRangeAtten[i].z * dist +\n"
    "                              u_LightRangeAtten[i].w * dist * dist;\n"
    "                    atten = k > 0.0 ? 1.0 / k : 1.0;\n"
    "                }\n"
    "                ambient += u_LightAmbient[i].rgb * atten;\n"
    "                diffuse += u_LightDiffuse[i].rgb * max(dot(n, toward), 0.0) * atten;\n"
    "            }\n"
    "            colour = vec4(clamp(u_MaterialEmissive.rgb + ambient * u_MaterialAmbient.rgb +\n"
    "                                diffuse * source.rgb, 0.0, 1.0), source.a);\n"
    "        }\n"
    "#endif\n"
    "    }\n"
    "    v_Colour = colour;\n"
    "    v_TexCoord = a_TexCoord;\n"
    "#if FIXED_FOG\n"
    "    v_Fog = u_VertexFog != 0 ? FogFactor(u_VertexFog, u_RangeFog ? length(eye) : eye.z, u_FogParams) : "
    "1.0;\n"
    "#else\n"
    "    v_Fog = 1.0;\n"
    "#endif\n" HOSTDEV_CLIP_FIX "    gl_Position = clip;\n"
    "}\n";

// The fragment half, specialised by the FIXED_ switches that HostGL_FixedFragmentText puts
// in front of it.
const char *const FixedFragmentBody =
    "#if FIXED_FLAT\n"
    "flat in vec4 v_Colour;\n"
    "#else\n"
    "in vec4 v_Colour;\n"
    "#endif\n"
    "in vec2 v_TexCoord;\n"
    "in float v_Fog;\n"
    "uniform sampler2D u_Texture;\n"
    "uniform bool u_HasTexture;\n"
    "uniform ivec3 u_ColourCombine;\n"
    "uniform ivec3 u_AlphaCombine;\n"
    "uniform bool u_FogOn;\n"
    "uniform int u_TableFog;\n"
    "uniform bool u_WFog;\n"
    "uniform vec3 u_FogParams;\n"
    "uniform vec4 u_FogColour;\n"
    "out vec4 o_Colour;\n" HOSTDEV_ALPHA_TEST HOSTDEV_FOG_FACTOR
    "vec4 Arg(int arg, vec4 diffuse, vec4 tex) { return arg == 2 ? tex : diffuse; }\n"
    "vec4 Combine(ivec3 c, vec4 diffuse, vec4 tex) {\n"
    "    if (c.x == 2) return Arg(c.y, diffuse, tex);\n"
    "    if (c.x == 3) return Arg(c.z, diffuse, tex);\n"
    "    if (c.x == 4) return Arg(c.y, diffuse, tex) * Arg(c.z, diffuse, tex);\n"
    "    return diffuse;\n"
    "}\n"
    "void main() {\n"
    "#if FIXED_GENERAL_COMBINE\n"
    "    vec4 diffuse = v_Colour;\n"
    "    vec4 tex = u_HasTexture ? texture(u_Texture, v_TexCoord) : vec4(1.0);\n"
    "    vec4 c = vec4(Combine(u_ColourCombine, diffuse, tex).rgb,\n"
    "                  Combine(u_AlphaCombine, diffuse, tex).a);\n"
    "#elif FIXED_WHITE\n"
    "    vec4 c = texture(u_Texture, v_TexCoord);\n"
    "#elif FIXED_TEXTURED\n"
    "    vec4 c = texture(u_Texture, v_TexCoord) * v_Colour;\n"
    "#else\n"
    "    vec4 c = v_Colour;\n"
    "#endif\n"
    "#if FIXED_FOG\n"
    "    if (u_FogOn) {\n"
    "        float f = v_Fog;\n"
    "        if (u_TableFog != 0)\n"
    "            f = FogFactor(u_TableFog, u_WFog ? 1.0 / gl_FragCoord.w : gl_FragCoord.z, u_FogParams);\n"
    "        c.rgb = mix(u_FogColour.rgb, c.rgb, f);\n"
    "    }\n"
    "#endif\n"
    "#if FIXED_ALPHA_TEST\n"
    "    if (!hostdev_AlphaPass(c.a)) discard;\n"
    "#endif\n"
    "    o_Colour = c;\n"
    "}\n";

// One text per combination of the switches it reads, kept for the program's life so that the
// device can tell the fixed program's text by its address.
const std::array<std::string, 8> &FixedVertexTexts() {
    // Built once on the first call and never changed afterwards. Each string's buffer, and with it
    // the pointer that c_str returns, therefore stays the same for the program's life. Bit 4 of
    // the index is FIXED_LIGHTING, bit 2 FIXED_FOG and bit 1 FIXED_FLAT. Index 6, for example, is
    // lighting and fog with smooth colour.
    static const std::array<std::string, 8> texts = [] {
        std::array<std::string, 8> made;
        for (uint32_t i = 0; i < 8; i++)
            made[i] = std::string("#version 330 core\n#define FIXED_LIGHTING ") + ((i & 4) ? "1" : "0") +
                      "\n#define FIXED_FOG " + ((i & 2) ? "1" : "0") + "\n#define FIXED_FLAT " +
                      ((i & 1) ? "1" : "0") + "\n" + FixedVertexBody;
        return made;
    }();
    return texts;
}

} // namespace

// Maps the three vertex-side feature bits onto the same index as FixedVertexTexts. Lighting with
// Flat gives 4 + 1 = 5. Any other feature bits do not change the choice.
const char *HostGL_FixedVertexText(uint32_t features) {
    size_t index = ((features & FixedFeature::Lighting) ? 4 : 0) + ((features & FixedFeature::Fog) ? 2 : 0) +
                   ((features & FixedFeature::Flat) ? 1 : 0);
    return FixedVertexTexts()[index].c_str();
}

// Compares addresses, not contents. Only a pointer returned by HostGL_FixedVertexText matches; a
// copy with the same characters yields false.
bool HostGL_IsFixedVertexText(const char *text) {
    for (const std::string &fixed : FixedVertexTexts())
        if (text == fixed.c_str())
            return true;
    return false;
}

// Built anew on every call, with each switch defined as 0 or 1 ahead of the body. In the body
// FIXED_GENERAL_COMBINE takes precedence over FIXED_WHITE, and FIXED_WHITE over FIXED_TEXTURED.
// When none of the three is set, the colour is the interpolated vertex colour.
std::string HostGL_FixedFragmentText(uint32_t features) {
    auto on = [&](uint32_t bit) { return (features & bit) ? "1\n" : "0\n"; };
    return std::string("#version 330 core\n#define FIXED_FLAT ") + on(FixedFeature::Flat) +
           "#define FIXED_FOG " + on(FixedFeature::Fog) + "#define FIXED_ALPHA_TEST " +
           on(FixedFeature::AlphaTest) + "#define FIXED_GENERAL_COMBINE " + on(FixedFeature::GeneralCombine) +
           "#define FIXED_TEXTURED " + on(FixedFeature::Textured) + "#define FIXED_WHITE " +
           on(FixedFeature::White) + FixedFragmentBody;
}

// The script's main runs first under its new name. The appended main then takes its gl_Position
// and applies the same clip-space turn and pixel shift as the fixed program. The uniform
// hostdev_PixelShift is declared after the script's text, which is why the rename ends with #undef
// main.
std::string HostGL_WrapVertexText(const std::string &text) {
    return RenameMain(UpgradeLegacy(text, true)) + "uniform vec2 hostdev_PixelShift;\n"
                                                   "void main() {\n"
                                                   "    hostdev_UserMain();\n"
                                                   "    vec4 clip = gl_Position;\n" HOSTDEV_CLIP_FIX
                                                   "    gl_Position = clip;\n"
                                                   "}\n";
}

std::string HostGL_WrapFragmentText(const std::string &original) {
    // After the upgrade a legacy text declares hostdev_FragColor, so the search below finds that
    // name.
    std::string text = UpgradeLegacy(original, false);
    // The first plain "out vec4 NAME;" declaration is taken as the colour the alpha test reads.
    std::string output = ColourOutput(text);
    // In that case the text is returned without the alpha-test uniforms or the wrapping main.
    if (output.empty())
        return text; // no colour output that the alpha test could read
    // The appended main calls the script's main, then discards the fragment when the alpha byte of
    // the found output fails hostdev_AlphaPass.
    return RenameMain(text) +
           HOSTDEV_ALPHA_TEST "void main() {\n"
                              "    hostdev_UserMain();\n"
                              "    if (!hostdev_AlphaPass(" +
           output + ".a)) discard;\n}\n";
}
