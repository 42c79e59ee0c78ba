// The asset compiler: projects written to a folder and built, in process and by the executable.
#include "Files/Option/Options_Main.h"
#include "Files/Runner/Form_Header.h"
#include "Files/Runner/Form_View.h"
#include "assetc/Image.h"
#include "assetc/Project.h"
#include "assetfile/Sound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace assetc;

namespace {

using Files = std::map<std::string, std::string>;

// Four bytes per pixel, every byte 0xff. The encoded PNG goes into a std::string so that it can
// sit in a Files map beside the text files.
std::string Png(int w, int h) {
    Image image{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4, 0xff)};
    std::vector<uint8_t> bytes = Image_WritePng(image);
    return std::string(bytes.begin(), bytes.end());
}

// A short WAV image of 64 equal 16-bit samples, held as a string like the other files.
std::string Wav() {
    std::vector<uint8_t> bytes = assetfile::WavImage(std::vector<int16_t>(64, 100), 1, 22050);
    return std::string(bytes.begin(), bytes.end());
}

// Every kind of resource, each naming the others where it can.
Files GoodProject() {
    // Scripts here name other resources (scr_add, pth_loop, tl_go, fnt_main, snd_beep, rm_one), so
    // a good build resolves names across kinds. The font is read from an absolute system path, so
    // that file must exist on the test machine. The eight .vtl files are the count the tool
    // reports further down.
    return {
        {"manifest.json", R"({
  "name": "Good", "window": {"width": 320, "height": 240}, "texturePageSize": 256,
  "scripts": [{"name": "scr_add", "file": "scripts/add.vtl"}],
  "sounds": [{"name": "snd_beep", "file": "beep.wav", "volume": 0.5}],
  "sprites": [{"name": "spr_ball", "frames": ["ball0.png", "ball1.png"], "xorigin": 4, "yorigin": 4,
    "mask": "precise"}],
  "backgrounds": [{"name": "bg_tiles", "file": "tiles.png"}, {"name": "bg_sky", "file": "sky.png"}],
  "fonts": [{"name": "fnt_main", "file": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "size": 14,
    "ranges": [[32, 126], [160, 255]]}],
  "paths": [{"name": "pth_loop", "smooth": true, "points": [[0, 0, 100], [64, 0, 100], [64, 64, 50]]}],
  "shaders": [{"name": "sh_plain", "vertex": "plain.vsh", "fragment": "plain.fsh"}],
  "timelines": [{"name": "tl_go", "moments": [{"step": 30, "file": "tl30.vtl"}, {"step": 5, "file": "tl5.vtl"}]}],
  "objects": [
    {"name": "obj_wall", "solid": true},
    {"name": "obj_ball", "sprite": "spr_ball", "depth": -1, "parent": "obj_wall", "events": [
      {"type": "create", "file": "ball/create.vtl"},
      {"type": "collision", "object": "obj_wall", "file": "ball/hit.vtl"},
      {"type": "alarm", "number": 1, "file": "ball/alarm1.vtl"}]}],
  "rooms": [{"name": "rm_one", "width": 800, "height": 600, "speed": 60, "creationCode": "room.vtl",
    "backgrounds": [{"background": "bg_sky", "x": 0}],
    "views": [{"width": 320, "height": 240, "follow": "obj_ball"}],
    "tiles": [{"background": "bg_tiles", "x": 0, "y": 0, "width": 16, "height": 16}],
    "instances": [{"object": "obj_ball", "x": 10, "y": 10, "creationCode": "inst.vtl"}, {"object": "obj_wall"}]}]
})"},
        {"scripts/add.vtl", "return argument0 + argument1;\n"},
        {"beep.wav", Wav()},
        {"tiles.png", Png(32, 32)},
        {"ball0.png", Png(8, 8)},
        {"ball1.png", Png(8, 8)},
        {"sky.png", Png(200, 100)},
        {"plain.vsh", "void main() {}\n"},
        {"plain.fsh", "void main() {}\n"},
        {"tl30.vtl", "room = rm_one;\n"},
        {"tl5.vtl", "audio_play_sound(snd_beep, 1, false);\n"},
        {"ball/create.vtl",
         "speed = scr_add(1, 2); path = pth_loop; timeline_index = tl_go; draw_set_font(fnt_main);\n"},
        {"ball/hit.vtl", "x = xprevious;\n"},
        {"ball/alarm1.vtl", "visible = false;\n"},
        {"room.vtl", "global.level = 1;\n"},
        {"inst.vtl", "direction = 45;\n"},
    };
}

