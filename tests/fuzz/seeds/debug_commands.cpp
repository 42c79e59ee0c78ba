// Writes the seed corpus of fuzz_debug_commands: single commands and batches of every kind.
#include "SeedFolder.h"
#include "remotedebug/DebugClient.h"

using namespace debugclient;

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;
    for (uint32_t command = 1; command <= 12; ++command)
        seeds.Add(Command(command));
    // Breakpoints in the fuzz target's code (handle 0x10000): set, set again, removed.
    seeds.Add(Join({Command(8, 0x10000, 1), Command(8, 0x10008, 1), Command(8, 0x10000, 0)}));
    seeds.Add(Join({Command(3), Command(10), Command(5), Command(6), Command(4), Command(1)}));
    std::vector<uint8_t> watches;
    PutU32(watches, 1);
    PutString(watches, "global.g + 1");
    PutU32(watches, 2);
    PutString(watches, "global.arr");
    PutU32(watches, 3);
    PutString(watches, "1+");
    seeds.Add(ListCommand(9, 3, watches));
    std::vector<uint8_t> ids;
    PutU32(ids, 100000);
    PutU32(ids, 0);
    seeds.Add(ListCommand(7, 2, ids));
    std::vector<uint8_t> arrays;
    PutU32(arrays, 1);
    PutU32(arrays, 2);
    seeds.Add(Join({ListCommand(9, 3, watches), ListCommand(11, 2, arrays), Command(2)}));
    return 0;
}
