// Fuzz target: json_decode of any text (HTTP answers, files, peers), then json_encode of the
// tree it made.
#include "Files/Function/Function_Json.h"
#include "Files/Support/Support_Data_Structures.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A script string ends at its first NUL, as this text does.
    std::string text(reinterpret_cast<const char *>(data), size);
    int32_t map = Json_Decode(text.c_str());
    if (map >= 0) {
        std::string json;
        Json_Encode(map, json);
    }
    DS_FreeAll();
    return 0;
}