class Project_BuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A random number in the folder name keeps runs that share the temp directory apart.
        m_folder = fs::temp_directory_path() / ("assetc-" + std::to_string(std::random_device()()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    // Parent folders are made for nested names such as "ball/create.vtl", and files are written in
    // binary so PNG and WAV bytes are unchanged. Files not named in the map stay, which lets a
    // case lay one change over the good project.
    void Write(const Files &files) {
        for (const auto &[name, text] : files) {
            fs::create_directories((m_folder / name).parent_path());
            std::ofstream(m_folder / name, std::ios::binary) << text;
        }
    }

    // Builds the folder and expects the one problem given: its message holds `expected.message`;
    // a column of 0 on a line asks only that the column is known.
    void ExpectOneProblem(const Diagnostic &expected) {
        // This is called in loops, so the trace tells which case failed.
        SCOPED_TRACE(expected.file + ": " + expected.message);
        try {
            // The build must throw BuildFailed; returning at all counts as a failure.
            Project_Build(m_folder.string());
            ADD_FAILURE() << "built";
        } catch (const BuildFailed &failed) {
            ASSERT_EQ(failed.Problems().size(), 1u);
            const Diagnostic &got = failed.Problems()[0];
            EXPECT_EQ(got.file, expected.file) << Diagnostic_Text(got);
            EXPECT_EQ(got.line, expected.line) << Diagnostic_Text(got);
            if (expected.column != 0) {
                EXPECT_EQ(got.column, expected.column) << Diagnostic_Text(got);
            } else if (expected.line != 0) {
                EXPECT_GT(got.column, 0) << Diagnostic_Text(got);
            }
            // An empty expected message is found in any text, so the next line still demands that
            // the message says something.
            EXPECT_NE(got.message.find(expected.message), std::string::npos) << Diagnostic_Text(got);
            EXPECT_FALSE(got.message.empty());
        }
    }

    fs::path m_folder;
};

TEST_F(Project_BuildTest, WritesEveryKindOfResource) {
    Write(GoodProject());
    std::vector<std::string> stages;
    BuildOptions options;
    // Each progress line is cut at its first ':' to keep only the stage name. A line without ':'
    // is kept whole.
    options.progress = [&](const std::string &line) { stages.push_back(line.substr(0, line.find(':'))); };
    std::vector<uint8_t> bytes;
    ASSERT_NO_THROW(bytes = Project_Build(m_folder.string(), options));
    std::string text(bytes.begin(), bytes.end());
    size_t at = 0;
    // Each tag is searched from just past the previous match (4 bytes, the tag's length), so this
    // checks the chunk order as well as their presence.
    for (const char *tag : {"GEN8", "OPTN", "SOND", "AUDO", "SPRT", "BGND", "PATH", "SCPT", "SHDR", "FONT",
                            "TMLN", "OBJT", "ROOM", "TPAG", "TXTR", "STRG"}) {
        size_t found = text.find(tag, at);
        ASSERT_NE(found, std::string::npos) << "chunk missing or out of order: " << tag;
        at = found + 4;
    }
    // Source builds carry their texts.
    EXPECT_NE(text.find("return argument0 + argument1;"), std::string::npos);
    // The stages must be reported in exactly this order, one line each.
    EXPECT_EQ(stages,
              (std::vector<std::string>{"manifest", "extensions", "scripts", "sounds", "sprites",
                                        "backgrounds", "fonts", "paths", "shaders", "timelines", "objects",
                                        "rooms", "compiled", "texture pages", "written bytes"}));
}

// Each case breaks the good project in one place and expects the one problem it causes.
TEST_F(Project_BuildTest, NamesTheFileAndPlaceOfEachProblem) {
    struct Case {
        Files change;
        Diagnostic expected; // message: a part of it
    };
    // Every edit starts again from the good manifest, so each case carries exactly one change.
    const std::string manifest = GoodProject().at("manifest.json");
    auto edit = [&](const std::string &from, const std::string &to) {
        std::string text = manifest;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        // The EXPECT_NE above reports a search text that no longer matches the manifest.
        return text.replace(at, from.size(), to);
    };
    const Case cases[] = {
        {{{"ball/hit.vtl", "x = xprevious;\nx = ;\n"}}, {"ball/hit.vtl", 2, 5, ""}},
        {{{"scripts/add.vtl", "return no_such_function(1);"}},
         {"scripts/add.vtl", 1, 8, "Unknown function or script: no_such_function"}},
        {{{"tl5.vtl", "if (x {\n}"}}, {"tl5.vtl", 1, 7, ""}},
        {{{"room.vtl", "\n\n   x = (1;"}}, {"room.vtl", 3, 0, ""}},
        {{{"manifest.json", "{\n  \"name\": \"Bad\",\n  \"rooms\": [}\n"}},
         {"manifest.json", 3, 0, "not valid JSON"}},
        {{{"manifest.json", edit("\"follow\": \"obj_ball\"", "\"follow\": \"obj_gone\"")}},
         {"manifest.json", 0, 0, "rooms[0].views[0].follow: no object named \"obj_gone\""}},
        {{{"manifest.json", edit("\"depth\": -1", "\"depht\": -1")}},
         {"manifest.json", 0, 0, "objects[1].depht: unknown key"}},
        {{{"manifest.json", edit("\"speed\": 60", "\"speed\": \"fast\"")}},
         {"manifest.json", 0, 0, "rooms[0].speed: expected a whole number"}},
        {{{"manifest.json", edit("\"name\": \"bg_sky\"", "\"name\": \"scr_add\"")}},
         {"manifest.json", 0, 0, "already the name of another resource"}},
        {{{"manifest.json", edit("\"type\": \"alarm\"", "\"type\": \"alarum\"")}},
         {"manifest.json", 0, 0, "unknown event type \"alarum\""}},
        {{{"manifest.json", edit("\"texturePageSize\": 256", "\"texturePageSize\": 64")}},
         {"manifest.json", 0, 0,
          "backgrounds[1].file (sky.png): an image of 200 x 100 does not fit a texture page of 64"}},
        {{{"sky.png", "not a picture"}}, {"sky.png", 0, 0, "not a PNG image"}},
        {{{"ball1.png", Png(8, 9)}},
         {"ball1.png", 0, 0, "every frame of a sprite has the size of its first (8 x 8)"}},
        {{{"manifest.json", edit("\"mask\": \"precise\"", "\"mask\": \"round\"")}},
         {"manifest.json", 0, 0, "sprites[0].mask: expected \"rectangle\" or \"precise\""}},
        {{{"manifest.json", edit("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "sky.png")}},
         {"sky.png", 0, 0, "not a TrueType font"}},
        {{{"manifest.json", edit("[160, 255]", "[100, 255]")}},
         {"manifest.json", 0, 0, "fonts[0].ranges[1]: ranges must ascend without overlapping"}},
        {{{"beep.wav", "RIFF....AVI "}}, {"beep.wav", 0, 0, "not a WAV file"}},
        {{{"manifest.json", edit("inst.vtl", "missing.vtl")}}, {"missing.vtl", 0, 0, "cannot read the file"}},
        {{{"manifest.json", edit("\"speed\": 60", "\"physics\": {\"gravityY\": 9.8}")}},
         {"manifest.json", 0, 0, "rooms[0].physics.gravityY: must be a whole number"}},
        {{{"manifest.json",
           edit("\"solid\": true", "\"physics\": {\"shape\": \"box\", \"points\": [[0, 0]]}")}},
         {"manifest.json", 0, 0, "objects[0].physics.points: a box has 4 points"}},
        {{{"manifest.json",
           edit("\"texturePageSize\": 256", "\"options\": {\"constants\": {\"obj_wall\": \"1\"}}")}},
         {"manifest.json", 0, 0, "options.constants.obj_wall: \"obj_wall\" is already the name"}},
    };
    // The folder is wiped and rewritten for each case, so a change never leaks into the next.
    for (const Case &c : cases) {
        fs::remove_all(m_folder);
        Write(GoodProject());
        Write(c.change);
        ExpectOneProblem(c.expected);
    }
}

TEST_F(Project_BuildTest, ReportsEveryScriptThatDoesNotCompile) {
    Write(GoodProject());
    // Two scripts are broken at once: one in a timeline, one in the room's creation code.
    Write({{"tl5.vtl", "x = ;"}, {"room.vtl", "y = ;"}});
    try {
        Project_Build(m_folder.string());
        ADD_FAILURE() << "built";
    } catch (const BuildFailed &failed) {
        // The build keeps going past the first script that fails and collects both problems in one
        // BuildFailed. The timeline's script comes first, the room's creation code second.
        ASSERT_EQ(failed.Problems().size(), 2u);
        EXPECT_EQ(failed.Problems()[0].file, "tl5.vtl");
        EXPECT_EQ(failed.Problems()[1].file, "room.vtl");
    }
}

// Scripts are checked against the builtins the runner registers for the file assetc writes: the
// argument counts of its format level, and no external calls under the Steam flag.
TEST_F(Project_BuildTest, ChecksScriptsAgainstTheBuiltinsTheRunnerRegistersForTheFile) {
    struct Case {
        const char *options;
        const char *code;
        const char *problem; // a part of the message, or empty when it compiles
    };
    // An empty problem means the code must compile. The sprite_create_from_surface pair shows that
    // a builtin's argument count is checked (9 pass, 11 fail). The steam flag turns
    // external_define into an error. A constant from the options is known to scripts.
    const Case cases[] = {
        {"{}", "sprite_create_from_surface(0, 0, 0, 8, 8, false, false, 0, 0);", ""},
        {"{}", "sprite_create_from_surface(0, 0, 0, 8, 8, false, false, 0, 0, 0, 0);", "argument"},
        {"{}", "sprite_add(\"a.png\", 1, false, false, 0, 0);", ""},
        {"{}", "background_create_color(8, 8, c_red);", ""},
        {"{}", "external_define(\"lib.so\", \"f\", dll_cdecl, ty_real, 0);", ""},
        {"{\"steam\": true}", "external_define(\"lib.so\", \"f\", 0, 0, 0);", "external_define"},
        {"{\"constants\": {\"VersionMajor\": \"2\"}}", "x = VersionMajor;", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + c.code);
        fs::remove_all(m_folder);
        // A minimal project: the case's options, one object whose create event runs the case's
        // code, and one room.
        Write({{"manifest.json",
                std::string(R"({"options": )") + c.options +
                    R"(, "objects": [{"name": "obj_a", "events": [{"type": "create", "file": "a.vtl"}]}],
                                      "rooms": [{"name": "rm_a"}]})"},
               {"a.vtl", c.code}});
        try {
            Project_Build(m_folder.string());
            // Reaching here fails only the cases that expected a problem. The catch below fails
            // those that expected a clean build.
            EXPECT_STREQ(c.problem, "") << "built";
        } catch (const BuildFailed &failed) {
            ASSERT_EQ(failed.Problems().size(), 1u);
            EXPECT_NE(*c.problem, '\0') << Diagnostic_Text(failed.Problems()[0]);
            EXPECT_NE(failed.Problems()[0].message.find(c.problem), std::string::npos)
                << Diagnostic_Text(failed.Problems()[0]);
        }
    }
}

// A package's code file: its sections compiled as a check (lines counted in the file), its
// functions callable by name, and the file handed over to go beside the asset file.
TEST_F(Project_BuildTest, ExtensionPackagesGoIntoTheFileAndBesideIt) {
    const std::string manifest = R"({
  "extensions": [{"name": "tools", "files": [{"file": "ext/tools.vtl", "init": "tools_start",
    "functions": [{"name": "tools_start"}, {"name": "tools_twice", "external": "twice", "arguments": ["real"]}]}]}],
  "objects": [{"name": "obj_a", "events": [{"type": "create", "file": "a.vtl"}]}],
  "rooms": [{"name": "rm_a"}]})";
    const std::string tools = "// tools\n#define tools_start\nx = 1;\n#define twice\nreturn argument0 * 2;\n";
    Write({{"manifest.json", manifest}, {"ext/tools.vtl", tools}, {"a.vtl", "y = tools_twice(4);"}});
    std::vector<BundleFile> bundle;
    BuildOptions options;
    // bundle collects the files to ship beside the asset file. The one entry keeps only the base
    // name, without "ext/", and its bytes are the file unchanged.
    options.bundle = &bundle;
    std::vector<uint8_t> bytes = Project_Build(m_folder.string(), options);
    std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("EXTN"), std::string::npos);
    ASSERT_EQ(bundle.size(), 1u);
    EXPECT_EQ(bundle[0].name, "tools.vtl");
    EXPECT_EQ(std::string(bundle[0].bytes.begin(), bundle[0].bytes.end()), tools);

    struct Case {
        Files change;
        Diagnostic expected;
    };
    auto edit = [&](const std::string &from, const std::string &to) {
        std::string changed = manifest;
        return changed.replace(changed.find(from), from.size(), to);
    };
    const Case cases[] = {
        {{{"ext/tools.vtl", "// tools\n#define tools_start\nx = 1;\n#define twice\nreturn = 2;\n"}},
         {"ext/tools.vtl", 5, 0, ""}},
        {{{"a.vtl", "y = tools_twice(4, 5);"}}, {"a.vtl", 1, 0, "argument"}},
        {{{"manifest.json", edit("\"external\": \"twice\"", "\"external\": \"thrice\"")}},
         {"manifest.json", 0, 0, "ext/tools.vtl has no section \"#define thrice\""}},
        {{{"manifest.json", edit("\"init\": \"tools_start\"", "\"init\": \"tools_begin\"")}},
         {"manifest.json", 0, 0, "extensions[0].files[0].init: no script and no function of this package"}},
        {{{"manifest.json", edit("\"name\": \"tools\"", "\"name\": \"Bivo\"")}},
         {"manifest.json", 0, 0, "extensions[0].name: \"Bivo\" cannot name a package"}},
        {{{"manifest.json", edit("\"name\": \"tools_start\"", "\"name\": \"obj_a\"")}},
         {"manifest.json", 0, 0, "already the name of another resource"}},
        {{{"manifest.json", edit("\"arguments\": [\"real\"]", "\"arguments\": [\"int\"]")}},
         {"manifest.json", 0, 0, "arguments[0]: expected \"real\" or \"string\""}},
    };
    // The three files are rewritten before each change is laid over them.
    for (const Case &c : cases) {
        fs::remove_all(m_folder);
        Write({{"manifest.json", manifest}, {"ext/tools.vtl", tools}, {"a.vtl", "y = tools_twice(4);"}});
        Write(c.change);
        ExpectOneProblem(c.expected);
    }
}

