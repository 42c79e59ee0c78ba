// The json_* builtins on json-c: a ds_map tree (maps and lists named by marked reals) becomes
// a JSON object, and JSON text becomes new maps and lists.
#include "Files/Function/Function_Json.h"
#include "Files/Function/Function_File_Builtins.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/RealConvert.h"

#include <json-c/json.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace {

struct JsonPut {
    void operator()(json_object *object) const { json_object_put(object); }
};
using JsonObject = std::unique_ptr<json_object, JsonPut>;

// Decided: a tree deeper than this is refused rather than risk the stack, here and in
// json-c's printing, which recurses too. json_decode never makes one deeper than 32.
constexpr int kMaxEncodeDepth = 1000;

constexpr const char *kContainsItself = "json_encode: the data contains itself";
constexpr const char *kTooDeep = "json_encode: the data is nested too deeply";

// Builds the json-c tree. A map, list or array that is already open further up the tree
// would make it endless, so the walk stops there with an error instead.
class Encoder {
public:
    JsonObject Map(const CDS_Map &map) {
        if (!Enter(&map))
            return nullptr;
        JsonObject object(json_object_new_object());
        for (const ScriptValue *key = map.FindFirst(); key != nullptr; key = map.FindNext(*key)) {
            JsonObject value = Value(map.Find(*key)->value);
            if (m_error != nullptr)
                break;
            json_object_object_add(object.get(), KeyText(*key).c_str(), value.release());
        }
        return Leave(&map, std::move(object));
    }

    const char *Error() const { return m_error; }

private:
    // A string key as it is; any other is its real truncated, in decimal.
    static std::string KeyText(const ScriptValue &key) {
        if (ScriptValue_Kind(key) == kKindString)
            return ScriptValue_Chars(key);
        return std::to_string(Real_TruncInt32(key.real));
    }

    // Null stands for JSON null; check Error() to tell it from a failure.
    JsonObject Value(const ScriptValue &v) {
        uint32_t mark = DS_ValueMark(v);
        if ((mark & kDSMarkMap) != 0) {
            const CDS_Map *map = DS_GetMapTable().Get(Real_RoundInt32(v.real));
            return map != nullptr ? Map(*map) : nullptr;
        }
        if ((mark & kDSMarkList) != 0) {
            const CDS_List *list = DS_GetListTable().Get(Real_RoundInt32(v.real));
            return list != nullptr ? List(*list) : nullptr;
        }
        switch (ScriptValue_Kind(v)) {
        case kKindReal:
            return JsonObject(json_object_new_double(v.real));
        case kKindString:
            return JsonObject(json_object_new_string(ScriptValue_Chars(v)));
        case kKindArray:
            return Array(v.array);
        default:
            return nullptr;
        }
    }

    JsonObject List(const CDS_List &list) {
        if (!Enter(&list))
            return nullptr;
        JsonObject out(json_object_new_array());
        for (int32_t i = 0; i < list.Size() && m_error == nullptr; ++i)
            Append(out.get(), list.Items()[i]);
        return Leave(&list, std::move(out));
    }

    // Every element, row after row, in one flat JSON array.
    JsonObject Array(const ScriptArray *array) {
        if (array == nullptr)
            return JsonObject(json_object_new_array());
        if (!Enter(array))
            return nullptr;
        JsonObject out(json_object_new_array());
        for (int32_t r = 0; r < array->rowCount; ++r) {
            const ScriptArrayRow &row = array->rows[r];
            for (int32_t c = 0; c < row.length && m_error == nullptr; ++c)
                Append(out.get(), row.items[c]);
        }
        return Leave(array, std::move(out));
    }

    void Append(json_object *array, const ScriptValue &item) {
        JsonObject value = Value(item);
        if (m_error == nullptr)
            json_object_array_add(array, value.release());
    }

    bool Enter(const void *container) {
        if (m_open.size() >= kMaxEncodeDepth)
            m_error = kTooDeep;
        else if (!m_open.insert(container).second)
            m_error = kContainsItself;
        return m_error == nullptr;
    }

    JsonObject Leave(const void *container, JsonObject built) {
        m_open.erase(container);
        return m_error == nullptr ? std::move(built) : nullptr;
    }

    std::unordered_set<const void *> m_open; // the containers from the top down to here
    const char *m_error = nullptr;
};

ScriptValue Marked(int32_t index, uint32_t mark) {
    ScriptValue v = ScriptValue_MakeReal(index);
    v.kind |= mark;
    return v;
}

int32_t DecodeObject(json_object *object);
int32_t DecodeArray(json_object *array);

