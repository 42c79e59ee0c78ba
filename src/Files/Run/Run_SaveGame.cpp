/*
 * Saves the running game into a buffer or file and loads it back later from a queue. Writer and
 * Reader wrap an IBuffer with a failure flag that sticks, so a long run of writes or reads is
 * checked once at the end. Game_WriteSaved and Game_ReadSaved walk the same order: the run state,
 * the globals, a room table with each stored room's settings, tiles and instances, then the input
 * state. A load builds every room into LoadedRooms first, and only Commit, which cannot fail,
 * replaces the stored rooms, the current room and the id counters. Game_Load and Game_LoadBuffer
 * only copy bytes into g_loadQueue, and Game_PerformQueuedLoad reads them later.
 */
#include "Files/Run/Run_SaveGame.h"

#include "Files/Run/Run_Main.h"
#include "Files/Run/Variable_BuiltIn.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Pending.h"
#include "Files/Support/Support_File.h"
#include "Files/Variable/Variable_Main.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The queued load: the bytes are copied when the load is queued, so the queue owns them and a
// buffer deleted or changed by the script before the next step cannot be read.
std::unique_ptr<IBuffer> g_loadQueue;
int32_t g_loadFileBuffer = -1; // the buffer Game_Load made, -1 when none

// Every value passes through a real ScriptValue and is stored as the requested buffer type. After
// the first failed write the rest are skipped and Ok() stays false.
class Writer {
public:
    explicit Writer(IBuffer &buffer) : m_buffer(buffer) {}
    void S32(int32_t v) { Put(kBufferS32, v); }
    void U32(uint32_t v) { Put(kBufferU32, v); }
    void F32(float v) { Put(kBufferF32, v); }
    void F64(double v) { Put(kBufferF64, v); }
    void Bool(bool v) { S32(v ? 1 : 0); }
    // Strings are written by the buffer's own string write, not through Put.
    void String(const std::string &text) { m_ok = m_ok && m_buffer.WriteString(text.c_str()) == kBufferOk; }
    bool Ok() const { return m_ok; }

private:
    void Put(int32_t type, double v) {
        m_ok = m_ok && m_buffer.Write(type, ScriptValue_MakeReal(v)) == kBufferOk;
    }
    IBuffer &m_buffer;
    bool m_ok = true;
};

// Reads outside bytes: after the first failure every value reads as 0 and Ok() is false.
class Reader {
public:
    explicit Reader(IBuffer &buffer) : m_buffer(buffer) {}
    int32_t S32() { return static_cast<int32_t>(Get(kBufferS32)); }
    uint32_t U32() { return static_cast<uint32_t>(Get(kBufferU32)); }
    float F32() { return static_cast<float>(Get(kBufferF32)); }
    double F64() { return Get(kBufferF64); }
    bool Bool() { return S32() != 0; }
    std::string String() {
        char *text = nullptr;
        if (!m_ok || !m_buffer.TryReadString(text)) {
            m_ok = false;
            return {};
        }
        std::string out = text != nullptr ? text : ""; // a null caption reads back empty
        MemoryManager::Free(text);
        return out;
    }
    // A count of records each at least `minimum` bytes long: refused when negative or when
    // the rest of the buffer can't hold that many.
    int32_t Count(int32_t minimum) {
        // The product is taken in 64 bits, so a huge n can't overflow. Example: n 3 with a minimum
        // of 248 needs 744 bytes, and with 500 left the count is refused and reads as 0.
        const int32_t n = S32();
        if (n < 0 || int64_t{n} * minimum > int64_t{m_buffer.Size()} - m_buffer.Position())
            m_ok = false;
        return m_ok ? n : 0;
    }
    bool Ok() const { return m_ok; }

private:
    // Reads through TryRead, so a short buffer marks the reader failed instead of reading past the
    // end.
    double Get(int32_t type) {
        ScriptValue v{};
        if (!m_ok || !m_buffer.TryRead(type, v)) {
            m_ok = false;
            return 0;
        }
        return v.real;
    }
    IBuffer &m_buffer;
    bool m_ok = true;
};

// The run state as a saved game holds it. What it carries lives in the built-in variables
// (Run_Variables) and the main loop; this is only the record read from the file, put back there
// when the whole game has been read.
struct GameRunState {
    int32_t format = kSaveFormat;
    int32_t gameId = 0;
    // Index of the room that was current, or -1 when there was none. Commit uses it only when it
    // names a loaded slot.
    int32_t room = -1; // the current room index
    int32_t transitionKind = 0;
    int32_t score = 0;
    bool showScore = false;
    bool captionRefresh = false; // set by the show_score setter
    std::string captionScore;
    int32_t lives = -1;
    bool showLives = false;
    std::string captionLives;
    double health = 100;
    bool showHealth = false;
    std::string captionHealth;
    int32_t cursorSprite = -1;
    int32_t stepCount = 0;
    bool drawEvents = true;
};

