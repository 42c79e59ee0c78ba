// The "Graphic.." group: its order and counts, the texture and tile builtins, and one compiled
// call of every builtin of the group run on the offscreen device.
#include "DeviceFixture.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Registrar.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_TexturePage.h"
#include "Files/IO/IO_LoadSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Runner/Form_Textures.h"
#include "Files/Variable/Variable_Main.h"
#include "ImageFixtures.h"
#include "OffscreenDevice.h"
#include "assetfile/Background.h"
#include "code/Code_CompileTestSupport.h"

#include <gmock/gmock.h>

#include <set>

namespace {

using namespace assetfile;
using ::testing::HasSubstr;

// Registration appends the group after whatever FunctionTable already holds, so every position
// below is an offset from the count taken just before the call. The checks are the added count, a
// sample of positions with their argument counts, no repeated name, and twin names sharing one
// function.
TEST(Graphic_RegisterBuiltins, RegistersTheGroupInItsOrderWithItsCounts) {
    const int base = FunctionTable.count;
    Graphic_RegisterBuiltins();
    // ASSERT rather than EXPECT because the rows below read entries up to base + 241, which would
    // lie past the group if fewer entries were added.
    ASSERT_EQ(FunctionTable.count - base, kGraphicBuiltinCount);
    struct Row {
        int position;
        const char *name;
        int argCount;
    };
    // Spot checks, not the whole group: each row says which builtin must sit at that offset and
    // how many arguments it declares.
    const Row rows[] = {
        {0, "display_get_width", 0},
        {10, "display_reset", 2},
        {14, "draw_enable_drawevent", 1},
        {15, "window_set_visible", 1},
        {53, "screen_save", 1},
        {57, "draw_set_color", 1},
        {128, "draw_vertex_texture_color", 6},
        {129, "sprite_get_uvs", 2},
        {136, "texture_set_interpolation", 1},
        {145, "draw_set_font", 1},
        {164, "draw_self", 0},
        {168, "draw_sprite_stretched", 6},
        {175, "draw_background", 3},
        {184, "shader_enable_corner_id", 1},
        {185, "tile_get_x", 1},
        {206, "tile_add", 8},
        {218, "surface_create", 2},
        {227, "draw_surface", 3},
        {241, "surface_copy_part", 8},
    };
    for (const Row &row : rows) {
        const FunctionEntry &entry = FunctionTable.entries[base + row.position];
        EXPECT_STREQ(entry.name, row.name) << row.position;
        EXPECT_EQ(entry.argCount, row.argCount) << row.name;
    }
    // insert(...).second is false when the name was already in the set, so a name registered twice
    // inside the group fails and prints that name.
    std::set<std::string> names;
    for (int i = base; i < FunctionTable.count; ++i)
        EXPECT_TRUE(names.insert(FunctionTable.entries[i].name).second) << FunctionTable.entries[i].name;
    // Twins share one function.
    auto function = [&](int position) { return FunctionTable.entries[base + position].function; };
    // Equal function pointers mean both names run one implementation.
    EXPECT_EQ(function(63), function(66)); // make_color, make_colour_rgb
    EXPECT_EQ(function(31), function(32)); // window_set_color, window_set_colour
}

// An 8 x 8 page whose texel (x, y) is its own opaque colour.
Bytes PagePNG() {
    PngLayout png;
    png.width = png.height = 8;
    // PNG colour type 6 is RGBA, so each texel takes the four bytes pushed below; for example
    // texel (3, 5) is 0x60, 0xA0, 0x80, 0xFF.
    png.colourType = 6;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            png.rows.insert(png.rows.end(), {uint8_t(x * 0x20), uint8_t(y * 0x20), 0x80, 0xFF});
    return Fixture_WritePNG(png);
}

// Backgrounds "sky" (the whole page) and "tiles" (a 4 x 4 part at 2, 2, trimmed inside 6 x 6).
std::vector<uint8_t> SampleFile() {
    CAssetFile file;
    WriteBackgrounds(file.Chunk("BGND"), {BackgroundFields{"sky", 0, 0, 1, TexturePageLabel(0)},
                                          BackgroundFields{"tiles", 1, 1, 0, TexturePageLabel(1)}});
    WriteTexturePages(file.Chunk("TPAG"), {TexturePageFields{0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0},
                                           TexturePageFields{2, 2, 4, 4, 1, 1, 4, 4, 6, 6, 0}});
    // Only one texture image is written, so both page entries above are read from this 8 x 8 page.
    WriteTextures(file.Chunk("TXTR"), {PagePNG()});
    return file.Build();
}

// Collects the reals of the first row of an array answer. A non-array, a null array or an array
// with no rows gives an empty vector, which the tests read as "no array answered". Items are read
// as reals without checking their kind.
std::vector<double> Reals(const ScriptValue &value) {
    std::vector<double> reals;
    for (int i = 0; ScriptValue_Kind(value) == kKindArray && value.array != nullptr &&
                    value.array->rowCount > 0 && i < value.array->rows[0].length;
         ++i)
        reals.push_back(value.array->rows[0].items[i].real);
    return reals;
}

struct TextureTileFixture : DeviceFixture {
    TableTextures textures;
    std::vector<uint8_t> file = SampleFile();
    CRoom room;
    LogCapture log;

