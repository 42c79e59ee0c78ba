// The sprite list and the SPRT reader.
#include "Files/Sprite/Sprite_Main.h"

#include "Files/Base/Console.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Sprite/Sprite_Class.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The view bounds that Touches culls against.
SpriteDrawView g_SpriteDrawView;
// Starts null; DrawSimple and DrawGeneral consult it, while Draw checks 3D mode instead.
bool (*Sprite_DrawingToSurface)() = nullptr;

namespace {

// Names are held by pointer so a sprite's name stays put while the list grows.
std::vector<std::unique_ptr<CSprite>> g_sprites;
// Kept the same length as g_sprites, with slot i's name at i.
std::vector<std::unique_ptr<std::string>> g_names;

bool InRange(int index) {
    return index >= 0 && size_t(index) < g_sprites.size();
}

} // namespace

void Sprite_Rebind(int index) {
    // Empty or out-of-range slots are ignored; a sprite whose slot has no name gets a null name.
    if (!InRange(index) || !g_sprites[size_t(index)])
        return;
    CSprite &sprite = *g_sprites[size_t(index)];
    sprite.index = index;
    sprite.name = g_names[size_t(index)] ? g_names[size_t(index)]->c_str() : nullptr;
}

void Sprite_Clear() {
    g_sprites.clear();
    g_names.clear();
}

void Sprite_Load(const CFormView &file, const FormChunk &chunk) {
    const CFormList list(file.Payload(chunk), chunk.offset);
    // Entries at offset 0 stay as empty slots, so indices match list positions.
    g_sprites.clear();
    g_names.clear();
    g_sprites.resize(list.Count());
    g_names.resize(list.Count());
    for (uint32_t i = 0; i < list.Count(); i++) {
        const uint32_t at = list.Entry(i);
        if (at == 0)
            continue;
        auto sprite = std::make_unique<CSprite>();
        // Checks that the 4 bytes holding the name's offset exist before reading them.
        file.Require(at, 4, "sprite name");
        const char *name = file.String(file.U32(at));
        sprite->LoadFromChunk(file, at);
        // A name that cannot be read is stored as an empty string.
        g_names[i] = std::make_unique<std::string>(name != nullptr ? name : "");
        g_sprites[i] = std::move(sprite);
        Sprite_Rebind(int(i));
    }
}

void Sprite_RegisterChunk() {
    // Sprites are read in the second pass, and the reset empties the list.
    Form_RegisterChunkReader(Form_Tag("SPRT"), FormPass::Second, Sprite_Load);
    Form_RegisterChunkReset(Form_Tag("SPRT"), Sprite_Clear);
}

void Sprite_InitTextures() {
    DebugConsole.Output("Sprite_InitTextures()\n");
    for (const auto &sprite : g_sprites)
        if (sprite) {
            sprite->InitTexture();
            sprite->InitLocalTPE();
        }
}

int Sprite_Count() {
    return int(g_sprites.size());
}

bool Sprite_Exists(int index) {
    return InRange(index) && g_sprites[size_t(index)] != nullptr;
}

const char *Sprite_GetName(int index) {
    // Empty or out-of-range slots read as "<undefined>".
    if (!Sprite_Exists(index) || !g_names[size_t(index)])
        return "<undefined>";
    return g_names[size_t(index)]->c_str();
}

int Sprite_Find(const char *name) {
    if (name == nullptr)
        return -1;
    // A linear scan with an exact, case-sensitive match; the first slot with the name wins.
    for (size_t i = 0; i < g_sprites.size(); i++)
        if (g_sprites[i] && g_names[i] && *g_names[i] == name)
            return int(i);
    return -1;
}

CSprite *Sprite_Data(int index) {
    return InRange(index) ? g_sprites[size_t(index)].get() : nullptr;
}

int Sprite_AddNew() {
    // New sprites always go at the end under a placeholder name; slot 12 is named "__newsprite12".
    const int index = int(g_sprites.size());
    g_sprites.push_back(std::make_unique<CSprite>());
    g_names.push_back(std::make_unique<std::string>("__newsprite" + std::to_string(index)));
    Sprite_Rebind(index);
    return index;
}

bool Sprite_Delete(int index) {
    if (!Sprite_Exists(index))
        return false;
    // The slot stays, empty, so later indices do not shift and Sprite_Count does not drop.
    g_sprites[size_t(index)].reset();
    g_names[size_t(index)].reset();
    return true;
}

void Sprite_DeleteAll() {
    g_sprites.clear();
    g_names.clear(); // kept beside the slots, so they go too
}

void Sprite_FreeAll() {
    g_names.clear();
    // Each sprite's textures are freed before the sprites themselves go.
    for (const auto &sprite : g_sprites)
        if (sprite)
            sprite->FreeTextures();
    Sprite_DeleteAll();
}

void Sprite_FinaliseStub() {}

// Removes the last slot again (a run-time add that failed).
void Sprite_DropLast() {
    // Both lists pop together so names stay aligned with their slots.
    if (!g_sprites.empty()) {
        g_sprites.pop_back();
        g_names.pop_back();
    }
}

// An empty slot in range gets a new sprite; the sprite, or null when out of range.
CSprite *Sprite_Ensure(int index) {
    if (!InRange(index))
        return nullptr;
    if (!g_sprites[size_t(index)]) {
        g_sprites[size_t(index)] = std::make_unique<CSprite>();
        // An existing name is kept; only a missing one gets the placeholder.
        if (!g_names[size_t(index)])
            g_names[size_t(index)] = std::make_unique<std::string>("__newsprite" + std::to_string(index));
        Sprite_Rebind(index);
    }
    return g_sprites[size_t(index)].get();
}

int Sprite_FrameCount(int index) {
    const CSprite *sprite = Sprite_Data(index);
    // -1 marks a missing sprite, distinct from a sprite with 0 frames.
    return sprite != nullptr ? sprite->frames : -1;
}

void Sprite_DrawFrame(int index, int frame, float x, float y, float xscale, float yscale, float angle,
                      uint32_t colour, float alpha) {
    if (CSprite *sprite = Sprite_Data(index))
        sprite->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
}
