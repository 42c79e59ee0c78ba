// The high-score table: ten ranked names and scores kept for the whole run, its look, the file
// "hiscore.dat" in the save area, and the builtins that the interaction family registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct ScriptValue;
class CInstance;

constexpr int kHighScoreRanks = 10;
constexpr int32_t kHighScoreMaxName = 256;      // a longer name length in a file ends the reading
constexpr int32_t kHighScoreEmptyFileSize = 88; // "HISC", the length word, ten empty records
// No table is larger: a file of more bytes is refused without being looked at.
constexpr int32_t kHighScoreMaxFileSize = 8 + kHighScoreRanks * (4 + kHighScoreMaxName + 4);
constexpr const char *kHighScoreFileName = "hiscore.dat";

struct HighScoreEntry {
    std::optional<std::string> name; // none for an entry without one
    int32_t score = 0;
};

// How the table looks; kept for the builtins that set it, read by nothing that draws yet.
struct HighScoreLook {
    std::optional<std::string> caption = "Top Ten Players";
    std::optional<std::string> nobody = "<nobody>"; // what clearing writes into every entry
    std::optional<std::string> escape = "press <Escape> to close";
    std::optional<std::string> font = "Times New Roman";
    int32_t background = -1;
    bool border = true;
    int32_t fontSize = 12;
    int32_t backColour = 0xF0FBFF;
    int32_t newColour = 0xFF;
    int32_t otherColour = 0;
};

// Text drawing belongs to the fonts, which install these; without them nothing is drawn and
// every text is 0 wide.
struct HighScoreDrawHooks {
    void (*drawText)(float x, float y, const char *text) = nullptr; // current font, colour, alignment
    float (*stringWidth)(const char *text) = nullptr;
};
void HighScore_SetDrawHooks(const HighScoreDrawHooks &hooks);

void HighScore_Clear();      // start-up: every entry becomes (the empty-entry name, 0)
void HighScore_ClearTable(); // highscore_clear: the same
void HighScore_SetEntry(int rank, const char *name, int32_t score); // null name: empty string
int32_t HighScore_GetScore(int rank);                               // 0 outside ranks 1 to 10
const std::optional<std::string> &HighScore_GetName(int rank);      // none outside ranks 1 to 10
void HighScore_Add(const char *name, int32_t score);                // null name: an entry without one
bool HighScore_Changed();
HighScoreLook &HighScore_Look();

// The file form. ReadBytes refuses (false, table untouched) what is foreign, truncated or
// larger than any table; Read and Write clear the changed flag whatever their outcome.
std::string HighScore_Encode();
bool HighScore_ReadBytes(const uint8_t *data, size_t size);
bool HighScore_Read(const char *path);  // a full path
bool HighScore_Write(const char *path); // a new file renamed over the old, so a failure keeps it
void HighScore_Load();                  // "hiscore.dat" from the save area
void HighScore_Save();                  // written there only when an insertion changed the table
void HighScore_Draw(double x1, double y1, double x2, double y2);

// The builtins, registered in the interaction family's table.
using HighScoreBuiltin = void(ScriptValue &result, CInstance *self, CInstance *other, int argc,
                              ScriptValue *args);
HighScoreBuiltin F_HighscoreAdd;
HighScoreBuiltin F_HighscoreAddCurrent;
HighScoreBuiltin F_HighscoreValue;
HighScoreBuiltin F_HighscoreName;
HighScoreBuiltin F_HighscoreClear;
HighScoreBuiltin F_HighscoreShow;
HighScoreBuiltin F_HighscoreShowExt;
HighScoreBuiltin F_HighscoreSetBackground;
HighScoreBuiltin F_HighscoreSetBorder;
HighScoreBuiltin F_HighscoreSetColors;
HighScoreBuiltin F_HighscoreSetFont;
HighScoreBuiltin F_HighscoreSetStrings;
HighScoreBuiltin F_DrawHighscore;
