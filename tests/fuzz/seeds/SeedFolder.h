// Shared by the seed writers: each writes the seed corpus of its fuzz target into the folder
// named on its command line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

class SeedFolder {
public:
    // The folder from the command line; false (with a usage line) when there is none.
    bool Open(int argc, char **argv) {
        if (argc < 2) {
            std::fprintf(stderr, "usage: %s <corpus folder>\n", argc > 0 ? argv[0] : "seeds");
            return false;
        }
        m_folder = argv[1];
        return true;
    }
    void Add(const void *data, size_t size) {
        std::ofstream out(m_folder + "/seed-" + std::to_string(m_count++), std::ios::binary);
        out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    void Add(const std::vector<uint8_t> &bytes) { Add(bytes.data(), bytes.size()); }
    void Add(const std::string &text) { Add(text.data(), text.size()); }
    // The first byte picks the reader of a target that has several.
    void Add(uint8_t selector, const std::string &text) { Add(std::string(1, char(selector)) + text); }

private:
    std::string m_folder;
    int m_count = 0;
};

// The whole program of a seed writer that needs nothing but its folder: 2 without one.
inline int SeedFolder_Main(int argc, char **argv, void (*write)(SeedFolder &)) {
    SeedFolder seeds;
    if (!seeds.Open(argc, argv))
        return 2;
    write(seeds);
    return 0;
}