// A value as maps and lists hold it; the caller frees it after adding a copy.
ScriptValue Decode(json_object *item) {
    ScriptValue v;
    switch (json_object_get_type(item)) {
    case json_type_object:
        return Marked(DecodeObject(item), kDSMarkMap);
    case json_type_array:
        return Marked(DecodeArray(item), kDSMarkList);
    case json_type_boolean:
        v.real = json_object_get_boolean(item) ? 1 : 0;
        break;
    case json_type_double:
    case json_type_int:
        v.real = json_object_get_double(item);
        break;
    case json_type_string:
        ScriptValue_SetString(v, json_object_get_string(item),
                              static_cast<size_t>(json_object_get_string_len(item)));
        break;
    default: // null
        break;
    }
    return v;
}

// The map takes its index before its members make theirs, so indices run from the top down.
int32_t DecodeObject(json_object *object) {
    auto *map = new CDS_Map();
    int32_t index = DS_GetMapTable().Add(map);
    json_object_object_foreach(object, name, item) {
        ScriptValue key;
        key.kind = kKindString;
        key.string = name; // borrowed: Add copies it
        ScriptValue value = Decode(item);
        map->Add(key, value);
        ScriptValue_Free(&value);
    }
    return index;
}

int32_t DecodeArray(json_object *array) {
    auto *list = new CDS_List();
    int32_t index = DS_GetListTable().Add(list);
    size_t count = json_object_array_length(array);
    for (size_t i = 0; i < count; ++i) {
        ScriptValue value = Decode(json_object_array_get_idx(array, i));
        list->Add(value);
        ScriptValue_Free(&value);
    }
    return index;
}

// The objects of the tree, counting no further than limit + 1.
int CountObjects(json_object *item, int limit) {
    int count = 0;
    if (json_object_is_type(item, json_type_object)) {
        ++count;
        json_object_object_foreach(item, name, member) {
            (void)name;
            if (count > limit)
                break;
            count += CountObjects(member, limit - count);
        }
    } else if (json_object_is_type(item, json_type_array)) {
        size_t length = json_object_array_length(item);
        for (size_t i = 0; i < length && count <= limit; ++i)
            count += CountObjects(json_object_array_get_idx(item, i), limit - count);
    }
    return count;
}

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string AsString(const char *text) {
    return std::string("{ \"default\" : \"") + text + "\" }";
}

} // namespace

void F_JsonEncode(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    std::string text;
    if (ScriptValue_Kind(args[0]) == kKindReal)
        Json_Encode(Real_TruncInt32(args[0].real), text);
    ScriptValue_SetString(result, text.c_str(), text.size());
}

// A real becomes the string of its value with two decimals under "default".
void F_JsonDecode(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const ScriptValue &arg = args[0];
    int32_t index = -1;
    if (ScriptValue_Kind(arg) == kKindReal) {
        char number[400]; // the longest double in fixed notation with two decimals takes 312
        auto written =
            std::to_chars(number, number + sizeof number - 1, arg.real, std::chars_format::fixed, 2);
        *written.ptr = '\0';
        index = Json_Decode(AsString(number).c_str());
    } else if (ScriptValue_Kind(arg) == kKindString) {
        index = Json_Decode(ScriptValue_Chars(arg));
    }
    // Decided: an array is no text and decodes to nothing.
    ScriptValue_SetReal(result, index);
}

bool Json_Encode(int32_t map, std::string &text) {
    text.clear();
    const CDS_Map *top = DS_GetMapTable().Get(map);
    if (top == nullptr)
        return false;
    Encoder encoder;
    JsonObject object = encoder.Map(*top);
    if (encoder.Error() != nullptr) {
        Error_Runtime(encoder.Error(), false);
        return false;
    }
    text = json_object_to_json_string(object.get());
    return true;
}

int32_t Json_Decode(const char *text) {
    // Only the ends decide how the text is wrapped; the text itself goes in as given.
    size_t first = 0;
    size_t end = std::strlen(text);
    while (first < end && IsSpace(text[first]))
        ++first;
    while (end > first && IsSpace(text[end - 1]))
        --end;
    auto enclosed = [&](char open, char close) {
        return end - first >= 2 && text[first] == open && text[end - 1] == close;
    };

    std::string wrapped;
    if (enclosed('{', '}'))
        wrapped = text;
    else if (enclosed('[', ']'))
        wrapped = std::string("{ \"default\" : ") + text + " }";
    else
        wrapped = AsString(text);
    JsonObject object(json_tokener_parse(wrapped.c_str()));
    if (object == nullptr)
        object.reset(json_tokener_parse(AsString(text).c_str()));
    if (object == nullptr || json_object_get_type(object.get()) != json_type_object)
        return -1;
    if (CountObjects(object.get(), kJsonMaxDecodedMaps) > kJsonMaxDecodedMaps) {
        DebugConsole.Output("json_decode: the text holds more than %d objects\n", kJsonMaxDecodedMaps);
        return -1;
    }
    return DecodeObject(object.get());
}
