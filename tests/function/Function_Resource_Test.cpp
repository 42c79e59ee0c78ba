// The resource builtins called by name: names and lookups, the path, font, sound, background
// and sprite families, and images saved as PNG files that read back as they were.
#include "FileSandbox.h"

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Resource_Builtins.h"
#include "Files/Graphics/Graphics_Image.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Sound/Audio_State.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"

#include <cstring>

namespace {

using test::Arg;

// Sandboxed fixture for the resource builtins. It registers them once at format level 800 and
// empties the constant, object, path, font, sprite, background and sound lists before and after
// each test.
class ResourceBuiltins : public FilesSandbox {
protected:
    void SetUp() override {
        FilesSandbox::SetUp();
        int id;
        // The lookup of sprite_name fails only until the first registration, so later tests skip
        // it. The format level must be set before registering, as it chooses the argument lists.
        if (!Function_FindId("sprite_name", &id)) {
            Form_SetFormatLevel(800);
            Resource_RegisterBuiltins();
        }
        Code_Constant_Init(false);
        Object_Init();
        Path_Init();
        Font_Init();
        Sprite_Clear();
        Background_Clear();
        Sound_Free();
    }
    void TearDown() override {
        Sprite_Clear();
        Background_Clear();
        Sound_Free();
        Font_Init();
        Path_Free();
        // The object list is freed and initialised again, so the next test finds it in the state
        // SetUp leaves.
        Object_Free();
        Object_Init();
        Code_Constant_Free();
        FilesSandbox::TearDown();
    }

    // A PNG in the save area from 0xAARRGGBB pixels.
    static void WritePNG(const char *name, const std::vector<uint32_t> &argb, int width, int height) {
        std::vector<uint8_t> rgba;
        // Each word is split into the byte order R, G, B, A; for example, 0x80000000 becomes 00 00
        // 00 80.
        for (uint32_t c : argb)
            rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), uint8_t(c >> 24)});
        ASSERT_TRUE(write_png_file(name, rgba.data(), uint32_t(width), uint32_t(height)));
    }
    // A saved PNG's pixels as 0xAARRGGBB words, with its size.
    std::vector<uint32_t> ReadPNG(const char *name, int &width, int &height) const {
        const std::string bytes = Get(save + "/" + name);
        DecodedImage image = Image_ReadPNG(bytes.data(), bytes.size());
        // A file that fails to decode gives -1 for both sizes and no pixels, so the tests'
        // comparisons fail instead of reading past the data.
        width = image ? image.Width() : -1;
        height = image ? image.Height() : -1;
        std::vector<uint32_t> argb(image ? size_t(width) * size_t(height) : 0);
        if (image)
            std::memcpy(argb.data(), image.Pixels(), argb.size() * 4);
        return argb;
    }

    // Collects the errors the builtins report; tests clear it before each check that expects a
    // particular message.
    test::ErrorWatch errors;
};

// Three 16 x 16 frames side by side, each with its own colours and a half-transparent corner.
std::vector<uint32_t> StripPixels() {
    std::vector<uint32_t> argb(48 * 16);
    // Alpha is 0x80 in the top-left 4 x 4 of each frame and 0xFF elsewhere. Red is 0x50 per frame,
    // green 5 per column and blue 15 per row, so no two columns share a colour. For x 20, y 2:
    // frame 1, opaque, giving 0xFF50641E.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 48; x++)
            argb[size_t(y * 48 + x)] = (x % 16 < 4 && y < 4 ? 0x80000000u : 0xFF000000u) |
                                       uint32_t(x / 16 * 0x50) << 16 | uint32_t(x * 5) << 8 |
                                       uint32_t(y * 15);
    return argb;
}

