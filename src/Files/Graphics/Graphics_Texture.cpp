// The texture table and the device textures behind it.
#include "Files/Graphics/Graphics_Texture.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batcher.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_TexturePrefetch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// Counts how often Texture_Set binds a device texture different from the one it bound last.
TextureSwaps g_TextureSwaps;

namespace {

// Slots are addressed by index; a deleted slot stays in place and can be reused, so indices of
// live textures never shift.
std::vector<TextureSlot> g_table;
// The pool for textures that are not render targets; render targets always use the default pool.
MemoryPool g_pool = MemoryPool::Default;

constexpr int32_t kFormatA8R8G8B8 = 6;
constexpr int32_t kFormatA4R4G4B4 = 11;

// Ids 1 to 5 become the four-character code "DXT" plus that digit, ids 6, 8 and 11 name formats,
// 0, 7, 9 and 10 map to fixed device values, and any other id passes through as its own number.
PixelFormat DeviceFormat(int32_t id) {
    auto fourcc = [](char n) { return static_cast<uint32_t>('D' | 'X' << 8 | 'T' << 16 | n << 24); };
    switch (id) {
    case 0:
        return static_cast<PixelFormat>(0xFFFFFFFFu);
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        return static_cast<PixelFormat>(fourcc(static_cast<char>('0' + id)));
    case 6:
        return PixelFormat::A8R8G8B8;
    case 7:
        return static_cast<PixelFormat>(71u);
    case 8:
        return PixelFormat::D24S8;
    case 9:
        return static_cast<PixelFormat>(111u);
    case 10:
        return static_cast<PixelFormat>(114u);
    case 11:
        return PixelFormat::A4R4G4B4;
    default:
        return static_cast<PixelFormat>(static_cast<uint32_t>(id));
    }
}

// Only the 4-bit format packs a pixel into 2 bytes; every other format is counted as 4.
uint32_t BytesPerPixel(const NativeTexture &t) {
    return t.format == kFormatA4R4G4B4 ? 2 : 4;
}

// A valid index is in range and marks a slot holding a texture.
bool Usable(int index) {
    return index >= 0 && index < static_cast<int>(g_table.size()) &&
           g_table[static_cast<size_t>(index)].valid;
}

// Clamped to 1, so a zero size gives 1.0 rather than an infinite reciprocal.
float Reciprocal(uint32_t size) {
    return 1.0f / static_cast<float>(std::max<uint32_t>(size, 1));
}

// The system copy: the full texture size, 16 bytes of slack, 16-byte aligned.
bool AllocSystemCopy(NativeTexture &t) {
    // Always 4 bytes a pixel, so a 2-byte-per-pixel texture also fits; the copy starts zeroed.
    size_t bytes = static_cast<size_t>(t.width) * t.height * 4 + 16;
    // The aligned nothrow form returns null on failure instead of throwing, which the caller turns
    // into a failed create.
    t.system = static_cast<uint8_t *>(::operator new[](bytes, std::align_val_t{16}, std::nothrow));
    if (t.system)
        std::memset(t.system, 0, bytes);
    return t.system != nullptr;
}

void CopyRows(uint8_t *destination, int32_t destinationPitch, const uint8_t *source, size_t sourcePitch,
              uint32_t rows, size_t rowBytes) {
    for (uint32_t row = 0; row < rows; row++)
        std::memcpy(destination + static_cast<ptrdiff_t>(row) * destinationPitch, source + row * sourcePitch,
                    rowBytes);
}

// A system-memory texture holding the whole system copy, sent to the device texture. Left to us:
// 4-bit textures get a staging texture of their own format (rows of 2 bytes a pixel).
bool SendThroughStaging(NativeTexture &t) {
    // Used for textures outside the managed pool: the whole system copy is written into a
    // system-memory texture and the device copies it across.
    IHostDevice &d = *g_GraphicsDevice;
    uint32_t bpp = BytesPerPixel(t);
    PixelFormat format = bpp == 2 ? PixelFormat::A4R4G4B4 : PixelFormat::A8R8G8B8;
    HostTexture staging = HostTexture::None;
    if (d.CreateTexture(t.width, t.height, 1, 0, format, MemoryPool::SystemMem, staging) !=
        DeviceResult::Ok) {
        DebugConsole.Output("Failed CreateTexture on SystemMem");
        return false;
    }
    LockedRect locked{};
    // Fails if the lock does not succeed or returns no bits; the staging texture is still released
    // below.
    bool ok = d.LockRect(staging, 0, nullptr, 0, locked) == DeviceResult::Ok && locked.bits;
    if (ok) {
        size_t rowBytes = static_cast<size_t>(t.width) * bpp;
        // The system copy is packed at width times bytes a pixel, while the locked pitch may be
        // wider, so rows are copied one by one.
        CopyRows(static_cast<uint8_t *>(locked.bits), locked.pitch, t.system, rowBytes, t.height, rowBytes);
        d.UnlockRect(staging, 0);
        // Marks the whole staging texture dirty so UpdateTexture copies all of it.
        d.AddDirtyRect(staging, nullptr);
        ok = d.UpdateTexture(staging, t.texture) == DeviceResult::Ok;
    }
    d.Release(staging);
    return ok;
}

// fullWidth and fullHeight are the device texture's size; width and height the part in use, stored
// as 16-bit values.
int FillSlot(int index, NativeTexture *t, uint32_t width, uint32_t height, uint32_t fullWidth,
             uint32_t fullHeight) {
    TextureSlot &s = g_table[static_cast<size_t>(index)];
    s.native = t;
    s.width = static_cast<uint16_t>(width);
    s.height = static_cast<uint16_t>(height);
    s.reciprocalWidth = Reciprocal(fullWidth);
    s.reciprocalHeight = Reciprocal(fullHeight);
    s.valid = true;
    return index;
}

// The texture of a decoded image file (an empty record for an image that did not decode).
NativeTexture *FromDecoded(const DecodedImage &image, TextureInfo *info, int32_t format) {
    // A missing or zero-sized image still yields a linked record with no device texture, so the
    // slot can be filled and later freed like any other.
    if (!image || image.Width() <= 0 || image.Height() <= 0) {
        if (info)
            *info = {0, 0, 0, 0, format, 0};
        auto *empty = new NativeTexture;
        empty->format = format;
        NativeTexture_Link(empty);
        return empty;
    }
    auto w = static_cast<uint32_t>(image.Width()), h = static_cast<uint32_t>(image.Height());
    if (info)
        *info = {w, h, 32, 1, format, 0};
    // Without a device, nothing is created and null is returned, after info has been filled.
    IHostDevice *d = g_GraphicsDevice;
    if (!d)
        return nullptr;
    // No system copy: the decoded pixels go to the device as they are and are freed.
    auto *t = new NativeTexture;
    t->format = kFormatA8R8G8B8;
    t->width = w, t->height = h;
    NativeTexture_Link(t);
    // On a failed create the record is returned without a texture rather than null, so the caller
    // still gets a slot.
    if (d->CreateTexture(w, h, 1, 0, PixelFormat::A8R8G8B8, g_pool, t->texture) != DeviceResult::Ok) {
        t->texture = HostTexture::None;
        return t;
    }
    d->GetSurfaceLevel(t->texture, 0, t->colour);
    t->flags = g_pool == MemoryPool::Managed ? NativeTexture_ManagedPool : NativeTexture_DefaultPool;
    // Pixels are written with a pitch of w * 4 bytes, 32-bit pixels straight from the decoded
    // image.
    d->WriteTexture(t->texture, image.Pixels(), w * 4, w, h);
    return t;
}

} // namespace

