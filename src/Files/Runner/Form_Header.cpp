// Reading the game header in both passes.
#include "Files/Runner/Form_Header.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Option/Options_Main.h"
#include "Files/Runner/Form_Main.h"

#include <cstring>

// Filled in two steps: Form_ReadHeaderInfo in the first pass, then Form_ReadHeader in the second.
// Any field that the data version does not reach keeps its default from GameHeader.
GameHeader Form_Header;

namespace {

// Field offsets in the header payload.
constexpr uint32_t kDebuggerDisabled = 0;
constexpr uint32_t kDataVersion = 1;
constexpr uint32_t kFileName = 4;
constexpr uint32_t kConfigName = 8;
constexpr uint32_t kLastInstanceId = 12;
constexpr uint32_t kLastTileId = 16;
constexpr uint32_t kGameId = 20;
constexpr uint32_t kKeptWords = 24;
constexpr uint32_t kGameName = 40;
constexpr uint32_t kWindowWidth = 60;
constexpr uint32_t kWindowHeight = 64;
constexpr uint32_t kInfoFlags = 68;
constexpr uint32_t kSystemBytes = 72;
constexpr uint32_t kDisplayName = 100;
constexpr uint32_t kKeptValue = 104;
constexpr uint32_t kOptionBits = 112;
constexpr uint32_t kSteamAppId = 120;

// Reads fields at payload offsets, inside the payload only.
class CHeaderFields {
public:
    // The payload view confines every read to the chunk, so a field beyond it throws CFormError.
    // Field offsets are added to chunk.offset: with the chunk at 1000, kGameId is read at 1020.
    CHeaderFields(const CFormView &file, const FormChunk &chunk)
        : m_payload(file.Payload(chunk)), m_at(chunk.offset) {}
    uint8_t U8(uint32_t field) const { return m_payload.U8(m_at + field); }
    uint32_t U32(uint32_t field) const { return m_payload.U32(m_at + field); }
    int32_t I32(uint32_t field) const { return m_payload.I32(m_at + field); }
    uint64_t U64(uint32_t field) const { return m_payload.U64(m_at + field); }
    // The reference word must lie inside the payload, but the string it names may lie anywhere in
    // the file. A zero reference gives null.
    const char *String(uint32_t field) const { return m_payload.String(U32(field)); }
    const uint8_t *Bytes(uint32_t field, uint32_t length) const {
        return m_payload.Bytes(m_at + field, length);
    }
    void Require(uint32_t field, uint64_t length) const {
        m_payload.Require(m_at + field, length, "room order");
    }

private:
    CFormView m_payload;
    uint64_t m_at;
};

// Below data version 8 the header has no window fields, so 800x480 and the info flags 2 stay. Both
// passes call this and write the same values.
void ReadWindow(const CHeaderFields &fields, GameHeader &header) {
    if (header.dataVersion < 8)
        return;
    header.windowWidth = fields.I32(kWindowWidth);
    header.windowHeight = fields.I32(kWindowHeight);
    header.infoFlags = fields.U32(kInfoFlags);
}

} // namespace

// Offsets are relative to the payload start. For example, data version 12 gives the count at 120
// and the list at 124.
HeaderRoomOrderAt Form_RoomOrderPosition(uint8_t dataVersion) {
    // Up to 7 and from 14 on these positions overlap other fields of the header (the kept words
    // and the game name; the display name and the version-gated values); the file format says so.
    if (dataVersion <= 7)
        return {36, 40};
    if (dataVersion <= 9)
        return {100, 104};
    switch (dataVersion) {
    case 10:
        return {104, 108};
    case 11:
        return {112, 116};
    case 12:
        return {120, 124};
    case 13:
        return {124, 128};
    // Only data version 14 and later reach this case, because 8 and 9 returned above.
    default:
        return {100, 104};
    }
}

void Form_ReadHeaderInfo(const CFormView &file, const FormChunk &chunk) {
    CHeaderFields fields(file, chunk);
    GameHeader &header = Form_Header;
    header.debuggerDisabled = fields.U8(kDebuggerDisabled);
    header.dataVersion = fields.U8(kDataVersion);
    header.fileName = fields.String(kFileName);
    header.configName = fields.String(kConfigName);
    const char *gameName = fields.String(kGameName);
    // A zero reference yields null, and the empty name keeps c_str() valid for
    // LoadSave_SetGameName.
    header.gameName = gameName ? gameName : "";
    LoadSave_SetGameName(header.gameName.c_str()); // the file layer makes it one safe folder name
    header.gameId = fields.U32(kGameId);
    ReadWindow(fields, header);
    // The bit test binds before &&. Nothing here sets Run_ExternalCallsForbidden back to false.
    if (header.infoFlags & HEADER_INFO_STEAM && header.dataVersion >= 8)
        Run_ExternalCallsForbidden = true;
    if (header.dataVersion >= 10)
        header.displayName = fields.String(kDisplayName);
    if (header.dataVersion >= 11)
        header.keptValue = fields.U64(kKeptValue);
    // Before data version 12 every option bit reads as set.
    header.optionBits = header.dataVersion >= 12 ? fields.U64(kOptionBits) : ~uint64_t(0);
    if (header.dataVersion >= 13)
        header.steamAppId = fields.I32(kSteamAppId);
    // This comes after every read, so a read that throws leaves the format level untouched.
    Form_SetFormatLevel(800);
}

// Rereads the data version and game id, but not the strings the first pass kept.
void Form_ReadHeader(const CFormView &file, const FormChunk &chunk) {
    CHeaderFields fields(file, chunk);
    GameHeader &header = Form_Header;
    header.dataVersion = fields.U8(kDataVersion);
    header.gameId = fields.U32(kGameId);
    for (uint32_t i = 0; i < 4; i++)
        header.keptWords[i] = fields.U32(kKeptWords + 4 * i);
    header.lastInstanceId = fields.U32(kLastInstanceId);
    header.lastTileId = fields.U32(kLastTileId);
    ReadWindow(fields, header);
    // Bytes checks that all 24 bytes lie in the payload before the copy.
    std::memcpy(header.systemBytes, fields.Bytes(kSystemBytes, sizeof header.systemBytes),
                sizeof header.systemBytes);

    HeaderRoomOrderAt at = Form_RoomOrderPosition(header.dataVersion);
    // With data version 10 the count is at 104. A count of 3 then reads entries at 108, 112 and
    // 116.
    uint32_t count = fields.U32(at.count);
    // The count times 4 is computed in 64 bits, so even a count of 0xFFFFFFFF cannot wrap before
    // the check.
    fields.Require(at.list, uint64_t(count) * 4); // before anything is allocated for it
    header.roomOrder.resize(count);
    for (uint32_t i = 0; i < count; i++)
        header.roomOrder[i] = fields.I32(at.list + 4 * i);
}
