// An asynchronous event's map, copied while it still exists: the request tests and the dialog
// tests read what their events carried after the maps are gone.
#pragma once

#include "Files/Code/Code_Main.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"

#include <cstdint>
#include <map>
#include <string>

// A map value as the event saw it.
struct EventMapValue {
    bool isString = false;
    double real = 0;
    std::string text;
};
using EventEntries = std::map<std::string, EventMapValue>;

inline EventEntries CopyEventMap(int32_t index) {
    EventEntries entries;
    const CDS_Map *map = DS_GetMapTable().Get(index);
    if (map == nullptr)
        return entries;
    for (const ScriptValue *key = map->FindFirst(); key != nullptr; key = map->FindNext(*key)) {
        const ScriptValue &v = map->Find(*key)->value;
        entries[ScriptValue_Chars(*key)] = {ScriptValue_Kind(v) == kKindString, v.real, ScriptValue_Chars(v)};
    }
    return entries;
}

// An event's values, read back by key; a missing key or one of the other kind reads as a marker.
struct EventValues {
    EventEntries values;

    double Real(const char *key) const {
        auto it = values.find(key);
        return it != values.end() && !it->second.isString ? it->second.real : -12345;
    }
    std::string Text(const char *key) const {
        auto it = values.find(key);
        return it != values.end() && it->second.isString ? it->second.text : "<not a string>";
    }
};
