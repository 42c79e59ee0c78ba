// A game draws at its own size: small games of several window, room and view sizes, built by
// assetc and played by the runner, draw a red block, read it back with draw_getpixel in the same
// Draw event, and have a frame saved with -screenshot; the block is where they drew it.
#include "assetc/Project.h"
#include "games/Games_Run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace games;

// Red at (10..12, 10..12) of the room; the Draw event reads two of its points once.
constexpr const char *kDraw = R"(
draw_set_colour(c_red);
draw_rectangle(10, 10, 12, 12, false);
if (!told) {
    told = true;
    show_debug_message(string(draw_getpixel(PX, PY)) + " " + string(draw_getpixel(QX, QY)));
}
)";

struct Shot {
    int width, height;
    std::vector<uint8_t> rgba;
    bool Red(int x, int y) const {
        const uint8_t *p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return p[0] > 200 && p[1] < 50 && p[2] < 50;
    }
    bool Black(int x, int y) const {
        const uint8_t *p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return p[0] < 50 && p[1] < 50 && p[2] < 50;
    }
};

class Games_ScreenTest : public CGameRun {
protected:
    // A 160 x 120 game of one probe object with these Create, Step and Draw events.
    bool BuildProbe(const std::string &create, const std::string &step, const std::string &draw) {
        fs::path project = m_folder / "project";
        fs::create_directories(project);
        std::ofstream(project / "manifest.json")
            << R"({"name": "Screen", "window": {"width": 160, "height": 120},
  "objects": [{"name": "obj_probe", "events": [{"type": "create", "file": "create.vtl"},
    {"type": "step", "file": "step.vtl"}, {"type": "draw", "file": "draw.vtl"}]}],
  "rooms": [{"name": "rm_probe", "width": 160, "height": 120, "colour": 0,
             "instances": [{"object": "obj_probe"}]}]})";
        std::ofstream(project / "create.vtl") << create;
        std::ofstream(project / "step.vtl") << step;
        std::ofstream(project / "draw.vtl") << draw;
        return BuildGame(project, m_folder / "game.win");
    }

    // One object drawing the block at (10..12, 10..12) of a black room; draw_getpixel reads
    // inside (in) and outside (out) the block as the frame holds it.
    void Build(const std::string &window, const std::string &room, int inX, int inY, int outX, int outY) {
        fs::path project = m_folder / "project";
        fs::create_directories(project);
        std::string draw = kDraw;
        for (auto [name, value] : {std::pair{"PX", inX}, {"PY", inY}, {"QX", outX}, {"QY", outY}})
            draw.replace(draw.find(name), 2, std::to_string(value));
        std::ofstream(project / "manifest.json") << R"({"name": "Screen", "window": {)" << window << R"(},
  "objects": [{"name": "obj_block", "events": [{"type": "create", "file": "create.vtl"},
                                               {"type": "draw", "file": "draw.vtl"}]}],
  "rooms": [{"name": "rm_block", "colour": 0, )" << room
                                                 << R"(, "instances": [{"object": "obj_block"}]}]})";
        std::ofstream(project / "create.vtl") << "told = false;";
        std::ofstream(project / "draw.vtl") << draw;
        if (!BuildGame(project, m_folder / "game.win"))
            return;
        fs::create_directories(m_folder / "Screen");
    }
    // Plays three frames and saves the second; what draw_getpixel answered.
    std::string Play() {
        EXPECT_EQ(Run(m_folder / "game.win", "ALSOFT_DRIVERS=null",
                      "-noaudio -unpaced -frames 3 -screenshot 2 shot.png"),
                  0)
            << ReadFile(m_folder / "stderr.txt");
        return ReadFile(m_folder / "output.txt");
    }
    Shot Screenshot() {
        std::string bytes = ReadFile(m_folder / "Screen" / "shot.png");
        assetc::Image image;
        std::string error;
        EXPECT_TRUE(assetc::Image_ReadPng(std::vector<uint8_t>(bytes.begin(), bytes.end()), image, error))
            << error;
        return {int(image.width), int(image.height), image.pixels};
    }
};

struct SizeCase {
    int windowWidth, windowHeight, roomWidth, roomHeight;
};

class Games_ScreenSizes : public Games_ScreenTest, public ::testing::WithParamInterface<SizeCase> {};

