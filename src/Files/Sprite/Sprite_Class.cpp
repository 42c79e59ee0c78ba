// CSprite: loading from the asset file, textures and entries, boxes and masks.
#include "Files/Sprite/Sprite_Class.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TexturePage.h"
#include "Files/Platform/Platform_Bitmap.h"
#include "Files/Runner/Form_View.h"

#include <algorithm>
#include <cmath>

CSprite::CSprite() {
    // Clear sets every field to its default, so a new sprite starts at one by one pixels with no
    // frames, textures or masks.
    Clear();
}

CSprite::~CSprite() {
    // Going through Clear deletes any textures still held, via FreeTextures.
    Clear();
}

// Forgets both kinds of page entries, the file offsets with their resolved pointers and the
// sprite's own entries; afterwards HasEntries is false.
void CSprite::DropEntries() {
    m_fileEntries = false;
    m_entryOffsets.clear();
    m_resolved.clear();
    m_ownsEntries = false;
    m_entries.clear();
}

void CSprite::Clear() {
    DropEntries();
    bitmaps.clear();
    // Textures are deleted before their handle list is emptied; clearing first would lose the
    // handles without Texture_Delete ever seeing them.
    FreeTextures();
    textures.clear();
    frames = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    width = height = 1;
    transparent = true;
    smooth = false;
    preload = true;
    bboxMode = 0;
    precise = true;
    xorigin = yorigin = 0;
    radius = 0;
    masks.clear();
    masksPresent = false;
    maskCountDiffers = false;
    name = nullptr;
    index = 0;
}

