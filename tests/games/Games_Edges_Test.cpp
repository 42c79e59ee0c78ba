// Small games, each written here, built by assetc and played by the runner, that take a builtin
// to an edge a game can reach: what the game shows of it is read back from its consoles and the
// files it writes.
#include "assetc/Project.h"
#include "games/Games_Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace games;

const fs::path kBall = fs::path(TEST_SOURCE_DIR) / "workshop" / "images" / "ball.png";
const fs::path kBlip = fs::path(TEST_SOURCE_DIR) / "tour" / "sounds" / "blip.wav";

size_t Count(const std::string &text, const std::string &word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

class Games_EdgesTest : public CGameRun {
protected:
    // Builds the project of the manifest and files into game.win, with the files it puts beside
    // the asset file; the game's save area ("Edges") is made.
    void Build(const std::string &manifest, const std::map<std::string, std::string> &files) {
        fs::path project = m_folder / "project";
        fs::remove_all(project);
        fs::create_directories(project / "images");
        fs::copy_file(kBall, project / "images" / "ball.png");
        std::ofstream(project / "manifest.json") << manifest;
        for (const auto &[name, text] : files)
            std::ofstream(project / name) << text;
        std::vector<assetc::BundleFile> bundle;
        assetc::BuildOptions options;
        options.bundle = &bundle;
        fs::create_directories(m_folder / "game");
        if (!BuildGame(project, Game(), options))
            return;
        for (const assetc::BundleFile &file : bundle)
            std::ofstream(m_folder / "game" / file.name, std::ios::binary)
                .write(reinterpret_cast<const char *>(file.bytes.data()), std::streamsize(file.bytes.size()));
        fs::create_directories(SaveArea());
    }
    // One object whose create event is the script, in one room.
    void BuildProbe(const std::string &create, const std::string &room = R"("width": 64, "height": 48)",
                    const std::string &more = "") {
        Build(R"({"name": "Edges", )" + more + R"(
  "sprites": [{"name": "spr_ball", "frames": ["images/ball.png"], "xorigin": 4, "yorigin": 4}],
  "objects": [{"name": "obj_probe", "events": [{"type": "create", "file": "create.vtl"}]},
              {"name": "obj_ball", "sprite": "spr_ball", "physics": {"shape": "circle", "radius": 4}}],
  "rooms": [{"name": "rm_probe", )" +
                  room + R"(, "instances": [{"object": "obj_probe"}]}]})",
              {{"create.vtl", create}});
    }
    int Play(int frames) {
        return Run(Game(), "ALSOFT_DRIVERS=null", "-noaudio -unpaced -frames " + std::to_string(frames));
    }
    std::string Output() { return ReadFile(m_folder / "output.txt"); }
    std::string Errors() { return ReadFile(m_folder / "stderr.txt"); }
    assetc::Image ReadImage(const fs::path &path) {
        std::string bytes = ReadFile(path);
        assetc::Image image;
        std::string error;
        EXPECT_TRUE(assetc::Image_ReadPng(std::vector<uint8_t>(bytes.begin(), bytes.end()), image, error))
            << error;
        return image;
    }
    fs::path SaveArea() const { return m_folder / "Edges"; }
    fs::path Game() const { return m_folder / "game" / "game.win"; }
};

// A joint of an instance with itself is refused with a message, as a joint of an instance
// without a body is, and the game plays on.
TEST_F(Games_EdgesTest, JointOfAnInstanceWithItselfIsRefused) {
    BuildProbe(R"(
var a, b;
a = instance_create(16, 16, obj_ball);
b = instance_create(40, 16, obj_ball);
show_debug_message("distance " + string(physics_joint_distance_create(a, a, 16, 16, 20, 16, false)));
show_debug_message("revolute " + string(physics_joint_revolute_create(a, a, 16, 16, 0, 0, false, 0, 0, false, false)));
show_debug_message("prismatic " + string(physics_joint_prismatic_create(a, a, 16, 16, 1, 0, 0, 0, false, 0, 0, false, false)));
show_debug_message("pulley " + string(physics_joint_pulley_create(a, a, 16, 0, 40, 0, 0, 0, 0, 0, 1, 50, 50, false)));
var r1, r2;
r1 = physics_joint_revolute_create(a, b, 16, 16, 0, 0, false, 0, 0, false, false);
r2 = physics_joint_revolute_create(b, a, 40, 16, 0, 0, false, 0, 0, false, false);
show_debug_message("gear " + string(physics_joint_gear_create(b, b, r1, r2, 1)));
show_debug_message("crossed limits " + string(physics_joint_prismatic_create(a, b, 16, 16, 1, 0, 10, 0, true, 0, 0, false, false)));
show_debug_message("without a body " + string(physics_joint_distance_create(id, a, 0, 0, 16, 16, false)));
show_debug_message("two bodies " + string(physics_joint_distance_create(a, b, 16, 16, 40, 16, false) > 0));
)",
               R"("width": 64, "height": 48, "physics": {"gravityY": 0})");
    ASSERT_EQ(Play(3), 0) << ReadFile(m_folder / "stderr.txt");
    const std::string output = Output();
    for (const char *line : {"distance -1\n", "revolute -1\n", "prismatic -1\n", "pulley -1\n", "gear -1\n",
                             "crossed limits -1\n", "without a body -1\n", "two bodies 1\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
    EXPECT_NE(output.find("cannot be joined to itself"), std::string::npos) << output;
}

// A static body made in the Step stage touches a dynamic one in that step's physics stage; its
// Alarm 0 destroys it in the next step's alarm stage, before that step's physics: one collision
// event, with `other` alive. A body whose collision event destroys it raises no further events in
// that step, though a second static body lies over it too.
TEST_F(Games_EdgesTest, ABodyDestroyedBeforeThePhysicsStageRaisesNoCollision) {
    Build(R"({"name": "Edges",
  "sprites": [{"name": "spr_ball", "frames": ["images/ball.png"], "xorigin": 4, "yorigin": 4}],
  "objects": [
    {"name": "obj_clock", "events": [{"type": "create", "file": "clock_create.vtl"},
      {"type": "step", "number": 1, "file": "clock_begin.vtl"}, {"type": "step", "file": "clock_step.vtl"}]},
    {"name": "obj_flash", "sprite": "spr_ball",
     "physics": {"shape": "box", "points": [[-8, -8], [8, -8], [8, 8], [-8, 8]], "density": 0},
     "events": [{"type": "create", "file": "flash_create.vtl"}, {"type": "alarm", "number": 0, "file": "flash_alarm.vtl"}]},
    {"name": "obj_ball", "sprite": "spr_ball", "physics": {"shape": "circle", "radius": 4},
     "events": [{"type": "collision", "object": "obj_flash", "file": "ball_hit.vtl"}]},
    {"name": "obj_fragile", "sprite": "spr_ball", "physics": {"shape": "circle", "radius": 4},
     "events": [{"type": "collision", "object": "obj_flash", "file": "fragile_hit.vtl"}]}],
  "rooms": [{"name": "rm_probe", "width": 64, "height": 48, "physics": {"gravityY": 0},
    "instances": [{"object": "obj_clock"}, {"object": "obj_ball", "x": 16, "y": 24},
                  {"object": "obj_fragile", "x": 48, "y": 24}]}]})",
          {{"clock_create.vtl", "global.step = 0;"},
           {"clock_begin.vtl", "global.step += 1;"},
           {"clock_step.vtl", "if (global.step == 2) { instance_create(16, 24, obj_flash); "
                              "instance_create(48, 24, obj_flash); instance_create(48, 24, obj_flash); }"},
           {"flash_create.vtl", "alarm[0] = 1;"},
           {"flash_alarm.vtl", "instance_destroy();"},
           {"ball_hit.vtl",
            "var s; s = \"ball hit in step \" + string(global.step); "
            "if (!instance_exists(other.id)) s += \", by a destroyed flash\"; show_debug_message(s);"},
           {"fragile_hit.vtl",
            "show_debug_message(\"fragile hit in step \" + string(global.step)); instance_destroy();"}});
    ASSERT_EQ(Play(5), 0) << ReadFile(m_folder / "stderr.txt");
    std::string output = Output();
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(output.substr(at, end - at));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"ball hit in step 2", "fragile hit in step 2"})) << output;
}