// Without views the frame is the room's size, whatever the window's; the block is read back and
// saved where it was drawn.
TEST_P(Games_ScreenSizes, TheFrameIsTheRoomsSize) {
    const SizeCase &k = GetParam();
    Build(R"("width": )" + std::to_string(k.windowWidth) + R"(, "height": )" + std::to_string(k.windowHeight),
          R"("width": )" + std::to_string(k.roomWidth) + R"(, "height": )" + std::to_string(k.roomHeight), 11,
          11, 14, 14);
    EXPECT_EQ(Play(), "255 0\n");
    Shot shot = Screenshot();
    ASSERT_EQ(shot.width, k.roomWidth);
    ASSERT_EQ(shot.height, k.roomHeight);
    EXPECT_TRUE(shot.Red(10, 10));
    EXPECT_TRUE(shot.Red(11, 11));
    EXPECT_TRUE(shot.Black(9, 9));
    EXPECT_TRUE(shot.Black(14, 14));
    EXPECT_TRUE(shot.Black(k.roomWidth - 1, k.roomHeight - 1));
}

INSTANTIATE_TEST_SUITE_P(Games, Games_ScreenSizes,
                         ::testing::Values(SizeCase{64, 64, 64, 64}, SizeCase{100, 100, 100, 100},
                                           SizeCase{128, 128, 128, 128}, SizeCase{200, 200, 200, 200},
                                           SizeCase{320, 240, 210, 110}),
                         [](const ::testing::TestParamInfo<SizeCase> &info) {
                             const SizeCase &k = info.param;
                             return "Window" + std::to_string(k.windowWidth) + "x" +
                                    std::to_string(k.windowHeight) + "Room" + std::to_string(k.roomWidth) +
                                    "x" + std::to_string(k.roomHeight);
                         });

struct ViewCase {
    int portX, portY, frameWidth, frameHeight;
};

class Games_ScreenViews : public Games_ScreenTest, public ::testing::WithParamInterface<ViewCase> {};

// With views the frame is as large as the ports reach from its corner: a view of 50 x 40 shown
// twice as large at the port makes a frame of port + 100 x 80 in a 640 x 480 window, the block
// drawn at the port + (20..25, 20..25); draw_getpixel, given room coordinates, finds it through the
// view.
TEST_P(Games_ScreenViews, TheFrameIsWhereThePortsReach) {
    const ViewCase &k = GetParam();
    Build(R"("width": 640, "height": 480)",
          R"("width": 300, "height": 200, "views": [
            {"width": 50, "height": 40, "portX": )" +
              std::to_string(k.portX) + R"(, "portY": )" + std::to_string(k.portY) +
              R"(, "portWidth": 100, "portHeight": 80}])",
          11, 11, 14, 14);
    EXPECT_EQ(Play(), "255 0\n");
    Shot shot = Screenshot();
    ASSERT_EQ(shot.width, k.frameWidth);
    ASSERT_EQ(shot.height, k.frameHeight);
    EXPECT_TRUE(shot.Red(k.portX + 20, k.portY + 20));
    EXPECT_TRUE(shot.Red(k.portX + 25, k.portY + 25));
    EXPECT_TRUE(shot.Black(k.portX + 18, k.portY + 18));
    EXPECT_TRUE(shot.Black(k.portX + 28, k.portY + 28));
}

INSTANTIATE_TEST_SUITE_P(Games, Games_ScreenViews,
                         ::testing::Values(ViewCase{0, 0, 100, 80}, ViewCase{20, 10, 120, 90}),
                         [](const ::testing::TestParamInfo<ViewCase> &info) {
                             return "Port" + std::to_string(info.param.portX) + "x" +
                                    std::to_string(info.param.portY);
                         });