bool CSprite::LoadFromChunk(const CFormView &file, uint32_t at) {
    Clear();
    // Layout read here: a 60-byte header of 32-bit fields from at+4 to at+56 (the word at `at`
    // itself is not read), then count entry offsets, a mask count and the packed masks. Require
    // guards each group before it is read.
    file.Require(at, 60, "sprite entry");
    width = file.I32(at + 4);
    height = file.I32(at + 8);
    bboxLeft = file.I32(at + 12);
    bboxRight = file.I32(at + 16);
    bboxBottom = file.I32(at + 20);
    bboxTop = file.I32(at + 24);
    transparent = file.U32(at + 28) != 0;
    smooth = file.U32(at + 32) != 0;
    preload = file.U32(at + 36) != 0;
    bboxMode = file.I32(at + 40);
    precise = file.U32(at + 44) != 0;
    xorigin = file.I32(at + 48);
    yorigin = file.I32(at + 52);
    const int32_t count = file.I32(at + 56);
    // A negative frame count throws, while zero is accepted and leaves a sprite with no frames.
    if (count < 0)
        throw CFormError(at + 56, "sprite frame count " + std::to_string(count));
    const uint64_t offsets = uint64_t(at) + 60;
    // The four extra bytes cover the mask count word that follows the offsets.
    file.Require(offsets, 4 * uint64_t(count) + 4, "sprite frames");
    frames = count;
    // From here the sprite is a file sprite: its frames are the page entries at these offsets,
    // which Entry resolves later.
    m_fileEntries = true;
    m_entryOffsets.resize(size_t(count));
    for (int32_t i = 0; i < count; i++)
        m_entryOffsets[size_t(i)] = file.U32(offsets + 4 * uint64_t(i));

    const int32_t maskCount = file.I32(offsets + 4 * uint64_t(count));
    // Runs before the mask early return, so every loaded sprite gets its radius.
    ComputeRadius();
    // Decided here: a sprite without pixels (a size below 1) keeps no masks, whatever the count.
    if (maskCount < 1 || width < 1 || height < 1)
        return true;
    // Masks take one bit per pixel, with each row padded to whole bytes; a width of 10 takes 2
    // bytes per row.
    const uint64_t rowBytes = (uint64_t(width) + 7) / 8;
    const uint64_t packed = rowBytes * uint64_t(height);
    const uint64_t start = offsets + 4 * uint64_t(count) + 4;
    // The count is checked against the file size by division before anything is multiplied, so a
    // huge claimed count cannot wrap the 64-bit product. packed is never zero here because width
    // and height are both at least 1.
    if (packed > file.Size() || uint64_t(maskCount) > file.Size() / packed) // the product would not fit
        throw CFormError(start, "sprite masks run past the end of the file");
    file.Require(start, packed * uint64_t(maskCount), "sprite masks");
    // Records when the file gives a different number of masks than frames; Mask wraps over the
    // masks it has.
    maskCountDiffers = maskCount != count;
    masks.resize(size_t(maskCount));
    for (int32_t k = 0; k < maskCount; k++) {
        SpriteMask &mask = masks[size_t(k)];
        mask.assign(size_t(width) * size_t(height), 0);
        const uint8_t *data = file.Bytes(start + packed * uint64_t(k), packed);
        for (int32_t y = 0; y < height; y++) {
            const uint8_t *row = data + rowBytes * uint64_t(y);
            uint8_t *out = mask.data() + size_t(y) * size_t(width);
            // Bits run most significant first: pixel x is bit 7-(x&7) of byte x/8, so pixel 0 is
            // the top bit of the first byte and pixel 9 is bit 6 of the second.
            for (int32_t x = 0; x < width; x++)
                out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
    }
    masksPresent = true;
    return true;
}

// radius is the largest distance from the origin to a corner, rounded up. For a 10 by 10 sprite
// with origin 3,4 the distances are 5, about 8.06, about 6.71 and about 9.22, giving 10.
void CSprite::ComputeRadius() {
    const int64_t x0 = xorigin, y0 = yorigin, w = width, h = height;
    const int64_t corners[4][2] = {{x0, y0}, {w - x0, y0}, {x0, h - y0}, {w - x0, h - y0}};
    int32_t best = 0;
    for (const auto &c : corners) {
        // Exact as a whole number for every real sprite; wide for the offsets a file may claim.
        const double squares = double(c[0]) * double(c[0]) + double(c[1]) * double(c[1]);
        const float d = std::sqrt(float(squares));
        // Clamping before the cast makes an enormous distance give 2147483647 rather than an
        // out-of-range conversion.
        best = std::max(best, int32_t(std::min(std::ceil(double(d)), 2147483647.0)));
    }
    radius = best;
}

void CSprite::FreeTextures() {
    // Handles below 0 mean no texture. Each deleted slot is reset to -1, so calling this twice
    // never deletes a handle twice.
    for (int32_t &texture : textures)
        if (texture >= 0) {
            Texture_Delete(texture);
            texture = -1;
        }
}

void CSprite::InitTexture() {
    FreeTextures();
    // File sprites get no textures of their own; their pixels stay on the asset file's texture
    // pages.
    if (m_fileEntries)
        return;
    textures.assign(bitmaps.size(), -1);
    for (size_t i = 0; i < bitmaps.size(); i++) {
        int32_t bytes = 0;
        uint32_t *pixels = bitmaps[i].GetData(&bytes);
        // A bitmap without pixel data keeps -1 in its slot, and a texture is preloaded only when
        // preload is set and creation succeeded.
        if (pixels == nullptr)
            continue;
        textures[i] = Texture_CreateFromPixels(uint32_t(bitmaps[i].GetWidth()),
                                               uint32_t(bitmaps[i].GetHeight()), pixels, size_t(bytes));
        if (preload && textures[i] >= 0)
            Texture_Preload(textures[i]);
    }
}

void CSprite::InitLocalTPE() {
    // Builds one whole-texture entry per bitmap at offset 0,0. It must follow InitTexture, since
    // it reads the handles that call made and uses -1 past their end. The handle is stored whole
    // and also cut to its low 16 bits.
    if (m_fileEntries)
        return;
    m_entries.clear();
    for (size_t i = 0; i < bitmaps.size(); i++) {
        const auto w = int16_t(bitmaps[i].GetWidth()), h = int16_t(bitmaps[i].GetHeight());
        const int32_t texture = i < textures.size() ? textures[i] : -1;
        m_entries.push_back({0, 0, w, h, 0, 0, w, h, w, h, int16_t(texture & 0xFFFF), texture, true});
    }
    m_ownsEntries = true;
}

int CSprite::Frame(int frame) const {
    // The frame wraps in both directions: with 4 frames, 5 gives 1 and -1 gives 3. frames must be
    // above zero, or the modulo divides by zero.
    const int f = frame % frames;
    return f < 0 ? f + frames : f;
}

const TexturePageEntry *CSprite::Entry(int frame) const {
    // The frame is not wrapped here; a negative frame, or one past the list, returns null.
    if (frame < 0)
        return nullptr;
    if (m_ownsEntries)
        return size_t(frame) < m_entries.size() ? &m_entries[size_t(frame)] : nullptr;
    if (!m_fileEntries || size_t(frame) >= m_entryOffsets.size())
        return nullptr;
    // Resolved once the page list is read; until then asked again each time.
    if (m_resolved.size() != m_entryOffsets.size()) {
        std::vector<const TexturePageEntry *> resolved;
        bool all = true;
        for (uint32_t offset : m_entryOffsets) {
            resolved.push_back(Form_TexturePageAt(offset));
            all = all && resolved.back() != nullptr;
        }
        // A lookup that is still partial is returned for this call only and is not cached, so
        // entries read later are still found.
        if (!all)
            return resolved[size_t(frame)];
        m_resolved = std::move(resolved);
    }
    return m_resolved[size_t(frame)];
}

int32_t CSprite::GetTexture(int frame) const {
    // The frame wraps first; for a file sprite the handle comes from its page entry through
    // TexturePage_Handle.
    if (frames <= 0)
        return -1;
    const int f = Frame(frame);
    if (m_fileEntries)
        return TexturePage_Handle(Entry(f));
    return size_t(f) < textures.size() ? textures[size_t(f)] : -1;
}

std::array<int32_t, 4> CSprite::GetFrameBox(int frame) const {
    // Frames outside 0 to frames-1 are not wrapped and give an all-zero box. With entries, the box
    // is the target offset plus the source size, so target 2,3 with source 10 by 8 gives {2, 3,
    // 12, 11}.
    if (frame < 0 || frame >= frames)
        return {0, 0, 0, 0};
    if (HasEntries()) {
        const TexturePageEntry *e = Entry(frame);
        if (e == nullptr)
            return {0, 0, 0, 0};
        return {e->targetX, e->targetY, e->targetX + e->sourceWidth, e->targetY + e->sourceHeight};
    }
    if (size_t(frame) >= bitmaps.size())
        return {0, 0, 0, 0};
    return bitmaps[size_t(frame)].BoundingBox();
}

std::unique_ptr<TBitmap> CSprite::CreateFrameBitmap(int frame) const {
    // Only run-time sprites hold bitmaps, so a file sprite always gets null here.
    if (frame < 0 || frame >= frames || size_t(frame) >= bitmaps.size())
        return nullptr;
    return bitmaps[size_t(frame)].ToBitmap();
}

void CSprite::SetBBoxMode(int mode) {
    // Only modes 0 to 2 are accepted, and setting the current mode again skips the recomputation.
    if (mode < 0 || mode > 2 || mode == bboxMode)
        return;
    bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::SetBoundingBox(int left, int top, int right, int bottom) {
    // A box is taken only in mode 2; in any other mode the call is ignored. The edges are stored
    // exactly as given.
    if (bboxMode != 2)
        return;
    bboxLeft = left;
    bboxTop = top;
    bboxRight = right;
    bboxBottom = bottom;
}

void CSprite::SetPrecise(bool flag) {
    // Any change rebuilds the masks. Turning precise off leaves none, because CreateMask returns
    // early in that case.
    if (flag == precise)
        return;
    precise = flag;
    CreateMask();
}

void CSprite::ComputeBoundingBox() {
    ComputeRadius();
    if (bboxMode == 2)
        return;
    // Mode 1, or an opaque sprite, takes the whole frame from 0,0 to width-1, height-1. Mode 0 on
    // a transparent run-time sprite takes the union of its frames' boxes.
    if (bboxMode == 1 || !transparent) {
        bboxLeft = bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
        return;
    }
    if (frames <= 0) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        return;
    }
    if (bitmaps.empty())
        return; // a file sprite: the box as loaded
    // Seeded inverted, so the first frame's box replaces each edge and later frames only widen it.
    int32_t left = width - 1, top = height - 1, right = 0, bottom = 0;
    for (const CBitmap32 &bitmap : bitmaps) {
        const std::array<int32_t, 4> box = bitmap.BoundingBox();
        left = std::min(left, box[0]);
        top = std::min(top, box[1]);
        right = std::max(right, box[2]);
        bottom = std::max(bottom, box[3]);
    }
    bboxLeft = left;
    bboxTop = top;
    bboxRight = right;
    bboxBottom = bottom;
}

void CSprite::CreateMask() {
    masks.clear();
    masksPresent = false;
    maskCountDiffers = false;
    // Old masks are always dropped. New ones are made only for a precise, transparent run-time
    // sprite with frames and bitmaps.
    if (!precise || !transparent || frames <= 0 || m_fileEntries || bitmaps.empty())
        return;
    masks.resize(size_t(frames));
    // If there are fewer bitmaps than frames, the remaining masks stay empty, and Mask returns
    // null for them because their size does not match.
    for (size_t k = 0; k < masks.size() && k < bitmaps.size(); k++) {
        const CBitmap32 &bitmap = bitmaps[k];
        SpriteMask &mask = masks[k];
        mask.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++)
                mask[size_t(y) * size_t(width) + size_t(x)] = bitmap.GetPixel(x, y) >= 0x01000000u ? 1 : 0;
    }
    masksPresent = true;
}

void CSprite::Rebuild() {
    // The order matters: InitLocalTPE reads the textures InitTexture made, and the box and masks
    // are computed from the current bitmaps.
    InitTexture();
    InitLocalTPE();
    ComputeBoundingBox();
    CreateMask();
}
