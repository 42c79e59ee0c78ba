// A device that draws nothing and remembers every call: the test double of the graphics code.
#include "Host/Host_DeviceRecorder.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// "%g" keeps six significant digits. Example: 0.5 gives "0.5", and 1e7 gives "1e+07".
std::string ArgText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// Bools print as 1 or 0, and enums as their underlying integer. Everything else goes through
// std::to_string. A float argument picks the non-template overload above, since an exact match
// beats a template.
template <typename T> std::string ArgText(T value) {
    if constexpr (std::is_same_v<T, bool>)
        return value ? "1" : "0";
    else if constexpr (std::is_enum_v<T>)
        return std::to_string(static_cast<std::underlying_type_t<T>>(value));
    else
        return std::to_string(value);
}

// Copies count elements' raw bytes. A null pointer gives no bytes, whatever count is.
template <typename T> std::vector<uint8_t> Bytes(const T *data, size_t count) {
    if (!data)
        return {};
    const uint8_t *p = reinterpret_cast<const uint8_t *>(data);
    return std::vector<uint8_t>(p, p + count * sizeof(T));
}

// A null rect records no bytes and a real one records one DeviceRect. This lets a test tell a
// whole-surface call from a rectangle.
std::vector<uint8_t> RectBytes(const DeviceRect *rect) {
    return Bytes(rect, rect ? 1 : 0);
}

} // namespace

CRecordingDevice::CRecordingDevice(uint32_t backBufferWidth, uint32_t backBufferHeight) {
    // Every test sees the same fixed caps.
    m_caps = {4, RasterCaps::FogVertex | RasterCaps::FogTable, 0x300, 0x300, 8192, 8192};
    Object back{Object::Kind::Surface};
    back.width = backBufferWidth;
    back.height = backBufferHeight;
    // The back buffer gets 4 bytes per pixel of zeroed memory so it can be locked and read.
    back.memory.assign(static_cast<size_t>(backBufferWidth) * backBufferHeight * 4, 0);
    m_backBuffer = Add(back);
    Object depth{Object::Kind::Surface};
    depth.width = backBufferWidth;
    depth.height = backBufferHeight;
    // The automatic depth surface gets no memory, so LockSurface refuses it.
    m_autoDepth = Add(depth);
    // Target 0 and the depth slot each take a reference through Hold, just as later bindings do.
    Hold(m_targets[0], m_backBuffer);
    Hold(m_depth, m_autoDepth);
    m_viewport = {0, 0, backBufferWidth, backBufferHeight, 0.0f, 1.0f};
}

CRecordingDevice::~CRecordingDevice() = default;

// Builds "Name(a, b, ...)" from the arguments. Example: Record("Clear", {}, 1u, 255u, 1.0f, 0u)
// stores the text "Clear(1, 255, 1, 0)" with no data bytes.
template <typename... Args>
void CRecordingDevice::Record(const char *name, std::vector<uint8_t> data, Args... args) {
    std::string text = std::string(name) + "(";
    bool first = true;
    ((text += (first ? "" : ", ") + ArgText(args), first = false), ...);
    text += ")";
    m_calls.push_back({name, std::move(text), std::move(data)});
}

// Each call name has a queue of results a test has asked for. Each call takes the front one, in
// order. When the name is missing or its queue is empty, the call succeeds.
DeviceResult CRecordingDevice::Answer(const char *name) {
    auto it = m_failures.find(name);
    if (it == m_failures.end() || it->second.empty())
        return DeviceResult::Ok;
    DeviceResult result = it->second.front();
    it->second.erase(it->second.begin());
    return result;
}

// Returns the texts of the calls with this name, in call order.
std::vector<std::string> CRecordingDevice::Texts(const std::string &name) const {
    std::vector<std::string> texts;
    for (const RecordedCall &call : m_calls)
        if (call.name == name)
            texts.push_back(call.text);
    return texts;
}

size_t CRecordingDevice::Count(const std::string &name) const {
    size_t count = 0;
    for (const RecordedCall &call : m_calls)
        count += call.name == name;
    return count;
}