// A tile record is 14 values of 4 bytes: the fields WriteRoom writes per tile. Count uses these
// sizes as the least a record can take.
constexpr int32_t kTileBytes = 14 * 4;
constexpr int32_t kInstanceBytes = 62 * 4;

// The script-visible run values (score, lives, health, their captions, the cursor sprite and the
// transition kind) are the built-in variables' own; the rest is the run state kept here.
void WriteRunState(Writer &w) {
    const RunVariables &v = Run_Variables;
    w.S32(kSaveFormat);
    w.S32(v.gameId);
    w.S32(Run_Room != nullptr ? Run_RoomIndex : -1);
    // The pending room code is saved too, so a change requested in the saving step still happens
    // after a load.
    w.S32(Run_NewRoom);
    w.S32(v.transitionKind);
    w.S32(v.score);
    w.Bool(v.showScore != 0);
    w.Bool(v.captionSettings != 0);
    w.String(v.captionScore);
    w.S32(v.lives);
    w.Bool(v.showLives != 0);
    w.String(v.captionLives);
    w.F64(v.health);
    w.Bool(v.showHealth != 0);
    w.String(v.captionHealth);
    w.S32(v.cursorSprite);
    // The step count is cut to 32 bits, and Commit reads a negative value back as 0.
    w.S32(int32_t(Run_StepCount));
    w.Bool(Run_DrawEventEnabled != 0);
}

// A loaded run state puts its script-visible values back into the built-in variables.
void ApplyRunVariables(const GameRunState &s) {
    // The show_score setter's flag travels as captionRefresh and goes back into captionSettings.
    RunVariables &v = Run_Variables;
    v.gameId = s.gameId;
    v.transitionKind = s.transitionKind;
    v.score = s.score;
    v.showScore = s.showScore ? 1 : 0;
    v.captionSettings = s.captionRefresh ? 1 : 0;
    v.captionScore = s.captionScore;
    v.lives = s.lives;
    v.showLives = s.showLives ? 1 : 0;
    v.captionLives = s.captionLives;
    v.health = s.health;
    v.showHealth = s.showHealth ? 1 : 0;
    v.captionHealth = s.captionHealth;
    v.cursorSprite = s.cursorSprite;
}

// The format is checked before anything else, so a file of another format is refused with the
// state untouched. The other fields rely on the sticky flag and are checked once at the end.
bool ReadRunState(Reader &r, GameRunState &s, int32_t &newRoom) {
    s.format = r.S32();
    if (!r.Ok() || s.format != kSaveFormat)
        return false;
    s.gameId = r.S32();
    s.room = r.S32();
    newRoom = r.S32();
    s.transitionKind = r.S32();
    s.score = r.S32();
    s.showScore = r.Bool();
    s.captionRefresh = r.Bool();
    s.captionScore = r.String();
    s.lives = r.S32();
    s.showLives = r.Bool();
    s.captionLives = r.String();
    s.health = r.F64();
    s.showHealth = r.Bool();
    s.captionHealth = r.String();
    s.cursorSprite = r.S32();
    s.stepCount = r.S32();
    s.drawEvents = r.Bool();
    return r.Ok();
}

// The count comes from list.count, and each instance then writes its own record straight into the
// same buffer, between the Writer's values.
bool WriteInstances(Writer &w, IBuffer &buffer, const CActiveList &list) {
    w.S32(list.count);
    for (CInstance *i = list.head; i != nullptr && w.Ok(); i = i->next) {
        if (!i->WriteSaved(buffer))
            return false;
    }
    return w.Ok();
}

