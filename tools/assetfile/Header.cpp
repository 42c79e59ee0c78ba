// The header and options chunk writers.
#include "assetfile/Header.h"

namespace assetfile {

namespace {

// Where the room order's count lies, by data version; its entries follow it.
size_t RoomOrderAt(uint8_t dataVersion) {
    // Up to version 7 the count lands at 36, which is keptWords[3]. The default 100 covers 8, 9
    // and every version from 14 on.
    if (dataVersion <= 7)
        return 36;
    switch (dataVersion) {
    case 10:
        return 104;
    case 11:
        return 112;
    case 12:
        return 120;
    case 13:
        return 124;
    default:
        return 100;
    }
}

} // namespace

CChunkWriter &WriteHeader(CChunkWriter &chunk, const HeaderFields &fields) {
    // All offsets are relative to the record's start. `at` seeks there before each group of
    // fields.
    size_t base = chunk.Position();
    auto at = [&](size_t offset) -> CChunkWriter & { return chunk.At(base + offset); };
    // The U16(0) pads the first group to the fileName reference at 4.
    at(0).U8(fields.debuggerDisabled).U8(fields.dataVersion).U16(0);
    at(4).Str(fields.fileName).Str(fields.configName);
    at(12).U32(fields.lastInstanceId).U32(fields.lastTileId).U32(fields.gameId);
    for (uint32_t word : fields.keptWords)
        chunk.U32(word);
    // Sixteen zero bytes fill from 44 up to the window fields at 60.
    at(40).Str(fields.gameName).Zeros(16);
    if (fields.dataVersion >= 8)
        at(60).I32(fields.windowWidth).I32(fields.windowHeight).U32(fields.infoFlags);
    // Twenty-four system bytes occupy 72 to 96, and the zero word ends at 100.
    at(72).Bytes(fields.systemBytes.data(), fields.systemBytes.size()).U32(0);
    if (fields.dataVersion >= 10)
        at(100).Str(fields.displayName);
    if (fields.dataVersion >= 11)
        at(104).U64(fields.keptValue);
    if (fields.dataVersion >= 12)
        at(112).U64(fields.optionBits);
    if (fields.dataVersion >= 13)
        at(120).I32(fields.steamAppId);

    // Written last, so it overwrites any field already at its offset. At version 14, for example,
    // it replaces displayName at 100.
    at(RoomOrderAt(fields.dataVersion)).U32(uint32_t(fields.roomOrder.size()));
    for (int32_t room : fields.roomOrder)
        chunk.I32(room);
    return chunk.At(chunk.Size());
}

CChunkWriter &WriteOptions(CChunkWriter &chunk, const OptionsFields &fields) {
    // Only words 0 to 34 are written. The constants count takes the 36th word's slot, so words[35]
    // never reaches the file.
    for (size_t i = 0; i < 35; i++)
        chunk.U32(fields.words[i]);
    chunk.U32(uint32_t(fields.constants.size()));
    for (const auto &[name, value] : fields.constants)
        chunk.Str(name).Str(value);
    return chunk;
}

} // namespace assetfile