void Texture_SetPool(MemoryPool pool) {
    g_pool = pool;
}

// Smallest power of two at or above size, doubling stopping once the maximum is reached: 300 gives
// 512, 0 or 1 gives 1, and with a maximum of 2048, 3000 gives 2048.
uint32_t Texture_RoundSize(uint32_t size) {
    uint32_t p = 1;
    while (p < size && p < Texture_GetMaxSize())
        p <<= 1;
    return p;
}

// Reuses the lowest free index before growing the table.
int Texture_AllocSlot() {
    for (size_t i = 0; i < g_table.size(); i++)
        if (!g_table[i].valid)
            return static_cast<int>(i);
    g_table.emplace_back();
    return static_cast<int>(g_table.size() - 1);
}

int Texture_Create(uint32_t width, uint32_t height, bool renderTarget) {
    // A non-target texture is rounded up to powers of two, so the slot keeps the requested size
    // and the reciprocals come from the rounded one: 300 by 200 in a 512 by 256 texture gives a U
    // maximum of 300/512.
    NativeTexture *t = NativeTexture_Create(width, height, 1, renderTarget ? 1 : 0, kFormatA8R8G8B8);
    if (!t)
        return -1;
    // The slot is taken only after creation succeeds, so a failure leaves the table unchanged and
    // returns -1.
    return FillSlot(Texture_AllocSlot(), t, width, height, t->width, t->height);
}