// An INI value the text cannot carry as it is (a line end, trailing blanks) is kept: it reads back
// as written until the file is closed and in its nearest form after; values that need no quotes
// are written without them.
TEST_F(Games_EdgesTest, IniValuesAreNeverDropped) {
    BuildProbe(R"(
ini_open("t.ini");
ini_write_string("s", "padded", "abc  ");
ini_write_string("s", "lines", "one" + chr(10) + "two");
ini_write_string("s", "plain", "hello world");
show_debug_message("open [" + ini_read_string("s", "padded", "missing") + "] " + string(string_length(ini_read_string("s", "lines", ""))));
ini_close();
ini_open("t.ini");
show_debug_message("again [" + ini_read_string("s", "padded", "missing") + "] [" + ini_read_string("s", "lines", "missing") + "]");
ini_close();
)");
    ASSERT_EQ(Play(2), 0) << ReadFile(m_folder / "stderr.txt");
    EXPECT_EQ(Output(), "open [abc  ] 7\nagain [abc] [one two]\n");
    EXPECT_EQ(ReadFile(SaveArea() / "t.ini"), "[s]\r\nplain=hello world\r\nlines=one two\r\npadded=abc\r\n");
    EXPECT_NE(ReadFile(m_folder / "log.txt").find("cannot carry"), std::string::npos);
}