bool WriteRoom(Writer &w, IBuffer &buffer, const CRoom &room) {
    // A room using physics fails the whole save with a script error.
    if (room.physicsEnabled) {
        Error_Message("ERROR: game_save unavailable for rooms using physics", true);
        return false;
    }
    w.String(room.caption);
    w.S32(room.width);
    w.S32(room.height);
    w.S32(room.speed);
    w.Bool(room.persistent);
    w.U32(room.colour);
    w.Bool(room.showColour);
    w.String(room.codeText);
    // The background and view arrays are written whole, with no count, so the reader depends on
    // the room having the same fixed array sizes.
    for (const RoomBackground &b : room.backgrounds) {
        w.Bool(b.visible);
        w.Bool(b.foreground);
        w.S32(b.index);
        w.F32(b.x);
        w.F32(b.y);
        w.Bool(b.htiled);
        w.Bool(b.vtiled);
        w.F32(b.hspeed);
        w.F32(b.vspeed);
        w.F32(b.xscale);
        w.F32(b.yscale);
        w.S32(static_cast<int32_t>(b.blend));
        w.F32(b.alpha);
    }
    w.Bool(room.viewsEnabled);
    for (const RoomView &v : room.views) {
        w.Bool(v.visible);
        for (int32_t n : {v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport})
            w.S32(n);
        w.F32(v.angle);
        for (int32_t n : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.objectFollowed, v.surface})
            w.S32(n);
    }
    w.S32(static_cast<int32_t>(room.tiles.size()));
    for (const RoomTile &t : room.tiles) {
        w.F32(t.x);
        w.F32(t.y);
        w.S32(t.background);
        w.S32(t.left);
        w.S32(t.top);
        w.S32(t.width);
        w.S32(t.height);
        w.F32(t.depth);
        w.S32(t.id);
        w.F32(t.xscale);
        w.F32(t.yscale);
        w.S32(static_cast<int32_t>(t.blend));
        w.F32(t.alpha);
        w.Bool(t.visible);
    }
    // Active instances come first, then deactivated ones, matching the order ReadRoom reads them.
    return WriteInstances(w, buffer, room.active) && WriteInstances(w, buffer, room.deactivated);
}

// Instances are filed into the room's lists but not yet made known in Instance_Hash: that
// happens only once the whole load has succeeded.
bool ReadInstances(Reader &r, IBuffer &buffer, CActiveList &list, bool deactivated) {
    // The count is bounded by the bytes left. An instance that fails to read is freed, and those
    // already read stay in the room's list.
    const int32_t count = r.Count(kInstanceBytes);
    for (int32_t n = 0; n < count && r.Ok(); ++n) {
        auto *instance = new CInstance(0, 0, 0, 0, false);
        if (!instance->ReadSaved(buffer)) {
            delete instance;
            return false;
        }
        // Deactivated instances are appended in saved order. Active ones go through
        // ActiveList_Insert.
        if (deactivated)
            ActiveList_Append(list, instance);
        else
            ActiveList_Insert(list, instance);
    }
    return r.Ok();
}

// tileId carries across rooms. Example: with lastTileId 500, a room of 3 tiles gets ids 501, 502
// and 503, and the next room starts at 504.
bool ReadRoom(Reader &r, IBuffer &buffer, CRoom &room, int32_t &tileId) {
    room.caption = r.String();
    room.width = r.S32();
    room.height = r.S32();
    room.speed = r.S32();
    room.persistent = r.Bool();
    room.colour = r.U32();
    room.showColour = r.Bool();
    room.codeText = r.String();
    for (RoomBackground &b : room.backgrounds) {
        b.visible = r.Bool();
        b.foreground = r.Bool();
        b.index = r.S32();
        b.x = r.F32();
        b.y = r.F32();
        b.htiled = r.Bool();
        b.vtiled = r.Bool();
        b.hspeed = r.F32();
        b.vspeed = r.F32();
        b.xscale = r.F32();
        b.yscale = r.F32();
        b.blend = static_cast<uint32_t>(r.S32());
        b.alpha = r.F32();
    }
    room.viewsEnabled = r.Bool();
    for (RoomView &v : room.views) {
        v.visible = r.Bool();
        for (int32_t *n : {&v.xview, &v.yview, &v.wview, &v.hview, &v.xport, &v.yport, &v.wport, &v.hport})
            *n = r.S32();
        v.angle = r.F32();
        for (int32_t *n : {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.objectFollowed, &v.surface})
            *n = r.S32();
    }
    const int32_t tiles = r.Count(kTileBytes);
    // Safe to reserve: Count has bounded tiles by the bytes left, or returned 0 on failure.
    room.tiles.reserve(size_t(tiles));
    for (int32_t n = 0; n < tiles && r.Ok(); ++n) {
        RoomTile t;
        t.x = r.F32();
        t.y = r.F32();
        t.background = r.S32();
        t.left = r.S32();
        t.top = r.S32();
        t.width = r.S32();
        t.height = r.S32();
        t.depth = r.F32();
        r.S32(); // the saved id: a loaded tile is numbered afresh
        t.xscale = r.F32();
        t.yscale = r.F32();
        t.blend = static_cast<uint32_t>(r.S32());
        t.alpha = r.F32();
        t.visible = r.Bool();
        t.id = ++tileId;
        room.tiles.push_back(t);
    }
    return r.Ok() && ReadInstances(r, buffer, room.active, false) &&
           ReadInstances(r, buffer, room.deactivated, true);
}