// Requested and full size are the same, so the U and V maxima of this slot are 1.
int Texture_AddNative(NativeTexture *texture, uint32_t width, uint32_t height) {
    return FillSlot(Texture_AllocSlot(), texture, width, height, width, height);
}

int Texture_CreateFromPixels(uint32_t width, uint32_t height, const void *data, size_t bytes) {
    TextureInfo info;
    // Data exactly width * height * 4 bytes long is taken as raw 32-bit pixels; any other length
    // is decoded as an image file.
    NativeTexture *t = bytes == static_cast<size_t>(width) * height * 4
                           ? NativeTexture_CreateFromPixels(data, 0, width, height, &info)
                           : NativeTexture_CreateFromImage(data, bytes, &info, kFormatA8R8G8B8);
    if (!t)
        return -1;
    return FillSlot(Texture_AllocSlot(), t, width, height, info.width, info.height);
}

int Texture_AddFromMemory(const void *data, size_t bytes, uint32_t /*flag*/) {
    TextureInfo info;
    // Uses a prefetched decode of this data when one is ready; otherwise the image is decoded
    // here.
    DecodedImage decoded = TexturePrefetch_Take(data, bytes);
    NativeTexture *t = decoded ? FromDecoded(decoded, &info, kFormatA8R8G8B8)
                               : NativeTexture_CreateFromImage(data, bytes, &info, kFormatA8R8G8B8);
    if (!t)
        return -1;
    // The slot's size is the decoded image's own, so its coordinates run from 0 to 1.
    return FillSlot(Texture_AllocSlot(), t, info.width, info.height, info.width, info.height);
}

int Texture_CreateFromAlpha(uint32_t width, uint32_t height, const uint8_t *alpha) {
    if (!alpha)
        return -1;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = static_cast<uint32_t>(alpha[i]) << 24 | 0xFFFFFFu;
    int index = Texture_Create(width, height, false);
    if (index < 0)
        return -1;
    // A failed upload deletes the new slot so no half-made texture is left in the table.
    if (!NativeTexture_Upload(g_table[static_cast<size_t>(index)].native, 0, width, height, pixels.data())) {
        Texture_Delete(index);
        return -1;
    }
    return index;
}

bool Texture_Exists(int index) {
    return Usable(index);
}

void Texture_Delete(int index) {
    if (!Usable(index))
        return;
    TextureSlot &s = g_table[static_cast<size_t>(index)];
    // Frees through Texture_Free so the batcher drops the texture first, then resets the slot to
    // its default state.
    Texture_Free(s.native);
    s = TextureSlot();
}