TEST_F(ResourceBuiltins, NamesAndExistenceRoundIndicesAndAnswerUndefined) {
    for (int i = 0; i < 5; i++)
        Path_Add();
    // Deleting path 3 of paths 0 to 4 leaves a gap, so 3 is undefined while 2 and 4 still have
    // names.
    Path_Delete(3);
    ExpectResults({
        {"path_get_name", {2.5}, "__newpath2", 0}, // halves to even
        {"path_name", {3.5}, "__newpath4", 0},
        {"path_get_name", {3}, "<undefined>", 0},
        {"path_get_name", {-1}, "<undefined>", 0},
        {"sprite_get_name", {0}, "<undefined>", 0},
        {"room_get_name", {0}, "<undefined>", 0},
    });
    test::ExpectNumbers({
        {"path_exists", {2.5}, 1},
        {"path_exists", {3}, 0},
        {"path_exists", {99}, 0},
        {"sprite_exists", {0}, 0},
        {"object_exists", {0}, 0},
        {"sound_exists", {0}, 0},
    });
    // Even a missing entry answers with a string, not a number.
    test::Value name = test::Call("background_get_name", {7});
    EXPECT_TRUE(name.IsString());
    EXPECT_EQ(name.Text(), "<undefined>");
}

TEST_F(ResourceBuiltins, LookupsByNameSearchKindsInOrderThenConstants) {
    const int object = Object_Add();
    Object_Data(object)->SetName("thing");
    // Slot 4 holds a path that shares the object's name, so the lookups below show which kind is
    // searched first.
    Path_Set(4, std::make_unique<CPath>(), "thing"); // shares the object's name
    Path_Set(5, std::make_unique<CPath>(), "route");
    const int sprite = Sprite_AddNew();
    Sound_Add("boom", 0, true); // no such file: the slot and its name stay
    Code_Constant_AddReal("twice", 1);
    Code_Constant_AddReal("twice", 2);
    test::Value motto(ScriptValue_MakeString("go"));
    Code_Constant_Add("motto", motto.v); // copied
    // "thing" resolves to the object, type 0, before the path. Constants come after every resource
    // kind, the later of two constants with one name wins, and constants give type -1. A number
    // instead of a name gives -1, even though the path it would name exists.
    test::ExpectNumbers({
        {"asset_get_type", {"thing"}, 0},
        {"asset_get_index", {"thing"}, double(object)},
        {"asset_get_type", {"route"}, 5},
        {"asset_get_index", {"route"}, 5},
        {"asset_get_type", {("__newsprite" + std::to_string(sprite)).c_str()}, 1},
        {"asset_get_type", {"boom"}, 2},
        {"asset_get_index", {"twice"}, 2}, // the later constant wins
        {"asset_get_type", {"twice"}, -1},
        {"asset_get_index", {"nothing"}, -1},
        {"asset_get_index", {4}, -1},
        {"asset_get_type", {4}, -1},
        {"path_exists", {4}, 1},
    });
    // A string constant comes back as a string.
    test::Value text = test::Call("asset_get_index", {"motto"});
    EXPECT_TRUE(text.IsString());
    EXPECT_EQ(text.Text(), "go");
}

TEST_F(ResourceBuiltins, StubsAnswerAtOnce) {
    test::ExpectNumbers({
        {"sprite_add_sprite", {"a.png"}, -1},
        {"background_replace_background", {0, "a.png"}, -1},
        {"timeline_moment_add", {0, 1, 2}, 0},
        {"object_event_add", {0, 1, 2, 3}, 0},
        {"sprite_set_cache_size", {0, 1}, 0},
        {"font_set_cache_size", {0, 1}, 0},
        {"sprite_get_tpe", {0, 1}, 0},
    });
    // Stubs log rather than report: unsupported ones share one message, and deprecated ones log
    // their own name.
    EXPECT_NE(logged.find("unsupported function"), std::string::npos);
    EXPECT_NE(logged.find("timeline_moment_add :: deprecated function\n"), std::string::npos);
    EXPECT_NE(logged.find("object_event_add :: deprecated function\n"), std::string::npos);
    EXPECT_FALSE(errors.Any());
}

