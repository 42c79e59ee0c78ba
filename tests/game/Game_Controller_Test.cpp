// The controller's Draw GUI event after the device was reset: every surface it draws into or
// from is one that exists, made again when it was lost with the device.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Runner/Runner_Compiled.h"
#include "Game/Game_Entries.h"
#include "Game/Game_Links.h"
#include "game/Game_Linked.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

std::set<double> g_made; // the surfaces made since the reset
std::string g_problems;  // each use of a surface that was not made again

void Exists(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *args) {
    result = ScriptValue_MakeReal(g_made.count(args[0].real) != 0 ? 1.0 : 0.0);
}
void Create(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    static double next = 100;
    const double id = next++; // ids are never given twice
    g_made.insert(id);
    result = ScriptValue_MakeReal(id);
}
void Use(const char *what, const ScriptValue &surface) {
    if (g_made.count(surface.real) == 0)
        g_problems += std::string(what) + " " + std::to_string(int(surface.real)) + "\n";
}
void SetTarget(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Use("target", args[0]);
}
void DrawSurface(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *args) {
    Use("draw", args[0]);
}
void Nothing(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}

TEST(Game_Controller, DrawGuiMakesAgainTheSurfacesLostWithTheDevice) {
    std::string error;
    ASSERT_TRUE(gametest::LinkTheGame(error)) << error;
    Function_Replace("surface_exists", Exists);
    Function_Replace("surface_create", Create);
    Function_Replace("surface_set_target", SetTarget);
    Function_Replace("draw_surface", DrawSurface);
    for (const char *name :
         {"surface_reset_target", "draw_clear_alpha", "draw_rectangle", "draw_sprite", "draw_text_color",
          "shader_set", "shader_reset", "shader_set_uniform_f", "shader_set_uniform_f_array"})
        Function_Replace(name, Nothing);

    Compiled_CreateGlobals();
    auto controller = std::make_unique<CInstance>(0.0f, 0.0f, 100001, game::oController, false);
    vtl_Object_oController_Create_0(controller.get(), controller.get());
    g_made.clear(); // the device is reset: every surface made so far is gone
    vtl_Object_oController_Draw_0(controller.get(), controller.get());
    vtl_Object_oController_Draw_64(controller.get(), controller.get());
    EXPECT_EQ(g_problems, "");
    EXPECT_EQ(g_made.size(), 4u);

    controller->Remove();
    g_made.clear();
    g_problems.clear();
    gametest::UnlinkTheGame();
    Compiled_FreeGlobals();
}

} // namespace
