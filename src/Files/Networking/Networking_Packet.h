// The wire format of script networking (every word 32-bit little-endian) and the cutter that
// splits received bytes into the pieces handed to scripts or to the debugger.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr char kNetworkGreeting[] = "VT:Tarvik-Connect"; // sent with its NUL: 18 bytes
constexpr int kNetworkGreetingSize = sizeof kNetworkGreeting;
constexpr char kNetworkRefusal[] = "VT:BYE"; // sent without a NUL
constexpr int kNetworkRefusalSize = sizeof kNetworkRefusal - 1;

constexpr uint32_t kHandshakeWord0 = 0xCAFEBABE; // client to server, 16 bytes; word 3 ignored
constexpr uint32_t kHandshakeWord1 = 0xDEADB00B;
constexpr uint32_t kHandshakeSize = 16;
constexpr uint32_t kConfirmWord0 = 0xDEAFBEAD; // server to client, 12 bytes
constexpr uint32_t kConfirmWord1 = 0xF00DBEEB;
constexpr uint32_t kConfirmSize = 12;
constexpr uint32_t kPacketMagic = 0xDEADC0DE; // then 12, then the payload length N
constexpr uint32_t kPacketHeaderSize = 12;
constexpr uint32_t kDebugMagic = 0xBE11C0DE; // then 44, then the command number
constexpr uint32_t kDebugCommandSize = 44;

// Decided: a header announcing more than this is a broken or hostile peer, and its connection
// is dropped rather than buffering toward it.
constexpr uint32_t kMaxPacketPayload = 64u << 20;

inline uint32_t Packet_Word(const uint8_t *p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w; // the wire and this machine are both little-endian
}
inline void Packet_PutWord(uint8_t *p, uint32_t w) {
    std::memcpy(p, &w, 4);
}

enum class PieceKind : uint8_t { Packet, Raw, DebugCommand };

// One piece: `data`/`size` is what is handed on (a packet's payload, a raw run, a whole debugger
// command); `span` is how far the cut advances.
struct Piece {
    PieceKind kind;
    uint32_t data; // offset in the batch
    uint32_t size;
    uint32_t span;
};

enum class CutResult : uint8_t {
    Piece,    // *piece is filled
    End,      // nothing left to hand on (the rest of the batch, if any, is dropped)
    NeedMore, // the rest starts a piece that is not complete yet: keep it for the next read
    Invalid,  // the rest can never form a piece: the connection is broken
};

struct PacketCutOptions {
    // A stream that carries packets keeps a piece split across reads for the next one; without
    // it (raw connections, datagrams) every batch is cut on its own and a piece that does not
    // fit is handed on as raw bytes.
    bool reassemble = false;
    bool debuggerClient = false; // debugger commands are recognised
    // Bytes at the front of the batch that an earlier read left waiting for the rest of a piece.
    // Raw data runs to the end of what arrived together, so a raw run that starts among them
    // ends where they end and what follows is cut on its own.
    size_t held = 0;
};

// The next piece of data[at, count).
CutResult Packet_Cut(const uint8_t *data, size_t count, size_t at, const PacketCutOptions &options,
                     Piece *piece);
