// The asset compiler: projects written to a folder and built, in process and by the executable.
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

std::string Png(int w, int h) {
    Image image{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4, 0xff)};
    std::vector<uint8_t> bytes = Image_WritePng(image);
    return std::string(bytes.begin(), bytes.end());
}

std::string Wav() {
    std::vector<uint8_t> bytes = assetfile::WavImage(std::vector<int16_t>(64, 100), 1, 22050);
    return std::string(bytes.begin(), bytes.end());
}

// Every kind of resource, each naming the others where it can.
Files GoodProject() {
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
        m_folder = fs::temp_directory_path() / ("assetc-" + std::to_string(std::random_device()()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    void Write(const Files &files) {
        for (const auto &[name, text] : files) {
            fs::create_directories((m_folder / name).parent_path());
            std::ofstream(m_folder / name, std::ios::binary) << text;
        }
    }

    fs::path m_folder;
};

TEST_F(Project_BuildTest, WritesEveryKindOfResource) {
    Write(GoodProject());
    std::vector<std::string> stages;
    BuildOptions options;
    options.progress = [&](const std::string &line) { stages.push_back(line.substr(0, line.find(':'))); };
    std::vector<uint8_t> bytes;
    ASSERT_NO_THROW(bytes = Project_Build(m_folder.string(), options));
    std::string text(bytes.begin(), bytes.end());
    size_t at = 0;
    for (const char *tag : {"GEN8", "OPTN", "SOND", "AUDO", "SPRT", "BGND", "PATH", "SCPT", "SHDR", "FONT",
                            "TMLN", "OBJT", "ROOM", "TPAG", "TXTR", "STRG"}) {
        size_t found = text.find(tag, at);
        ASSERT_NE(found, std::string::npos) << "chunk missing or out of order: " << tag;
        at = found + 4;
    }
    // Source builds carry their texts.
    EXPECT_NE(text.find("return argument0 + argument1;"), std::string::npos);
    EXPECT_EQ(stages, (std::vector<std::string>{"manifest", "scripts", "sounds", "sprites", "backgrounds",
                                                "fonts", "paths", "shaders", "timelines", "objects", "rooms",
                                                "compiled", "texture pages", "written bytes"}));
}

// Each case breaks the good project in one place and expects the one problem it causes.
TEST_F(Project_BuildTest, NamesTheFileAndPlaceOfEachProblem) {
    struct Case {
        Files change;
        Diagnostic expected; // message: a part of it
    };
    const std::string manifest = GoodProject().at("manifest.json");
    auto edit = [&](const std::string &from, const std::string &to) {
        std::string text = manifest;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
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
         {"manifest.json", 0, 0, "does not fit a texture page of 64"}},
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
    };
    for (const Case &c : cases) {
        fs::remove_all(m_folder);
        Write(GoodProject());
        Write(c.change);
        SCOPED_TRACE(c.expected.file + ": " + c.expected.message);
        try {
            Project_Build(m_folder.string());
            ADD_FAILURE() << "built";
        } catch (const BuildFailed &failed) {
            ASSERT_EQ(failed.Problems().size(), 1u);
            const Diagnostic &got = failed.Problems()[0];
            EXPECT_EQ(got.file, c.expected.file) << Diagnostic_Text(got);
            EXPECT_EQ(got.line, c.expected.line) << Diagnostic_Text(got);
            if (c.expected.column != 0) {
                EXPECT_EQ(got.column, c.expected.column) << Diagnostic_Text(got);
            } else if (c.expected.line != 0) {
                EXPECT_GT(got.column, 0) << Diagnostic_Text(got);
            }
            EXPECT_NE(got.message.find(c.expected.message), std::string::npos) << Diagnostic_Text(got);
            EXPECT_FALSE(got.message.empty());
        }
    }
}

TEST_F(Project_BuildTest, ReportsEveryScriptThatDoesNotCompile) {
    Write(GoodProject());
    Write({{"tl5.vtl", "x = ;"}, {"room.vtl", "y = ;"}});
    try {
        Project_Build(m_folder.string());
        ADD_FAILURE() << "built";
    } catch (const BuildFailed &failed) {
        ASSERT_EQ(failed.Problems().size(), 2u);
        EXPECT_EQ(failed.Problems()[0].file, "tl5.vtl");
        EXPECT_EQ(failed.Problems()[1].file, "room.vtl");
    }
}

struct ToolRun {
    int status = -1;
    std::string out, err;
};

ToolRun RunTool(const std::string &arguments, const fs::path &folder) {
    fs::path out = folder / "stdout.txt", err = folder / "stderr.txt";
    std::string command = std::string("'") + ASSETC_BINARY + "' " + arguments + " > '" + out.string() +
                          "' 2> '" + err.string() + "'";
    ToolRun run;
    int status = std::system(command.c_str());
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
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(m_folder.string() + "/ball/create.vtl:2:", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(": error: "), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(game));

    Write(GoodProject());
    run = RunTool("'" + m_folder.string() + "' -o '" + game.string() + "'", m_folder / "out");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("assetc: compiled: 8\n"), std::string::npos) << run.out;
    EXPECT_GT(fs::file_size(game), 0u);

    EXPECT_EQ(RunTool("'" + m_folder.string() + "'", m_folder / "out").status, 2);

    // As C++ for a program to carry: the same bytes, and their count.
    fs::path source = m_folder / "out" / "game.cpp";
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
    EXPECT_EQ(RunTool("'" + m_folder.string() + "' -o x.cpp -c 2bad", m_folder / "out").status, 2);
}

} // namespace