// The window and options keys as the runner's own readers take them from the header and the
// options chunk.
TEST_F(Project_BuildTest, WritesTheWindowAndOptionsWhereTheRunnerReadsThem) {
    // The header read keeps pointers into the file, and the next build reads the header's name:
    // the file stays until the test ends, and the header is put back then.
    std::vector<uint8_t> bytes;
    // The walk skips the file's first 8 bytes. Each chunk is a 4-byte tag, a 4-byte size and its
    // payload, so the next chunk starts at at + 8 + size. GEN8 is read before OPTN in the same
    // walk, which gives Options_LoadChunk the dataVersion it is passed.
    auto load = [&](const std::string &window, const std::string &options) {
        Write({{"manifest.json", R"({"window": )" + window + R"(, "options": )" + options +
                                     R"(, "rooms": [{"name": "rm_a"}]})"}});
        bytes = Project_Build(m_folder.string());
        CFormView file(bytes.data(), bytes.size());
        for (uint64_t at = 8; at + 8 <= bytes.size(); at += 8 + file.U32(at + 4)) {
            FormChunk chunk{file.U32(at), uint32_t(at + 8), file.U32(at + 4)};
            if (chunk.tag == Form_Tag("GEN8"))
                Form_ReadHeaderInfo(file, chunk);
            else if (chunk.tag == Form_Tag("OPTN"))
                Options_LoadChunk(file, chunk, Form_Header.dataVersion);
        }
        Run_ExternalCallsForbidden = false; // the Steam flag sets it for the process
    };

    // With empty window and options, the build gives these defaults: a shown cursor, Alt+Enter
    // fullscreen and the new audio on, the debugger disabled, and no fullscreen or display mode.
    load("{}", "{}");
    EXPECT_EQ(Form_Header.infoFlags, HEADER_INFO_SHOW_CURSOR);
    EXPECT_EQ(Form_Header.debuggerDisabled, 1);
    EXPECT_TRUE(Options_IsOn(OPTION_SHOW_CURSOR));
    EXPECT_TRUE(Options_IsOn(OPTION_ALT_ENTER_FULLSCREEN));
    EXPECT_TRUE(Options_IsOn(OPTION_NEW_AUDIO));
    EXPECT_FALSE(Options_IsOn(OPTION_FULLSCREEN));
    EXPECT_FALSE(Options_IsOn(OPTION_SET_DISPLAY_MODE));

    // Every default is flipped, and a display mode and two version constants are added.
    load(R"({"width": 320, "height": 200, "fullscreen": true, "sizeable": true})",
         R"({"showCursor": false, "windowColour": 255, "altEnterFullscreen": false, "steam": true,
             "steamAppId": 480, "roamingSave": true, "debugger": true,
             "displayMode": {"depth": 16, "width": 1024, "height": 768, "frequency": 85},
             "constants": {"VersionMajor": "3", "VersionMinor": "14"}})");
    EXPECT_EQ(Form_Header.windowWidth, 320);
    EXPECT_EQ(Form_Header.windowHeight, 200);
    EXPECT_EQ(Form_Header.infoFlags,
              HEADER_INFO_FULLSCREEN | HEADER_INFO_SIZEABLE | HEADER_INFO_STEAM | HEADER_INFO_ROAMING_SAVE);
    EXPECT_EQ(Form_Header.debuggerDisabled, 0);
    EXPECT_EQ(Form_Header.steamAppId, 480);
    EXPECT_TRUE(Options_IsOn(OPTION_FULLSCREEN));
    EXPECT_FALSE(Options_IsOn(OPTION_SHOW_CURSOR));
    EXPECT_FALSE(Options_IsOn(OPTION_ALT_ENTER_FULLSCREEN));
    EXPECT_EQ(OptionsRecord[OPTION_WINDOW_COLOUR], 255u);
    EXPECT_TRUE(Options_IsOn(OPTION_SET_DISPLAY_MODE));
    // The display mode is stored as codes, not as the numbers given: depth 16 gives 1, 1024 x 768
    // gives 4, 85 gives 3.
    EXPECT_EQ(OptionsRecord[OPTION_COLOUR_DEPTH], 1u);
    EXPECT_EQ(OptionsRecord[OPTION_RESOLUTION], 4u);
    EXPECT_EQ(OptionsRecord[OPTION_FREQUENCY], 3u);
    // The constants, given as strings, come back as whole numbers.
    EXPECT_EQ(Options_VersionMajor, 3);
    EXPECT_EQ(Options_VersionMinor, 14);
    Form_Header = GameHeader();
}

