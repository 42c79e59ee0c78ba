// The texture table: slots that scripts and resources name by index, each holding a device
// texture made at a power-of-two size, with the reciprocals that turn pixel positions into
// texture coordinates.
#pragma once

#include "Files/Graphics/Graphics_DeviceState.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct TextureSlot {
    NativeTexture *native = nullptr;
    uint16_t width = 0, height = 0;                  // the image's size, not rounded
    float reciprocalWidth = 0, reciprocalHeight = 0; // of the device texture's own size
    bool valid = false;
};

// What a creation reports about the texture it made.
struct TextureInfo {
    uint32_t width = 0, height = 0;
    uint32_t bits = 0;
    uint32_t levels = 0;
    int32_t format = 0;
    int32_t resourceType = 0;
};

// Texture changes counted by Texture_Set, and the last device texture it bound.
struct TextureSwaps {
    uint32_t count = 0;
    HostTexture last = HostTexture::None;
};
extern TextureSwaps g_TextureSwaps;

// Where textures that are not render targets live; chosen at device creation.
void Texture_SetPool(MemoryPool pool);

int Texture_AllocSlot();
// Left to us: when the device texture cannot be made the slot stays free and the result is -1.
int Texture_Create(uint32_t width, uint32_t height, bool renderTarget);
int Texture_AddNative(NativeTexture *texture, uint32_t width, uint32_t height);
// 32-bit pixels when bytes is width x height x 4, else an image file in memory.
int Texture_CreateFromPixels(uint32_t width, uint32_t height, const void *data, size_t bytes);
// An image file (or "RAW " pixels) at its own size; flag is accepted and not used.
int Texture_AddFromMemory(const void *data, size_t bytes, uint32_t flag);
// White pixels with the map's bytes as alpha (font glyph sheets).
int Texture_CreateFromAlpha(uint32_t width, uint32_t height, const uint8_t *alpha);
bool Texture_Exists(int index);
void Texture_Delete(int index);
const TextureSlot *Texture_Slot(int index); // null for an unusable index
int Texture_Count();
NativeTexture *Texture_GetD3DTexture(int index);
float Texture_GetUMax(int index); // 1 for an unusable index
float Texture_GetVMax(int index);
void Texture_Preload(int index);
void Texture_SetPriority(int index, uint32_t priority);
void Texture_FreeAll();
void Texture_ClearTable();
constexpr uint32_t Texture_GetMaxSize() {
    return 4096;
}

// The smallest power of two at or above size, at most 4096.
uint32_t Texture_RoundSize(uint32_t size);

// "RAW " pixels read and converted for the device: 32-bit RGBA to BGRA, or 16-bit with the four
// fields reversed (A4R4G4B4). False, touching nothing, unless the header and every pixel it
// announces are in the data.
struct RawImage {
    uint32_t width = 0, height = 0;
    uint32_t kind = 0; // 0: 32-bit, 1: 16-bit
    std::vector<uint8_t> pixels;
};
bool Texture_IsRaw(const void *data, size_t bytes);
bool Texture_ReadRaw(const void *data, size_t bytes, RawImage &out);

// Flags: bit 0 render target. Null (and "CreateTexture failed - %08x" in the log) on failure.
NativeTexture *NativeTexture_Create(uint32_t width, uint32_t height, uint32_t levels, uint32_t flags,
                                    int32_t format);
NativeTexture *NativeTexture_CreateFromPixels(const void *pixels, uint32_t level, uint32_t width,
                                              uint32_t height, TextureInfo *info);
// "RAW " pixels (u32 width, height, kind 0 RGBA or 1 RGBA 4-bit) or a PNG, JPEG or GIF file. An
// image that cannot be read gives a record without a device texture; bad "RAW " data give null.
NativeTexture *NativeTexture_CreateFromImage(const void *data, size_t bytes, TextureInfo *info,
                                             int32_t format);
bool NativeTexture_Upload(NativeTexture *texture, uint32_t level, uint32_t width, uint32_t height,
                          const void *pixels);
// Sends a rectangle of the system copy to the device texture.
bool NativeTexture_UpdateRect(NativeTexture *texture, int x, int y, int width, int height);
void NativeTexture_Resolve(NativeTexture *texture);
void Texture_Free(NativeTexture *texture);
// Stage 0 to 8; null unbinds (not counted).
void Texture_Set(uint32_t stage, NativeTexture *texture);