const TextureSlot *Texture_Slot(int index) {
    return Usable(index) ? &g_table[static_cast<size_t>(index)] : nullptr;
}

int Texture_Count() {
    return static_cast<int>(g_table.size());
}

NativeTexture *Texture_GetD3DTexture(int index) {
    return Usable(index) ? g_table[static_cast<size_t>(index)].native : nullptr;
}

// The fraction of the texture's width in use; an unusable index gives 1.0.
float Texture_GetUMax(int index) {
    if (!Usable(index))
        return 1.0f;
    const TextureSlot &s = g_table[static_cast<size_t>(index)];
    return static_cast<float>(s.width) * s.reciprocalWidth;
}

float Texture_GetVMax(int index) {
    if (!Usable(index))
        return 1.0f;
    const TextureSlot &s = g_table[static_cast<size_t>(index)];
    return static_cast<float>(s.height) * s.reciprocalHeight;
}

void Texture_Preload(int index) {
    NativeTexture *t = Texture_GetD3DTexture(index);
    if (t && g_GraphicsDevice && t->texture != HostTexture::None)
        g_GraphicsDevice->PreLoad(t->texture);
}

void Texture_SetPriority(int index, uint32_t priority) {
    NativeTexture *t = Texture_GetD3DTexture(index);
    if (t && g_GraphicsDevice && t->texture != HostTexture::None)
        g_GraphicsDevice->SetPriority(t->texture, priority);
}

void Texture_FreeAll() {
    // Prefetching stops before any texture is deleted.
    TexturePrefetch_Stop();
    for (int i = 0; i < Texture_Count(); i++)
        Texture_Delete(i);
    Texture_ClearTable();
}

void Texture_ClearTable() {
    // Swapping with an empty vector releases the table's storage, which clear() would keep; the
    // textures themselves are not freed here.
    std::vector<TextureSlot>().swap(g_table);
}

// A raw image starts with the four bytes "RAW ".
bool Texture_IsRaw(const void *data, size_t bytes) {
    return data && bytes >= 4 && std::memcmp(data, "RAW ", 4) == 0;
}