// One recorded call per line, in call order.
std::string CRecordingDevice::Log() const {
    std::string log;
    for (const RecordedCall &call : m_calls)
        log += call.text + "\n";
    return log;
}

// Arms one failure for the next CreateProgram whose queued answer is Ok. An empty log arms
// nothing.
void CRecordingDevice::FailNextProgram(std::string errorLog, ShaderStage stage) {
    m_nextProgramError = std::move(errorLog);
    m_nextProgramStage = stage;
}

// Ids grow by one per object and are not reused after Drop.
uint32_t CRecordingDevice::Add(Object object) {
    uint32_t id = ++m_nextId;
    m_objects.emplace(id, std::move(object));
    return id;
}

// An id of the wrong kind counts as missing. So a texture id passed where a surface is expected is
// rejected.
CRecordingDevice::Object *CRecordingDevice::Find(uint32_t id, Object::Kind kind) {
    auto it = m_objects.find(id);
    return it == m_objects.end() || it->second.kind != kind ? nullptr : &it->second;
}

// An unknown id is ignored.
void CRecordingDevice::AddRef(uint32_t id) {
    auto it = m_objects.find(id);
    if (it != m_objects.end())
        it->second.refs++;
}

// The object is erased once its count reaches zero. A texture's level surface holds a reference on
// its texture. Erasing it clears the texture's levelSurface and drops that reference, recursively.
// Example: texture refs 2 (caller plus surface); releasing the surface erases it and leaves the
// texture at 1.
void CRecordingDevice::Drop(uint32_t id) {
    auto it = m_objects.find(id);
    if (it == m_objects.end() || --it->second.refs > 0)
        return;
    uint32_t owner = it->second.owner;
    m_objects.erase(it);
    if (owner) {
        if (Object *texture = Find(owner, Object::Kind::Texture))
            texture->levelSurface = 0;
        Drop(owner);
    }
}

// The new id gets its reference before the old one is dropped. Holding the id a slot already has
// goes n to n+1 to n and never frees the object in between.
void CRecordingDevice::Hold(uint32_t &slot, uint32_t id) {
    if (id)
        AddRef(id);
    uint32_t old = slot;
    slot = id;
    if (old)
        Drop(old);
}

// A level surface has no memory of its own. It shares its texture's memory, so writing through the
// surface lands in the texture.
std::vector<uint8_t> *CRecordingDevice::SurfaceMemory(HostSurface surface) {
    Object *object = Find(static_cast<uint32_t>(surface), Object::Kind::Surface);
    if (object && object->owner)
        return TextureMemory(static_cast<HostTexture>(object->owner));
    return object ? &object->memory : nullptr;
}

std::vector<uint8_t> *CRecordingDevice::TextureMemory(HostTexture texture) {
    Object *object = Find(static_cast<uint32_t>(texture), Object::Kind::Texture);
    return object ? &object->memory : nullptr;
}

// Counts objects the caller still holds. From each object's count it subtracts every device
// binding and every level surface that points to it as owner; anything left over is a leak.
// Example: a texture bound to stage 0 and owning a level surface gets 2 subtracted.
int CRecordingDevice::LiveObjects() const {
    int count = 0;
    for (const auto &entry : m_objects) {
        // The device's own bindings do not count as leaks of the caller.
        uint32_t id = entry.first;
        if (id == m_backBuffer || id == m_autoDepth)
            continue;
        int held = entry.second.refs;
        for (uint32_t target : m_targets)
            held -= target == id;
        for (uint32_t texture : m_stageTextures)
            held -= texture == id;
        // Each comparison adds 1 when it matches.
        held -= (m_depth == id) + (m_stream == id) + (m_decl == id) + (m_program == id);
        for (const auto &other : m_objects) // a texture's level surface holds its texture
            held -= other.second.owner == id;
        if (held > 0)
            count++;
    }
    return count;
}

// GetCaps has no queued answer and always fills the caps.
void CRecordingDevice::GetCaps(DeviceCaps &caps) {
    Record("GetCaps", {});
    caps = m_caps;
}

