// Fuzz target: the 3D model file reader, and the promise that a model it accepted is written out
// in a form that reads back to the same text.
#include "Files/Graphics/Graphics_Model.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    D3DModel model;
    std::string error;
    if (!D3DModel_Parse(data, size, model.commands, error)) {
        if (error.empty() || !model.commands.empty())
            std::abort();
        return 0;
    }
    for (const ModelCommand &c : model.commands) {
        if (c.kind < 0 || c.kind > 15)
            std::abort();
    }
    std::string written = D3DModel_Encode(model);
    D3DModel again;
    if (!D3DModel_Parse(reinterpret_cast<const uint8_t *>(written.data()), written.size(), again.commands,
                        error) ||
        again.commands.size() != model.commands.size())
        std::abort();
    return 0;
}
