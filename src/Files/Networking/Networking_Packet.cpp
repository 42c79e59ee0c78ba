// Cutting received bytes into packets, debugger commands and raw runs.
#include "Files/Networking/Networking_Packet.h"

#include <algorithm>

namespace {

// Compared over only as many bytes as remain, so a packet header split across reads waits for the
// next read instead of being handed on as raw bytes.
constexpr uint8_t kPacketHeaderStart[8] = {0xDE, 0xC0, 0xAD, 0xDE, 12, 0, 0, 0};
constexpr uint8_t kDebugHeaderStart[8] = {0xDE, 0xC0, 0x11, 0xBE, 44, 0, 0, 0};

bool IsLongCommand(uint32_t command) { // its fourth word is the message's whole length
    return command == 7 || command == 9 || command == 11;
}

} // namespace

// Tries a debugger command first (only when options.debuggerClient is set), then a packet, and
// otherwise a raw run; the caller moves on by piece.span.
CutResult Packet_Cut(const uint8_t *data, size_t count, size_t at, const PacketCutOptions &options,
                     Piece *piece) {
    if (at >= count)
        return CutResult::End;
    const uint8_t *p = data + at;
    const size_t rest = count - at;
    // Without reassembly, a piece that is cut short ends the batch, and its bytes are dropped.
    const CutResult incomplete = options.reassemble ? CutResult::NeedMore : CutResult::End;
    auto raw = [&] {
        // Example: with held 10, count 50 and at 4, span is 6, so the raw run stops where the held
        // bytes end; from at 10 onward it takes the whole rest.
        const size_t span = at < options.held ? std::min(options.held, count) - at : rest;
        *piece = {PieceKind::Raw, uint32_t(at), uint32_t(span), uint32_t(span)};
        return CutResult::Piece;
    };

    if (options.debuggerClient && rest >= 8 && Packet_Word(p) == kDebugMagic &&
        Packet_Word(p + 4) == kDebugCommandSize) {
        if (rest < 12)
            return incomplete;
        uint32_t length = kDebugCommandSize;
        if (IsLongCommand(Packet_Word(p + 8))) {
            if (rest < 16)
                return incomplete;
            length = Packet_Word(p + 12);
            // A zero length ends the batch in both modes rather than counting as invalid.
            if (length == 0)
                return CutResult::End;
            // A length under 16 cannot cover the four words already read.
            if (length < 16 || length > kMaxPacketPayload)
                return options.reassemble ? CutResult::Invalid : CutResult::End;
        }
        if (length > rest)
            return incomplete;
        *piece = {PieceKind::DebugCommand, uint32_t(at), length, length};
        return CutResult::Piece;
    }

    if (rest >= 8 && Packet_Word(p) == kPacketMagic && Packet_Word(p + 4) == kPacketHeaderSize) {
        if (rest < kPacketHeaderSize)
            return options.reassemble ? CutResult::NeedMore : raw();
        const uint32_t payload = Packet_Word(p + 8);
        if (payload > kMaxPacketPayload)
            return options.reassemble ? CutResult::Invalid : raw();
        if (kPacketHeaderSize + size_t(payload) > rest)
            return options.reassemble ? CutResult::NeedMore : raw();
        *piece = {PieceKind::Packet, uint32_t(at + kPacketHeaderSize), payload, kPacketHeaderSize + payload};
        // Example: a payload of 20 gives data at + 12, size 20 and span 32.
        return CutResult::Piece;
    }

    // The first bytes of a header: wait for the rest before deciding.
    if (options.reassemble && rest < 8 &&
        (std::memcmp(p, kPacketHeaderStart, rest) == 0 ||
         (options.debuggerClient && std::memcmp(p, kDebugHeaderStart, rest) == 0)))
        return CutResult::NeedMore;
    return raw();
}
