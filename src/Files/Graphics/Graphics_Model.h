// 3D models: recorded lists of 3D drawing commands that scripts build, save, load and draw. A
// model draws through one recorder per texture it was drawn with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GraphicsRecorder;

// Kind 0 to 15; fields that a kind does not use are 0. Colour, closed and steps fields are
// integers, the rest single precision.
struct ModelCommand {
    int32_t kind = 0;
    union Field {
        float f;
        int32_t i;
    } fields[10] = {};
};
bool ModelCommand_IsInteger(int32_t kind, int field); // field 0 to 9

struct D3DModel {
    std::vector<ModelCommand> commands;
    std::vector<std::unique_ptr<GraphicsRecorder>> recorders; // in the order made
    D3DModel();
    ~D3DModel();
};

int D3DModel_Create();
D3DModel *D3DModel_Get(int index); // null for an index that names no model
void D3DModel_Destroy(int index);
void D3DModel_DestroyAll();
void D3DModel_Clear(D3DModel &model);
void D3DModel_Add(D3DModel &model, const ModelCommand &command);

// The text form: "100", the count, then one line a command. Encode gives the file's bytes.
std::string D3DModel_Encode(const D3DModel &model);
bool D3DModel_Save(const D3DModel &model, const char *name); // into the save area
// Reads a model file's bytes into commands. The file comes from outside: a wrong version, a
// count that is negative or above the lines the file holds, or a line without a known kind
// refuses the whole file (false, error says why, commands untouched). Left to us: values
// missing at the end of a line read as 0.
bool D3DModel_Parse(const uint8_t *data, size_t size, std::vector<ModelCommand> &commands,
                    std::string &error);
// Cleared first; false (and the reason in the log) leaves the model empty.
bool D3DModel_Load(D3DModel &model, const char *name);

void D3DModel_Draw(D3DModel &model, float x, float y, float z, int64_t texture);