// A native project numbers its entries in manifest order and lists them, without bytecode, in CODE.
TEST_F(Project_BuildTest, NativeEntriesAreNumberedInManifestOrderAndListedInTheCodeChunk) {
    // The order follows the manifest: scripts first, then each object's events as listed (draw 64
    // before create, not sorted by type), then a room's instance creation, then the room's own
    // creation.
    const std::string manifest = R"({
  "scripts": [{"name": "scr_a", "native": "n_script_a"}, {"name": "scr_b", "native": "n_script_b"}],
  "objects": [
    {"name": "obj_a", "events": [{"type": "draw", "number": 64, "native": "n_a_draw64"},
                                 {"type": "create", "native": "n_a_create"}]},
    {"name": "obj_b", "events": [{"type": "step", "native": "n_b_step"}]}],
  "rooms": [{"name": "rm_a", "instances": [{"object": "obj_a"},
                                          {"object": "obj_b", "creationNative": "n_rm_a_inst"}]},
            {"name": "rm_b", "creationNative": "n_rm_b"}]
})";
    Write({{"manifest.json", manifest}});
    std::vector<uint8_t> bytes = Project_Build(m_folder.string());
    CFormView file(bytes.data(), bytes.size());
    std::vector<std::string> names;
    // This uses the same chunk walk as the options test. In CODE each list entry starts with a U32
    // string offset for the entry's name, followed by its bytecode size, which must be 0 for
    // native entries.
    for (uint64_t at = 8; at + 8 <= bytes.size(); at += 8 + file.U32(at + 4)) {
        if (file.U32(at) != Form_Tag("CODE"))
            continue;
        CFormList list(file.Payload(FormChunk{file.U32(at), uint32_t(at + 8), file.U32(at + 4)}), at + 8);
        for (uint32_t i = 0; i < list.Count(); ++i) {
            names.push_back(file.String(file.U32(list.Entry(i))));
            EXPECT_EQ(file.U32(list.Entry(i) + 4), 0u) << "bytecode size of " << names.back();
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"n_script_a", "n_script_b", "n_a_draw64", "n_a_create",
                                               "n_b_step", "n_rm_a_inst", "n_rm_b"}));

    struct Case {
        std::string from, to, message;
    };
    // These break the project by mixing script text into a native project, naming a native entry
    // twice, using a name with '-', and giving a room both kinds of creation code.
    const Case cases[] = {
        {R"("native": "n_b_step")", R"("file": "step.vtl")",
         "objects[1].events[0].file: script text in a project whose code is native (scripts[0].native)"},
        {R"("native": "n_b_step")", R"("native": "n_a_create")",
         "objects[1].events[0].native: the native entry \"n_a_create\" is named twice"},
        {R"("native": "n_script_b")", R"("native": "n-b")",
         "scripts[1].native: \"n-b\" is not a native entry"},
        {R"("creationNative": "n_rm_b")", R"("creationNative": "n_rm_b", "creationCode": "step.vtl")",
         "rooms[1].creationNative: give \"creationCode\" or \"creationNative\", not both"},
    };
    for (const Case &c : cases) {
        std::string text = manifest;
        text.replace(text.find(c.from), c.from.size(), c.to);
        // step.vtl is there for the cases that name it. The folder is not wiped, but manifest.json
        // is overwritten on each pass.
        Write({{"manifest.json", text}, {"step.vtl", "x = 1;\n"}});
        SCOPED_TRACE(c.message);
        try {
            Project_Build(m_folder.string());
            ADD_FAILURE() << "built";
        } catch (const BuildFailed &failed) {
            ASSERT_EQ(failed.Problems().size(), 1u);
            EXPECT_NE(failed.Problems()[0].message.find(c.message), std::string::npos)
                << Diagnostic_Text(failed.Problems()[0]);
        }
    }
}