DeviceResult CRecordingDevice::TestCooperativeLevel() {
    Record("TestCooperativeLevel", {});
    return Answer("TestCooperativeLevel");
}

// A failing queued answer leaves everything unchanged. On success the back buffer is resized and
// zeroed, and all bindings return to their starting state. The automatic depth surface keeps its
// old size.
DeviceResult CRecordingDevice::Reset(const PresentParams &params) {
    Record("Reset", Bytes(&params, 1), params.backBufferWidth, params.backBufferHeight, params.windowed,
           params.multiSampleCount, params.swapEffect, params.presentInterval);
    DeviceResult result = Answer("Reset");
    if (result != DeviceResult::Ok)
        return result;
    Object *back = Find(m_backBuffer, Object::Kind::Surface);
    back->width = params.backBufferWidth;
    back->height = params.backBufferHeight;
    back->memory.assign(static_cast<size_t>(back->width) * back->height * 4, 0);
    // Render states go back to zero, not to the defaults of a fresh device.
    std::memset(m_rs, 0, sizeof m_rs);
    for (uint32_t &texture : m_stageTextures)
        Hold(texture, 0);
    for (uint32_t i = 1; i < 4; i++)
        Hold(m_targets[i], 0);
    Hold(m_targets[0], m_backBuffer);
    Hold(m_depth, m_autoDepth);
    Hold(m_stream, 0);
    Hold(m_decl, 0);
    Hold(m_program, 0);
    m_viewport = {0, 0, back->width, back->height, 0.0f, 1.0f};
    return result;
}

// Scene and present calls only record and take their queued answer.
DeviceResult CRecordingDevice::BeginScene() {
    Record("BeginScene", {});
    return Answer("BeginScene");
}

DeviceResult CRecordingDevice::EndScene() {
    Record("EndScene", {});
    return Answer("EndScene");
}

DeviceResult CRecordingDevice::Present() {
    Record("Present", {});
    return Answer("Present");
}

DeviceResult CRecordingDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    Record("Clear", {}, flags, argb, z, stencil);
    return Answer("Clear");
}

// Any state below the limit is stored, even one the GL device would reject. It is stored before
// the answer, so it stays changed when a failure is queued.
DeviceResult CRecordingDevice::SetRenderState(RenderState state, uint32_t value) {
    Record("SetRenderState", {}, state, value);
    if (static_cast<uint32_t>(state) < RenderStateLimit)
        m_rs[static_cast<uint32_t>(state)] = value;
    return Answer("SetRenderState");
}

// Sampler and stage states are only recorded, not kept.
DeviceResult CRecordingDevice::SetSamplerState(uint32_t stage, SamplerState state, uint32_t value) {
    Record("SetSamplerState", {}, stage, state, value);
    return Answer("SetSamplerState");
}

DeviceResult CRecordingDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    Record("SetTextureStageState", {}, stage, state, value);
    return Answer("SetTextureStageState");
}

// The binding changes only when the answer is Ok. Stages 16 and above are recorded but not bound.
DeviceResult CRecordingDevice::SetTexture(uint32_t stage, HostTexture texture) {
    Record("SetTexture", {}, stage, texture);
    DeviceResult result = Answer("SetTexture");
    if (result == DeviceResult::Ok && stage < 16)
        Hold(m_stageTextures[stage], static_cast<uint32_t>(texture));
    return result;
}

// The 16 floats are recorded as bytes; a null matrix records none.
DeviceResult CRecordingDevice::SetTransform(TransformKind kind, const float matrix[16]) {
    Record("SetTransform", Bytes(matrix, 16), kind);
    return Answer("SetTransform");
}

DeviceResult CRecordingDevice::SetViewport(const Viewport &viewport) {
    Record("SetViewport", {}, viewport.x, viewport.y, viewport.width, viewport.height, viewport.minZ,
           viewport.maxZ);
    // The viewport is kept even when a failure is queued, so GetViewport returns it.
    m_viewport = viewport;
    return Answer("SetViewport");
}

DeviceResult CRecordingDevice::GetViewport(Viewport &viewport) {
    Record("GetViewport", {});
    viewport = m_viewport;
    return Answer("GetViewport");
}

