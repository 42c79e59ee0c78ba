// The high-score table: insertion, the file form and its refusals, the save rule, and the
// builtins that read, set and draw it.
#include "DialogFixture.h"

#include "Files/Function/Function_HighScore.h"
#include "files/FilesSandbox.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using test::Arg;
using test::Call;

// Splits a 32-bit word into four bytes, lowest first, the order the file uses for every length and
// score.
std::string Word(uint32_t w) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((w >> (8 * i)) & 0xFF);
    return out;
}

// One table record: the name's byte length, the name bytes, then the score; an empty name makes an
// 8-byte record.
std::string Record(const std::string &name, int32_t score) {
    return Word(static_cast<uint32_t>(name.size())) + name + Word(static_cast<uint32_t>(score));
}

// A file of the given records (padded to ten with empty ones) and its true length word.
std::string File(std::vector<std::string> records) {
    // The length word counts the tag, itself and the body, so a file of ten empty records is 4 + 4
    // + 10 × 8 = 88 bytes.
    while (records.size() < 10)
        records.push_back(Record("", 0));
    std::string body;
    for (const std::string &r : records)
        body += r;
    return "HISC" + Word(static_cast<uint32_t>(8 + body.size())) + body;
}

// Ranks are numbered from 1; ranks beyond the list keep what HighScore_Clear left in them.
void Fill(const std::vector<std::pair<const char *, int>> &entries) {
    HighScore_Clear();
    int rank = 1;
    for (const auto &[name, score] : entries)
        HighScore_SetEntry(rank++, name, score);
}

// Reads ranks 1 to 10 in order so a whole table can be compared in one expectation.
std::vector<int32_t> Scores() {
    std::vector<int32_t> scores;
    for (int r = 1; r <= 10; ++r)
        scores.push_back(HighScore_GetScore(r));
    return scores;
}

bool ReadText(const std::string &bytes) {
    return HighScore_ReadBytes(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

class HighScoreTest : public dialogtest::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        HighScore_Look() = HighScoreLook{};
        HighScore_Clear();
        ReadText(""); // clears the changed flag
    }
    void TearDown() override {
        HighScore_SetDrawHooks({});
        DialogTest::TearDown();
    }
};

