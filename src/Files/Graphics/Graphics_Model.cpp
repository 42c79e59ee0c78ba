// 3D models: the table, the text file and drawing through recorders.
#include "Files/Graphics/Graphics_Model.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Recorder.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/IO/IO_SafePath.h"
#include "Files/Support/Support_File.h"
#include "Platform/CLocale.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// The index into this table is the model's handle. A destroyed model leaves a null slot that
// D3DModel_Create reuses.
std::vector<std::unique_ptr<D3DModel>> g_models;

// The first line of a model file must read exactly "100".
constexpr int kFormatVersion = 100;

// The next line: leading CR, LF and NUL skipped; it runs to the next CR, LF, NUL or the end.
bool ReadLine(const uint8_t *data, size_t size, size_t &at, std::string &line) {
    // Blank lines and either line ending are skipped, so an empty line never counts as a command.
    while (at < size && (data[at] == '\r' || data[at] == '\n' || data[at] == 0))
        at++;
    if (at >= size)
        return false;
    size_t start = at;
    while (at < size && data[at] != '\r' && data[at] != '\n' && data[at] != 0)
        at++;
    line.assign(reinterpret_cast<const char *>(data + start), at - start);
    return true;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// "%d %f %f ...": the kind must be there; values missing at the end of the line stay 0.
bool ParseCommand(const std::string &line, ModelCommand &out) {
    const char *p = line.c_str();
    while (IsSpace(*p))
        p++;
    char *end = nullptr;
    long long kind = CLocale_StrToLL(p, &end, 10);
    // A line whose kind isn't a number from 0 to 15 is rejected.
    if (end == p || kind < 0 || kind > 15)
        return false;
    out = ModelCommand();
    out.kind = static_cast<int32_t>(kind);
    p = end;
    // Up to ten values are read, stopping at the first text that is not a number. The rest keep
    // the zeros set by out = ModelCommand(). The C locale makes '.' the decimal point whatever the
    // user's locale.
    for (int i = 0; i < 10; i++) {
        float value = strtof_l(p, &end, CLocale_Get());
        if (end == p)
            break;
        p = end;
        if (ModelCommand_IsInteger(out.kind, i))
            out.fields[i].i = Real_TruncInt32(value);
        else
            out.fields[i].f = value;
    }
    return true;
}

// printf's " %10.4f", in the C locale.
void AppendField(std::string &out, double value) {
    char text[400];
    // Four decimals, right-aligned to 10 characters: 1.5 gives "1.5000", six characters, so four
    // spaces follow the leading one. A failed conversion writes only the padding.
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    size_t n = ec == std::errc() ? static_cast<size_t>(end - text) : 0;
    out += ' ';
    if (n < 10)
        out.append(10 - n, ' ');
    out.append(text, n);
}

} // namespace

// Marks which field of each kind holds an integer. Parsing, encoding and drawing all use it, so
// those fields round-trip as whole numbers.
bool ModelCommand_IsInteger(int32_t kind, int field) {
    switch (kind) {
    case 3:
        return field == 3;
    case 5:
        return field == 5;
    case 7:
        return field == 6;
    case 9:
        return field == 8;
    case 11:
    case 12:
        return field == 8 || field == 9;
    case 13:
        return field == 8;
    default:
        return false;
    }
}

D3DModel::D3DModel() = default;
D3DModel::~D3DModel() = default;

// Fills the lowest free slot, otherwise it appends a new one; the returned index is the handle.
int D3DModel_Create() {
    for (size_t i = 0; i < g_models.size(); i++) {
        if (!g_models[i]) {
            g_models[i] = std::make_unique<D3DModel>();
            return static_cast<int>(i);
        }
    }
    g_models.push_back(std::make_unique<D3DModel>());
    return static_cast<int>(g_models.size() - 1);
}

D3DModel *D3DModel_Get(int index) {
    if (index < 0 || static_cast<size_t>(index) >= g_models.size())
        return nullptr;
    return g_models[static_cast<size_t>(index)].get();
}

// An index out of range is ignored. The slot is left null for reuse.
void D3DModel_Destroy(int index) {
    if (D3DModel_Get(index))
        g_models[static_cast<size_t>(index)].reset();
}

void D3DModel_DestroyAll() {
    g_models.clear();
}

void D3DModel_Clear(D3DModel &model) {
    model.commands.clear();
    // The capacity is released as well. The recordings are dropped, so the next draw records the
    // model again.
    model.commands.shrink_to_fit();
    model.recorders.clear();
}

void D3DModel_Add(D3DModel &model, const ModelCommand &command) {
    if (model.commands.size() == model.commands.capacity())
        model.commands.reserve(std::max<size_t>(32, model.commands.size() * 2));
    model.commands.push_back(command);
}

std::string D3DModel_Encode(const D3DModel &model) {
    // The encoding is the version line, the count line, and then one line per command: its kind
    // followed by ten padded fields.
    std::string out = std::to_string(kFormatVersion) + "\n" + std::to_string(model.commands.size()) + "\n";
    for (const ModelCommand &c : model.commands) {
        out += std::to_string(c.kind);
        for (int i = 0; i < 10; i++)
            AppendField(out,
                        ModelCommand_IsInteger(c.kind, i) ? double(c.fields[i].i) : double(c.fields[i].f));
        out += '\n';
    }
    return out;
}

bool D3DModel_Save(const D3DModel &model, const char *name) {
    // A script's name stays inside the save area.
    std::string path = LoadSave_SafeSavePath(name);
    if (path.empty() || !File_CreateDirectoryForFile(path.c_str()))
        return false;
    std::string text = D3DModel_Encode(model);
    return File_WriteWhole(path.c_str(), text.data(), text.size(), true);
}