DeviceResult CRecordingDevice::SetLight(uint32_t index, const LightDesc &light) {
    // The whole light is kept as bytes, with its index and type in the text.
    Record("SetLight", Bytes(&light, 1), index, light.type);
    return Answer("SetLight");
}

DeviceResult CRecordingDevice::LightEnable(uint32_t index, bool enable) {
    Record("LightEnable", {}, index, enable);
    return Answer("LightEnable");
}

DeviceResult CRecordingDevice::SetMaterial(const MaterialDesc &material) {
    Record("SetMaterial", Bytes(&material, 1));
    return Answer("SetMaterial");
}

// The output is set to None first, so any failure leaves it cleared. Only level 0 gets memory, at
// 2 bytes per pixel for A4R4G4B4 and 4 otherwise. Example: 64×32 A4R4G4B4 gives 4096 bytes.
DeviceResult CRecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                             PixelFormat format, MemoryPool pool, HostTexture &texture) {
    Record("CreateTexture", {}, width, height, levels, usage, format, pool);
    texture = HostTexture::None;
    DeviceResult result = Answer("CreateTexture");
    if (result != DeviceResult::Ok)
        return result;
    Object object{Object::Kind::Texture};
    object.width = width;
    object.height = height;
    object.bytesPerPixel = format == PixelFormat::A4R4G4B4 ? 2 : 4;
    object.memory.assign(static_cast<size_t>(width) * height * object.bytesPerPixel, 0);
    texture = static_cast<HostTexture>(Add(std::move(object)));
    return result;
}

// The level argument is ignored. Each texture has one shared level surface, made on the first call
// and given a reference to its texture. Later calls hand out the same surface with one more
// reference.
DeviceResult CRecordingDevice::GetSurfaceLevel(HostTexture texture, uint32_t level, HostSurface &surface) {
    Record("GetSurfaceLevel", {}, texture, level);
    surface = HostSurface::None;
    DeviceResult result = Answer("GetSurfaceLevel");
    Object *object = Find(static_cast<uint32_t>(texture), Object::Kind::Texture);
    if (result != DeviceResult::Ok || !object)
        return result == DeviceResult::Ok ? DeviceResult::InvalidCall : result;
    if (object->levelSurface) {
        AddRef(object->levelSurface);
    } else {
        Object level0{Object::Kind::Surface};
        level0.width = object->width;
        level0.height = object->height;
        level0.owner = static_cast<uint32_t>(texture);
        AddRef(level0.owner);
        uint32_t id = Add(std::move(level0));
        Find(static_cast<uint32_t>(texture), Object::Kind::Texture)->levelSurface = id;
    }
    surface =
        static_cast<HostSurface>(Find(static_cast<uint32_t>(texture), Object::Kind::Texture)->levelSurface);
    return result;
}

// One lock at a time per texture; the level is ignored. Only the rect's left and top are used.
// Example: width 64, 4 bytes per pixel, left 2, top 3 gives pitch 256 and offset (3·64+2)·4 = 776.
DeviceResult CRecordingDevice::LockRect(HostTexture texture, uint32_t level, const DeviceRect *rect,
                                        uint32_t flags, LockedRect &locked) {
    Record("LockRect", RectBytes(rect), texture, level, flags);
    locked = {0, nullptr};
    DeviceResult result = Answer("LockRect");
    Object *object = Find(static_cast<uint32_t>(texture), Object::Kind::Texture);
    if (result != DeviceResult::Ok || !object || object->locked)
        return result == DeviceResult::Ok ? DeviceResult::InvalidCall : result;
    size_t left = rect ? static_cast<size_t>(rect->left) : 0, top = rect ? static_cast<size_t>(rect->top) : 0;
    object->locked = true;
    locked.pitch = static_cast<int32_t>(object->width * object->bytesPerPixel);
    locked.bits = object->memory.data() + (top * object->width + left) * object->bytesPerPixel;
    return result;
}

