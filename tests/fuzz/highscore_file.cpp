// Fuzz target: the high-score file reader, and the promise that a table it accepted is written
// out in a form that reads back to the same table.
#include "Files/Function/Function_HighScore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    HighScore_Clear();
    if (!HighScore_ReadBytes(data, size))
        return 0;
    std::string written = HighScore_Encode();
    if (written.size() > static_cast<size_t>(kHighScoreMaxFileSize))
        std::abort();
    HighScore_Clear();
    if (!HighScore_ReadBytes(reinterpret_cast<const uint8_t *>(written.data()), written.size()) ||
        HighScore_Encode() != written)
        std::abort();
    return 0;
}
