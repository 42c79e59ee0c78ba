// The blood splat's Draw event against the surface builtins it calls, recorded in place of the
// engine's: every target it sets is reset before the next one.
#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Error.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Game/Game_Entries.h"
#include "Game/Game_Table.h"
#include "game/Game_Linked.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

void RecordSet(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    g_calls.emplace_back("set");
}
void RecordReset(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    g_calls.emplace_back("reset");
}
void RecordText(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {
    g_calls.emplace_back("text");
}

// Many splats, each drawn once: its glyph goes to the overlay between a set and its reset, and
// the controller's screen is the target again after.
TEST(Game_Splat, EverySurfaceTargetItSetsIsReset) {
    std::string error;
    ASSERT_TRUE(gametest::LinkTheGame(error)) << error;
    Function_Replace("surface_set_target", RecordSet);
    Function_Replace("surface_reset_target", RecordReset);
    Function_Replace("draw_text_transformed", RecordText);

    constexpr int kSplats = 1000;
    for (int n = 0; n < kSplats; ++n) {
        auto splat = std::make_unique<CInstance>(float(n % 640), 100.0f, 100001 + n, 27, false);
        vtl_Object_oBloodSplat_Draw_0(splat.get(), splat.get());
        EXPECT_NE(splat->markedForDeletion, 0);
        splat->Remove();
    }
    ASSERT_EQ(g_calls.size(), size_t(kSplats) * 4);
    for (int n = 0; n < kSplats; ++n) {
        const std::vector<std::string> one(g_calls.begin() + n * 4, g_calls.begin() + n * 4 + 4);
        ASSERT_EQ(one, (std::vector<std::string>{"set", "text", "reset", "set"})) << "splat " << n;
    }
    g_calls.clear();
    gametest::UnlinkTheGame();
}

} // namespace