// Unlocking clears the flag whatever answer is queued.
DeviceResult CRecordingDevice::UnlockRect(HostTexture texture, uint32_t level) {
    Record("UnlockRect", {}, texture, level);
    if (Object *object = Find(static_cast<uint32_t>(texture), Object::Kind::Texture))
        object->locked = false;
    return Answer("UnlockRect");
}

DeviceResult CRecordingDevice::AddDirtyRect(HostTexture texture, const DeviceRect *rect) {
    Record("AddDirtyRect", RectBytes(rect), texture);
    return Answer("AddDirtyRect");
}

// Memory is copied only between two textures of the same byte size.
DeviceResult CRecordingDevice::UpdateTexture(HostTexture source, HostTexture destination) {
    Record("UpdateTexture", {}, source, destination);
    DeviceResult result = Answer("UpdateTexture");
    Object *from = Find(static_cast<uint32_t>(source), Object::Kind::Texture);
    Object *to = Find(static_cast<uint32_t>(destination), Object::Kind::Texture);
    if (result == DeviceResult::Ok && from && to && from->memory.size() == to->memory.size())
        to->memory = from->memory;
    return result;
}

void CRecordingDevice::PreLoad(HostTexture texture) {
    Record("PreLoad", {}, texture);
}

// Returns the previous priority, or 0 for an unknown texture.
uint32_t CRecordingDevice::SetPriority(HostTexture texture, uint32_t priority) {
    Record("SetPriority", {}, texture, priority);
    Object *object = Find(static_cast<uint32_t>(texture), Object::Kind::Texture);
    if (!object)
        return 0;
    uint32_t old = object->priority;
    object->priority = priority;
    return old;
}

// Render targets always get 4 bytes per pixel, whatever the format.
DeviceResult CRecordingDevice::CreateRenderTarget(uint32_t width, uint32_t height, PixelFormat format,
                                                  uint32_t samples, bool lockable, HostSurface &surface) {
    Record("CreateRenderTarget", {}, width, height, format, samples, lockable);
    surface = HostSurface::None;
    DeviceResult result = Answer("CreateRenderTarget");
    if (result != DeviceResult::Ok)
        return result;
    Object object{Object::Kind::Surface};
    object.width = width;
    object.height = height;
    object.memory.assign(static_cast<size_t>(width) * height * 4, 0);
    surface = static_cast<HostSurface>(Add(std::move(object)));
    return result;
}

// Depth surfaces get no memory, so they can never be locked.
DeviceResult CRecordingDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, PixelFormat format,
                                                         uint32_t samples, bool discard,
                                                         HostSurface &surface) {
    Record("CreateDepthStencilSurface", {}, width, height, format, samples, discard);
    surface = HostSurface::None;
    DeviceResult result = Answer("CreateDepthStencilSurface");
    if (result != DeviceResult::Ok)
        return result;
    Object object{Object::Kind::Surface};
    object.width = width;
    object.height = height;
    surface = static_cast<HostSurface>(Add(std::move(object)));
    return result;
}

// The lock flag is kept on the surface, even when its memory is its texture's. The pitch counts 4
// bytes per pixel. Example: width 10, left 1, top 2 gives offset (2·10+1)·4 = 84.
DeviceResult CRecordingDevice::LockSurface(HostSurface surface, const DeviceRect *rect, uint32_t flags,
                                           LockedRect &locked) {
    Record("LockSurface", RectBytes(rect), surface, flags);
    locked = {0, nullptr};
    DeviceResult result = Answer("LockSurface");
    Object *object = Find(static_cast<uint32_t>(surface), Object::Kind::Surface);
    std::vector<uint8_t> *memory = SurfaceMemory(surface);
    if (result != DeviceResult::Ok || !object || !memory || memory->empty() || object->locked)
        return result == DeviceResult::Ok ? DeviceResult::InvalidCall : result;
    size_t left = rect ? static_cast<size_t>(rect->left) : 0, top = rect ? static_cast<size_t>(rect->top) : 0;
    object->locked = true;
    locked.pitch = static_cast<int32_t>(object->width * 4);
    locked.bits = memory->data() + (top * object->width + left) * 4;
    return result;
}

