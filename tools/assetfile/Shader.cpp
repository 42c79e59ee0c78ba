// The shader list chunk writer.
#include "assetfile/Shader.h"

namespace assetfile {

// Fills only text slots 2 and 3. The other six stay empty, and type keeps its default of 1.
ShaderFields GlslShader(const std::string &name, const std::string &vertex, const std::string &fragment) {
    ShaderFields shader;
    shader.name = name;
    shader.texts[2] = vertex;
    shader.texts[3] = fragment;
    shader.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    return shader;
}

CChunkWriter &WriteShaders(CChunkWriter &chunk, const std::vector<std::optional<ShaderFields>> &shaders) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < shaders.size(); ++i)
        labels.push_back(shaders[i] ? "shader." + std::to_string(i) : "");
    chunk.List(labels);
    for (size_t i = 0; i < shaders.size(); ++i) {
        if (!shaders[i])
            continue;
        const ShaderFields &shader = *shaders[i];
        // All eight text slots are written in array order, empty ones included, so every record
        // has the same number of text fields before the attribute count.
        chunk.Label(labels[i]).Str(shader.name).U32(shader.type);
        for (const std::optional<std::string> &text : shader.texts)
            chunk.Str(text);
        // The attribute count comes before the names. For a GlslShader record it is 3.
        chunk.U32(uint32_t(shader.attributes.size()));
        for (const std::string &attribute : shader.attributes)
            chunk.Str(attribute);
    }
    return chunk;
}

} // namespace assetfile