TEST_F(HighScoreTest, InsertsBelowEqualScoresAndOnlyWhenTheScoreEnters) {
    struct Case {
        std::vector<std::pair<const char *, int>> table;
        int score;
        std::vector<int32_t> expected;
        bool changed;
    };
    // A tie goes below the equal scores, so the new 10 lands third. A full table of 5s takes no
    // further 5, and a full table ending in 0 takes no 0; both leave the table and the changed
    // flag untouched. 100 goes first in a short table.
    const Case cases[] = {
        {{{"a", 10}, {"b", 10}, {"c", 5}}, 10, {10, 10, 10, 5, 0, 0, 0, 0, 0, 0}, true},
        {{{"a", 5}, {"b", 5}, {"c", 5}, {"d", 5}, {"e", 5}, {"f", 5}, {"g", 5}, {"h", 5}, {"i", 5}, {"j", 5}},
         5,
         {5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
         false},
        {{{"a", 9}, {"b", 8}, {"c", 7}, {"d", 6}, {"e", 5}, {"f", 4}, {"g", 3}, {"h", 2}, {"i", 1}, {"j", 0}},
         0,
         {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
         false},
        {{{"a", 9}, {"b", 8}}, 100, {100, 9, 8, 0, 0, 0, 0, 0, 0, 0}, true},
    };
    for (const Case &c : cases) {
        Fill(c.table);
        // Reading the empty text clears any changed flag left from earlier writes, so the flag
        // checked below comes only from HighScore_Add.
        ReadText("");
        HighScore_Add("new", c.score);
        EXPECT_EQ(Scores(), c.expected) << c.score;
        EXPECT_EQ(HighScore_Changed(), c.changed) << c.score;
    }
    // The tenth entry falls off; the newcomer took the third rank above.
    Fill({{"a", 10}, {"b", 10}, {"c", 5}});
    HighScore_Add("new", 10);
    EXPECT_EQ(*HighScore_GetName(3), "new");
    EXPECT_EQ(*HighScore_GetName(4), "c");
}

TEST_F(HighScoreTest, EncodesTheFileFormatAndReadsItBack) {
    // With the empty-entry name reset, an empty table encodes exactly as ten empty records.
    HighScore_Look().nobody.reset();
    HighScore_Clear();
    EXPECT_EQ(HighScore_Encode(), File({}));
    EXPECT_EQ(HighScore_Encode().size(), static_cast<size_t>(kHighScoreEmptyFileSize));

    // An entry without a name is stored as length 0 and score 0, whatever its score.
    HighScore_Add("Ann", 300);
    // The nameless entry still takes rank 2, but it is written as an empty record, so after
    // reading back rank 2 has no name and a score of 0.
    HighScore_Add(nullptr, 200);
    HighScore_Add("Bob", 5);
    std::string bytes = HighScore_Encode();
    EXPECT_EQ(bytes, File({Record("Ann", 300), Record("", 0), Record("Bob", 5)}));

    HighScore_Clear();
    ASSERT_TRUE(ReadText(bytes));
    EXPECT_EQ(*HighScore_GetName(1), "Ann");
    EXPECT_FALSE(HighScore_GetName(2).has_value());
    EXPECT_EQ(HighScore_GetScore(2), 0);
    EXPECT_EQ(HighScore_GetScore(3), 5);
    // Loading a table from bytes does not count as a change.
    EXPECT_FALSE(HighScore_Changed());
}

TEST_F(HighScoreTest, RefusesForeignTruncatedAndOversizedFilesWithoutTouchingTheTable) {
    std::string good = File({Record("Ann", 7)});
    std::string longerWord = good;
    longerWord.replace(4, 4, Word(static_cast<uint32_t>(good.size() + 1)));
    // Each text is tried against a table holding "keep" at 42 plus one fresh insertion; the read
    // fails, rank 1 is left as it was, and the changed flag ends up off.
    const std::pair<const char *, std::string> refused[] = {
        {"empty", ""},
        {"short", "HISC"},
        {"foreign", "HISX" + good.substr(4)},
        {"length word past the end", longerWord},
        {"records cut short", good.substr(0, good.size() - 3)},
        {"name past the end", "HISC" + Word(12) + Word(200) + "abc"},
        {"larger than any table", good + std::string(static_cast<size_t>(kHighScoreMaxFileSize), '\0')},
    };
    for (const auto &[what, bytes] : refused) {
        Fill({{"keep", 42}});
        HighScore_Add("x", 1); // sets the changed flag
        EXPECT_FALSE(ReadText(bytes)) << what;
        EXPECT_EQ(*HighScore_GetName(1), "keep") << what;
        EXPECT_EQ(HighScore_GetScore(1), 42) << what;
        EXPECT_FALSE(HighScore_Changed()) << what;
    }
}

TEST_F(HighScoreTest, ANameLengthOver256StopsTheReadingAtItsRank) {
    Fill({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
    // The third record claims 257 name bytes. Ranks 1 and 2 are read, rank 3 loses its old name
    // and score, and reading stops there, so ranks 4 to 10 keep what Fill put in them.
    std::string bytes =
        File({Record("one", 10), Record("two", 9), Word(257) + std::string(257, 'x') + Word(8)});
    ASSERT_TRUE(ReadText(bytes));
    EXPECT_EQ(*HighScore_GetName(1), "one");
    EXPECT_EQ(HighScore_GetScore(2), 9);
    EXPECT_FALSE(HighScore_GetName(3).has_value()); // its old name is gone
    EXPECT_EQ(HighScore_GetScore(3), 0);
    EXPECT_EQ(*HighScore_GetName(4), "d"); // the ranks after it keep theirs
    EXPECT_EQ(HighScore_GetScore(4), 4);
}

class HighScoreFiles : public FilesSandbox {
protected:
    void SetUp() override {
        FilesSandbox::SetUp();
        HighScore_Look() = HighScoreLook{};
        HighScore_Clear();
        // Reading no bytes clears the changed flag, as the empty text does in HighScoreTest.
        HighScore_ReadBytes(nullptr, 0);
    }
};

TEST_F(HighScoreFiles, SavesOnlyAfterAnInsertionAndKeepsTheOldFileWhenAWriteFails) {
    std::string path = save + "/hiscore.dat";
    HighScore_ClearTable();
    HighScore_SetEntry(1, "set", 5);
    HighScore_Save();
    EXPECT_FALSE(LoadSave_SaveFileExists("hiscore.dat")); // cleared or set, never inserted

    HighScore_Add("Ann", 50);
    HighScore_Save();
    EXPECT_EQ(Get(path), HighScore_Encode());
    EXPECT_FALSE(HighScore_Changed());

    // The new table cannot be written beside the old one: the old file stays whole.
    std::string before = Get(path);
    // A directory at the ".new" path makes writing the new table fail; the old file stays whole
    // and the changed flag is still cleared afterwards.
    ASSERT_TRUE(Directory_Create((path + ".new").c_str()));
    HighScore_Add("Bob", 60);
    HighScore_Save();
    EXPECT_EQ(Get(path), before);
    EXPECT_FALSE(HighScore_Changed());

    HighScore_ClearTable();
    // Loading after clearing shows the file still holds the table with Ann, not the one with Bob.
    HighScore_Load();
    EXPECT_EQ(*HighScore_GetName(1), "Ann");
    EXPECT_EQ(HighScore_GetScore(1), 50);
}

using HighScoreBuiltins = HighScoreTest;

TEST_F(HighScoreBuiltins, ReadAndChangeTheTable) {
    // highscore_add_current enters this current score under the name "DEFAULT" and clears the
    // input once. Ranks outside 1..10 answer 0 for a value and "" for a name, while an empty rank
    // inside the table reads "<nobody>".
    input.score = 77;
    EXPECT_EQ(Call("highscore_add", {"Ann", 10.5}).Real(), 0); // ties to even: 10
    EXPECT_EQ(Call("highscore_add_current").Real(), 0);
    EXPECT_EQ(services.clearedInput, 1);
    EXPECT_EQ(Call("highscore_name", {1}).Text(), "DEFAULT");
    EXPECT_EQ(Call("highscore_value", {1}).Real(), 77);
    EXPECT_EQ(Call("highscore_value", {2}).Real(), 10);
    EXPECT_EQ(Call("highscore_name", {3}).Text(), "<nobody>");
    for (double rank : {0.0, 11.0, -1.0})
        EXPECT_EQ(Call("highscore_value", {rank}).Real(), 0) << rank;
    EXPECT_EQ(Call("highscore_name", {11}).Text(), "");

    // A new empty-entry name is what later clearing writes; no string leaves none.
    Call("highscore_set_strings", {"Best", "-", 0});
    EXPECT_EQ(*HighScore_Look().caption, "Best");
    EXPECT_FALSE(HighScore_Look().escape.has_value());
    Call("highscore_clear");
    EXPECT_EQ(Call("highscore_name", {1}).Text(), "-");
    EXPECT_EQ(Call("highscore_value", {1}).Real(), 0);
    Call("highscore_set_strings", {0, 0, 0});
    Call("highscore_clear");
    EXPECT_TRUE(Call("highscore_name", {1}).IsString());
    EXPECT_EQ(Call("highscore_name", {1}).Text(), "");

    // Besides logging, the call stores the size rounded with ties to even, so 14.5 becomes 14.
    Call("highscore_set_font", {"Arial", 14.5, 1});
    EXPECT_TRUE(Logged("Function F_HighscoreSetFont has no implementation.\n\n"));
    EXPECT_EQ(HighScore_Look().fontSize, 14);
    // The call sets the background, border, colour and size, and drops any font name set before.
    Call("highscore_show_ext", {1, 3, 0.5, 0xFF00, 0x00FF, 7, 20});
    EXPECT_EQ(HighScore_Look().background, 3);
    EXPECT_TRUE(HighScore_Look().border);
    EXPECT_EQ(HighScore_Look().newColour, 0xFF00);
    EXPECT_FALSE(HighScore_Look().font.has_value());
    EXPECT_EQ(HighScore_Look().fontSize, 20);
    // 0.4 rounds to 0, which turns the border off.
    Call("highscore_set_border", {0.4});
    EXPECT_FALSE(HighScore_Look().border);
}

// Each call of the draw hook is recorded here; the hook lambdas capture nothing, so they write to
// this global.
struct Drawn {
    float x, y;
    std::string text;
};
std::vector<Drawn> g_drawn;

TEST_F(HighScoreBuiltins, DrawHighscoreRightAlignsScoresOnTenLines) {
    Call("draw_highscore", {0, 0, 100, 100}); // no fonts yet: nothing is drawn, nothing fails
    HighScoreDrawHooks hooks;
    hooks.drawText = [](float x, float y, const char *text) { g_drawn.push_back({x, y, text}); };
    hooks.stringWidth = [](const char *text) { return 4.0f * static_cast<float>(std::strlen(text)); };
    HighScore_SetDrawHooks(hooks);
    HighScore_SetEntry(1, "Ann", 1234);
    g_drawn.clear();
    Call("draw_highscore", {10.4, 20, 210.4, 125});
    ASSERT_EQ(g_drawn.size(), 20u);
    EXPECT_EQ(g_drawn[0].text, "Ann");
    EXPECT_EQ(g_drawn[0].x, 10);
    EXPECT_EQ(g_drawn[1].text, "1234");
    EXPECT_EQ(g_drawn[1].x, 10 + 200 - 16);
    EXPECT_EQ(g_drawn[2].y, 20 + 10); // round(105 / 10)
    EXPECT_EQ(g_drawn[19].y, 20 + 90);
}

} // namespace
