// Writes the seed corpus of fuzz_packet_cutter: packet streams, debugger commands, raw bytes and
// broken headers, split into batches at telling places.
#include "SeedFolder.h"

#include "Files/Networking/Networking_Packet.h"

#include <string>
#include <vector>

namespace {

std::string Words(std::initializer_list<uint32_t> words, const std::string &tail = "") {
    std::string out;
    for (uint32_t w : words)
        out.append(reinterpret_cast<const char *>(&w), 4);
    return out + tail;
}

std::string Packet(const std::string &payload) {
    return Words({kPacketMagic, kPacketHeaderSize, uint32_t(payload.size())}, payload);
}

// The options byte, then the stream cut into batches of at most `step` bytes (the format holds
// at most 255 a batch).
std::string Seed(uint8_t options, const std::string &stream, size_t step) {
    std::string out(1, char(options));
    for (size_t at = 0; at < stream.size(); at += step) {
        const std::string batch = stream.substr(at, step);
        out += char(batch.size());
        out += batch;
    }
    return out;
}

void WriteSeeds(SeedFolder &corpus) {
    const std::string packets = Packet("hello") + Packet("") + Packet(std::string(100, 'p'));
    const std::string command = Words({kDebugMagic, kDebugCommandSize, 1}, std::string(32, '\0'));
    const std::string longCommand = Words({kDebugMagic, kDebugCommandSize, 9, 28}, Words({1, 7}, "abcd"));
    const std::vector<std::string> streams = {
        packets,
        packets + "raw tail",
        "raw first" + packets,
        command + longCommand + Packet("after"),
        Words({kPacketMagic, kPacketHeaderSize, 0x80000000u}, "abc"),
        Words({kPacketMagic}, "\x0c"),
        Words({kDebugMagic, kDebugCommandSize, 7, 8}),
        std::string("\xDE\xC0", 2) + packets, // the start of a header that is not one
    };
    for (const std::string &stream : streams)
        for (uint8_t options : {0, 1, 3})
            for (size_t step : {size_t(255), size_t(7), size_t(1)})
                corpus.Add(Seed(options, stream, step));
}

} // namespace

int main(int argc, char **argv) {
    return SeedFolder_Main(argc, argv, WriteSeeds);
}