// A status of -1 means the tool did not exit normally.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Runs the built tool through the shell. The caller quotes its own arguments, and the paths for
// the captured stdout and stderr are single-quoted here. Both outputs go to files in the given
// folder and are read back after the run.
ToolRun RunTool(const std::string &arguments, const fs::path &folder) {
    fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
    std::string command = std::string("'") + ASSETC_BINARY + "' " + arguments + " > '" + out.string() +
                          "' 2> '" + err.string() + "'";
    ToolRun run;
    int status = std::system(command.c_str());
    // WEXITSTATUS is valid only when WIFEXITED holds, hence the -1 otherwise.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream o, e;
    o << std::ifstream(out).rdbuf();
    e << std::ifstream(err).rdbuf();
    run.out = o.str();
    run.err = e.str();
    return run;
}

TEST_F(Project_BuildTest, TheToolExitsNonZeroWithOneLinePerProblemAndWritesNothing) {
    Write(GoodProject());
    Write({{"ball/create.vtl", "speed = 1;\nspeed = = 2;\n"}});
    fs::path game = m_folder / "out" / "game.win";
    fs::create_directories(game.parent_path());
    ToolRun run = RunTool("'" + m_folder.string() + "' -o '" + game.string() + "'", m_folder / "out");
    // Exit code 1 means the project has problems.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(m_folder.string() + "/ball/create.vtl:2:", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(": error: "), std::string::npos) << run.err;
    // A failed build must not leave an output file.
    EXPECT_FALSE(fs::exists(game));

    Write(GoodProject());
    run = RunTool("'" + m_folder.string() + "' -o '" + game.string() + "'", m_folder / "out");
    EXPECT_EQ(run.status, 0) << run.err;
    // The count of 8 is the eight .vtl files of the good project.
    EXPECT_NE(run.out.find("assetc: compiled: 8\n"), std::string::npos) << run.out;
    EXPECT_GT(fs::file_size(game), 0u);

    // Without -o the tool exits with 2.
    EXPECT_EQ(RunTool("'" + m_folder.string() + "'", m_folder / "out").status, 2);
    ToolRun help = RunTool("--help", m_folder / "out");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("docs/assetc.md"), std::string::npos) << help.out;

    // A file named by an absolute path is printed as it stands.
    std::string manifest = GoodProject().at("manifest.json");
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // A font path that does not exist. The next line expects it printed as given, without the
    // project folder in front.
    Write({{"manifest.json", manifest.replace(manifest.find(font), font.size(), "/no/such/font.ttf")}});
    run = RunTool("'" + m_folder.string() + "' -o '" + game.string() + "'", m_folder / "out");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("/no/such/font.ttf: error: cannot read the file", 0), 0u) << run.err;
    Write(GoodProject());

    // As C++ for a program to carry: the same bytes, and their count.
    fs::path source = m_folder / "out" / "game.cpp";
    // game.win still holds the good build from the earlier run, because the failed font build
    // wrote nothing. The generated source is checked against it: the array's first bytes, and a
    // size constant equal to that file's size.
    ASSERT_EQ(
        RunTool("-q '" + m_folder.string() + "' -o '" + source.string() + "' -c good_game", m_folder / "out")
            .status,
        0);
    std::stringstream text;
    text << std::ifstream(source).rdbuf();
    EXPECT_NE(text.str().find("const unsigned char good_game[] = {\n70,79,82,77,"), std::string::npos);
    EXPECT_NE(
        text.str().find("const std::size_t good_game_size = " + std::to_string(fs::file_size(game)) + ";"),
        std::string::npos);
    // "2bad" starts with a digit, so it cannot be a C++ identifier, and the tool exits with 2.
    EXPECT_EQ(RunTool("'" + m_folder.string() + "' -o x.cpp -c 2bad", m_folder / "out").status, 2);
}

} // namespace
