// Writes the seed corpus of fuzz_input_playback into the folder named on the command line:
// a recording of a few steps and a saved input section.
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Run/IO_Main.h"
#include "SeedFolder.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 1;
    const std::string recording = std::string(argv[1]) + "/recording.tmp";
    IO_Init(recording.c_str(), nullptr);
    IO_Step();
    IO_Win32_KeyDown(65, false);
    IO_Win32_Char('a');
    IO_Win32_MouseMove(12, 34);
    IO_Step();
    IO_Win32_MouseDown(1);
    IO_Win32_WheelUp();
    IO_Step();
    IO_End();
    std::string bytes(1, '\0');
    if (std::FILE *file = std::fopen(recording.c_str(), "rb")) {
        char block[4096];
        for (size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
            bytes.append(block, got);
        std::fclose(file);
    }
    std::remove(recording.c_str());
    seeds.Add(bytes);

    IO_Init(nullptr, nullptr);
    VirtualKey *slot = IO_VirtualKey_Add();
    *slot = {kVirtualKeyInUse, 0, 10, 20, 30, 40, 20, 20, 0, 0, 65, 0};
    IBuffer saved(64, kBufferGrow, 1);
    IO_SaveState(saved);
    IO_End();
    seeds.Add(1, std::string(reinterpret_cast<const char *>(saved.Data()), size_t(saved.Position())));
    return 0;
}