TEST_F(ResourceBuiltins, PathsAreEditedAndReadThroughTheList) {
    const int path = int(Real("path_add"));
    EXPECT_EQ(Text("path_get_name", {path}), "__newpath" + std::to_string(path));
    Real("path_add_point", {path, 0, 0, 100});
    Real("path_add_point", {path, 100, 0, 50});
    Real("path_insert_point", {path, 0.6, 50, 50, 100}); // 0.6 becomes point 1
    // Points are now (0,0,100), (50,50,100) and (100,0,50); this call changes point 2 to
    // (100,10,25).
    Real("path_change_point", {path, 2, 100, 10, 25});
    // An index past the last point reads 0, while a missing path reads -1 for every query.
    test::ExpectNumbers({
        {"path_get_number", {path}, 3},
        {"path_get_point_x", {path, 1}, 50},
        {"path_get_point_speed", {path, 2}, 25},
        {"path_get_point_x", {path, 10}, 0},
        {"path_get_point_x", {path + 1, 0}, -1},
        {"path_get_x", {path + 1, 0.5}, -1},
        {"path_get_length", {path + 1}, -1},
        {"path_get_x", {path, 0}, 0},
    });
    Real("path_set_precision", {path, 12});
    Real("path_set_kind", {path, 2});
    Real("path_set_closed", {path, 0.5});
    // Neither precision 12 nor kind 2 is kept as given, and a nonzero closed flag of 0.5 reads
    // back as 1.
    test::ExpectNumbers({
        {"path_get_precision", {path}, 8},
        {"path_get_kind", {path}, 0},
        {"path_get_closed", {path}, 1},
    });

    Real("path_shift", {path, 10, 0});
    EXPECT_EQ(Real("path_get_point_x", {path, 0}), 10);
    // Shifting moved x to 10, 60 and 110; reversing puts the last point first.
    Real("path_reverse", {path});
    EXPECT_EQ(Real("path_get_point_x", {path, 0}), 110);

    const int copy = int(Real("path_duplicate", {path}));
    // The copy takes the slot right after the original.
    EXPECT_EQ(copy, path + 1);
    Real("path_append", {copy, path});
    // Appending the original's three points to the copy's three gives six. Assign then fills the
    // cleared list with a copy of the three.
    EXPECT_EQ(Real("path_get_number", {copy}), 6);
    Real("path_clear_points", {copy});
    EXPECT_EQ(Real("path_get_number", {copy}), 0);
    Real("path_assign", {copy, path});
    EXPECT_EQ(Real("path_get_number", {copy}), 3);
    EXPECT_FALSE(errors.Any());

    struct Failure {
        const char *name;
        std::vector<Arg> args;
        const char *message;
    };
    // Each failure answers 0 and reports a non-fatal error; assigning a path to itself counts as a
    // failure.
    for (const Failure &f : std::vector<Failure>{
             {"path_assign", {path, path}, "Error assigning a path."},
             {"path_assign", {path, 40}, "Error assigning a path."},
             {"path_append", {40, path}, "Appending to non-existing path."},
             {"path_append", {path, 40}, "Appending a non-existing path."},
             {"path_duplicate", {40}, "Trying to duplicate non-existing path."},
             {"path_delete", {40}, "Trying to delete non-existing path."},
         }) {
        errors.Clear();
        EXPECT_EQ(test::Call(f.name, f.args).Real(), 0) << f.name;
        EXPECT_TRUE(errors.Reported(f.message)) << f.name << ": " << errors.Text();
        EXPECT_FALSE(errors.Fatal());
    }
    // None of the failed calls changed the original path.
    EXPECT_EQ(Real("path_get_number", {path}), 3);
    EXPECT_EQ(Real("path_delete", {copy}), 1);
    EXPECT_EQ(Real("path_exists", {copy}), 0);
}