DeviceResult CRecordingDevice::UnlockSurface(HostSurface surface) {
    Record("UnlockSurface", {}, surface);
    if (Object *object = Find(static_cast<uint32_t>(surface), Object::Kind::Surface))
        object->locked = false;
    return Answer("UnlockSurface");
}

// The data is the source rect's bytes followed by the destination's; a null rect adds none.
DeviceResult CRecordingDevice::StretchRect(HostSurface source, const DeviceRect *sourceRect,
                                           HostSurface destination, const DeviceRect *destinationRect,
                                           TextureFilter filter) {
    std::vector<uint8_t> rects = RectBytes(sourceRect);
    std::vector<uint8_t> second = RectBytes(destinationRect);
    rects.insert(rects.end(), second.begin(), second.end());
    Record("StretchRect", rects, source, destination, filter);
    return Answer("StretchRect");
}

// The returned surface carries a new reference the caller must release. An empty slot, or an index
// of 4 or more, gives NotAvailable.
DeviceResult CRecordingDevice::GetRenderTarget(uint32_t index, HostSurface &surface) {
    Record("GetRenderTarget", {}, index);
    surface = HostSurface::None;
    DeviceResult result = Answer("GetRenderTarget");
    if (result != DeviceResult::Ok || index >= 4 || !m_targets[index])
        return result == DeviceResult::Ok ? DeviceResult::NotAvailable : result;
    AddRef(m_targets[index]);
    surface = static_cast<HostSurface>(m_targets[index]);
    return result;
}

// Binding target 0 to a known surface also resets the viewport to its full size, as the
// constructor and Reset do.
DeviceResult CRecordingDevice::SetRenderTarget(uint32_t index, HostSurface surface) {
    Record("SetRenderTarget", {}, index, surface);
    DeviceResult result = Answer("SetRenderTarget");
    if (result != DeviceResult::Ok || index >= 4)
        return result == DeviceResult::Ok ? DeviceResult::InvalidCall : result;
    Hold(m_targets[index], static_cast<uint32_t>(surface));
    if (index == 0)
        if (Object *object = Find(static_cast<uint32_t>(surface), Object::Kind::Surface))
            m_viewport = {0, 0, object->width, object->height, 0.0f, 1.0f};
    return result;
}

// Like GetRenderTarget, the caller gets a new reference, and an empty depth slot gives
// NotAvailable.
DeviceResult CRecordingDevice::GetDepthStencilSurface(HostSurface &surface) {
    Record("GetDepthStencilSurface", {});
    surface = HostSurface::None;
    DeviceResult result = Answer("GetDepthStencilSurface");
    if (result != DeviceResult::Ok || !m_depth)
        return result == DeviceResult::Ok ? DeviceResult::NotAvailable : result;
    AddRef(m_depth);
    surface = static_cast<HostSurface>(m_depth);
    return result;
}

DeviceResult CRecordingDevice::SetDepthStencilSurface(HostSurface surface) {
    Record("SetDepthStencilSurface", {}, surface);
    DeviceResult result = Answer("SetDepthStencilSurface");
    // A surface of None unbinds the depth slot.
    if (result == DeviceResult::Ok)
        Hold(m_depth, static_cast<uint32_t>(surface));
    return result;
}

// The reference is added before the answer, so it is taken even when a failure is queued.
DeviceResult CRecordingDevice::GetBackBuffer(HostSurface &surface) {
    Record("GetBackBuffer", {});
    AddRef(m_backBuffer);
    surface = static_cast<HostSurface>(m_backBuffer);
    return Answer("GetBackBuffer");
}

// The buffer gets the requested number of zeroed bytes.
DeviceResult CRecordingDevice::CreateVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf,
                                                  MemoryPool pool, HostVertexBuffer &buffer) {
    Record("CreateVertexBuffer", {}, bytes, usage, fvf, pool);
    buffer = HostVertexBuffer::None;
    DeviceResult result = Answer("CreateVertexBuffer");
    if (result != DeviceResult::Ok)
        return result;
    Object object{Object::Kind::Buffer};
    object.memory.assign(bytes, 0);
    buffer = static_cast<HostVertexBuffer>(Add(std::move(object)));
    return result;
}

