// The game's link tables against the builtins and variables the runner registers.
#include "Files/Code/Code_Function.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Game/Game_Links.h"
#include "Game/Game_Table.h"
#include "game/Game_Linked.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every builtin the game calls exists, and the game's own names become user variables while the
// engine's keep their built-in indices.
TEST(Game_Links, EveryNameResolvesAgainstTheRunnersTables) {
    std::string error;
    EXPECT_TRUE(gametest::LinkTheGame(error)) << error;
    for (FunctionLink *const *link = game::kFunctionLinks; *link != nullptr; ++link)
        EXPECT_GE((*link)->index, 0) << (*link)->name;
    EXPECT_LT(game::var_score.id, 100000);
    EXPECT_LT(game::var_phy_position_x.id, 100000);
    EXPECT_GE(game::var_Level.id, 100000);
    EXPECT_GE(game::var_sinner.id, 100000);

    std::set<std::string> names;
    for (int i = 0; i < Game_CompiledGame().codeCount; ++i)
        EXPECT_TRUE(names.insert(Game_CompiledGame().code[i].name).second) << "named twice";
    gametest::UnlinkTheGame();
}

} // namespace