TEST_F(ResourceBuiltins, FontsAddReplaceAndDelete) {
    const int font = int(Real("font_add", {"missing.ttf", 12.5, 1, 0.4, 32, 127}));
    ASSERT_GE(font, 0); // the slot is added whatever the file gives
    EXPECT_EQ(Text("font_get_name", {font}), "__newfont" + std::to_string(font));
    // Size 12.5 reads back as 12 and italic 0.4 as 0; a missing font reads -1 for numbers.
    test::ExpectNumbers({
        {"font_exists", {font}, 1},
        {"font_get_size", {font}, 12},
        {"font_get_bold", {font}, 1},
        {"font_get_italic", {font}, 0},
        {"font_get_first", {font}, 32},
        {"font_get_last", {font}, 127},
        {"font_get_size", {font + 1}, -1},
    });
    EXPECT_EQ(Text("font_get_fontname", {font}), "missing.ttf");
    test::Value none = test::Call("font_get_fontname", {font + 1});
    EXPECT_TRUE(none.IsString());
    // A missing font's file name is an empty string, still of string type.
    EXPECT_EQ(none.Text(), "");

    EXPECT_EQ(Real("font_replace_sprite", {font + 1, 50, 32, 1, 0}), 0);
    EXPECT_TRUE(errors.Reported("Trying to replace non-existing font."));
    // Only the font message is reported, since a missing font stops the call before any sprite
    // check.
    EXPECT_EQ(errors.Text().find("sprite"), std::string::npos); // the sprite is not looked at
    errors.Clear();
    EXPECT_EQ(Real("font_replace_sprite_ext", {font, 50, "ab", 1, 0}), 0);
    EXPECT_TRUE(errors.Reported("Trying to replace font from non-existing sprite."));
    errors.Clear();
    EXPECT_EQ(Real("font_add_sprite", {50, 32, 1, 0}), 0);
    EXPECT_TRUE(errors.Reported("Trying to create font from non-existing sprite."));
    errors.Clear();

    // Replacing takes the new size and style in place and answers 1.
    EXPECT_EQ(Real("font_replace", {font, "other.ttf", 20, 0, 1, 48, 57}), 1);
    EXPECT_EQ(Real("font_get_size", {font}), 20);
    EXPECT_EQ(Real("font_get_italic", {font}), 1);
    EXPECT_EQ(Real("font_delete", {font}), 1);
    EXPECT_FALSE(errors.Any());
    // A second delete finds the slot empty.
    EXPECT_EQ(Real("font_delete", {font}), 0);
    EXPECT_TRUE(errors.Reported("Trying to delete non-existing font."));
}

TEST_F(ResourceBuiltins, SoundsUseTheLegacyListUnlessTheAudioSystemIsOn) {
    // A file that does not load answers -1, yet the slot is still added and named after the file.
    EXPECT_EQ(Real("sound_add", {"missing.wav", 0, 1}), -1);
    const int sound = Sound_Count() - 1; // the slot stays, holding the unloaded sound
    EXPECT_EQ(Text("sound_get_name", {sound}), "missing.wav");
    EXPECT_EQ(Real("sound_exists", {sound}), 1);
    EXPECT_EQ(Real("sound_get_kind", {sound + 1}), -1);
    EXPECT_EQ(Real("sound_replace", {sound + 1, "a.wav", 0, 1}), 0);
    EXPECT_TRUE(errors.Reported("Trying to replace non-existing sound."));
    errors.Clear();

    // With the audio system on, sound_add and sound_delete answer 0 without touching the legacy
    // list or reporting an error.
    g_Audio.enabled = true;
    const int count = Sound_Count();
    EXPECT_EQ(Real("sound_add", {"missing.wav", 0, 1}), 0);
    EXPECT_EQ(Sound_Count(), count);
    EXPECT_EQ(Real("sound_delete", {sound}), 0);
    g_Audio.enabled = false;
    EXPECT_FALSE(errors.Any());

    // Once the audio system is off again, the slot from the first add can be deleted, but only
    // once.
    EXPECT_EQ(Real("sound_delete", {sound}), 1);
    EXPECT_EQ(Real("sound_delete", {sound}), 0);
    EXPECT_TRUE(errors.Reported("Trying to delete non-existing sound."));
}