    void SetUp() override {
        DeviceFixture::SetUp();
        if (IsSkipped())
            return;
        Background_RegisterChunk();
        int id = -1;
        // The group is registered only if tile_add is not already known, so repeated fixtures do
        // not append a second copy whose names would duplicate the first.
        if (!Function_FindId("tile_add", &id))
            Graphic_RegisterBuiltins();
        Form_SetTextures(&textures);
        GameQuitting = 0; // reports are dropped while a fatal one stands
        // The chunks are processed only if Code_Load succeeds, because && stops at the first
        // failure.
        ASSERT_TRUE(Code_Load(file.data(), file.size()) && Form_ProcessChunks(file.data(), file.size()));
        // Tile builtins work on Run_Room; MissingTilesAndBackgrounds clears it to see them fail.
        Run_Room = &room;
    }
    void TearDown() override {
        Run_Room = nullptr;
        // The corner-id flag is a global that SamplingStateAndCornerIds leaves set, so it is
        // cleared here before the next test.
        g_CornerIdEnabled = false;
        Background_Finalise();
        Form_FreeTextures();
        Form_Release();
        Form_SetTextures(nullptr);
        DeviceFixture::TearDown();
    }
    // A builtin answering an array.
    std::vector<double> CallArray(const char *name, std::vector<double> args) {
        int id = -1;
        EXPECT_TRUE(Function_FindId(name, &id)) << name;
        std::vector<ScriptValue> values;
        for (double a : args)
            values.push_back(ScriptValue_MakeReal(a));
        // The previous report is freed and cleared so that reported reflects only this call.
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        ScriptValue result;
        // The builtin is called directly with null self and other pointers, not through compiled
        // code.
        FunctionTable.entries[id].function(result, nullptr, nullptr, int(values.size()), values.data());
        reported = LastErrorText ? LastErrorText : "";
        std::vector<double> reals = Reals(result);
        // An array answer must come back with a null owner before ScriptValue_Free releases it.
        EXPECT_TRUE(ScriptValue_Kind(result) != kKindArray || result.array->owner == nullptr);
        ScriptValue_Free(&result);
        return reals;
    }
};

using Texture_Builtins = TextureTileFixture;
using Tile_Builtins = TextureTileFixture;

TEST_F(Texture_Builtins, CoordinatesOfPageEntriesAndOwnTextures) {
    // Background 0 covers the whole page, so its UVs are 0 to 1. Background 1 sits at 2, 2 with
    // size 4 on the 8-wide page, so 2 / 8 = 0.25 and (2 + 4) / 8 = 0.75.
    EXPECT_EQ(CallArray("background_get_uvs", {0, 0}), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(CallArray("background_get_uvs", {1, 7}), (std::vector<double>{0.25, 0.25, 0.75, 0.75}));
    const int32_t own = Background_AddNew();
    Background_Data(own)->CreateColour(4, 4, 0xFF, false);
    // A background made with CreateColour has its own texture rather than a page entry, so its UVs
    // span the full 0 to 1.
    EXPECT_EQ(CallArray("background_get_uvs", {double(own), 0}), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(Call("background_get_texture", {own}), Background_Data(own)->GetOwnTexture());

    // Background 9 does not exist, so no array comes back and a report is set.
    EXPECT_TRUE(CallArray("background_get_uvs", {9, 0}).empty());
    EXPECT_THAT(reported, HasSubstr("Trying to get texture from non-existing background."));
    EXPECT_EQ(Call("sprite_get_texture", {0, 0}), 0);
    EXPECT_THAT(reported, HasSubstr("Trying to get texture from non-existing sprite."));
    EXPECT_EQ(Call("font_get_texture", {3}), 0);
    // HasSubstr is case-sensitive, so the font report must keep its lowercase "trying".
    EXPECT_THAT(reported, HasSubstr("trying to get texture from non-existing font"));
}

TEST_F(Texture_Builtins, PageHandlesStandForTheirPage) {
    // A background on a page answers a handle at or above kTexturePageHandleBase, and
    // TexturePage_FromHandle maps that handle back to the same page entry.
    const double handle = Call("background_get_texture", {1});
    EXPECT_GE(handle, kTexturePageHandleBase);
    EXPECT_EQ(TexturePage_FromHandle(int32_t(handle)), Background_Data(1)->GetEntry());
    EXPECT_EQ(Call("texture_exists", {handle}), 1);
    EXPECT_EQ(Call("texture_get_width", {handle}), 1); // an 8-wide page uses all of its texture
    EXPECT_EQ(Call("texture_exists", {kTexturePageHandleBase + 99}), 0);
    EXPECT_EQ(Call("texture_get_width", {-1}), 1);

    // texture_get_width answers the fraction of the stored texture in use: 300 / 512 = 0.5859375
    // and 200 / 256 = 0.78125.
    const int texture = Texture_Create(300, 200, false); // stored at 512 x 256
    EXPECT_FLOAT_EQ(float(Call("texture_get_width", {texture})), 300.0f / 512);
    EXPECT_FLOAT_EQ(float(Call("texture_get_height", {texture})), 200.0f / 256);
}

TEST_F(Texture_Builtins, SamplingStateAndCornerIds) {
    // 0.5 already counts as true for repeat, while 0.49 does not.
    Call("texture_set_repeat", {0.5});
    EXPECT_TRUE(Texture_GetRepeat());
    Call("texture_set_repeat", {0.49});
    EXPECT_FALSE(Texture_GetRepeat());
    Call("texture_set_interpolation_ext", {0, 1});
    EXPECT_TRUE(Texture_GetInterpolation());
    Call("texture_set_interpolation", {0});
    EXPECT_FALSE(Texture_GetInterpolation());

    // For corner ids, 0.5 counts as false and 0.6 as true, so the cut differs from
    // texture_set_repeat's. Either way the builtin answers -1.
    EXPECT_EQ(Call("shader_enable_corner_id", {0.5}), -1);
    EXPECT_FALSE(g_CornerIdEnabled);
    Call("shader_enable_corner_id", {0.6});
    EXPECT_TRUE(g_CornerIdEnabled);
    // A string argument is reported under the name draw_enable_corner_id and leaves the flag as it
    // was (still true).
    EXPECT_EQ(Call("shader_enable_corner_id", {"yes"}), -1);
    EXPECT_THAT(reported, HasSubstr("draw_enable_corner_id: Illegal argument type"));
    EXPECT_TRUE(g_CornerIdEnabled);
}

TEST_F(Tile_Builtins, AddReadWriteAndDelete) {
    // The getters below show background 1, height 4 and x 10.5 kept with its fraction, with
    // defaults of alpha 1, blend 0xFFFFFF and visible 1.
    const double id = Call("tile_add", {1, 1, 2, 3, 4, 10.5, 20, 100});
    ASSERT_GT(id, 0);
    EXPECT_EQ(Call("tile_exists", {id}), 1);
    EXPECT_EQ(Call("tile_get_alpha", {id}), 1);
    EXPECT_EQ(Call("tile_get_blend", {id}), 0xFFFFFF);
    EXPECT_EQ(Call("tile_get_visible", {id}), 1);
    EXPECT_EQ(Call("tile_get_x", {id}), 10.5);
    EXPECT_EQ(Call("tile_get_height", {id}), 4);
    EXPECT_EQ(Call("tile_get_background", {id}), 1);
    EXPECT_EQ(reported, "");

    struct Case {
        const char *setter;
        std::vector<double> values;
        const char *getter;
        double expected;
    };
    // Cases run in order against one tile, and each setter's effect persists, so the layer checks
    // later see position 5, 6, a 3 x 2 region, scale 2 x 0.5 and depth -7. In the region case 1.5
    // becomes 2 and 2.5 becomes 2, which matches rounding halves to even. A visibility of 0.4
    // reads back as 0.
    const Case cases[] = {
        {"tile_set_position", {5, 6}, "tile_get_y", 6},
        {"tile_set_region", {1.5, 2, 3, 2.5}, "tile_get_left", 2},
        {"tile_set_region", {1.5, 2, 3, 2.5}, "tile_get_height", 2},
        {"tile_set_scale", {2, 0.5}, "tile_get_yscale", 0.5},
        {"tile_set_blend", {0x123456}, "tile_get_blend", 0x123456},
        {"tile_set_alpha", {0.25}, "tile_get_alpha", 0.25},
        {"tile_set_visible", {0.4}, "tile_get_visible", 0},
        {"tile_set_depth", {-7}, "tile_get_depth", -7},
        {"tile_set_background", {42}, "tile_get_background", 42},
    };
    for (const Case &c : cases) {
        std::vector<DeviceFixture::Arg> args = {id};
        for (double v : c.values)
            args.emplace_back(v);
        Call(c.setter, args);
        EXPECT_EQ(Call(c.getter, {id}), c.expected) << c.setter;
    }

    // Layers: found at a point of the tile (now at 5, 6, 3 x 2 at scale 2 x 0.5), moved, deleted.
    EXPECT_EQ(Call("tile_layer_find", {-7, 6, 6}), id);
    // The tile spans 3 * 2 = 6 wide and 2 * 0.5 = 1 high from 5, 6, so the point 6, 6 lies on it.
    // The third argument decides whether the find succeeds.
    EXPECT_EQ(Call("tile_find", {6, 6, 1}), id); // a negative depth is in front
    EXPECT_EQ(Call("tile_find", {6, 6, 0}), -1);
    // Shifting layer -7 by 100 moves the tile's x from 5 to 105.
    Call("tile_layer_shift", {-7, 100, 0});
    EXPECT_EQ(Call("tile_get_x", {id}), 105);
    Call("tile_layer_depth", {-7, 3});
    EXPECT_EQ(Call("tile_get_depth", {id}), 3);
    Call("tile_delete", {id});
    EXPECT_EQ(Call("tile_exists", {id}), 0);
}

TEST_F(Tile_Builtins, MissingTilesAndBackgrounds) {
    EXPECT_EQ(Call("tile_get_x", {12345}), 0);
    EXPECT_THAT(reported, HasSubstr("Tile does not exist."));
    Call("tile_set_alpha", {12345, 0.5});
    EXPECT_THAT(reported, HasSubstr("Tile does not exist."));
    // Background 7 is not in the file, which holds only backgrounds 0 and 1, so tile_add answers
    // -1 and the room gains no tile.
    EXPECT_EQ(Call("tile_add", {7, 0, 0, 1, 1, 0, 0, 0}), -1);
    EXPECT_THAT(reported, HasSubstr("Background does not exist."));
    EXPECT_TRUE(room.tiles.empty());
    Run_Room = nullptr;
    // Background 0 exists, so here the -1 comes from there being no room at all.
    EXPECT_EQ(Call("tile_add", {0, 0, 0, 1, 1, 0, 0, 0}), -1);
    EXPECT_EQ(Call("tile_find", {0, 0, 0}), -1);
}

// One call of every builtin of the group, compiled with its declared argument count by the
// real compiler and run on the offscreen device: once with zeros, once with empty strings.
struct GraphicBuiltins_Compiled : CodeCompileTest {
    std::unique_ptr<CHostWindow> window;
    SavedGraphics saved;
    LogCapture log;
    CRoom room;
    std::unique_ptr<CInstance> instance;
    int base = 0;

    void SetUp() override {
        CodeCompileTest::SetUp();
        std::string error;
        window = CHostWindow::Create("graphic", 32, 32, WindowFlags::Hidden, error);
        // Without a window the whole test is skipped; TearDown checks g_GraphicsDevice for this
        // case.
        if (!window)
            GTEST_SKIP() << error;
        // The platform hook is replaced so that display-mode queries answer an empty list.
        Graphics_Platform().displayModes = [](int) { return std::vector<DisplayModeInfo>{}; };
        Display_State() = DisplayState();
        // The app size is set to match the 32 x 32 window and device.
        Display_State().appWidth = Display_State().appHeight = 32;
        Graphics_InstallFrameHooks();
        ASSERT_TRUE(GR_D3D_Init(window.get(), 32, 32, 0));
        // A frame is started before any builtin runs, so drawing builtins have an open frame;
        // TearDown ends it with Graphics_EndFrame.
        ASSERT_TRUE(Graphics_StartFrame());
        Surface_InstallHooks();
        LoadSave_SetGameName("Graphic Builtins Test");
        Error_ShowErrors = 0;
        // This fixture always registers a fresh copy and indexes from its own base.
        base = FunctionTable.count;
        Graphic_RegisterBuiltins();
        Run_Room = &room;
        instance = std::make_unique<CInstance>(0.0f, 0.0f, kFirstInstanceId + 10, -1, false);
        // The instance serves as self for the compiled code, so builtins that act on the calling
        // instance have one.
        self = instance.get();
    }
    void TearDown() override {
        Run_Room = nullptr;
        if (g_GraphicsDevice) {
            // The render target is reset before the surfaces are freed and the frame ended.
            Surface_ResetTarget();
            Surface_FreeAll();
            Graphics_EndFrame(false);
        }
        Surface_ClearTable();
        saved.Restore();
        g_CornerIdEnabled = false;
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        Error_ShowErrors = 1;
        instance.reset();
        CodeCompileTest::TearDown();
    }

    // "name(a, a, ...)" with the entry's argument count; the report it gave, "" for none.
    std::string RunEach(int position, const char *argument) {
        const FunctionEntry &entry = FunctionTable.entries[base + position];
        std::string text = std::string(entry.name) + "(";
        for (int i = 0; i < entry.argCount; ++i)
            text += i > 0 ? std::string(", ") + argument : argument;
        text += ");";
        std::unique_ptr<CCode> code = Compile(text.c_str());
        if (code == nullptr)
            return "compile failed";
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        // GameQuitting is cleared before the run so earlier fatal reports cannot suppress this
        // one's, and again afterwards so the next call starts clear.
        GameQuitting = 0;
        ScriptValue result = Run(*code);
        ScriptValue_Free(&result);
        std::string reported = LastErrorText != nullptr ? LastErrorText : "";
        GameQuitting = 0;
        return reported;
    }
};

TEST_F(GraphicBuiltins_Compiled, EveryBuiltinRunsWithZerosAndWithStrings) {
    ASSERT_EQ(FunctionTable.count - base, kGraphicBuiltinCount);
    // The loop only demands that every call compiles and runs; its reports are otherwise ignored.
    for (const char *argument : {"0", "\"\""})
        for (int position = 0; position < kGraphicBuiltinCount; ++position) {
            SCOPED_TRACE(FunctionTable.entries[base + position].name);
            const std::string reported = RunEach(position, argument);
            EXPECT_NE(reported, "compile failed");
        }
    // A few of the group's own reports for bad arguments.
    int id = -1;
    ASSERT_TRUE(Function_FindId("surface_create", &id));
    // Function_FindId answers an index into the whole table, so subtracting base turns it into the
    // position RunEach expects. Zero width and height give the dimensions report.
    EXPECT_THAT(RunEach(id - base, "0"), HasSubstr("Invalid surface dimensions"));
    ASSERT_TRUE(Function_FindId("shader_enable_corner_id", &id));
    EXPECT_THAT(RunEach(id - base, "\"\""), HasSubstr("draw_enable_corner_id: Illegal argument type"));
    ASSERT_TRUE(Function_FindId("tile_get_alpha", &id));
    EXPECT_THAT(RunEach(id - base, "0"), HasSubstr("Tile does not exist."));
    ASSERT_TRUE(Function_FindId("draw_sprite", &id));
    EXPECT_THAT(RunEach(id - base, "0"), HasSubstr("Trying to draw non-existing sprite."));
}

} // namespace