// A request whose connection is refused is logged and gone: the game gets no HTTP event for it.
TEST_F(Games_EdgesTest, RefusedHttpConnectionRaisesNoEvent) {
    Build(R"({"name": "Edges",
  "objects": [{"name": "obj_probe", "events": [
    {"type": "create", "file": "create.vtl"}, {"type": "step", "file": "step.vtl"},
    {"type": "other", "number": 62, "file": "http.vtl"}]}],
  "rooms": [{"name": "rm_probe", "instances": [{"object": "obj_probe"}]}]})",
          {{"create.vtl", "request = http_get(\"http://127.0.0.1:1/\"); start = current_time;"},
           {"step.vtl", "if (current_time - start > 1500) { show_debug_message(\"done\"); game_end(); }"},
           {"http.vtl",
            "show_debug_message(\"event \" + string(ds_map_find_value(async_load, \"status\")));"}});
    ASSERT_EQ(Play(1000000), 0) << ReadFile(m_folder / "stderr.txt");
    EXPECT_EQ(Output(), "done\n");
    EXPECT_NE(ReadFile(m_folder / "log.txt").find("HttpError:InternetConnect: "), std::string::npos);
}

// MCI_command finds a file by the game's own name for it, in the game's folder, and no file
// outside the game; a file closed while it plays can be opened again at once.
TEST_F(Games_EdgesTest, MciCommandOpensTheGamesOwnFiles) {
    const fs::path tone = fs::path(TEST_SOURCE_DIR) / ".." / "sound" / "tone440.mp3";
    const fs::path outside = m_folder / "outside.mp3";
    fs::copy_file(tone, outside);
    BuildProbe(R"(
show_debug_message("open [" + MCI_command("open tone.mp3 type mpegvideo alias T") + "]");
MCI_command("play T");
show_debug_message("mode " + MCI_command("status T mode"));
MCI_command("close T");
MCI_command("open tone.mp3 type mpegvideo alias T");
MCI_command("play T");
show_debug_message("again " + MCI_command("status T mode"));
MCI_command("open )" +
               outside.string() + R"( alias E");
MCI_command("play E");
show_debug_message("outside [" + MCI_command("status E mode") + "]");
)");
    fs::copy_file(tone, m_folder / "game" / "tone.mp3");
    ASSERT_EQ(Run(Game(), "ALSOFT_DRIVERS=null", "-unpaced -frames 2"), 0)
        << ReadFile(m_folder / "stderr.txt");
    EXPECT_EQ(Output(), "open []\nmode playing\nagain playing\noutside []\n");
}

