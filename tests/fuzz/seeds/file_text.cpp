// Writes the seed corpus of fuzz_file_text: the first byte picks the readers, the rest is a text
// file with the shapes the readers tell apart (numbers, line ends, byte-order marks, no end).
#include "SeedFolder.h"

#include <string>

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;
    const std::string texts[] = {
        "hello\nworld\n",
        "1.5 2e3 -7\n0x10 .5 -.25e-2\n",
        "\xEF\xBB\xBFwith a byte-order mark\r\nsecond line\r\n",
        "no line end at all",
        "\n\n\r\n\r",
        "12abc 3.0.0 +4 - 5 e7\n",
        std::string("nul\0inside\nline", 15),
    };
    for (uint8_t plan : {0x00, 0x1B, 0x4E, 0xE4, 0xFF})
        for (const std::string &text : texts)
            seeds.Add(plan, text);
    return 0;
}
