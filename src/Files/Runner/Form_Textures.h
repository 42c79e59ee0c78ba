// TPAG and TXTR: the texture page entries and the textures made from the file's images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFormView;
class CFormList;
struct FormChunk;

// What the loader needs of the graphics layer's textures (Texture_AddFromMemory); graphics
// installs it at start-up, tests a double.
class IFormTextures {
public:
    virtual ~IFormTextures() = default;
    // A texture made from the PNG that starts at data (the image ends within size bytes); its
    // slot index, or -1 when none was made.
    virtual int AddFromMemory(const uint8_t *data, size_t size, uint32_t flags) = 0;
};
void Form_SetTextures(IFormTextures *textures); // null: no texture is made (every slot -1)

// One texture page entry, kept per entry as read: source, target and bounding rectangle, and the
// texture slot that holds the image. Decided here: an entry whose texture index names no TXTR
// entry (or whose texture was not made) holds -1, never a number that is not a slot.
struct TexturePageEntry {
    int16_t sourceX, sourceY, sourceWidth, sourceHeight;
    int16_t targetX, targetY, targetWidth, targetHeight;
    int16_t boundingWidth, boundingHeight;
    int16_t textureIndex; // as the file has it
    int32_t texture;      // slot index, -1 for none
    bool present;         // false for an empty slot of the list
};

// Second pass: TPAG keeps its entries; TXTR makes the textures and gives the entries their slots.
void Form_ReadTexturePages(const CFormView &file, const CFormList &list);
void Form_LoadTextures(const CFormView &file, const FormChunk &chunk);
const std::vector<TexturePageEntry> &Form_TexturePageEntries(); // in list order
const std::vector<int> &Form_TextureSlots();                    // one per TXTR entry
// The entry whose record starts at a file offset (as sprites, backgrounds and fonts name them),
// null when TPAG lists none there.
const TexturePageEntry *Form_TexturePageAt(uint32_t fileOffset);
void Form_FreeTextures();