// Checking offset first keeps size minus offset from wrapping. Example: size 100, offset 90, bytes
// 20 is rejected since 20 > 10. A byte count of 0 passes and locks at offset.
DeviceResult CRecordingDevice::LockVertexBuffer(HostVertexBuffer buffer, uint32_t offset, uint32_t bytes,
                                                uint32_t flags, void *&data) {
    Record("LockVertexBuffer", {}, buffer, offset, bytes, flags);
    data = nullptr;
    DeviceResult result = Answer("LockVertexBuffer");
    Object *object = Find(static_cast<uint32_t>(buffer), Object::Kind::Buffer);
    if (result != DeviceResult::Ok || !object || object->locked || offset >= object->memory.size() ||
        bytes > object->memory.size() - offset)
        return result == DeviceResult::Ok ? DeviceResult::InvalidCall : result;
    object->locked = true;
    data = object->memory.data() + offset;
    return result;
}

DeviceResult CRecordingDevice::UnlockVertexBuffer(HostVertexBuffer buffer) {
    Record("UnlockVertexBuffer", {}, buffer);
    if (Object *object = Find(static_cast<uint32_t>(buffer), Object::Kind::Buffer))
        object->locked = false;
    return Answer("UnlockVertexBuffer");
}

// Counts the elements up to the stream-0xFF terminator, at most MaxDeclElements. The terminator is
// recorded too, as one more element. A null list gives count 0 and no bytes.
DeviceResult CRecordingDevice::CreateVertexDeclaration(const VertexElement *elements,
                                                       HostVertexDecl &declaration) {
    size_t count = 0;
    while (elements && count < MaxDeclElements && elements[count].stream != 0xFF)
        count++;
    Record("CreateVertexDeclaration", Bytes(elements, count + (elements ? 1 : 0)),
           static_cast<uint32_t>(count));
    declaration = HostVertexDecl::None;
    DeviceResult result = Answer("CreateVertexDeclaration");
    if (result == DeviceResult::Ok)
        declaration = static_cast<HostVertexDecl>(Add(Object{Object::Kind::Decl}));
    return result;
}

// The binding changes before the answer, even when a failure is queued.
DeviceResult CRecordingDevice::SetVertexDeclaration(HostVertexDecl declaration) {
    Record("SetVertexDeclaration", {}, declaration);
    Hold(m_decl, static_cast<uint32_t>(declaration));
    return Answer("SetVertexDeclaration");
}

DeviceResult CRecordingDevice::SetFVF(uint32_t fvf) {
    Record("SetFVF", {}, fvf);
    return Answer("SetFVF");
}

// There is a single stream slot, and the stream index is only recorded. The offset and stride are
// kept for DrawPrimitive.
DeviceResult CRecordingDevice::SetStreamSource(uint32_t stream, HostVertexBuffer buffer, uint32_t offset,
                                               uint32_t stride) {
    Record("SetStreamSource", {}, stream, buffer, offset, stride);
    Hold(m_stream, static_cast<uint32_t>(buffer));
    m_streamOffset = offset;
    m_streamStride = stride;
    return Answer("SetStreamSource");
}

// Records the vertex bytes the draw would read from the bound stream. Example: offset 16, stride
// 24, start 3 begins at 16 + 3·24 = 88. A range past the buffer's end, or no buffer, records no
// bytes.
DeviceResult CRecordingDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                             uint32_t primitiveCount) {
    std::vector<uint8_t> vertices;
    Object *buffer = Find(m_stream, Object::Kind::Buffer);
    size_t begin = m_streamOffset + static_cast<size_t>(startVertex) * m_streamStride;
    size_t size = static_cast<size_t>(PrimitiveType_VertexCount(type, primitiveCount)) * m_streamStride;
    if (buffer && begin + size <= buffer->memory.size())
        vertices.assign(buffer->memory.begin() + static_cast<ptrdiff_t>(begin),
                        buffer->memory.begin() + static_cast<ptrdiff_t>(begin + size));
    Record("DrawPrimitive", std::move(vertices), type, startVertex, primitiveCount);
    return Answer("DrawPrimitive");
}