// The rooms sit in unique_ptr slots, so a failed read frees the rooms already built when
// LoadedRooms goes out of scope.
struct LoadedRooms {
    std::vector<std::unique_ptr<CRoom>> slots;
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
};

bool ReadRooms(Reader &r, IBuffer &buffer, LoadedRooms &out) {
    // Each slot takes at least its 4-byte presence flag, which bounds the slot count.
    const int32_t n = r.Count(4);
    out.lastInstanceId = r.S32();
    out.lastTileId = r.S32();
    if (!r.Ok())
        return false;
    int32_t tileId = out.lastTileId;
    out.slots.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        // A false flag is a slot with no stored room and stays null.
        if (!r.Bool())
            continue;
        out.slots[size_t(i)] = std::make_unique<CRoom>();
        if (!ReadRoom(r, buffer, *out.slots[size_t(i)], tileId))
            return false;
    }
    out.lastTileId = tileId;
    return r.Ok();
}

void Register(CActiveList &list) {
    for (CInstance *i = list.head; i != nullptr; i = i->next) {
        // An id already in Instance_Hash is not registered again, so the instance found first
        // keeps it.
        if (Instance_Hash.Find(i->id) == nullptr)
            Instance_Hash.Insert(i->id, i);
    }
}

// Replaces the world with the loaded one; nothing here can fail.
void Commit(LoadedRooms &loaded, const GameRunState &state, int32_t newRoom) {
    // The current room's instances are deleted before the stored rooms are freed. Whether Run_Room
    // is one of them is checked first, so it is not left pointing at a freed room.
    if (Run_Room != nullptr) {
        Run_Room->DeleteAllInstances();
        Run_Room->DeleteAllDeactivated();
    }
    bool runRoomStored = false;
    for (CRoom *room : Run_StoredRooms)
        runRoomStored = runRoomStored || room == Run_Room;
    Room_FreeStored();
    if (runRoomStored)
        Run_Room = nullptr;

    ApplyRunVariables(state);
    Run_NewRoom = newRoom;
    Instance_LastId = loaded.lastInstanceId;
    Tile_LastId = loaded.lastTileId;
    Run_StoredRooms.resize(loaded.slots.size());
    for (size_t i = 0; i < loaded.slots.size(); ++i) {
        CRoom *room = loaded.slots[i].release();
        Run_StoredRooms[i] = room;
        if (room != nullptr) {
            Register(room->active);
            Register(room->deactivated);
        }
    }
    // A saved index out of range, or one naming an empty slot, leaves no current room.
    // Run_RoomIndex then keeps its old value.
    Run_SetCurrentRoom(state.room >= 0 && size_t(state.room) < Run_StoredRooms.size()
                           ? Run_StoredRooms[size_t(state.room)]
                           : nullptr);
    if (Run_Room != nullptr)
        Run_RoomIndex = state.room;
    Run_StepCount = uint64_t(std::max(state.stepCount, 0));
    Run_DrawEventEnabled = state.drawEvents ? 1 : 0;
}

} // namespace

void Room_FreeStored() {
    for (CRoom *room : Run_StoredRooms)
        delete room;
    Run_StoredRooms.clear();
}

// The room table header holds the slot count and then the last instance and tile ids, which
// ReadRooms reads back in that order. A failure returns at once and leaves the buffer partly
// written.
bool Game_WriteSaved(IBuffer &buffer) {
    Writer w(buffer);
    WriteRunState(w);
    if (!w.Ok() || !Variable_SaveGlobals(buffer))
        return false;
    w.S32(static_cast<int32_t>(Run_StoredRooms.size()));
    w.S32(Instance_LastId);
    w.S32(Tile_LastId);
    for (CRoom *room : Run_StoredRooms) {
        w.Bool(room != nullptr);
        if (room != nullptr && !WriteRoom(w, buffer, *room))
            return false;
    }
    if (!w.Ok())
        return false;
    IO_SaveState(buffer);
    return true;
}

