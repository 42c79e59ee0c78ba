// Backgrounds: single-image resources from the asset file (drawn from their texture page entry)
// or made at run time (owning a bitmap and a texture of their own), and the numbered list.
#pragma once

#include "Files/Graphics/Graphics_Bitmap32.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CFormView;
class CRoom;
class IBitmap;
struct FormChunk;
struct TexturePageEntry;

class CBackground {
public:
    CBackground() = default;
    ~CBackground(); // frees the bitmap and the own texture
    CBackground(const CBackground &) = delete;
    CBackground &operator=(const CBackground &) = delete;

    // Background_Class.cpp
    void Clear();
    // One BGND entry at the file offset; throws CFormError for an entry that leaves the file.
    void LoadFromChunk(const CFormView &file, uint32_t entry);
    void InitTexture();
    void FreeTexture();
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent; }
    bool GetSmooth() const { return m_smooth; }
    bool GetPreload() const { return m_preload; }
    int32_t GetOwnTexture() const { return m_texture; }
    const CBitmap32 *GetBitmap() const { return m_bitmap.get(); }
    // The texture page entry of a file background, null for one made at run time (or an entry
    // that names no page).
    const TexturePageEntry *GetEntry() const;

    // Pixels of a decoded image (32-bit A8R8G8B8 memory order).
    void CreateFromImage(const uint32_t *pixels, int32_t width, int32_t height, bool transparent, bool smooth,
                         bool preload, bool keepAlpha);
    void CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload);
    void CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind,
                        bool preload);
    // From an exchange bitmap (the screen or a surface).
    void CreateFromBitmap(IBitmap &bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha);
    void SetAlphaFromBackground(const CBackground &source);
    // Always true: an unreadable file leaves a background without bitmap and texture.
    bool LoadFromFile(const char *path, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadPNG(const uint8_t *bytes, size_t length, bool transparent, bool smooth, bool preload,
                 bool keepAlpha);
    bool LoadJPEG(const uint8_t *bytes, size_t length, bool transparent, bool smooth, bool preload,
                  bool keepAlpha);
    bool LoadGIF(const uint8_t *bytes, size_t length, bool transparent, bool smooth, bool preload,
                 bool keepAlpha);
    void Assign(const CBackground &source);
    // Reads the entry's pixels off its page into an owned bitmap and texture; false without one.
    bool ExtractBitmap();

    // Background_Draw.cpp: none culls; angles in degrees.
    void Draw(float x, float y) const;
    void DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                 float alpha) const;
    void DrawStretched(float x, float y, float width, float height, uint32_t colour, float alpha) const;
    void DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha) const;
    void DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                     float alpha) const;
    void DrawTiled(float x, float y, float xscale, float yscale, bool tileH, bool tileV, float areaLeft,
                   float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) const;

private:
    void TakeBitmap(CBitmap32 &&bitmap);

    int32_t m_width = 0, m_height = 0;
    bool m_transparent = false, m_smooth = false, m_preload = false;
    int32_t m_texture = -1;                            // own texture-table index
    std::unique_ptr<CBitmap32> m_bitmap;               // run-time backgrounds only
    uint32_t m_entryOffset = 0;                        // file offset of the texture page entry, 0 for none
    mutable const TexturePageEntry *m_entry = nullptr; // found on first use (pages are read later)
};

// Background_Main.cpp: the list. Indices never move; deleting empties a slot.
void Background_Clear();
void Background_Load(const CFormView &file, const FormChunk &chunk); // the BGND reader
void Background_RegisterChunk(); // the reader and its reset, with the asset-file loader
void Background_InitTextures();
void Background_Finalise();
int32_t Background_Count();
bool Background_Exists(int32_t index);
const char *Background_GetName(int32_t index); // "<undefined>" for a missing background
int32_t Background_Find(const char *name);
CBackground *Background_Data(int32_t index);
int32_t Background_AddNew();
int32_t Background_Add(const char *name, bool transparent, bool smooth, bool preload);
bool Background_Replace(int32_t index, const char *name, bool transparent, bool smooth, bool preload);
int32_t Background_AddAlpha(const char *name, bool preload);
bool Background_ReplaceAlpha(int32_t index, const char *name, bool preload);
bool Background_Delete(int32_t index);
int32_t Background_Duplicate(int32_t index);
bool Background_Assign(int32_t destination, int32_t source);
// Installs Room_Hooks.backgroundSize.
void Background_InstallHooks();

// Background_Draw.cpp: the room's background (false) or foreground (true) slots, tiled over the
// rectangle, as the room drawing does.
void Background_DrawRoomSlots(const CRoom &room, bool foreground, float left, float top, float width,
                              float height);

// Background_Builtins.cpp: the draw_background family in the graphics family's order.
void Background_RegisterBuiltins();
