// Writes the seed corpus of fuzz_shader_chunk: asset files whose SHDR records have the GLSL pair,
// every text, no texts, attribute lists and empty slots.
#include "SeedFolder.h"

#include "assetfile/AssetWriter.h"
#include "assetfile/Shader.h"

namespace {

using namespace assetfile;

const char *const kVertex = "#version 330 core\n"
                            "in vec3 in_Position;\n"
                            "uniform mat4 vt_Matrices[5];\n"
                            "void main() { gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0); }\n";
const char *const kFragment = "#version 330 core\n"
                              "uniform sampler2D vt_BaseTexture;\n"
                              "out vec4 colour;\n"
                              "void main() { colour = texture(vt_BaseTexture, vec2(0.0)); }\n";

} // namespace

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;

    // Each empty text slot gets a placeholder, so this record has every text filled, and its
    // attribute list is replaced by four names.
    ShaderFields every = GlslShader("every", kVertex, kFragment);
    for (size_t t = 0; t < every.texts.size(); t++)
        if (!every.texts[t])
            every.texts[t] = "// text " + std::to_string(t);
    every.attributes = {"in_Position", "in_Colour1", "in_TextureCoord7", "in_Unknown"};
    // none keeps default fields apart from its name, with the attribute list emptied.
    ShaderFields none;
    none.name = "none";
    none.attributes.clear();

    {
        CAssetFile file;
        // One SHDR chunk mixes a plain GLSL record, an empty slot (nullopt), the full record and
        // the bare one.
        WriteShaders(file.Chunk("SHDR"),
                     {GlslShader("plain", kVertex, kFragment), std::nullopt, every, none});
        seeds.Add(file.Build());
    }
    {
        CAssetFile file;
        // A chunk holding only the bare record.
        WriteShaders(file.Chunk("SHDR"), {none});
        seeds.Add(file.Build());
    }
    {
        CAssetFile file;
        // A SHDR chunk with no records at all.
        WriteShaders(file.Chunk("SHDR"), {});
        seeds.Add(file.Build());
    }
    return 0;
}
