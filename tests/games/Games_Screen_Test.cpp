// A game draws at its own size: small games of several window, room and view sizes, built by
// assetc and played by the runner, draw a red block, read it back with draw_getpixel in the same
// Draw event, and have a frame saved with -screenshot; the block is where they drew it.
#include "assetc/Project.h"
#include "games/Games_Run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

} // namespace
