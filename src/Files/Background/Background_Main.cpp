// The background list: the BGND reader, lookups, and backgrounds added, replaced, copied and
// downloaded at run time.
#include "Files/Background/Background_Main.h"

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/IO/IO_Http.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Support/DS_Map.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Parallel lists: a null background is an empty slot (its name is empty too).
std::vector<std::unique_ptr<CBackground>> g_backgrounds;
// This list is kept the same length as g_backgrounds: every push, pop, resize and clear in this
// file changes both together.
std::vector<std::string> g_names;

// Background_GetName returns this text for an index that is out of range or empty.
constexpr const char *kUndefined = "<undefined>";
// The download callback returns this event code whether the decode worked or failed.
constexpr int kImageLoadedEvent = 60;

// Negative indices fail the first test, so the cast to size_t only ever sees non-negative values.
bool InRange(int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < g_backgrounds.size();
}

bool IsUrl(const char *name) {
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// The save area's copy first, then the bundle's; "" when neither exists.
std::string ResolveFile(const char *name) {
    // A file in the save area takes priority over one of the same name in the bundle.
    if (LoadSave_SaveFileExists(name))
        return LoadSave_SavePath(name);
    if (LoadSave_BundleFileExists(name))
        return LoadSave_BundlePath(name);
    return std::string();
}

// The download's record travels in the request's user word: the index above three flag bits.
constexpr uintptr_t kFlagTransparent = 1, kFlagSmooth = 2, kFlagPreload = 4;

// The index is shifted above the three flag bits; for example, index 5 with transparent and
// preload set gives (5 << 3) | 1 | 4 = 45.
uintptr_t PackRequest(int32_t index, bool transparent, bool smooth, bool preload) {
    return uintptr_t(uint32_t(index)) << 3 | (transparent ? kFlagTransparent : 0) |
           (smooth ? kFlagSmooth : 0) | (preload ? kFlagPreload : 0);
}

// The async map is built for every completion, including failed ones: status is 0 when any bytes
// arrived and -1 otherwise. Decoding happens only on HTTP 200 with data, and only while the slot
// still holds a background. If the slot was deleted meanwhile, Background_Data returns null and
// the data is dropped.
int AddAsyncDone(HTTP_REQ_CONTEXT *request, uintptr_t user, int32_t *map) {
    const int32_t index = int32_t(uint32_t(user >> 3));
    const bool transparent = user & kFlagTransparent, smooth = user & kFlagSmooth,
               preload = user & kFlagPreload;
    *map = DS_Map_CreateAsync({
        {"filename", 0.0, request->url.c_str()},
        {"id", double(index), nullptr},
        {"http_status", double(request->httpStatus), nullptr},
        {"status", request->received > 0 ? 0.0 : -1.0, nullptr},
    });
    CBackground *background = Background_Data(index);
    if (request->httpStatus != 200 || request->received <= 0 || background == nullptr)
        return kImageLoadedEvent;
    const uint8_t *b = request->buffer;
    const size_t n = size_t(request->received);
    // The packed word carries only three flags, so keepAlpha is derived from transparent, the same
    // way Background_Add derives it.
    const bool keepAlpha = !transparent;
    bool done = false;
    // The format is chosen by its leading magic bytes, each check running only if the earlier
    // decode did not succeed.
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        done = background->LoadJPEG(b, n, transparent, smooth, preload, keepAlpha);
    if (!done && n >= 4 && std::memcmp(b, "GIF8", 4) == 0)
        done = background->LoadGIF(b, n, transparent, smooth, preload, keepAlpha);
    if (!done && n >= 4 && b[0] == 0x89 && std::memcmp(b + 1, "PNG", 3) == 0)
        done = background->LoadPNG(b, n, transparent, smooth, preload, keepAlpha);
    if (!done)
        DebugConsole.Output("Failed to decode data in Sprite_Add %s\n", request->url.c_str());
    return kImageLoadedEvent;
}

// When the request completes, AddAsyncDone receives the packed word and unpacks the index and
// flags from it.
bool StartDownload(const char *url, int32_t index, bool transparent, bool smooth, bool preload) {
    return Http_Get(url, AddAsyncDone, nullptr, PackRequest(index, transparent, smooth, preload));
}

// This pops both lists together. Only Add calls it, to undo a Background_AddNew whose load
// reported failure.
void RemoveLast() {
    g_backgrounds.pop_back();
    g_names.pop_back();
}

void ReadChunk(const CFormView &file, const FormChunk &chunk) {
    Background_Load(file, chunk);
}

// On false, width and height are left untouched.
bool BackgroundSize(int index, int &width, int &height) {
    const CBackground *background = Background_Data(index);
    if (!background)
        return false;
    width = background->GetWidth();
    height = background->GetHeight();
    return true;
}

} // namespace

// Destroying the unique_ptrs runs each background's destructor, which frees its bitmap and own
// texture.
void Background_Clear() {
    g_backgrounds.clear();
    g_names.clear();
}

// The list is cleared first, so a second load replaces everything. An entry offset of 0 leaves a
// null slot with an empty name. The slot is filled only after LoadFromChunk returns, so if it
// throws, the half-built background is freed and the slot stays empty.
void Background_Load(const CFormView &file, const FormChunk &chunk) {
    const CFormList list(file.Payload(chunk), chunk.offset);
    Background_Clear();
    g_backgrounds.resize(list.Count());
    g_names.resize(list.Count());
    for (uint32_t i = 0; i < list.Count(); i++) {
        const uint32_t entry = list.Entry(i);
        if (entry == 0)
            continue;
        auto background = std::make_unique<CBackground>();
        background->LoadFromChunk(file, entry);
        // The entry's first word is the offset of its name string; a null result is stored as "".
        const char *name = file.String(file.U32(entry));
        g_names[i] = name ? name : "";
        g_backgrounds[i] = std::move(background);
    }
}

