// The high-score table, its file and its builtins.
#include "Files/Function/Function_HighScore.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorServices.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

using Table = std::array<HighScoreEntry, kHighScoreRanks>;

// Rank r lives at index r - 1. Only HighScore_Add keeps the table in descending score order;
// HighScore_SetEntry and a file read store whatever they are given.
Table g_table;
// Only HighScore_Add sets this flag, and every read and write clears it. So HighScore_Save skips
// changes made only by clearing or by HighScore_SetEntry.
bool g_changed = false;
HighScoreLook g_look;
HighScoreDrawHooks g_draw;
// This empty name outlives every call, so HighScore_GetName can return a reference even for a rank
// outside 1 to 10.
const std::optional<std::string> kNoName;

bool IsRank(int rank) {
    return rank >= 1 && rank <= kHighScoreRanks;
}

// Words are written little-endian: the word 88 goes out as the bytes 0x58, 0, 0, 0.
void PutWord(std::string &out, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
}

uint32_t GetWord(const uint8_t *at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

std::optional<std::string> TextArgument(const ScriptValue &v) {
    if (ScriptValue_Kind(v) != kKindString)
        return std::nullopt;
    return std::string(ScriptValue_Chars(v));
}

void ClearInput() {
    Error_Services().ClearInput();
}

} // namespace

void HighScore_SetDrawHooks(const HighScoreDrawHooks &hooks) {
    g_draw = hooks;
}

// Clearing uses the current empty-entry name, which highscore_set_strings may have replaced or
// removed; when there is none, every entry ends up nameless. The changed flag is left alone.
void HighScore_Clear() {
    for (HighScoreEntry &entry : g_table)
        entry = HighScoreEntry{g_look.nobody, 0};
}

void HighScore_ClearTable() {
    HighScore_Clear();
}

void HighScore_SetEntry(int rank, const char *name, int32_t score) {
    if (!IsRank(rank))
        return;
    g_table[rank - 1] = HighScoreEntry{std::string(name != nullptr ? name : ""), score};
}

int32_t HighScore_GetScore(int rank) {
    return IsRank(rank) ? g_table[rank - 1].score : 0;
}

const std::optional<std::string> &HighScore_GetName(int rank) {
    return IsRank(rank) ? g_table[rank - 1].name : kNoName;
}

// The loop finds the first rank whose score is strictly lower. With 500, 300, 300, 100 and six 0s,
// adding 300 stops at index 3: the 100 moves to index 4 and the last 0 falls off. A score not
// above the tenth-ranked score, such as 0 added to a cleared table, reaches index 10 and is
// dropped without marking a change.
void HighScore_Add(const char *name, int32_t score) {
    int at = 0;
    // An equal score goes below the one already there: the older entry keeps its rank.
    while (at < kHighScoreRanks && g_table[at].score >= score)
        ++at;
    if (at == kHighScoreRanks)
        return;
    // Entries move from the bottom up, so each one is copied before it is overwritten; the tenth
    // entry is the one lost.
    for (int r = kHighScoreRanks - 1; r > at; --r)
        g_table[r] = std::move(g_table[r - 1]);
    g_table[at].name = name != nullptr ? std::optional<std::string>(name) : std::nullopt;
    g_table[at].score = score;
    g_changed = true;
}

bool HighScore_Changed() {
    return g_changed;
}

HighScoreLook &HighScore_Look() {
    return g_look;
}

// The layout is "HISC", a word for the total length, then for each rank a name-length word, the
// name bytes and a score word. Ten nameless ranks give 8 + 10 * 8 = 88 bytes.
std::string HighScore_Encode() {
    std::string out = "HISC";
    PutWord(out, 0);
    for (const HighScoreEntry &entry : g_table) {
        if (!entry.name) { // whatever its score, an entry without a name is stored as 0
            PutWord(out, 0);
            PutWord(out, 0);
            continue;
        }
        // An empty name is written with length 0 followed by its score. It reads back as nameless,
        // with that score kept.
        PutWord(out, static_cast<uint32_t>(entry.name->size()));
        out += *entry.name;
        PutWord(out, static_cast<uint32_t>(entry.score));
    }
    std::string length;
    PutWord(length, static_cast<uint32_t>(out.size()));
    out.replace(4, 4, length);
    return out;
}