bool Texture_ReadRaw(const void *data, size_t bytes, RawImage &out) {
    // The 16 bytes needed are the tag plus three 32-bit header words.
    if (!Texture_IsRaw(data, bytes) || bytes < 16)
        return false;
    const auto *p = static_cast<const uint8_t *>(data);
    uint32_t header[3];
    // Width, height and kind are read in host byte order with memcpy, so unaligned data is fine.
    std::memcpy(header, p + 4, sizeof header);
    uint32_t width = header[0], height = header[1], kind = header[2];
    // Kind 0 is 4 bytes a pixel and kind 1 is 2; any other kind, or a zero size, is rejected.
    if (kind > 1 || width == 0 || height == 0)
        return false;
    // Computed in 64 bits so a large width times height cannot wrap before the length check.
    uint64_t count = static_cast<uint64_t>(width) * height * (kind == 0 ? 4 : 2);
    // The subtraction cannot underflow because bytes was checked to be at least 16.
    if (count > bytes - 16)
        return false;
    // Converted in a copy: the asset file is used in place and may be read again.
    out.width = width, out.height = height, out.kind = kind;
    out.pixels.assign(p + 16, p + 16 + count);
    std::vector<uint8_t> &px = out.pixels;
    if (kind == 0) {
        // Swaps the first and third byte of every 4-byte pixel.
        for (size_t i = 0; i < px.size(); i += 4)
            std::swap(px[i], px[i + 2]);
    } else {
        for (size_t i = 0; i < px.size(); i += 2) {
            auto v = static_cast<uint16_t>(px[i] | px[i + 1] << 8);
            // Reverses the four nibbles of each 16-bit pixel: 0x1234 becomes 0x4321.
            v = static_cast<uint16_t>((v & 0xF) << 12 | (v & 0xF0) << 4 | (v & 0xF00) >> 4 | v >> 12);
            px[i] = static_cast<uint8_t>(v);
            px[i + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return true;
}

// Returns null without a device or for a zero size; any later failure frees the linked record
// before returning null.
NativeTexture *NativeTexture_Create(uint32_t width, uint32_t height, uint32_t levels, uint32_t flags,
                                    int32_t format) {
    IHostDevice *d = g_GraphicsDevice;
    if (!d || width == 0 || height == 0)
        return nullptr;
    // Bit 0 of flags asks for a render target.
    bool target = (flags & 1) != 0;
    auto *t = new NativeTexture;
    t->format = format;
    // At least one level is recorded, though the device texture is always made with one.
    t->levels = std::max<uint32_t>(levels, 1);
    // Render targets keep their exact size; other textures round each side up to a power of two.
    t->width = target ? width : Texture_RoundSize(width);
    t->height = target ? height : Texture_RoundSize(height);
    NativeTexture_Link(t);
    // A render target is only ever drawn into, so it has no system copy, and it draws straight
    // into its texture: the texture is always current and nothing is copied when it is used.
    if (!target && !AllocSystemCopy(*t)) {
        NativeTexture_Free(t);
        return nullptr;
    }
    MemoryPool pool = target ? MemoryPool::Default : g_pool;
    PixelFormat pixelFormat = DeviceFormat(format);
    DeviceResult result = d->CreateTexture(t->width, t->height, 1, target ? ResourceUsage::RenderTarget : 0,
                                           pixelFormat, pool, t->texture);
    // A render target also needs its colour surface and a depth-stencil surface of the same size;
    // each step runs only if the last succeeded.
    if (target && result == DeviceResult::Ok)
        result = d->GetSurfaceLevel(t->texture, 0, t->colour);
    if (target && result == DeviceResult::Ok)
        result = d->CreateDepthStencilSurface(t->width, t->height, PixelFormat::D24S8, 0, true, t->depth);
    if (result != DeviceResult::Ok) {
        DebugConsole.Output("CreateTexture failed - %08x\n", static_cast<uint32_t>(result));
        NativeTexture_Free(t);
        return nullptr;
    }
    // A non-target texture gets its level 0 surface here, which Resolve compares against.
    if (t->colour == HostSurface::None)
        d->GetSurfaceLevel(t->texture, 0, t->colour);
    // The pool flag decides later whether updates go through a lock or through a staging texture.
    t->flags = pool == MemoryPool::Managed ? NativeTexture_ManagedPool : NativeTexture_DefaultPool;
    return t;
}

NativeTexture *NativeTexture_CreateFromPixels(const void *pixels, uint32_t level, uint32_t width,
                                              uint32_t height, TextureInfo *info) {
    // The texture is made at the rounded size and the pixels fill its top-left corner; info
    // reports the rounded size.
    uint32_t w = Texture_RoundSize(width), h = Texture_RoundSize(height);
    if (info)
        *info = {w, h, 32, 0, kFormatA8R8G8B8, 0};
    NativeTexture *t = NativeTexture_Create(w, h, 0, 0, kFormatA8R8G8B8);
    if (t)
        NativeTexture_Upload(t, level, width, height, pixels);
    return t;
}

NativeTexture *NativeTexture_CreateFromImage(const void *data, size_t bytes, TextureInfo *info,
                                             int32_t format) {
    if (!data)
        return nullptr;
    // A raw image keeps its kind's format, so a kind 1 image makes a 4-bit texture of 2 bytes a
    // pixel.
    if (Texture_IsRaw(data, bytes)) {
        RawImage raw;
        if (!Texture_ReadRaw(data, bytes, raw))
            return nullptr;
        int32_t rawFormat = raw.kind == 0 ? kFormatA8R8G8B8 : kFormatA4R4G4B4;
        if (info)
            *info = {raw.width, raw.height, raw.kind == 0 ? 32u : 16u, 0, rawFormat, -1};
        NativeTexture *t = NativeTexture_Create(raw.width, raw.height, 0, 0, rawFormat);
        if (t)
            NativeTexture_Upload(t, 0, raw.width, raw.height, raw.pixels.data());
        return t;
    }
    // Left to us: an image file makes a texture of its own size (the device takes any size), so
    // the image's size and the texture's are one and its coordinates run from 0 to 1.
    DecodedImage image = Image_ReadPNG(data, bytes);
    if (!image)
        image = Image_ReadJPEG(data, bytes);
    if (!image)
        image = Image_ReadGIF(data, bytes);
    return FromDecoded(image, info, format);
}

bool NativeTexture_Upload(NativeTexture *t, uint32_t level, uint32_t width, uint32_t height,
                          const void *pixels) {
    // Needs a system copy, so a render target, which has none, always fails here.
    if (!t || !t->system || !pixels || !g_GraphicsDevice || t->texture == HostTexture::None)
        return false;
    uint32_t bpp = BytesPerPixel(*t);
    size_t pitch = static_cast<size_t>(t->width) * bpp;
    // Rows beyond the texture's size (an image wider or taller than the largest texture) are cut,
    // never written past the copy's rows.
    CopyRows(t->system, static_cast<int32_t>(pitch), static_cast<const uint8_t *>(pixels),
             static_cast<size_t>(width) * bpp, std::min(height, t->height),
             static_cast<size_t>(std::min(width, t->width)) * bpp);
    // Outside the managed pool the whole copy is sent through a staging texture and level is not
    // used.
    if (!(t->flags & NativeTexture_ManagedPool))
        return SendThroughStaging(*t);
    IHostDevice &d = *g_GraphicsDevice;
    LockedRect locked{};
    if (d.LockRect(t->texture, level, nullptr, 0, locked) != DeviceResult::Ok || !locked.bits)
        return false;
    // For a managed texture the chosen level is locked and filled from the system copy, halving
    // width and height once per level.
    CopyRows(static_cast<uint8_t *>(locked.bits), locked.pitch, t->system, pitch, t->height >> level,
             static_cast<size_t>(t->width >> level) * bpp);
    d.UnlockRect(t->texture, level);
    return true;
}

bool NativeTexture_UpdateRect(NativeTexture *t, int x, int y, int width, int height) {
    // Returns false only without a system copy or on a failed lock; no device texture, no device
    // or an empty rectangle count as success.
    if (!t || !t->system)
        return false;
    if (t->texture == HostTexture::None || !g_GraphicsDevice)
        return true;
    // Clipped to the texture in 64 bits so x + width cannot overflow: x = -5 with width 20 gives
    // columns 0 to 15.
    int64_t left = std::max(x, 0), top = std::max(y, 0);
    int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + width, t->width);
    int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + height, t->height);
    if (left >= right || top >= bottom)
        return true;
    // Outside the managed pool the whole system copy is sent, not just the rectangle.
    if (!(t->flags & NativeTexture_ManagedPool))
        return SendThroughStaging(*t);
    IHostDevice &d = *g_GraphicsDevice;
    uint32_t bpp = BytesPerPixel(*t);
    size_t pitch = static_cast<size_t>(t->width) * bpp;
    DeviceRect rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                    static_cast<int32_t>(bottom)};
    LockedRect locked{};
    if (d.LockRect(t->texture, 0, &rect, 0, locked) != DeviceResult::Ok || !locked.bits)
        return false;
    // Only the rectangle is locked, so copying starts at its top-left byte in the system copy and
    // covers right - left pixels per row.
    CopyRows(static_cast<uint8_t *>(locked.bits), locked.pitch,
             t->system + static_cast<size_t>(top) * pitch + static_cast<size_t>(left) * bpp, pitch,
             static_cast<uint32_t>(bottom - top), static_cast<size_t>(right - left) * bpp);
    d.UnlockRect(t->texture, 0);
    return true;
}

