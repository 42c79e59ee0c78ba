// CBackground: loading from the asset file, making from images, colours and gradients, copying.
#include "Files/Background/Background_Main.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_ReadBack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Platform/Platform_Bitmap.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Form_Textures.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {

// The page entry whose record lies at the file offset, or null.
const TexturePageEntry *EntryAt(uint32_t offset) {
    // Counting only up to the shorter of the two lists keeps index i valid in both. The first
    // present entry whose offset matches is returned.
    const CFormList &list = Form_TexturePages();
    const std::vector<TexturePageEntry> &entries = Form_TexturePageEntries();
    const uint32_t count = std::min<uint32_t>(list.Count(), uint32_t(entries.size()));
    for (uint32_t i = 0; i < count; i++)
        if (list.Entry(i) == offset && entries[i].present)
            return &entries[i];
    return nullptr;
}

} // namespace

// Only the texture needs explicit release; the bitmap is owned by its unique_ptr.
CBackground::~CBackground() {
    FreeTexture();
}

void CBackground::Clear() {
    FreeTexture();
    m_bitmap.reset();
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    m_entryOffset = 0;
    m_entry = nullptr;
}

// The 20-byte record holds, in order, a name offset, three flags and a page entry offset. The name
// is read only so that the string is checked. Width and height sit at +16 and +18 of the page
// entry record, which must hold at least 22 bytes. An offset of 0 means no page entry, and the
// size then stays 0.
void CBackground::LoadFromChunk(const CFormView &file, uint32_t entry) {
    Clear();
    file.Require(entry, 20, "background entry");
    file.String(file.U32(entry)); // checks the name
    m_transparent = file.U32(entry + 4) != 0;
    m_smooth = file.U32(entry + 8) != 0;
    m_preload = file.U32(entry + 12) != 0;
    m_entryOffset = file.U32(entry + 16);
    if (m_entryOffset != 0) {
        // The page list comes later in the file: the size is read from the record itself, the
        // entry is looked up when first drawn.
        file.Require(m_entryOffset, 22, "background texture page entry");
        m_width = file.I16(m_entryOffset + uint64_t(16));
        m_height = file.I16(m_entryOffset + uint64_t(18));
    }
}

// Lookup is lazy and cached. A failed lookup leaves m_entry null, so the search runs again on the
// next call.
const TexturePageEntry *CBackground::GetEntry() const {
    if (m_entry == nullptr && m_entryOffset != 0)
        m_entry = EntryAt(m_entryOffset);
    return m_entry;
}

// A texture id of -1 marks that there is no texture, and the reset makes repeated calls harmless.
void CBackground::FreeTexture() {
    if (m_texture >= 0)
        Texture_Delete(m_texture);
    m_texture = -1;
}

// Always frees the old texture first, so a background without bitmap data ends with no texture.
// Preloading is requested only when creation returned a valid id.
void CBackground::InitTexture() {
    FreeTexture();
    int32_t bytes = 0;
    const uint32_t *pixels = m_bitmap ? m_bitmap->GetData(&bytes) : nullptr;
    if (!pixels)
        return;
    m_texture = Texture_CreateFromPixels(uint32_t(m_bitmap->GetWidth()), uint32_t(m_bitmap->GetHeight()),
                                         pixels, size_t(bytes));
    if (m_preload && m_texture >= 0)
        Texture_Preload(m_texture);
}

// An invalid bitmap leaves m_bitmap null, and InitTexture then creates no texture.
void CBackground::TakeBitmap(CBitmap32 &&bitmap) {
    m_bitmap = bitmap.IsValid() ? std::make_unique<CBitmap32>(std::move(bitmap)) : nullptr;
    InitTexture();
}

void CBackground::CreateFromImage(const uint32_t *pixels, int32_t width, int32_t height, bool transparent,
                                  bool smooth, bool preload, bool keepAlpha) {
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_width = width;
    m_height = height;
    // An oversized image is not decoded. Each side is clamped separately, so with a maximum of
    // 8192, a 10000×500 image becomes an opaque red 8192×500 bitmap.
    constexpr int32_t kMax = int32_t(Texture_GetMaxSize());
    if (width > kMax || height > kMax) {
        DebugConsole.Output(
            "Error creating background: image width or height exceeds maximum texture size of %d\n", kMax);
        m_width = std::min(width, kMax);
        m_height = std::min(height, kMax);
        TakeBitmap(CBitmap32::Filled(m_width, m_height, 0x0000FF)); // opaque red
        return;
    }
    // If the loader yields nothing, the background keeps the requested size and flags but has no
    // bitmap or texture.
    BitmapLoader loader(reinterpret_cast<const uint8_t *>(pixels), width, height);
    std::unique_ptr<IBitmap> image = loader.Create(0);
    if (!image)
        return;
    TakeBitmap(CBitmap32::FromBitmap(*image, transparent, smooth, keepAlpha));
}

