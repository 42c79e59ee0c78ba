// Read-back of texture pixels and texture-to-texture copies.
#include "Files/Graphics/Graphics_ReadBack.h"

#include "Files/Graphics/Graphics_DeviceState.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {

// The surface that drawing into the texture writes: a render target's own colour surface (the
// texture is resolved from it when next bound), else the texture's level 0, which we release.
struct ColourSurface {
    // Level 0 is requested only when the texture has no colour surface of its own. Only a surface
    // obtained that way is marked owned, so the destructor never releases the render target's own
    // surface. Callers compare surface with None to detect failure.
    ColourSurface(IHostDevice &device, const NativeTexture *texture) : d(device), surface(texture->colour) {
        if (surface == HostSurface::None &&
            d.GetSurfaceLevel(texture->texture, 0, surface) == DeviceResult::Ok)
            owned = true;
    }
    ~ColourSurface() {
        if (owned)
            d.Release(surface);
    }
    // Not copyable, so an owned surface is released exactly once.
    ColourSurface(const ColourSurface &) = delete;
    ColourSurface &operator=(const ColourSurface &) = delete;

    IHostDevice &d;
    HostSurface surface;
    bool owned = false;
};

// Copies one row at a time because the locked pitch need not equal width x 4. Output rows lie
// outWidth words apart, so the words after width in each output row are left untouched.
void CopyRows(uint32_t *out, int outWidth, const LockedRect &locked, int width, int height) {
    for (int row = 0; row < height; row++)
        std::memcpy(out + static_cast<size_t>(row) * outWidth,
                    static_cast<const uint8_t *>(locked.bits) + static_cast<size_t>(row) * locked.pitch,
                    static_cast<size_t>(width) * 4);
}

} // namespace

uint32_t *Texture_ReadPixels(NativeTexture *texture, int x, int y, int width, int height) {
    IHostDevice *d = g_GraphicsDevice;
    if (!d || !texture || texture->texture == HostTexture::None)
        return nullptr;
    // Flushes first so that batched drawing reaches the device before the texture is read.
    Graphics_Flush();
    // Negative positions are moved to 0 while width and height stay the same, so the rectangle
    // shifts rather than shrinks.
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (width < 1 || height < 1)
        return nullptr;
    // Computed in 64 bits so that a large x cannot overflow. Example: a texture 64 wide read at x
    // = 60 with width 10 copies 4 columns.
    const int copyWidth = std::min<int64_t>(width, int64_t(texture->width) - x);
    const int copyHeight = std::min<int64_t>(height, int64_t(texture->height) - y);
    if (copyWidth <= 0 || copyHeight <= 0)
        return nullptr;
    // Sized for the whole requested rectangle, not the clipped one, so the row stride of the
    // output is always width.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    auto *pixels = static_cast<uint32_t *>(MemoryManager::Alloc(bytes, __FILE__, __LINE__, true));
    if (!pixels)
        return nullptr;
    const DeviceRect rect{x, y, x + copyWidth, y + copyHeight};
    LockedRect locked{};
    // A managed-pool texture can be locked directly for reading.
    if (texture->flags & NativeTexture_ManagedPool) {
        if (d->LockRect(texture->texture, 0, &rect, LockFlags::ReadOnly, locked) != DeviceResult::Ok ||
            !locked.bits) {
            MemoryManager::Free(pixels);
            return nullptr;
        }
        CopyRows(pixels, width, locked, copyWidth, copyHeight);
        d->UnlockRect(texture->texture, 0);
        return pixels;
    }
    // Default-pool textures cannot be locked: go through a lockable target.
    const ColourSurface source(*d, texture);
    HostSurface target = HostSurface::None;
    const DeviceRect into{0, 0, copyWidth, copyHeight};
    // Each step runs only if the previous one succeeded. The target has the requested size, and
    // the StretchRect copies the clipped rectangle at the same size into its top-left corner.
    bool ok =
        source.surface != HostSurface::None &&
        d->CreateRenderTarget(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                              PixelFormat::A8R8G8B8, 0, true, target) == DeviceResult::Ok &&
        d->StretchRect(source.surface, &rect, target, &into, TextureFilter::Linear) == DeviceResult::Ok &&
        d->LockSurface(target, &into, LockFlags::ReadOnly, locked) == DeviceResult::Ok && locked.bits;
    if (ok) {
        CopyRows(pixels, width, locked, copyWidth, copyHeight);
        d->UnlockSurface(target);
    }
    // The target is released whether or not the copy succeeded.
    if (target != HostSurface::None)
        d->Release(target);
    if (!ok) {
        MemoryManager::Free(pixels);
        return nullptr;
    }
    return pixels;
}

void Texture_CopyRect(NativeTexture *destination, int x, int y, NativeTexture *source, int sourceX,
                      int sourceY, int width, int height) {
    IHostDevice *d = g_GraphicsDevice;
    if (!d || !destination || !source)
        return;
    Graphics_Flush();
    sourceX = std::max(sourceX, 0);
    sourceY = std::max(sourceY, 0);
    if (width <= 0 || height <= 0)
        return;
    // Cut in 64 bits: script positions can be anywhere.
    int64_t w = std::min<int64_t>({width, int64_t(destination->width) - x, int64_t(source->width) - sourceX});
    // Example: destination 100 wide with x = 90, width 50 and source 200 wide from sourceX 0 gives
    // w = 10.
    int64_t h =
        std::min<int64_t>({height, int64_t(destination->height) - y, int64_t(source->height) - sourceY});
    // Left to us: a destination position left of or above the texture is not a rectangle the
    // device takes; nothing is copied.
    if (w < 1 || h < 1 || x < 0 || y < 0)
        return;
    const ColourSurface from(*d, source), to(*d, destination);
    if (from.surface == HostSurface::None || to.surface == HostSurface::None)
        return;
    const DeviceRect s{sourceX, sourceY, int(sourceX + w), int(sourceY + h)};
    const DeviceRect t{x, y, int(x + w), int(y + h)};
    // NeedsResolve is set only when the copy succeeded and the destination has its own colour
    // surface, so the texture is resolved from that surface when it is next bound.
    if (d->StretchRect(from.surface, &s, to.surface, &t, TextureFilter::Linear) == DeviceResult::Ok &&
        destination->colour != HostSurface::None)
        destination->flags |= NativeTexture_NeedsResolve;
}

// Example: 0x11223344 becomes 0x11443322.
void Image_SwapRedBlue(uint32_t *pixels, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t c = pixels[i];
        pixels[i] = (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
    }
}