// A path started at its end (a negative speed) with absolute placement runs back along the path
// as it lies, and stops on its start.
TEST_F(Games_EdgesTest, PathRunBackwardsFromItsEnd) {
    Build(
        R"({"name": "Edges",
  "paths": [{"name": "pth_line", "points": [[0, 0, 100], [100, 0, 100]], "closed": false}],
  "objects": [{"name": "obj_probe", "events": [
    {"type": "create", "file": "create.vtl"}, {"type": "step", "number": 2, "file": "end_step.vtl"},
    {"type": "other", "number": 8, "file": "path_end.vtl"}]}],
  "rooms": [{"name": "rm_probe", "instances": [{"object": "obj_probe", "x": 50, "y": 50}]}]})",
        {{"create.vtl",
          "n = 0; path_start(pth_line, -4, 0, true); show_debug_message(\"start x \" + string(x));"},
         {"end_step.vtl",
          "n += 1; if (n <= 3) show_debug_message(\"x \" + string(round(x)) + \" y \" + string(round(y)));"},
         {"path_end.vtl",
          "show_debug_message(\"end x \" + string(round(x)) + \" step \" + string(n + 1));"}});
    ASSERT_EQ(Play(40), 0) << ReadFile(m_folder / "stderr.txt");
    EXPECT_EQ(Output(), "start x 100\nx 96 y 0\nx 92 y 0\nx 88 y 0\nend x 0 step 25\n");
}

// Vertex colours blend across a primitive from the start: a colour rectangle is a gradient
// without d3d_set_shading(true).
TEST_F(Games_EdgesTest, ColourRectangleIsAGradientFromTheStart) {
    Build(R"({"name": "Edges",
  "objects": [{"name": "obj_probe", "events": [{"type": "create", "file": "create.vtl"},
    {"type": "draw", "file": "draw.vtl"}, {"type": "step", "number": 2, "file": "end_step.vtl"}]}],
  "rooms": [{"name": "rm_probe", "width": 64, "height": 64, "instances": [{"object": "obj_probe"}]}]})",
          {{"create.vtl", "steps = 0;"},
           {"draw.vtl",
            "draw_rectangle_colour(0, 0, room_width, room_height, c_red, c_red, c_blue, c_blue, false);"},
           {"end_step.vtl", "steps += 1; if (steps == 3) screen_save(\"screen.png\");"}});
    ASSERT_EQ(Play(4), 0) << ReadFile(m_folder / "stderr.txt");
    std::string bytes = ReadFile(SaveArea() / "screen.png");
    assetc::Image screen;
    std::string error;
    ASSERT_TRUE(assetc::Image_ReadPng(std::vector<uint8_t>(bytes.begin(), bytes.end()), screen, error))
        << error;
    const uint8_t *middle = &screen.pixels[(size_t(screen.height / 2) * size_t(screen.width) + 2) * 4];
    EXPECT_GT(middle[0], 60) << "red";
    EXPECT_GT(middle[2], 60) << "blue";
}

// A shown virtual key is drawn over the frame as a white rectangle in window space, after the
// room; a key that is only added is not drawn. The window and room keep the default size.
TEST_F(Games_EdgesTest, ShownVirtualKeyIsDrawnOverTheFrame) {
    BuildProbe(R"(
var shown;
shown = virtual_key_add(100, 60, 40, 30, ord("A"));
virtual_key_show(shown);
virtual_key_add(300, 60, 40, 30, ord("B"));
)",
               R"("colour": 0)");
    ASSERT_EQ(Run(Game(), "ALSOFT_DRIVERS=null", "-noaudio -unpaced -frames 3 -screenshot 2 shot.png"), 0)
        << Errors();
    assetc::Image shot = ReadImage(SaveArea() / "shot.png");
    ASSERT_EQ(shot.width, 640u);
    ASSERT_EQ(shot.height, 480u);
    auto red = [&](int x, int y) { return int(shot.pixels[(size_t(y) * shot.width + size_t(x)) * 4]); };
    for (auto [x, y] : {std::pair{101, 61}, {120, 75}, {138, 88}})
        EXPECT_EQ(red(x, y), 255) << "inside the shown key at " << x << ", " << y;
    for (auto [x, y] : {std::pair{97, 75}, {143, 75}, {120, 57}, {120, 93}, {320, 75}})
        EXPECT_EQ(red(x, y), 0) << "outside it at " << x << ", " << y;
}