// Into a fresh state, swapped in only when every section has been read. The globals are the
// one part read in place: they are put back from a copy when a later section fails.
bool Game_ReadSaved(IBuffer &buffer) {
    Reader r(buffer);
    GameRunState state;
    int32_t newRoom = kRoomNone;
    if (!ReadRunState(r, state, newRoom))
        return false;
    // A scratch copy of the current globals, taken before the saved ones are read over them.
    IBuffer globals(1024, kBufferGrow, 1);
    if (!Variable_SaveGlobals(globals))
        return false;
    auto restoreGlobals = [&globals] {
        globals.Seek(0, 0);
        Variable_LoadGlobals(globals);
    };
    if (!Variable_LoadGlobals(buffer)) {
        restoreGlobals();
        return false;
    }
    LoadedRooms rooms;
    // The input section is the last and changes nothing unless it reads whole.
    if (!ReadRooms(r, buffer, rooms) || !IO_LoadState(buffer)) {
        restoreGlobals();
        return false;
    }
    Commit(rooms, state, newRoom);
    return true;
}

bool Game_Save(const char *fileName) {
    // A temporary growable buffer. Only the bytes up to its write position go to the file.
    const int32_t index = Buffer_Create(131072, kBufferGrow, 1);
    IBuffer *buffer = Buffer_Get(index);
    if (buffer == nullptr)
        return false;
    bool ok = Game_WriteSaved(*buffer);
    if (ok) {
        // The save area may not exist yet on a first run.
        const std::string path = LoadSave_SavePath(fileName);
        // The path is empty when no save path can be made, and the save then fails.
        ok = !path.empty() && File_CreateDirectoryForFile(path.c_str()) &&
             File_WriteWhole(path.c_str(), buffer->Data(), size_t(buffer->Position()));
    }
    Buffer_Delete(index);
    return ok;
}

bool Game_SaveBuffer(int32_t bufferIndex) {
    IBuffer *buffer = Buffer_Get(bufferIndex);
    if (buffer == nullptr)
        return false;
    Game_WriteSaved(*buffer);
    return true;
}

bool Game_Load(const char *fileName) {
    std::string path;
    // The save area is tried before the bundled files.
    if (LoadSave_SaveFileExists(fileName))
        path = LoadSave_SavePath(fileName);
    else if (LoadSave_BundleFileExists(fileName))
        path = LoadSave_BundlePath(fileName);
    std::FILE *file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        // Found nowhere: the message names the file as it was asked for.
        DebugConsole.Output("WARNING: Game load failed, %s not found\n",
                            path.empty() ? fileName : path.c_str());
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // An empty file, or one larger than a buffer may be, gets no buffer and fails as not found.
    const int32_t index =
        size > 0 && size <= kBufferMaxSize ? Buffer_Create(int32_t(size), kBufferGrow, 1) : -1;
    IBuffer *buffer = Buffer_Get(index);
    if (buffer == nullptr || std::fread(buffer->Data(), 1, size_t(size), file) != size_t(size)) {
        std::fclose(file);
        Buffer_Delete(index);
        DebugConsole.Output("WARNING: Game load failed, %s not found\n", path.c_str());
        return false;
    }
    std::fclose(file);
    // On success the file's buffer is remembered so Game_PerformQueuedLoad deletes it. A refused
    // load deletes it here.
    const bool queued = Game_LoadBuffer(index);
    if (queued)
        g_loadFileBuffer = index;
    else
        Buffer_Delete(index);
    return queued;
}

bool Game_LoadBuffer(int32_t bufferIndex) {
    // Refused while a file load is queued.
    if (g_loadFileBuffer != -1) {
        DebugConsole.Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    IBuffer *buffer = Buffer_Get(bufferIndex);
    if (buffer == nullptr) {
        DebugConsole.Output("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    // The copy starts where the buffer's read position stands, as the read would have.
    const int32_t from = std::clamp(buffer->Position(), 0, buffer->Size());
    const int32_t size = buffer->Size() - from;
    // One byte more than the copy, so the allocation is not empty when there is nothing to copy.
    auto *bytes = static_cast<uint8_t *>(MemoryManager::Alloc(size_t(size) + 1, __FILE__, __LINE__, false));
    if (size > 0)
        std::memcpy(bytes, buffer->Data() + from, size_t(size));
    // A new queue replaces any buffer queued earlier.
    g_loadQueue = std::make_unique<IBuffer>(bytes, size, kBufferFixed, 1, true);
    return true;
}

bool Game_LoadPending() {
    return g_loadQueue != nullptr;
}

bool Game_PerformQueuedLoad() {
    if (!g_loadQueue)
        return false;
    // The queue is emptied before the read, so a failed load is not tried again. The file buffer
    // is deleted whatever the outcome.
    const std::unique_ptr<IBuffer> buffer = std::move(g_loadQueue);
    const bool ok = Game_ReadSaved(*buffer);
    if (g_loadFileBuffer != -1) {
        Buffer_Delete(g_loadFileBuffer);
        g_loadFileBuffer = -1;
    }
    return ok;
}