TEST_F(ResourceBuiltins, BackgroundsAreMadeCopiedAndSavedAsPNG) {
    // The colour's low byte is red: 0x0000FF gives opaque red pixels, saved as 0xFFFF0000.
    const int colour = int(Real("background_create_color", {5, 3, 0x0000FF}));
    test::ExpectNumbers({
        {"background_exists", {colour}, 1},
        {"background_get_width", {colour}, 5},
        {"background_get_height", {colour}, 3},
        {"background_get_preload", {colour}, 1},
        {"background_get_transparent", {colour}, 0},
        {"background_get_width", {colour + 1}, -1},
    });
    Real("background_save", {colour, "shots/red.png"});
    int width, height;
    std::vector<uint32_t> saved = ReadPNG("shots/red.png", width, height);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(saved, std::vector<uint32_t>(15, 0xFFFF0000u));

    // An image from a file comes back from its save unchanged, alpha included.
    std::vector<uint32_t> strip = StripPixels();
    WritePNG("strip.png", strip, 48, 16);
    const int added = int(Real("background_add", {"strip.png", 0, 0}));
    ASSERT_GE(added, 0);
    Real("background_save", {added, "again.png"});
    EXPECT_EQ(ReadPNG("again.png", width, height), strip);
    // A missing file answers -1 without reporting an error.
    EXPECT_EQ(Real("background_add", {"none.png", 0, 0}), -1);
    EXPECT_FALSE(errors.Any());

    // Filling to 300 slots puts the duplicate at index 300, named after its index.
    while (Background_Count() < 300)
        Background_AddNew();
    EXPECT_EQ(Real("background_duplicate", {colour}), 300);
    EXPECT_EQ(Text("background_get_name", {300}), "__newbackground300");

    struct Failure {
        const char *name;
        std::vector<Arg> args;
        const char *message;
    };
    // An empty name and a non-string name give the same message.
    for (const Failure &f : std::vector<Failure>{
             {"background_save", {400, "x.png"}, "Trying to save non-existing background bitmap."},
             {"background_save", {colour, ""}, "Trying to save background bitmap to empty image file name."},
             {"background_save", {colour, 3}, "Trying to save background bitmap to empty image file name."},
             {"background_replace", {400, "strip.png", 0, 0}, "Trying to replace non-existing background."},
             {"background_delete", {400}, "Trying to delete non-existing background."},
             {"background_duplicate", {400}, "Trying to duplicate non-existing background."},
             {"background_assign", {colour, 400}, "Error assigning a background."},
         }) {
        errors.Clear();
        EXPECT_EQ(test::Call(f.name, f.args).Real(), 0) << f.name;
        EXPECT_TRUE(errors.Reported(f.message)) << f.name << ": " << errors.Text();
        EXPECT_FALSE(errors.Fatal());
    }
    errors.Clear();
    Real("background_save", {299, "empty.png"}); // a slot without an image
    // A slot without an image only logs; the error watch stays empty.
    EXPECT_NE(logged.find("background_save() failed - no bitmap data available\n"), std::string::npos);
    EXPECT_EQ(Real("background_delete", {colour}), 1);
    // A deleted slot has no name.
    EXPECT_EQ(Text("background_get_name", {colour}), "<undefined>");
    EXPECT_FALSE(errors.Any());
}