void CBackground::CreateFromBitmap(IBitmap &bitmap, bool transparent, bool smooth, bool preload,
                                   bool keepAlpha) {
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    // The size is taken from the source bitmap, not from the converted CBitmap32.
    m_width = bitmap.GetWidth();
    m_height = bitmap.GetHeight();
    TakeBitmap(CBitmap32::FromBitmap(bitmap, transparent, smooth, keepAlpha));
}

void CBackground::CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload) {
    Clear();
    m_preload = preload;
    CBitmap32 bitmap = CBitmap32::Filled(width, height, colour);
    // The size is read back from the built bitmap, so whatever dimensions Filled produced are the
    // ones recorded.
    m_width = bitmap.GetWidth();
    m_height = bitmap.GetHeight();
    TakeBitmap(std::move(bitmap));
}

void CBackground::CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2,
                                 int32_t kind, bool preload) {
    Clear();
    m_preload = preload;
    CBitmap32 bitmap = CBitmap32::Gradient(width, height, colour1, colour2, kind);
    m_width = bitmap.GetWidth();
    m_height = bitmap.GetHeight();
    TakeBitmap(std::move(bitmap));
}

// Both backgrounds must already hold bitmap data. Otherwise the call only logs and changes
// nothing. On success the texture is rebuilt from the new alpha.
void CBackground::SetAlphaFromBackground(const CBackground &source) {
    if (!m_bitmap || !source.m_bitmap) {
        DebugConsole.Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    m_bitmap->AlphaFromBrightness(*source.m_bitmap);
    InitTexture();
}

// Only PNG decoding is tried. Callers get true even when the file is missing or undecodable. In
// that case the bitmap and texture are gone, while the size and flags from before remain.
bool CBackground::LoadFromFile(const char *path, bool transparent, bool smooth, bool preload,
                               bool keepAlpha) {
    int32_t size = 0;
    uint8_t *bytes = LoadSave_LoadFile(path, &size);
    // What cannot be read or decoded leaves no image behind, not the previous one.
    FreeTexture();
    m_bitmap.reset();
    if (bytes && size > 0)
        LoadPNG(bytes, size_t(size), transparent, smooth, preload, keepAlpha);
    MemoryManager::Free(bytes);
    return true;
}

namespace {

// An empty decode returns false and leaves the background as it was. A nonempty one always yields
// true, even if CreateFromImage then stores nothing.
bool FromDecoded(CBackground &background, const DecodedImage &image, bool transparent, bool smooth,
                 bool preload, bool keepAlpha) {
    if (!image)
        return false;
    background.CreateFromImage(reinterpret_cast<const uint32_t *>(image.Pixels()), image.Width(),
                               image.Height(), transparent, smooth, preload, keepAlpha);
    return true;
}

} // namespace

bool CBackground::LoadPNG(const uint8_t *bytes, size_t length, bool transparent, bool smooth, bool preload,
                          bool keepAlpha) {
    return FromDecoded(*this, Image_ReadPNG(bytes, length), transparent, smooth, preload, keepAlpha);
}

bool CBackground::LoadJPEG(const uint8_t *bytes, size_t length, bool transparent, bool smooth, bool preload,
                           bool keepAlpha) {
    return FromDecoded(*this, Image_ReadJPEG(bytes, length), transparent, smooth, preload, keepAlpha);
}

bool CBackground::LoadGIF(const uint8_t *bytes, size_t length, bool transparent, bool smooth, bool preload,
                          bool keepAlpha) {
    return FromDecoded(*this, Image_ReadGIF(bytes, length), transparent, smooth, preload, keepAlpha);
}

// The self-assignment check matters because Clear would otherwise wipe the source before copying.
// The bitmap is deep-copied and a fresh texture is made, so each background frees only its own
// texture id.
void CBackground::Assign(const CBackground &source) {
    if (&source == this)
        return;
    Clear();
    m_width = source.m_width;
    m_height = source.m_height;
    m_transparent = source.m_transparent;
    m_smooth = source.m_smooth;
    m_preload = source.m_preload;
    m_entryOffset = source.m_entryOffset;
    m_entry = source.m_entry;
    if (source.m_bitmap)
        m_bitmap = std::make_unique<CBitmap32>(*source.m_bitmap);
    InitTexture();
}

// Reads the entry's source rectangle back from its page texture into a new bitmap and texture. It
// fails if there is no entry, the readback fails or the loader produces nothing. The read-back
// pixels are freed once the image has been built, and m_width and m_height are left as they were.
bool CBackground::ExtractBitmap() {
    const TexturePageEntry *entry = GetEntry();
    if (!entry)
        return false;
    const int32_t width = entry->sourceWidth, height = entry->sourceHeight;
    uint32_t *pixels = Texture_ReadPixels(Texture_GetD3DTexture(entry->texture), entry->sourceX,
                                          entry->sourceY, width, height);
    if (!pixels)
        return false;
    BitmapLoader loader(reinterpret_cast<const uint8_t *>(pixels), width, height);
    std::unique_ptr<IBitmap> image = loader.Create(0);
    MemoryManager::Free(pixels);
    if (!image)
        return false;
    m_bitmap = std::make_unique<CBitmap32>(CBitmap32::FromBitmapAlpha(*image, false, false));
    InitTexture();
    return true;
}