namespace {

// Checks every simultaneous render target slot, at least one, for the texture's colour surface.
bool BoundAsTarget(IHostDevice &d, HostSurface colour) {
    bool bound = false;
    for (uint32_t i = 0; i < std::max(Graphics_SimultaneousTargets(), 1u) && !bound; i++) {
        HostSurface s = HostSurface::None;
        if (d.GetRenderTarget(i, s) == DeviceResult::Ok && s != HostSurface::None) {
            bound = s == colour;
            // Each surface from GetRenderTarget is released once it has been compared.
            d.Release(s);
        }
    }
    return bound;
}

// A target drawn into itself samples what it held when it was bound as a texture, as it would
// with a colour surface of its own: a copy taken then, used until it is made a target again.
void TakeSnapshot(IHostDevice &d, NativeTexture &t) {
    // The snapshot texture is made on first need and kept for later snapshots.
    if (t.snapshot == HostTexture::None &&
        d.CreateTexture(t.width, t.height, 1, ResourceUsage::RenderTarget, PixelFormat::A8R8G8B8,
                        MemoryPool::Default, t.snapshot) != DeviceResult::Ok)
        return;
    HostSurface level = HostSurface::None;
    if (d.GetSurfaceLevel(t.snapshot, 0, level) != DeviceResult::Ok)
        return;
    DeviceRect rect{0, 0, static_cast<int32_t>(t.width), static_cast<int32_t>(t.height)};
    // The snapshot is used only if the copy succeeded; otherwise the texture stays bound as it is.
    if (d.StretchRect(t.colour, &rect, level, &rect, TextureFilter::Point) == DeviceResult::Ok)
        t.flags |= NativeTexture_UsesSnapshot;
    d.Release(level);
}

} // namespace

