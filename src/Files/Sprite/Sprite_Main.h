// The sprite list: numbered slots that the asset file fills and scripts add to. Indices never
// move: deleting empties a slot and a new sprite always takes a new index.
#pragma once

#include <cstddef>
#include <cstdint>

class CFormView;
class CSprite;
struct FormChunk;
struct HTTP_REQ_CONTEXT;

void Sprite_Clear();
// The SPRT reader (second pass); a malformed entry throws CFormError through the view.
void Sprite_Load(const CFormView &file, const FormChunk &chunk);
// Registers the reader and the list's reset with the chunk walks.
void Sprite_RegisterChunk();
void Sprite_InitTextures();
int Sprite_Count();
bool Sprite_Exists(int index);
const char *Sprite_GetName(int index); // "<undefined>" when there is no such sprite
int Sprite_Find(const char *name);
CSprite *Sprite_Data(int index);
int Sprite_AddNew();
bool Sprite_Delete(int index);
void Sprite_DeleteAll();
void Sprite_FreeAll();
void Sprite_FinaliseStub();
// Sets a sprite's index and its name to the list's copy (after the sprite was refilled).
void Sprite_Rebind(int index);

// For the creation code: the last slot removed again (an add that failed), and a slot in range
// given a new sprite when empty (null when out of range).
void Sprite_DropLast();
CSprite *Sprite_Ensure(int index);

// Run-time creation. Names beginning "http://" or "https://" are downloaded.
int Sprite_Add(const char *name, int count, bool precise, bool transparent, bool smooth, bool preload,
               int xorigin, int yorigin);
bool Sprite_Replace(int index, const char *name, int count, bool precise, bool transparent, bool smooth,
                    bool preload, int xorigin, int yorigin);
int Sprite_AddAlpha(const char *name, int count, bool precise, bool preload, int xorigin, int yorigin);
bool Sprite_ReplaceAlpha(int index, const char *name, int count, bool precise, bool preload, int xorigin,
                         int yorigin);
int Sprite_Duplicate(int index);

// One pending download of a sprite's image, the request's user word. Its completion (main
// thread) builds the event's map, decodes what arrived into the sprite and answers event 60.
struct SpriteDownload {
    static constexpr uint32_t Precise = 1, Transparent = 2, Smooth = 4, Preload = 8;
    int32_t index;
    int32_t count;
    int32_t xorigin, yorigin;
    uint32_t flags;
};
int Sprite_AddAsyncDone(HTTP_REQ_CONTEXT *request, uintptr_t user, int32_t *map);
void Sprite_AddAsyncFree(HTTP_REQ_CONTEXT *request);
bool Sprite_Assign(int destination, int source);

// What culling compares a sprite with: the view being drawn in room coordinates (set by the room
// drawing for each view; until then nothing is culled), and whether a surface is the target.
struct SpriteDrawView {
    float left = -1e30f, top = -1e30f, right = 1e30f, bottom = 1e30f;
};
extern SpriteDrawView g_SpriteDrawView;
extern bool (*Sprite_DrawingToSurface)(); // the surfaces install it; null: the screen

// For layers that draw sprites through a hook (particles, the room drawing): the frame count, -1
// for no sprite; and one frame drawn as CSprite::Draw does (frame modulo the count, degrees).
int Sprite_FrameCount(int index);
void Sprite_DrawFrame(int index, int frame, float x, float y, float xscale, float yscale, float angle,
                      uint32_t colour, float alpha);

// Makes sprites and their masks what instances see (replaces the default of no sprites).
void Sprite_InstallServices();