TEST_F(ResourceBuiltins, SpritesFromFilesSaveFramesAndStripsThatReadBack) {
    std::vector<uint32_t> strip = StripPixels();
    WritePNG("strip.png", strip, 48, 16);
    // Three frames cut the 48-pixel strip into 16-pixel frames; the last two arguments are the x
    // and y offsets.
    const int sprite = int(Real("sprite_add", {"strip.png", 3, 0, 0, 2, 3}));
    ASSERT_GE(sprite, 0);
    test::ExpectNumbers({
        {"sprite_get_number", {sprite}, 3},
        {"sprite_get_width", {sprite}, 16},
        {"sprite_get_height", {sprite}, 16},
        {"sprite_get_xoffset", {sprite}, 2},
        {"sprite_get_yoffset", {sprite}, 3},
        {"sprite_get_precise", {sprite}, 0},
        {"sprite_get_number", {sprite + 1}, -1},
        {"sprite_get_bbox_left", {sprite + 1}, -1},
    });

    int width, height;
    Real("sprite_save_strip", {sprite, "out/strip.png"});
    // The strip save puts the frames back side by side, equal to the source pixels, alpha
    // included.
    EXPECT_EQ(ReadPNG("out/strip.png", width, height), strip);
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 16);

    Real("sprite_save", {sprite, 1, "frame.png"});
    std::vector<uint32_t> frame = ReadPNG("frame.png", width, height);
    ASSERT_EQ(frame.size(), 256u);
    // Frame 1 must equal columns 16 to 31 of the strip.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(frame[size_t(y * 16 + x)], strip[size_t(y * 48 + 16 + x)]) << x << ',' << y;
    Real("sprite_save", {sprite, 5, "none.png"});
    // Frame 5 does not exist: the call logs a message, reports no error and writes no file.
    EXPECT_NE(logged.find("sprite_save() failed - no bitmap data available\n"), std::string::npos);
    EXPECT_FALSE(Host_GetPathKind(save + "/none.png") != HostPathKind::Missing);

    Real("sprite_set_offset", {sprite, 7.5, 1});
    Real("sprite_set_bbox_mode", {sprite, 2});
    Real("sprite_set_bbox", {sprite, 1, 2, 9, 10});
    // The x offset 7.5 becomes 8.
    test::ExpectNumbers({
        {"sprite_get_xoffset", {sprite}, 8},
        {"sprite_get_bbox_mode", {sprite}, 2},
        {"sprite_get_bbox_left", {sprite}, 1},
        {"sprite_get_bbox_bottom", {sprite}, 10},
    });

    const int copy = int(Real("sprite_duplicate", {sprite}));
    Real("sprite_merge", {copy, sprite});
    // Merging appends the original's three frames to the copy's three.
    EXPECT_EQ(Real("sprite_get_number", {copy}), 6);
    EXPECT_FALSE(errors.Any()) << errors.Text();

    struct Failure {
        const char *name;
        std::vector<Arg> args;
        const char *message;
    };
    // sprite_replace checks argument types first, so a number as the file name and a string as the
    // frame count both fail that way. The collision mask builtin reports the save message for a
    // missing sprite.
    for (const Failure &f : std::vector<Failure>{
             {"sprite_replace", {sprite, 5, 1, 0, 0, 0, 0}, "sprite_replace: illegal argument type"},
             {"sprite_replace",
              {sprite, "strip.png", "1", 0, 0, 0, 0},
              "sprite_replace: illegal argument type"},
             {"sprite_replace", {40, "strip.png", 1, 0, 0, 0, 0}, "Trying to replace non-existing sprite."},
             {"sprite_collision_mask",
              {40, 0, 0, 0, 0, 0, 0, 0, 0},
              "Trying to save non-existing sprite bitmap."},
             {"sprite_save", {40, 0, "x.png"}, "Trying to save non-existing sprite bitmap."},
             {"sprite_save_strip", {sprite, ""}, "Trying to save sprite bitmap to empty image file name."},
             {"sprite_add_from_screen", {40, 0, 0, 4, 4, 0, 0}, "Trying to add to non-existing sprite."},
             {"sprite_merge", {40, sprite}, "Trying to merge to non-existing sprite."},
             {"sprite_merge", {sprite, 40}, "Trying to merge from non-existing sprite."},
             {"sprite_duplicate", {40}, "Trying to duplicate non-existing sprite."},
             {"sprite_assign", {sprite, 40}, "Error assigning a sprite."},
             {"sprite_delete", {40}, "Trying to delete non-existing sprite."},
         }) {
        errors.Clear();
        EXPECT_EQ(test::Call(f.name, f.args).Real(), 0) << f.name;
        EXPECT_TRUE(errors.Reported(f.message)) << f.name << ": " << errors.Text();
        EXPECT_FALSE(errors.Fatal());
    }
    errors.Clear();
    // Replacing with one frame makes that frame the whole 48-pixel strip.
    EXPECT_EQ(Real("sprite_replace", {copy, "strip.png", 1, 0, 0, 0, 0}), 1);
    EXPECT_EQ(Real("sprite_get_width", {copy}), 48);
    EXPECT_EQ(Real("sprite_delete", {sprite}), 1);
    EXPECT_EQ(Text("sprite_get_name", {sprite}), "<undefined>");
    EXPECT_EQ(Real("sprite_get_width", {sprite}), -1);
    // A missing file answers -1 and reports nothing.
    EXPECT_EQ(Real("sprite_add", {"none.png", 1, 0, 0, 0, 0}), -1);
    EXPECT_FALSE(errors.Any()) << errors.Text();
}