// A null vertex pointer records no bytes. The stream is unbound afterwards, so a later
// DrawPrimitive finds no buffer.
DeviceResult CRecordingDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                               const void *vertices, uint32_t stride) {
    size_t size = static_cast<size_t>(PrimitiveType_VertexCount(type, primitiveCount)) * stride;
    Record("DrawPrimitiveUP", Bytes(static_cast<const uint8_t *>(vertices), vertices ? size : 0), type,
           primitiveCount, stride);
    Hold(m_stream, 0);
    return Answer("DrawPrimitiveUP");
}

// Both texts are recorded, separated by one NUL byte, with a null text read as empty. The queued
// answer is checked first. The armed program error applies only when it is Ok, and is used up by
// that call.
DeviceResult CRecordingDevice::CreateProgram(const char *vertexText, const char *fragmentText,
                                             const std::vector<AttributeBinding> &attributes,
                                             ProgramBuild &build) {
    std::string texts = std::string(vertexText ? vertexText : "") + '\0' + (fragmentText ? fragmentText : "");
    Record("CreateProgram", std::vector<uint8_t>(texts.begin(), texts.end()),
           static_cast<uint32_t>(attributes.size()));
    build = ProgramBuild();
    DeviceResult result = Answer("CreateProgram");
    if (result == DeviceResult::Ok && !m_nextProgramError.empty()) {
        build.errorLog = std::move(m_nextProgramError);
        build.failingStage = m_nextProgramStage;
        m_nextProgramError.clear();
        return DeviceResult::InvalidCall;
    }
    if (result != DeviceResult::Ok)
        return result;
    // The constants set up for the next build go to this program, and the store is emptied for the
    // next one.
    build.program = static_cast<HostProgram>(Add(Object{Object::Kind::Program}));
    build.constants = std::move(m_nextConstants);
    m_nextConstants.clear();
    return result;
}

DeviceResult CRecordingDevice::SetProgram(HostProgram program) {
    Record("SetProgram", {}, program);
    Hold(m_program, static_cast<uint32_t>(program));
    return Answer("SetProgram");
}

// Float constants record count registers of four floats each.
DeviceResult CRecordingDevice::SetShaderConstantF(ShaderStage stage, uint32_t reg, const float *data,
                                                  uint32_t count) {
    Record("SetShaderConstantF", Bytes(data, static_cast<size_t>(count) * 4), stage, reg, count);
    return Answer("SetShaderConstantF");
}

DeviceResult CRecordingDevice::SetShaderConstantI(ShaderStage stage, uint32_t reg, const int32_t *data,
                                                  uint32_t count) {
    Record("SetShaderConstantI", Bytes(data, static_cast<size_t>(count) * 4), stage, reg, count);
    return Answer("SetShaderConstantI");
}

DeviceResult CRecordingDevice::SetShaderConstantB(ShaderStage stage, uint32_t reg, const int32_t *data,
                                                  uint32_t count) {
    // Bool constants record one int32 per register.
    Record("SetShaderConstantB", Bytes(data, count), stage, reg, count);
    return Answer("SetShaderConstantB");
}

// Each Release drops one reference. The object disappears at zero, and releasing a level surface
// this way also drops its texture's reference.
void CRecordingDevice::Release(HostTexture texture) {
    Record("Release", {}, texture);
    Drop(static_cast<uint32_t>(texture));
}

void CRecordingDevice::Release(HostSurface surface) {
    Record("Release", {}, surface);
    Drop(static_cast<uint32_t>(surface));
}

void CRecordingDevice::Release(HostVertexBuffer buffer) {
    Record("Release", {}, buffer);
    Drop(static_cast<uint32_t>(buffer));
}

void CRecordingDevice::Release(HostVertexDecl declaration) {
    Record("Release", {}, declaration);
    Drop(static_cast<uint32_t>(declaration));
}

void CRecordingDevice::Release(HostProgram program) {
    Record("Release", {}, program);
    Drop(static_cast<uint32_t>(program));
}