// An extension's start and end functions run with an instance of their own at (0, 0) as self,
// gone again afterwards: what they change of it reaches nothing else.
TEST_F(Games_EdgesTest, ExtensionStartAndEndRunInAnInstanceOfTheirOwn) {
    Build(R"({"name": "Edges",
  "extensions": [{"name": "tools", "files": [{"file": "tools.vtl", "init": "tools_init", "final": "tools_final",
    "functions": [{"name": "tools_init"}, {"name": "tools_final"}]}]}],
  "objects": [{"name": "obj_probe", "events": [{"type": "create", "file": "create.vtl"}]}],
  "rooms": [{"name": "rm_probe", "instances": [{"object": "obj_probe", "x": 30, "y": 40}]}]})",
          {{"tools.vtl", "#define tools_init\n"
                         "show_debug_message(\"init x \" + string(x) + \" y \" + string(y));\n"
                         "x += 5;\n"
                         "show_debug_message(\"moved x \" + string(x));\n"
                         "#define tools_final\n"
                         "show_debug_message(\"final x \" + string(x));\n"},
           {"create.vtl", "show_debug_message(\"create x \" + string(x)); game_end();"}});
    ASSERT_EQ(Play(3), 0) << Errors();
    EXPECT_EQ(Output(), "init x 0 y 0\nmoved x 5\ncreate x 30\nfinal x 0\n");
}

// sound_get_name answers the sound's name from whichever audio system holds the sounds.
TEST_F(Games_EdgesTest, SoundNamesComeFromTheSystemThatHoldsTheSounds) {
    struct Case {
        const char *newAudio, *switches;
    };
    for (const Case &c : {Case{"true", ""}, Case{"true", "-noaudio"}, Case{"false", ""}}) {
        SCOPED_TRACE(std::string("newAudio ") + c.newAudio + " " + c.switches);
        Build(std::string(R"({"name": "Edges", "options": {"newAudio": )") + c.newAudio + R"(},
  "sounds": [{"name": "snd_first", "file": "blip.wav"}, {"name": "snd_blip", "file": "blip.wav"}],
  "objects": [{"name": "obj_probe", "events": [{"type": "create", "file": "create.vtl"}]}],
  "rooms": [{"name": "rm_probe", "instances": [{"object": "obj_probe"}]}]})",
              {{"blip.wav", ReadFile(kBlip)},
               {"create.vtl",
                "show_debug_message(sound_get_name(snd_first) + \" \" + sound_get_name(snd_blip) + "
                "\" \" + sound_get_name(2));"}});
        ASSERT_EQ(Run(Game(), "ALSOFT_DRIVERS=null", std::string("-unpaced -frames 2 ") + c.switches), 0)
            << Errors();
        EXPECT_EQ(Output(), "snd_first snd_blip <undefined>\n");
    }
}

// A fragment shader that does not compile is a fatal error at load: it is reported once, and the
// game stops before its first step, although every later draw binds the shader again.
TEST_F(Games_EdgesTest, FatalShaderErrorIsReportedOnceAndStopsTheGame) {
    const fs::path tour = fs::path(TEST_SOURCE_DIR) / "tour" / "shaders";
    Build(R"({"name": "Edges",
  "shaders": [{"name": "sh_bad", "vertex": "tint.vsh", "fragment": "bad.fsh"}],
  "objects": [{"name": "obj_probe", "events": [{"type": "create", "file": "create.vtl"},
    {"type": "step", "file": "step.vtl"}, {"type": "draw", "file": "draw.vtl"}]}],
  "rooms": [{"name": "rm_probe", "instances": [{"object": "obj_probe"}]}]})",
          {{"tint.vsh", ReadFile(tour / "tint.vsh")},
           {"bad.fsh", "#version 330 core\nout vec4 colour;\nvoid main() { colour = no_such_value; }\n"},
           {"create.vtl", "show_debug_message(\"create\");"},
           {"step.vtl", "show_debug_message(\"step\");"},
           {"draw.vtl", "shader_set(sh_bad); draw_rectangle(0, 0, 10, 10, false); shader_reset();"}});
    EXPECT_EQ(Play(6), 255) << Errors();
    const char *report = "FATAL ERROR in Fragment Shader compilation";
    EXPECT_EQ(Count(Output(), report), 1u) << Output();
    EXPECT_EQ(Count(Errors(), report), 1u) << Errors();
    EXPECT_EQ(Output().find("step"), std::string::npos) << Output();
}

} // namespace