// Commands are parsed into a local vector, so the caller's commands change only on success.
bool D3DModel_Parse(const uint8_t *data, size_t size, std::vector<ModelCommand> &commands,
                    std::string &error) {
    size_t at = 0;
    std::string line;
    if (!data || !ReadLine(data, size, at, line) || line != "100") {
        error = "not a model file of version 100";
        return false;
    }
    if (!ReadLine(data, size, at, line)) {
        error = "no command count";
        return false;
    }
    long long count = CLocale_StrToLL(line.c_str(), nullptr, 10);
    // Each command takes at least two bytes (a kind and a line end), which bounds the count.
    if (count < 0 || static_cast<unsigned long long>(count) > (size - at) / 2 + 1) {
        error = "command count " + std::to_string(count) + " does not fit the file";
        return false;
    }
    std::vector<ModelCommand> read;
    read.reserve(static_cast<size_t>(count));
    for (long long i = 0; i < count; i++) {
        ModelCommand command;
        if (!ReadLine(data, size, at, line)) {
            error =
                "the file ends after " + std::to_string(i) + " of its " + std::to_string(count) + " commands";
            return false;
        }
        if (!ParseCommand(line, command)) {
            error = "command " + std::to_string(i + 1) + " has no known kind";
            return false;
        }
        read.push_back(command);
    }
    commands = std::move(read);
    return true;
}

bool D3DModel_Load(D3DModel &model, const char *name) {
    // The model is emptied first, so a failed load leaves no commands.
    D3DModel_Clear(model);
    std::string path = LoadSave_FindFile(name);
    if (path.empty())
        return false;
    int32_t size = 0;
    uint8_t *data = LoadSave_LoadFile(path.c_str(), &size);
    if (!data)
        return false;
    std::string error;
    std::vector<ModelCommand> commands;
    bool ok = D3DModel_Parse(data, static_cast<size_t>(size), commands, error);
    // The file buffer is freed before the result is checked, on both paths.
    MemoryManager::Free(data);
    if (!ok) {
        DebugConsole.Output("d3d_model_load - %s: %s\n", name, error.c_str());
        return false;
    }
    model.commands = std::move(commands);
    return true;
}

void D3DModel_Draw(D3DModel &model, float x, float y, float z, int64_t texture) {
    // The low bit is cleared, so the current colour never equals 1, which a recorder's colourKey
    // uses to skip recolouring.
    uint32_t current = g_DrawColour & ~1u;
    // There is one recorder per texture. The first draw with a texture records the commands, and
    // later draws replay only the matching recorder.
    for (auto &recorder : model.recorders) {
        if (recorder->textureKey != texture)
            continue;
        if (recorder->colourKey != 1 && recorder->colourKey != current)
            recorder->Recolour(g_DrawColour);
        // Looked up again: the texture met at recording may have been freed since.
        recorder->native = Prim_TextureOf(texture);
        recorder->Replay(x, y, z);
        return;
    }
    model.recorders.push_back(std::make_unique<GraphicsRecorder>(current, texture, Prim_TextureOf(texture)));
    GraphicsRecorder *recorder = model.recorders.back().get();
    Prim3DState &prim = Prim3D_State();
    // The recorder in place before is restored after recording, so an enclosing recording
    // continues.
    GraphicsRecorder *outer = prim.recorder;
    prim.recorder = recorder;
    bool tookColour = false;
    for (const ModelCommand &c : model.commands) {
        auto f = [&c](int i) { return c.fields[i].f; };
        auto n = [&c](int i) { return c.fields[i].i; };
        switch (c.kind) {
        case 0:
            // Kind 0's first field is rounded to the primitive type.
            Prim_Begin(Real_RoundInt32(f(0)), texture);
            break;
        case 1:
            Prim_End();
            break;
        case 2:
            Prim_Vertex(f(0), f(1), f(2));
            break;
        case 3:
            Prim_VertexColour(f(0), f(1), f(2), n(3), f(4));
            break;
        case 4:
            Prim_VertexTexture(f(0), f(1), f(2), f(3), f(4));
            break;
        case 5:
            Prim_VertexTextureColour(f(0), f(1), f(2), f(3), f(4), n(5), f(6));
            break;
        case 6:
            Prim_VertexNormal(f(0), f(1), f(2), f(3), f(4), f(5));
            break;
        case 7:
            Prim_VertexNormalColour(f(0), f(1), f(2), f(3), f(4), f(5), n(6), f(7));
            break;
        case 8:
            Prim_VertexNormalTexture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7));
            break;
        case 9:
            Prim_VertexNormalTextureColour(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), n(8), f(9));
            break;
        case 10:
            Shape_DrawBlock(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7));
            break;
        case 11:
            Shape_DrawCylinder(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8) != 0, n(9));
            break;
        case 12:
            Shape_DrawCone(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8) != 0, n(9));
            break;
        case 13:
            Shape_DrawEllipsoid(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), n(8));
            break;
        case 14:
            Shape_DrawWall(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7));
            break;
        case 15:
            Shape_DrawFloor(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7));
            break;
        default:
            break;
        }
        // These kinds carry no colour field of their own: plain, textured, normal and
        // normal-textured vertices, and every shape.
        if (c.kind == 2 || c.kind == 4 || c.kind == 6 || c.kind == 8 || c.kind >= 10)
            tookColour = true;
    }
    if (!tookColour)
        recorder->colourKey = 0;
    prim.recorder = outer;
    // The new recording is replayed at x, y, z just as later draws are.
    recorder->Replay(x, y, z);
}