// Decided: the reading stays within the bytes read; a record that runs past them refuses the
// whole file and the table stays as it was. A name length over 256 ends the reading as the
// file format has it: the ranks before it are loaded, the rank it names is left without a name
// and with score 0, and the ranks after it keep what they held.
bool HighScore_ReadBytes(const uint8_t *data, size_t size) {
    // The flag is cleared first, so even refused bytes leave the table marked unchanged.
    g_changed = false;
    // The length word may be smaller than the data but not larger. The size limit works out to 8 +
    // 10 * (4 + 256 + 4) = 2648 bytes.
    if (data == nullptr || size < 8 || size > static_cast<size_t>(kHighScoreMaxFileSize) ||
        std::memcmp(data, "HISC", 4) != 0 || GetWord(data + 4) > size)
        return false;
    // The read works on a copy: a false return below discards it. Only a complete read, or a stop
    // at an over-long name, replaces g_table.
    Table table = g_table;
    size_t at = 8;
    for (HighScoreEntry &entry : table) {
        entry.name.reset();
        if (size - at < 4)
            return false;
        uint32_t length = GetWord(data + at);
        at += 4;
        if (length > static_cast<uint32_t>(kHighScoreMaxName)) {
            entry.score = 0;
            break;
        }
        // length is at most 256 here, so length + 4 cannot overflow.
        if (size - at < length + 4u)
            return false;
        if (length > 0)
            entry.name = std::string(reinterpret_cast<const char *>(data + at), length);
        at += length;
        entry.score = static_cast<int32_t>(GetWord(data + at));
        at += 4;
    }
    g_table = std::move(table);
    return true;
}

bool HighScore_Read(const char *path) {
    int32_t size = 0;
    uint8_t *data = path != nullptr ? LoadSave_LoadFile(path, &size) : nullptr;
    bool read = HighScore_ReadBytes(data, data != nullptr ? static_cast<size_t>(size) : 0);
    MemoryManager::Free(data);
    g_changed = false;
    return read;
}

bool HighScore_Write(const char *path) {
    g_changed = false;
    // The folder for the file is created first. An empty or null path, or a failure at that step,
    // refuses the write.
    if (path == nullptr || *path == '\0' || !File_CreateDirectoryForFile(path))
        return false;
    // A failed write leaves the old table on disk: the new one only replaces it once complete.
    std::string text = HighScore_Encode();
    // The table is written to a sibling named with ".new" appended, for example hiscore.dat.new,
    // and only then renamed over the target.
    std::string fresh = std::string(path) + ".new";
    if (!File_WriteWhole(fresh.c_str(), text.data(), text.size(), true) ||
        std::rename(fresh.c_str(), path) != 0) {
        std::remove(fresh.c_str());
        return false;
    }
    return true;
}

void HighScore_Load() {
    // The outcome is ignored: a missing or refused file leaves the table as it was.
    HighScore_Read(LoadSave_SavePath(kHighScoreFileName).c_str());
}

void HighScore_Save() {
    if (g_changed)
        HighScore_Write(LoadSave_SavePath(kHighScoreFileName).c_str());
}