// The window changes size and goes to full screen and back in the middle of a game: each change
// resets the device at the next frame, which frees the game's surfaces and remakes the screen
// texture. The game sees the new size, makes its surface again, draws and reads back what it drew
// in every frame, and the frame saved after the last change is of the last size.
TEST_F(Games_ScreenTest, WindowSizeAndFullScreenChangeInTheMiddleOfAGame) {
    const char *step = R"(
frame += 1;
var size;
size = string(window_get_width()) + "x" + string(window_get_height()) + " " + string(window_get_fullscreen());
if (frame == 2) window_set_size(200, 150);
if (frame == 4) { show_debug_message("sized " + size); window_set_fullscreen(true); }
if (frame == 6) {
    show_debug_message("full " + string(window_get_fullscreen()) + " " + string(window_get_width() == display_get_width()));
    window_set_fullscreen(false);
    window_set_size(120, 90);
}
if (frame == 8) { show_debug_message("back " + size); window_set_size(120, 90); }
if (frame == 11) { show_debug_message("made " + string(made)); game_end(); }
)";
    // The room is drawn over the whole frame, so its pixels scale with the frame's size: the
    // points read lie inside the rectangle and the surface at each size.
    const char *draw = R"(
if (!surface_exists(surf)) { surf = surface_create(64, 64); made += 1; }
surface_set_target(surf);
draw_clear(c_lime);
surface_reset_target();
draw_surface(surf, 60, 40);
draw_set_colour(c_red);
draw_rectangle(8, 8, 40, 40, false);
if (draw_getpixel(20, 20) != c_red || draw_getpixel(84, 64) != c_lime)
    show_debug_message("frame " + string(frame) + " read " + string(draw_getpixel(20, 20)) + " " + string(draw_getpixel(84, 64)));
)";
    ASSERT_TRUE(BuildProbe("frame = 0; surf = -1; made = 0;", step, draw));
    fs::create_directories(m_folder / "Screen");
    ASSERT_EQ(Run(m_folder / "game.win", "ALSOFT_DRIVERS=null",
                  "-noaudio -unpaced -frames 20 -screenshot 10 shot.png"),
              0)
        << ReadFile(m_folder / "stderr.txt");
    // Three resets (frames 3, 5 and 7) each take the surface; the size asked again at frame 8 is
    // the size it has, so no reset follows it.
    EXPECT_EQ(ReadFile(m_folder / "output.txt"), "sized 200x150 0\nfull 1 1\nback 120x90 0\nmade 4\n");
    EXPECT_EQ(ReadFile(m_folder / "stderr.txt"), "");
    Shot shot = Screenshot();
    ASSERT_EQ(shot.width, 120);
    ASSERT_EQ(shot.height, 90);
    EXPECT_TRUE(shot.Red(20, 20));
    EXPECT_FALSE(shot.Black(84, 64));
    EXPECT_FALSE(shot.Red(84, 64));
    EXPECT_TRUE(shot.Black(110, 85));
}

// An error raised in full screen leaves full screen at once, in the middle of the Draw event and
// with a surface as the target: the device is reset under the open frame. The game draws on into
// that frame and the ones after it, and reads back what it drew.
TEST_F(Games_ScreenTest, AnErrorInFullScreenLeavesItInTheMiddleOfAFrame) {
    const char *step = R"(
frame += 1;
if (frame == 2) window_set_fullscreen(true);
if (frame == 7) game_end();
)";
    const char *draw = R"(
if (!surface_exists(surf)) surf = surface_create(64, 64);
surface_set_target(surf);
draw_clear(c_lime);
if (frame == 4) { show_debug_message("full " + string(window_get_fullscreen())); surface_set_target(surf + 7); }
surface_reset_target();
draw_surface(surf, 60, 40);
draw_set_colour(c_red);
draw_rectangle(8, 8, 40, 40, false);
if (frame >= 4)
    show_debug_message(string(frame) + " " + string(window_get_fullscreen()) + " " + string(draw_getpixel(20, 20)) + " " + string(draw_getpixel(84, 64)));
)";
    ASSERT_TRUE(BuildProbe("frame = 0; surf = -1;", step, draw));
    fs::create_directories(m_folder / "Screen");
    ASSERT_EQ(Run(m_folder / "game.win", "ALSOFT_DRIVERS=null", "-noaudio -unpaced -frames 20"), 0)
        << ReadFile(m_folder / "stderr.txt");
    // The game's own lines, without the error's report among them.
    const std::string output = ReadFile(m_folder / "output.txt");
    std::string lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("full ", 0) == 0 || (!line.empty() && line[0] >= '0' && line[0] <= '9'))
            lines += line + "\n";
    EXPECT_EQ(lines, "full 1\n4 0 255 65280\n5 0 255 65280\n6 0 255 65280\n") << output;
    EXPECT_NE(output.find("Trying to use non-existing surface."), std::string::npos) << output;
}

} // namespace
