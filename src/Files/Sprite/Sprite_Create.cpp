// Sprites made at run time: from image files and downloads, from strips, screens and surfaces,
// by merging, copying and assigning.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_DeviceState.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/IO_Http.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/IO/IO_SafePath.h"
#include "Files/Platform/Platform_Bitmap.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Map.h"
#include "Host/Host_Device.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <memory>

namespace {

// A frame from an image: its own alpha as it is, or opaque with the background and edge rules.
CBitmap32 FrameBitmap(IBitmap &image, bool transparent, bool smooth, bool keepAlpha) {
    // With keepAlpha the image's own alpha is taken and the transparent and smooth flags are
    // ignored; otherwise those flags decide how FromBitmap builds the opaque frame.
    return keepAlpha ? CBitmap32::FromBitmapAlpha(image, false, false)
                     : CBitmap32::FromBitmap(image, transparent, smooth);
}

bool IsUrl(const char *name) {
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// Starts a download that Sprite_AddAsyncDone later loads into the slot at index; the options
// travel in a heap record given to the request as its user value.
void StartDownload(const char *url, int index, int count, bool precise, bool transparent, bool smooth,
                   bool preload, int xorigin, int yorigin) {
    // The four booleans are packed into one flags word so the callback can read them back, while
    // count and the origin ride along as plain fields.
    auto *record = new SpriteDownload{
        index, count, xorigin, yorigin,
        (precise ? SpriteDownload::Precise : 0u) | (transparent ? SpriteDownload::Transparent : 0u) |
            (smooth ? SpriteDownload::Smooth : 0u) | (preload ? SpriteDownload::Preload : 0u)};
    // When the request does start, the record is released by Sprite_AddAsyncFree, which is passed
    // as the request's free callback.
    if (!Http_Get(url, Sprite_AddAsyncDone, Sprite_AddAsyncFree, reinterpret_cast<uintptr_t>(record)))
        delete record; // no request was made, so nothing will free it
}

// Returns the new index or -1; a file that cannot be found returns before any slot is made.
int AddFromFile(const char *name, int count, bool precise, bool transparent, bool smooth, bool preload,
                int xorigin, int yorigin, bool keepAlpha) {
    const std::string path = LoadSave_FindFile(name);
    if (path.empty())
        return -1;
    // The slot is made before loading and is always the last one, which is why a failed load can
    // simply drop it with Sprite_DropLast.
    const int index = Sprite_AddNew();
    if (!Sprite_Data(index)->LoadFromFile(path.c_str(), count, precise, transparent, smooth, preload, xorigin,
                                          yorigin, keepAlpha)) {
        Sprite_DropLast();
        return -1;
    }
    // Sets the sprite's index and name from its slot again once loading is done.
    Sprite_Rebind(index);
    return index;
}

// A slot that already held a sprite keeps it even when loading fails, and false is returned then;
// only a slot that was empty is emptied again.
bool ReplaceFromFile(int index, const char *name, int count, bool precise, bool transparent, bool smooth,
                     bool preload, int xorigin, int yorigin, bool keepAlpha) {
    const std::string path = LoadSave_FindFile(name);
    if (path.empty())
        return false;
    // Must be read before Sprite_Ensure, which fills an empty slot and would hide whether it was
    // empty.
    const bool wasEmpty = !Sprite_Exists(index);
    CSprite *sprite = Sprite_Ensure(index);
    const bool ok = sprite->LoadFromFile(path.c_str(), count, precise, transparent, smooth, preload, xorigin,
                                         yorigin, keepAlpha);
    if (!ok && wasEmpty) {
        Sprite_Delete(index); // a slot that was empty stays empty
        return false;
    }
    Sprite_Rebind(index);
    return ok;
}

} // namespace

// Publishes an async map holding the URL, the sprite id, the HTTP status, and status 0 when bytes
// arrived or -1 otherwise, then decodes the body into the sprite.
int Sprite_AddAsyncDone(HTTP_REQ_CONTEXT *request, uintptr_t user, int32_t *map) {
    const auto *record = reinterpret_cast<const SpriteDownload *>(user);
    const bool arrived = request->received > 0;
    *map = DS_Map_CreateAsync({{"filename", 0, request->url.c_str()},
                               {"id", double(record->index), nullptr},
                               {"http_status", double(request->httpStatus), nullptr},
                               {"status", arrived ? 0.0 : -1.0, nullptr}});
    CSprite *sprite = Sprite_Data(record->index);
    // The map is built before this check, so failed requests still produce one; only a 200 reply
    // with data, for a slot that still holds a sprite, is decoded.
    if (request->httpStatus != 200 || !arrived || sprite == nullptr)
        return 60;
    const bool transparent = (record->flags & SpriteDownload::Transparent) != 0;
    // Images that are not transparent keep their own alpha, as Sprite_Add passes for files; a
    // decode failure is only logged, and the sprite is rebound anyway.
    if (!sprite->LoadImage(request->buffer, size_t(request->received), record->count,
                           (record->flags & SpriteDownload::Precise) != 0, transparent,
                           (record->flags & SpriteDownload::Smooth) != 0, record->xorigin, record->yorigin,
                           !transparent))
        DebugConsole.Output("Failed to decode data in Sprite_Add %s\n", request->url.c_str());
    Sprite_Rebind(record->index);
    return 60;
}

// Zeroing the user value means a second call deletes null, which does nothing.
void Sprite_AddAsyncFree(HTTP_REQ_CONTEXT *request) {
    delete reinterpret_cast<SpriteDownload *>(request->user);
    request->user = 0;
}

// For a URL the new index comes back at once, before any data arrives, and the slot stays even if
// the download fails; for a file it is the index or -1.
int Sprite_Add(const char *name, int count, bool precise, bool transparent, bool smooth, bool preload,
               int xorigin, int yorigin) {
    if (name == nullptr)
        return -1;
    if (IsUrl(name)) {
        const int index = Sprite_AddNew();
        StartDownload(name, index, count, precise, transparent, smooth, preload, xorigin, yorigin);
        return index;
    }
    return AddFromFile(name, count, precise, transparent, smooth, preload, xorigin, yorigin, !transparent);
}

bool Sprite_Replace(int index, const char *name, int count, bool precise, bool transparent, bool smooth,
                    bool preload, int xorigin, int yorigin) {
    // Only an index already in the list can be replaced, though its slot may be empty.
    if (name == nullptr || index < 0 || index >= Sprite_Count())
        return false;
    if (IsUrl(name)) {
        // Gives an empty slot a sprite now so the callback finds one; the call returns false,
        // since loading happens later in Sprite_AddAsyncDone.
        Sprite_Ensure(index);
        StartDownload(name, index, count, precise, transparent, smooth, preload, xorigin, yorigin);
        return false;
    }
    return ReplaceFromFile(index, name, count, precise, transparent, smooth, preload, xorigin, yorigin,
                           !transparent);
}

// Fixed flags: transparent true, smooth false and keepAlpha true, so FrameBitmap takes the
// FromBitmapAlpha path and keeps the file's alpha.
int Sprite_AddAlpha(const char *name, int count, bool precise, bool preload, int xorigin, int yorigin) {
    if (name == nullptr)
        return -1;
    return AddFromFile(name, count, precise, true, false, preload, xorigin, yorigin, true);
}

// Same fixed flags as Sprite_AddAlpha, applied to an index that is already in the list.
bool Sprite_ReplaceAlpha(int index, const char *name, int count, bool precise, bool preload, int xorigin,
                         int yorigin) {
    if (name == nullptr || index < 0 || index >= Sprite_Count())
        return false;
    return ReplaceFromFile(index, name, count, precise, true, false, preload, xorigin, yorigin, true);
}

// Returns -1 when the source slot is empty or out of range; otherwise the index of a new slot
// holding the copy.
int Sprite_Duplicate(int index) {
    if (!Sprite_Exists(index))
        return -1;
    const int copy = Sprite_AddNew();
    CSprite &sprite = *Sprite_Data(copy);
    sprite.Assign(*Sprite_Data(index));
    // A source drawn from texture pages has frames but no bitmaps; reading those frames back gives
    // the copy its own pixels, texture and local entries. If that fails, the copy keeps the
    // entries Assign lent it.
    if (sprite.bitmaps.empty() && sprite.frames > 0 && sprite.ExtractFrames()) {
        sprite.InitTexture();
        sprite.InitLocalTPE();
    }
    Sprite_Rebind(copy);
    return copy;
}

// The destination must be in range but may be empty; copying a sprite onto itself changes nothing
// and still returns true.
bool Sprite_Assign(int destination, int source) {
    if (destination < 0 || destination >= Sprite_Count() || !Sprite_Exists(source))
        return false;
    if (destination != source) {
        Sprite_Ensure(destination)->Assign(*Sprite_Data(source));
        Sprite_Rebind(destination);
    }
    return true;
}

// Reads the whole file and decodes it as PNG only; the unnamed preload argument is not used, and
// LoadFromPixels sets preload to true.
bool CSprite::LoadFromFile(const char *path, int count, bool precise_, bool transparent_, bool smooth_, bool,
                           int xorigin_, int yorigin_, bool keepAlpha) {
    int32_t size = 0;
    uint8_t *bytes = LoadSave_LoadFile(path, &size);
    if (bytes == nullptr)
        return false;
    DecodedImage image = Image_ReadPNG(bytes, size_t(size));
    // The file bytes are freed before the decode result is checked, so they are released on both
    // the failure and success paths.
    MemoryManager::Free(bytes);
    if (!image)
        return false;
    return LoadFromPixels(image.Pixels(), image.Width(), image.Height(), count, precise_, transparent_,
                          smooth_, xorigin_, yorigin_, keepAlpha);
}

bool CSprite::LoadImage(const uint8_t *data, size_t size, int count, bool precise_, bool transparent_,
                        bool smooth_, int xorigin_, int yorigin_, bool keepAlpha) {
    // True when the data begins with the given bytes; data shorter than the signature never
    // matches.
    auto starts = [&](std::initializer_list<uint8_t> magic) {
        return size >= magic.size() && std::memcmp(data, magic.begin(), magic.size()) == 0;
    };
    DecodedImage image;
    // Formats are tried by signature (JPEG FF D8 FF, GIF "GIF8", PNG 89 "PNG"), each only if
    // nothing has decoded yet; any other data fails.
    if (starts({0xFF, 0xD8, 0xFF}))
        image = Image_ReadJPEG(data, size);
    if (!image && starts({'G', 'I', 'F', '8'}))
        image = Image_ReadGIF(data, size);
    if (!image && starts({0x89, 'P', 'N', 'G'}))
        image = Image_ReadPNG(data, size);
    if (!image)
        return false;
    return LoadFromPixels(image.Pixels(), image.Width(), image.Height(), count, precise_, transparent_,
                          smooth_, xorigin_, yorigin_, keepAlpha);
}

bool CSprite::LoadFromPixels(const uint8_t *pixels, int w, int h, int count, bool precise_, bool transparent_,
                             bool smooth_, int xorigin_, int yorigin_, bool keepAlpha) {
    // A loader with separate images gives one frame per image and ignores count; otherwise the
    // single image is cut into count frames.
    const BitmapLoader loader(pixels, w, h);
    if (loader.HasSeparateImages())
        LoadFrames(loader, transparent_, smooth_, keepAlpha);
    else
        LoadStrip(loader, transparent_, smooth_, count, keepAlpha);
    // The origin, precise flag and a zero bbox mode are set after the frames, and Rebuild runs
    // last; true is returned whatever the frame loaders produced.
    xorigin = xorigin_;
    yorigin = yorigin_;
    bboxMode = 0;
    preload = true;
    precise = precise_;
    Rebuild();
    return true;
}

void CSprite::LoadStrip(const IBitmapLoader &loader, bool transparent_, bool smooth_, int count,
                        bool keepAlpha) {
    DebugConsole.Output("calling pLoader->Create\n");
    std::unique_ptr<IBitmap> image = loader.Create(0);
    DebugConsole.Output("calling Clear()\n");
    // Clear runs even when the image could not be created, so a failed strip leaves the sprite
    // cleared but carrying the new flags.
    Clear();
    transparent = transparent_;
    smooth = smooth_;
    if (!image) {
        DebugConsole.Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return;
    }
    DebugConsole.Output("About to get widths and heights\n");
    // A count below 1 becomes one frame covering the whole image.
    if (count < 1)
        count = 1;
    // Integer division drops leftover columns: a 100-pixel-wide image with count 3 gives frames 33
    // wide, and the last column goes unused.
    const int32_t frameWidth = image->GetWidth() / count, frameHeight = image->GetHeight();
    DebugConsole.Output("TBitmap has w=%d, h=%d\n", frameWidth, frameHeight);
    const CBitmap32 whole = FrameBitmap(*image, transparent, smooth, keepAlpha);
    width = frameWidth;
    height = frameHeight;
    frames = count;
    bitmaps.reserve(size_t(count));
    // Frame i is the rectangle starting at i * frameWidth; if frames would be 0 wide or the
    // conversion failed, empty bitmaps fill in, so bitmaps still ends up with count entries.
    for (int i = 0; i < count; i++)
        bitmaps.push_back(frameWidth > 0 && whole.IsValid()
                              ? CBitmap32::FromRect(whole, i * frameWidth, 0, frameWidth, frameHeight)
                              : CBitmap32());
}

void CSprite::LoadFrames(const IBitmapLoader &loader, bool transparent_, bool smooth_, bool keepAlpha) {
    Clear();
    transparent = transparent_;
    smooth = smooth_;
    // The size comes from the first image only; loading stops at the first image that cannot be
    // created, and frames counts the bitmaps actually kept.
    for (int i = 0; i < loader.GetImageCount(); i++) {
        std::unique_ptr<IBitmap> image = loader.Create(i);
        if (!image)
            break;
        if (i == 0) {
            width = image->GetWidth();
            height = image->GetHeight();
        }
        bitmaps.push_back(FrameBitmap(*image, transparent, smooth, keepAlpha));
    }
    frames = int32_t(bitmaps.size());
}

// Builds a one-frame sprite, then its texture, local page entry, bounding box and mask, in that
// order.
void CSprite::BuildFromImage(IBitmap &bitmap, bool precise_, bool transparent_, bool smooth_, bool preload_,
                             int xorigin_, int yorigin_, bool keepAlpha) {
    Clear();
    frames = 1;
    width = bitmap.GetWidth();
    height = bitmap.GetHeight();
    transparent = transparent_;
    smooth = smooth_;
    preload = preload_;
    precise = precise_;
    xorigin = xorigin_;
    yorigin = yorigin_;
    bboxMode = 0;
    bitmaps.push_back(FrameBitmap(bitmap, transparent, smooth, keepAlpha));
    DebugConsole.Output("Init Texture\n");
    InitTexture();
    DebugConsole.Output("Init local TPE\n");
    InitLocalTPE();
    DebugConsole.Output("Compute Bounding Box\n");
    ComputeBoundingBox();
    DebugConsole.Output("Create Mask\n");
    CreateMask();
}

// Only an empty sprite takes its size from the new frame; every added frame is resized to the
// sprite size, so a 64x64 image added to a 32x32 sprite is resized to 32x32.
void CSprite::AddFrameFromImage(IBitmap &bitmap, bool transparent_, bool smooth_, bool keepAlpha) {
    if (frames <= 0) {
        width = bitmap.GetWidth();
        height = bitmap.GetHeight();
    }
    frames++;
    CBitmap32 frame = FrameBitmap(bitmap, transparent_, smooth_, keepAlpha);
    frame.Resize(width, height);
    bitmaps.push_back(std::move(frame));
    DropEntries();
    Rebuild();
}

void CSprite::Merge(const CSprite &source) {
    // Both sprites must hold their frames as bitmaps; file entries, or frames with no bitmaps,
    // mean the pixels still sit on texture pages and would first have to be extracted, as
    // Sprite_Duplicate does.
    if (m_fileEntries || (frames > 0 && bitmaps.empty())) {
        Error_Runtime("sprite_merge() requires the destination sprite to have been duplicated", false);
        return;
    }
    if (source.m_fileEntries || (source.frames > 0 && source.bitmaps.empty())) {
        Error_Runtime("sprite_merge() requires the source sprite to have been duplicated", false);
        return;
    }
    // An empty destination takes the source size; otherwise the source frames are resized to the
    // destination size.
    if (frames <= 0) {
        width = source.width;
        height = source.height;
    }
    const std::vector<CBitmap32> copies = source.bitmaps; // the source may be this sprite
    for (CBitmap32 frame : copies) {
        frame.Resize(width, height);
        bitmaps.push_back(std::move(frame));
    }
    // Merging a sprite with itself doubles its frames, since the copy was taken before anything
    // was appended.
    frames += source.frames;
    DropEntries();
    Rebuild();
}

void CSprite::SetAlphaFromSprite(const CSprite &source) {
    // Nothing changes when either side has no bitmaps or the source has no frames.
    if (source.frames <= 0 || source.bitmaps.empty() || bitmaps.empty())
        return;
    const std::vector<CBitmap32> from = source.bitmaps;
    for (size_t i = 0; i < bitmaps.size(); i++)
        bitmaps[i].AlphaFromBrightness(from[i % from.size()]);
    InitTexture();
    InitLocalTPE();
}

void CSprite::Assign(const CSprite &source) {
    if (&source == this)
        return;
    Clear();
    width = source.width;
    height = source.height;
    bboxLeft = source.bboxLeft;
    bboxTop = source.bboxTop;
    bboxRight = source.bboxRight;
    bboxBottom = source.bboxBottom;
    transparent = source.transparent;
    smooth = source.smooth;
    preload = source.preload;
    bboxMode = source.bboxMode;
    precise = source.precise;
    xorigin = source.xorigin;
    yorigin = source.yorigin;
    frames = source.frames;
    radius = source.radius;
    // Page-backed frames are shared rather than rebuilt: the flag and offsets are copied, and
    // InitLocalTPE is skipped below for such sprites.
    if (source.m_fileEntries) {
        m_fileEntries = true; // lent, not owned
        m_entryOffsets = source.m_entryOffsets;
    }
    bitmaps = source.bitmaps;
    InitTexture();
    if (!m_fileEntries)
        InitLocalTPE();
    CreateMask();
}

// Reads each frame's pixels back from its texture page into a bitmap of the entry's bounding size,
// then swaps in the bitmaps and drops the entries; any failure returns false with bitmaps
// unchanged.
bool CSprite::ExtractFrames() {
    if (g_GraphicsDevice == nullptr)
        return false;
    std::vector<CBitmap32> extracted;
    for (int f = 0; f < frames; f++) {
        const TexturePageEntry *e = Entry(f);
        const TextureSlot *slot = e != nullptr ? Texture_Slot(e->texture) : nullptr;
        // Only textures whose native format is 6 are read; any other ends the whole extraction.
        if (slot == nullptr || slot->native == nullptr || slot->native->format != 6)
            return false;
        const NativeTexture &t = *slot->native;
        // At least 1x1, so an entry with a zero bounding size still yields a bitmap.
        CBitmap32 frame =
            CBitmap32::Filled(std::max<int>(e->boundingWidth, 1), std::max<int>(e->boundingHeight, 1), 0);
        int32_t bytes = 0;
        uint32_t *out = frame.GetData(&bytes);
        if (out == nullptr)
            return false;
        std::memset(out, 0, size_t(bytes)); // transparent black
        LockedRect locked{};
        if (g_GraphicsDevice->LockRect(t.texture, 0, nullptr, 0, locked) != DeviceResult::Ok ||
            locked.bits == nullptr)
            return false;
        // Copies the page rectangle at (sourceX, sourceY) to (targetX, targetY) in the frame; for
        // example, sourceX 10 and targetX 2 put texture column 10 into frame column 2. Pixels
        // outside either image are skipped.
        for (int y = 0; y < e->sourceHeight; y++) {
            const int sy = e->sourceY + y, ty = e->targetY + y;
            for (int x = 0; x < e->sourceWidth; x++) {
                const int sx = e->sourceX + x, tx = e->targetX + x;
                if (sx < 0 || sy < 0 || uint32_t(sx) >= t.width || uint32_t(sy) >= t.height || tx < 0 ||
                    ty < 0 || tx >= frame.GetWidth() || ty >= frame.GetHeight())
                    continue;
                // Four bytes per pixel; a page row starts at sy times the lock pitch, not at sy
                // times the texture width.
                std::memcpy(&out[size_t(ty) * size_t(frame.GetWidth()) + size_t(tx)],
                            static_cast<const uint8_t *>(locked.bits) + size_t(sy) * size_t(locked.pitch) +
                                size_t(sx) * 4,
                            4);
            }
        }
        // Each texture is unlocked before the next frame locks its own.
        g_GraphicsDevice->UnlockRect(t.texture, 0);
        extracted.push_back(std::move(frame));
    }
    bitmaps = std::move(extracted);
    DropEntries();
    return true;
}
