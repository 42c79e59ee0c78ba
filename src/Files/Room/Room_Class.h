// Rooms: the stored rooms of the room list and the working copy the game plays in, with their
// backgrounds, views, instances and live tiles.
#pragma once

#include "Files/Object/Instance_Main.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCode;
class CFormView;
class CInstance;
class CPhysicsWorld;

constexpr int kRoomBackgroundCount = 8;
constexpr int kRoomViewCount = 8;

struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0;
    float y = 0;
    bool htiled = true;
    bool vtiled = true;
    float hspeed = 0;
    float vspeed = 0;
    float xscale = 1;
    float yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
};

struct RoomView {
    bool visible = false;
    int32_t xview = 0;
    int32_t yview = 0;
    int32_t wview = 640;
    int32_t hview = 480;
    int32_t xport = 0;
    int32_t yport = 0;
    int32_t wport = 640;
    int32_t hport = 480;
    float angle = 0;
    int32_t hborder = 32;
    int32_t vborder = 32;
    int32_t hspeed = -1;
    int32_t vspeed = -1;
    int32_t objectFollowed = -1;
    int32_t surface = -1; // set when the view's surface is made; kept by Clear
};

// One live tile.
struct RoomTile {
    float x = 0;
    float y = 0;
    int32_t background = -1;
    int32_t left = 0; // the source rectangle in the background
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    float depth = 0;
    int32_t id = 0;
    float xscale = 1;
    float yscale = 1;
    uint32_t blend = 0xFFFFFF;
    float alpha = 1;
    bool visible = true;
};

// The records of a ROOM chunk entry, read out of the file and checked at load. Copies of a room
// share its record; run-time additions to a stored room's lists go here.
struct RoomBackgroundRecord {
    int32_t visible = 0, foreground = 0, index = 0, x = 0, y = 0, htiled = 0, vtiled = 0, hspeed = 0,
            vspeed = 0, stretch = 0;
};
struct RoomViewRecord {
    int32_t enabled = 0, xview = 0, yview = 0, wview = 0, hview = 0, xport = 0, yport = 0, wport = 0,
            hport = 0, hborder = 0, vborder = 0, hspeed = 0, vspeed = 0, objectFollowed = 0;
};
struct RoomInstanceRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t objectIndex = -1; // negative: no instance
    int32_t id = 0;
    int32_t codeIndex = -1;         // builds with code indices
    std::unique_ptr<char[]> source; // source builds; null for none
    float xscale = 1;
    float yscale = 1;
    uint32_t colour = 0xFFFFFFFF; // low 24 bits blend, top byte alpha x 255
    float rotation = 0;
    std::unique_ptr<CCode> code; // resolved once, by Room_Prepare
};
struct RoomTileRecord {
    int32_t x = 0, y = 0, background = 0, left = 0, top = 0, width = 0, height = 0, depth = 0, id = 0;
    float xscale = 1;
    float yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
};
struct RoomRecord {
    RoomRecord();
    ~RoomRecord();
    RoomRecord(const RoomRecord &) = delete;
    RoomRecord &operator=(const RoomRecord &) = delete;
    void RetireInstanceCodes(); // into Room_RetiredCodes

    std::string name;
    std::unique_ptr<char[]> caption; // null for none
    int32_t width = 0;
    int32_t height = 0;
    int32_t speed = 0;
    uint32_t persistent = 0;
    uint32_t colour = 0;
    uint32_t showColour = 0;
    int32_t codeIndex = -1;         // builds with code indices
    std::unique_ptr<char[]> source; // source builds; null for none
    uint32_t flags = 0;
    uint32_t physicsEnabled = 0;
    float gravityX = 0;
    float gravityY = 0;
    float pixelsToMetres = 0;
    std::vector<RoomBackgroundRecord> backgrounds;
    std::vector<RoomViewRecord> views;
    bool hasInstanceList = true; // Room_InstanceClear takes the list away
    std::vector<RoomInstanceRecord> instances;
    std::vector<RoomTileRecord> tiles;
    std::unique_ptr<CCode> code; // the room's creation code, resolved by Room_Prepare
};

// Code objects of records that were dropped or cleared, kept until Room_Free: instances made from
// a record keep pointers to its codes.
extern std::vector<std::unique_ptr<CCode>> Room_RetiredCodes;

class CRoom {
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom &) = delete;
    CRoom &operator=(const CRoom &) = delete;

    // Defaults; both instance lists deleted, no record, code, physics, start list or tiles.
    void Clear();
    void SetName(const char *text);
    void SetCaption(const char *text);
    void SetCode(const char *text);
    // One ROOM record; throws CFormError when it leaves the chunk.
    void LoadFromChunk(const CFormView &records, uint32_t record);
    // This room becomes a working copy of source: with the record flag its instances and tiles
    // are built from the record, without it the live tiles are copied; then source's instances
    // are carried over.
    void CopyFrom(const CRoom *source, bool fromRecord);
    void CreateEmptyRecord();

    CInstance *AddInstance(float x, float y, int objectIndex);
    void DeleteInstance(CInstance *instance);
    void RemoveDeleted();
    void UpdateActivation();
    void DeleteAllInstances();
    void DeleteAllDeactivated();
    void ScrollBackgrounds();

    // Room_Tile.cpp: positions in the tile array; -1 for none.
    int FindTileIndex(int id);
    int FindTile(float x, float y, bool foreground);
    int FindTileLayer(float depth, float x, float y);
    int AddTile(const RoomTile &tile);
    void DeleteTile(int index);
    void DeleteTileAt(float x, float y, bool foreground);
    void DeleteTileLayer(float depth);
    void DeleteTileLayerAt(float depth, float x, float y);
    void HideTileLayer(float depth);
    void ShowTileLayer(float depth);
    void ShiftTileLayer(float depth, float dx, float dy);
    void SetTileLayerDepth(float oldDepth, float newDepth);
    void SortTiles();
    void ClearTiles(); // no tiles, no array, cache -1

    const std::string &Name() const { return name; }

    int32_t lastTile = -1; // the tile lookups' cache
    std::string caption;
    int32_t speed = 30;
    int32_t width = 640;
    int32_t height = 480;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    std::array<RoomBackground, kRoomBackgroundCount> backgrounds;
    bool viewsEnabled = false;
    bool secondFlag = false; // flag bit 1 of the record: room drawing clears to the window colour first
    std::array<RoomView, kRoomViewCount> views;
    std::string codeText;  // the source text in source builds
    CCode *code = nullptr; // the record's; not owned
    bool physicsEnabled = false;
    int32_t gravityX = 0;
    int32_t gravityY = 0;
    float pixelsToMetres = 0;
    CActiveList active;
    CActiveList deactivated;
    std::vector<int32_t> startList; // ids of the instances made from the record, in record order
    std::shared_ptr<RoomRecord> record;
    CPhysicsWorld *world = nullptr; // owned
    std::vector<RoomTile> tiles;
    std::string name;

private:
    void DeleteList(CActiveList &list);
    void DeleteWorld();
    template <typename Match> void RemoveTiles(Match &&match);
};
