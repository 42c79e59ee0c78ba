// Maps that carry the results of asynchronous operations to scripts.
#include "Files/Support/DS_Map.h"

namespace {

// A string value that borrows the text: the map takes copies, so nothing here is freed.
ScriptValue Borrowed(const char *text) {
    ScriptValue v;
    v.kind = kKindString;
    v.string = const_cast<char *>(text);
    return v;
}

} // namespace

int DS_Map_CreateAsync(int n, const DS_AsyncEntry *entries) {
    auto *map = new CDS_Map();
    for (int i = 0; entries != nullptr && i < n; ++i) {
        const DS_AsyncEntry &e = entries[i];
        map->Add(Borrowed(e.key), e.text != nullptr ? Borrowed(e.text) : ScriptValue_MakeReal(e.real));
    }
    return DS_GetMapTable().Add(map);
}

// The callers pass a map they have just made; an index that names none is refused anyway.
bool DS_Map_AddReal(int map, const char *key, double real) {
    CDS_Map *target = DS_GetMapTable().Get(map);
    return target != nullptr && target->Add(Borrowed(key), ScriptValue_MakeReal(real));
}

bool DS_Map_AddString(int map, const char *key, const char *text) {
    CDS_Map *target = DS_GetMapTable().Get(map);
    return target != nullptr && target->Add(Borrowed(key), Borrowed(text));
}

DS_OwnedMap DS_Map_Own(int32_t index) {
    return {index, DS_GetMapTable().Serial(index)};
}

CDS_Map *DS_Map_GetOwned(const DS_OwnedMap &map) {
    CDS_Table<CDS_Map> &maps = DS_GetMapTable();
    return map.serial != 0 && maps.Serial(map.index) == map.serial ? maps.Get(map.index) : nullptr;
}

void DS_Map_DestroyOwned(const DS_OwnedMap &map) {
    if (DS_Map_GetOwned(map) != nullptr)
        DS_Destroy(DS_Kind::Map, map.index);
}