void NativeTexture_Resolve(NativeTexture *t) {
    if (!t)
        return;
    // Both flags are cleared first, so a snapshot is used only if this call takes a new one.
    t->flags &= ~(NativeTexture_NeedsResolve | NativeTexture_UsesSnapshot);
    IHostDevice *d = g_GraphicsDevice;
    HostSurface level = HostSurface::None;
    if (!d || d->GetSurfaceLevel(t->texture, 0, level) != DeviceResult::Ok)
        return;
    // A colour surface separate from level 0 is copied into the texture, with linear filtering.
    if (level != t->colour) {
        DeviceRect rect{0, 0, static_cast<int32_t>(t->width), static_cast<int32_t>(t->height)};
        d->StretchRect(t->colour, &rect, level, &rect, TextureFilter::Linear);
    } else if (BoundAsTarget(*d, t->colour)) {
        TakeSnapshot(*d, *t);
    } else if (t->snapshot != HostTexture::None) {
        d->Release(t->snapshot);
        t->snapshot = HostTexture::None;
    }
    d->Release(level);
}

void Texture_Free(NativeTexture *t) {
    if (!t)
        return;
    Graphics_BatcherForgetTexture(t);
    NativeTexture_Free(t);
}

// Stages 0 to 8 are accepted; a null texture unbinds the stage.
void Texture_Set(uint32_t stage, NativeTexture *t) {
    IHostDevice *d = g_GraphicsDevice;
    if (stage > 8 || !d)
        return;
    if (!t) {
        d->SetTexture(stage, HostTexture::None);
        return;
    }
    // A texture flagged as needing a resolve is brought up to date before binding, which may
    // switch it to its snapshot.
    if (t->flags & NativeTexture_NeedsResolve)
        NativeTexture_Resolve(t);
    HostTexture bound = (t->flags & NativeTexture_UsesSnapshot) ? t->snapshot : t->texture;
    d->SetTexture(stage, bound);
    // Only a change of bound device texture counts as a swap, so binding the same one again leaves
    // the count as it is.
    if (bound != g_TextureSwaps.last) {
        g_TextureSwaps.count++;
        g_TextureSwaps.last = bound;
    }
}