// The table is drawn as ten rows from (x1, y1), names at the left edge and scores ending at x1 +
// width. The row height (y2 - y1) / 10 is rounded once, so with y1 = 0 and y2 = 104 each row steps
// by 10 and the last row starts at 90.
void HighScore_Draw(double x1, double y1, double x2, double y2) {
    int32_t x = Real_RoundInt32(x1);
    int32_t y = Real_RoundInt32(y1);
    int32_t width = Real_RoundInt32(x2 - x1);
    int32_t line = Real_RoundInt32((y2 - y1) / 10);
    for (const HighScoreEntry &entry : g_table) {
        char score[16];
        std::snprintf(score, sizeof score, "%d", entry.score);
        if (g_draw.drawText != nullptr) {
            g_draw.drawText(static_cast<float>(x), static_cast<float>(y),
                            entry.name ? entry.name->c_str() : "");
            // Without a width hook, each score starts at the right edge instead of ending there.
            float scoreWidth = g_draw.stringWidth != nullptr ? g_draw.stringWidth(score) : 0.0f;
            g_draw.drawText(static_cast<float>(x + width) - scoreWidth, static_cast<float>(y), score);
        }
        y += line;
    }
}

void F_HighscoreAdd(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    HighScore_Add(ScriptValue_Kind(args[0]) == kKindString ? ScriptValue_Chars(args[0]) : nullptr,
                  Real_RoundInt32(args[1].real));
    ScriptValue_SetReal(result, 0);
}

void F_HighscoreAddCurrent(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    // This always uses the name "DEFAULT" with the score from the interaction services, then
    // clears pending input.
    HighScore_Add("DEFAULT", Interaction_Services().Score());
    ClearInput();
    ScriptValue_SetReal(result, 0);
}

// Decided: a rank outside 1 to 10 has score 0 and the empty name.
void F_HighscoreValue(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    ScriptValue_SetReal(result, HighScore_GetScore(Real_RoundInt32(args[0].real)));
}

void F_HighscoreName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    const std::optional<std::string> &name = HighScore_GetName(Real_RoundInt32(args[0].real));
    ScriptValue_SetString(result, name ? name->c_str() : "");
}

void F_HighscoreClear(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    HighScore_ClearTable();
    ScriptValue_SetReal(result, 0);
}

// There is no table window: the show builtins only keep their settings.
void F_HighscoreShow(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ClearInput();
    ScriptValue_SetReal(result, 0);
}

void F_HighscoreShowExt(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    // args[0] is not read. The border counts as on from 0.5, so a value of 0.4 turns it off.
    g_look.background = Real_RoundInt32(args[1].real);
    g_look.border = args[2].real >= 0.5;
    g_look.newColour = Real_RoundInt32(args[3].real);
    g_look.otherColour = Real_RoundInt32(args[4].real);
    g_look.font = TextArgument(args[5]);
    g_look.fontSize = Real_RoundInt32(args[6].real);
    ClearInput();
    ScriptValue_SetReal(result, 0);
}

void F_HighscoreSetBackground(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    g_look.background = Real_RoundInt32(args[0].real);
    ScriptValue_SetReal(result, 0);
}

void F_HighscoreSetBorder(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    g_look.border = args[0].real >= 0.5;
    ScriptValue_SetReal(result, 0);
}

void F_HighscoreSetColors(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    g_look.backColour = Real_RoundInt32(args[0].real);
    g_look.newColour = Real_RoundInt32(args[1].real);
    g_look.otherColour = Real_RoundInt32(args[2].real);
    ScriptValue_SetReal(result, 0);
}

void F_HighscoreSetFont(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    g_look.font = TextArgument(args[0]);
    g_look.fontSize = Real_RoundInt32(args[1].real);
    DebugConsole.Output("Function F_HighscoreSetFont has no implementation.\n\n");
    ScriptValue_SetReal(result, 0);
}

void F_HighscoreSetStrings(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    g_look.caption = TextArgument(args[0]);
    // Any non-string argument leaves that text with none. A nobody of none makes the next clear
    // store nameless entries, which are saved as 0 words.
    g_look.nobody = TextArgument(args[1]);
    g_look.escape = TextArgument(args[2]);
    ScriptValue_SetReal(result, 0);
}

void F_DrawHighscore(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    HighScore_Draw(args[0].real, args[1].real, args[2].real, args[3].real);
    ScriptValue_SetReal(result, 0);
}
