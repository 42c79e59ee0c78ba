// Fuzz target: received batches cut into packets, debugger commands and raw runs, the way a
// server's connection meets them. The input's first byte picks the options (bit 0 reassemble,
// bit 1 a debugger client); then each batch is a length byte and that many bytes.
#include "Files/Networking/Networking_Packet.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Cut {
    PieceKind kind;
    std::string bytes;
    bool operator==(const Cut &) const = default;
};

// Cuts each batch after what the last one left; false when a raw run or a broken stream made
// the result depend on where the batches split.
bool CutAll(const std::vector<std::string> &batches, PacketCutOptions options, std::vector<Cut> &cuts) {
    std::string pending;
    bool exact = true;
    for (const std::string &batch : batches) {
        const std::string bytes = pending + batch;
        options.held = pending.size();
        pending.clear();
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
        size_t at = 0;
        for (;;) {
            Piece piece;
            const CutResult result = Packet_Cut(data, bytes.size(), at, options, &piece);
            if (result == CutResult::Piece) {
                // Inside the batch, advancing, and handing on no more than it spans.
                if (piece.span == 0 || at + piece.span > bytes.size() || piece.data < at ||
                    size_t(piece.data) + piece.size > at + piece.span)
                    std::abort();
                if (piece.kind == PieceKind::Packet && piece.size + kPacketHeaderSize != piece.span)
                    std::abort();
                // Raw data never runs past what arrived together: held bytes go on by themselves.
                if (piece.kind == PieceKind::Raw && at < options.held && at + piece.span != options.held)
                    std::abort();
                exact = exact && piece.kind != PieceKind::Raw;
                cuts.push_back({piece.kind, bytes.substr(piece.data, piece.size)});
                at += piece.span;
                continue;
            }
            if (result == CutResult::NeedMore) {
                if (!options.reassemble)
                    std::abort();
                pending = bytes.substr(at);
            } else if (at < bytes.size()) {
                exact = false; // the rest is dropped (End) or the connection is broken (Invalid)
                if (result == CutResult::Invalid)
                    return false;
            }
            break;
        }
    }
    return exact;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    PacketCutOptions options;
    options.reassemble = (data[0] & 1) != 0;
    options.debuggerClient = (data[0] & 2) != 0;
    std::vector<std::string> batches;
    std::string whole;
    for (size_t at = 1; at < size;) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        batches.emplace_back(reinterpret_cast<const char *>(data + at + 1), length);
        whole += batches.back();
        at += 1 + length;
    }
    std::vector<Cut> split, together;
    // Packets and commands reassembled from any split are those of the whole stream.
    if (CutAll(batches, options, split) && options.reassemble && CutAll({whole}, options, together) &&
        split != together)
        std::abort();
    return 0;
}