void Background_RegisterChunk() {
    // The reader runs in the second pass, and the reset clears the list.
    Form_RegisterChunkReader(Form_Tag("BGND"), FormPass::Second, ReadChunk);
    Form_RegisterChunkReset(Form_Tag("BGND"), Background_Clear);
}

// Empty slots have no background, so they are skipped.
void Background_InitTextures() {
    for (const auto &background : g_backgrounds)
        if (background)
            background->InitTexture();
}

void Background_Finalise() {
    Background_Clear();
}

// The count includes emptied slots, because deletion never shrinks the list.
int32_t Background_Count() {
    return static_cast<int32_t>(g_backgrounds.size());
}

bool Background_Exists(int32_t index) {
    return InRange(index) && g_backgrounds[size_t(index)] != nullptr;
}

const char *Background_GetName(int32_t index) {
    return Background_Exists(index) ? g_names[size_t(index)].c_str() : kUndefined;
}

// The search is linear and returns the first match, or -1. Empty slots are skipped, so "" never
// matches a deleted slot.
int32_t Background_Find(const char *name) {
    for (size_t i = 0; i < g_backgrounds.size(); i++)
        if (g_backgrounds[i] && g_names[i] == name)
            return static_cast<int32_t>(i);
    return -1;
}

// This returns null for an out-of-range index and for an emptied slot.
CBackground *Background_Data(int32_t index) {
    return InRange(index) ? g_backgrounds[size_t(index)].get() : nullptr;
}

// A new slot is always appended; emptied slots are never reused. The name comes from the index:
// with 7 entries, the new one is index 7 and named "__newbackground7".
int32_t Background_AddNew() {
    const auto index = static_cast<int32_t>(g_backgrounds.size());
    g_backgrounds.push_back(std::make_unique<CBackground>());
    g_names.push_back("__newbackground" + std::to_string(index));
    return index;
}

namespace {

// For a URL, the slot is added at once and its index returned before the image arrives. For a
// file, the path is resolved first, so a missing file adds nothing.
int32_t Add(const char *name, bool transparent, bool smooth, bool preload, bool keepAlpha) {
    if (name == nullptr)
        return -1;
    if (IsUrl(name)) {
        const int32_t index = Background_AddNew();
        StartDownload(name, index, transparent, smooth, preload);
        return index;
    }
    const std::string path = ResolveFile(name);
    if (path.empty())
        return -1;
    const int32_t index = Background_AddNew();
    // If the load reports failure, the new slot is popped so its index is never handed out.
    if (!g_backgrounds.back()->LoadFromFile(path.c_str(), transparent, smooth, preload, keepAlpha)) {
        RemoveLast();
        return -1;
    }
    return index;
}

// A missing file returns false before the slot is touched. An empty slot inside the range is
// refilled with a fresh background and a generated name. A URL returns false at once, even though
// the download fills the slot later.
bool Replace(int32_t index, const char *name, bool transparent, bool smooth, bool preload, bool keepAlpha) {
    if (name == nullptr || !InRange(index))
        return false;
    std::string path;
    if (!IsUrl(name)) {
        path = ResolveFile(name);
        if (path.empty())
            return false;
    }
    auto &slot = g_backgrounds[size_t(index)];
    if (!slot) {
        slot = std::make_unique<CBackground>();
        g_names[size_t(index)] = "__newbackground" + std::to_string(index);
    }
    if (path.empty()) {
        StartDownload(name, index, transparent, smooth, preload);
        return false;
    }
    return slot->LoadFromFile(path.c_str(), transparent, smooth, preload, keepAlpha);
}

} // namespace

// Non-transparent images keep their alpha.
int32_t Background_Add(const char *name, bool transparent, bool smooth, bool preload) {
    return Add(name, transparent, smooth, preload, !transparent);
}

bool Background_Replace(int32_t index, const char *name, bool transparent, bool smooth, bool preload) {
    return Replace(index, name, transparent, smooth, preload, !transparent);
}

// The alpha variants always pass transparent set, smooth clear and keepAlpha set.
int32_t Background_AddAlpha(const char *name, bool preload) {
    return Add(name, true, false, preload, true);
}

bool Background_ReplaceAlpha(int32_t index, const char *name, bool preload) {
    return Replace(index, name, true, false, preload, true);
}

// The slot is emptied, not removed, so the indices of later backgrounds stay the same.
bool Background_Delete(int32_t index) {
    if (!Background_Exists(index))
        return false;
    g_backgrounds[size_t(index)].reset();
    g_names[size_t(index)].clear();
    return true;
}

// The source is read by index after AddNew. Growing the vector moves only the owning pointers, so
// the source object stays valid. ExtractBitmap then gives a copy of a file background a bitmap and
// texture of its own.
int32_t Background_Duplicate(int32_t index) {
    if (!Background_Exists(index))
        return -1;
    const int32_t copy = Background_AddNew();
    CBackground &background = *g_backgrounds[size_t(copy)];
    background.Assign(*g_backgrounds[size_t(index)]);
    background.ExtractBitmap();
    return copy;
}

// The destination only has to be in range and may be an empty slot; the source must exist.
bool Background_Assign(int32_t destination, int32_t source) {
    if (!InRange(destination) || !Background_Exists(source))
        return false;
    auto &slot = g_backgrounds[size_t(destination)];
    if (!slot) {
        slot = std::make_unique<CBackground>();
        g_names[size_t(destination)] = "__newbackground" + std::to_string(destination);
    }
    slot->Assign(*g_backgrounds[size_t(source)]);
    return true;
}

void Background_InstallHooks() {
    Room_Hooks.backgroundSize = BackgroundSize;
}