TEST_F(ResourceBuiltins, TheFormatLevelChoosesTheArgumentLists) {
    struct Registered {
        const char *name;
        int argCount; // -1: not registered at 800
    };
    for (const Registered &r : std::vector<Registered>{
             {"sprite_add", 6},
             {"sprite_add_from_screen", 7},
             {"sprite_replace", 7},
             {"background_create_color", 3},
             {"sprite_save_strip", 2},
             {"background_add_background", 1},
             {"sprite_add_alpha", -1},
             {"background_replace_alpha", -1},
         }) {
        int id = -1;
        Function_FindId(r.name, &id);
        // An unregistered name leaves id at -1; the alpha variants are not registered at level
        // 800.
        EXPECT_EQ(id >= 0 ? FunctionTable.entries[id].argCount : -1, r.argCount) << r.name;
    }

    // The older lists, as a file below 800 registers them, end with the preload flag.
    std::vector<ScriptValue> args = {ScriptValue_MakeReal(2), ScriptValue_MakeReal(2),
                                     ScriptValue_MakeReal(0xFF), ScriptValue_MakeReal(0)};
    ScriptValue result;
    // Called directly with the four-argument list and no self or other; the last argument, 0,
    // turns preload off.
    F_BackgroundCreateColor(result, nullptr, nullptr, 4, args.data());
    EXPECT_EQ(Real("background_get_preload", {result.real}), 0);

    WritePNG("one.png", std::vector<uint32_t>(4, 0xFF00FF00u), 2, 2);
    args = {ScriptValue_MakeString("one.png"), ScriptValue_MakeReal(1), ScriptValue_MakeReal(1),
            ScriptValue_MakeReal(0),           ScriptValue_MakeReal(0), ScriptValue_MakeReal(0),
            ScriptValue_MakeReal(1),           ScriptValue_MakeReal(1)};
    // The eight-argument list is passed straight in, and its result is read as a sprite index
    // through the registered getters.
    F_SpriteAdd(result, nullptr, nullptr, 8, args.data());
    EXPECT_EQ(Real("sprite_get_precise", {result.real}), 1);
    EXPECT_EQ(Real("sprite_get_xoffset", {result.real}), 1);
    // Frees every argument, strings included, because they were made here.
    for (ScriptValue &v : args)
        ScriptValue_Free(&v);
}

} // namespace
