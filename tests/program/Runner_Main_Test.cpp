// The runner program end to end: a small game written to a file, run headless by the real
// executable, and its trace and start-up log read back.
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"
#include "assetfile/Object.h"
#include "assetfile/Room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace assetfile;

namespace {

constexpr int kCreate = 0, kAlarm = 2, kStep = 3, kOther = 7;
constexpr int kGameStart = 2, kGameEnd = 3, kRoomStart = 4;

EventFields Event(uint32_t number, const std::string &source) {
    return EventFields{number, {ActionFields{0, source}}};
}

std::string Trace(const std::string &text) {
    return "show_debug_message(\"" + text + "\");";
}

// A game of these objects and rooms, the rooms played in their order.
std::vector<uint8_t> Game(const std::vector<std::optional<ObjectFields>> &objects,
                          const std::vector<std::optional<RoomFields>> &rooms) {
    CAssetFile file;
    HeaderFields header;
    for (size_t i = 0; i < rooms.size(); ++i)
        header.roomOrder.push_back(int32_t(i));
    WriteHeader(file.Chunk("GEN8"), header);
    WriteOptions(file.Chunk("OPTN"), OptionsFields());
    WriteObjects(file.Chunk("OBJT"), header.dataVersion, objects);
    WriteRooms(file.Chunk("ROOM"), header.dataVersion, rooms);
    return file.Build();
}

// One object in one room; each event writes a line. The alarm set at game start fires in the
// first step, whose alarms come before its Step event.
std::vector<uint8_t> TraceGame() {
    ObjectFields tracer;
    tracer.name = "tracer";
    tracer.events[kCreate] = {Event(0, Trace("create"))};
    tracer.events[kAlarm] = {Event(0, Trace("alarm at step ") + "show_debug_message(string(steps));")};
    tracer.events[kStep] = {Event(0, "steps += 1;")};
    tracer.events[kOther] = {Event(kGameStart, Trace("game start") + "steps = 0; alarm[0] = 1;"),
                             Event(kGameEnd, Trace("game end")), Event(kRoomStart, Trace("room start"))};

    RoomFields room;
    room.name = "first";
    room.source = Trace("room code");
    RoomInstanceFields instance;
    instance.source = Trace("instance code");
    room.instances = {instance};
    return Game({tracer}, {room});
}

// Two rooms: a persistent walker goes on into the second room, which ends the game; a restart in
// between runs the first room twice.
std::vector<uint8_t> TwoRoomGame() {
    ObjectFields walker;
    walker.name = "walker";
    walker.persistent = true;
    walker.events[kCreate] = {Event(0, Trace("walker create"))};
    walker.events[kOther] = {Event(kRoomStart, "show_debug_message(\"room start \" + string(room));"
                                               "if (room == 0) alarm[0] = 2; else game_end();"),
                             Event(kGameEnd, Trace("game end"))};
    walker.events[kAlarm] = {Event(0, "if (!variable_global_exists(\"restarted\")) {"
                                      "    global.restarted = 1; " +
                                          Trace("restart") +
                                          " game_restart();"
                                          "} else room_goto_next();")};

    RoomFields first, second;
    first.name = "first";
    first.codeIndex = 0;
    second.name = "second";
    second.codeIndex = 0;
    RoomInstanceFields instance;
    instance.codeIndex = 0;
    first.instances = {instance};
    return Game({walker}, {first, second});
}

// A game saved in one step and loaded back: the loaded state carries on stepping.
std::vector<uint8_t> SaveLoadGame() {
    ObjectFields saver;
    saver.name = "saver";
    saver.events[kCreate] = {Event(0, "steps = 0;")};
    saver.events[kStep] = {
        Event(0, "steps += 1;"
                 "if (steps == 2 && !variable_global_exists(\"loaded\")) {"
                 "    global.loaded = 1; x = 5; game_save(\"slot.dat\"); x = 99;"
                 "    game_load(\"slot.dat\");"
                 "} else show_debug_message(\"step \" + string(steps) + \" x \" + string(x));")};

    RoomFields room;
    room.name = "only";
    room.codeIndex = 0;
    RoomInstanceFields instance;
    instance.codeIndex = 0;
    room.instances = {instance};
    return Game({saver}, {room});
}

struct RunResult {
    int status = -1;
    std::string output; // the output console's copy
    std::string log;    // the debug console's copy
    std::string stderrText;
};

std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Runner_MainTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("runner-main-" + std::to_string(std::random_device()()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    fs::path WriteGame(const std::vector<uint8_t> &bytes) {
        fs::path game = m_folder / "game.win";
        std::ofstream(game, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        return game;
    }

    RunResult Run(const std::string &switches, const char *binary = RUNNER_BINARY) {
        fs::path output = m_folder / "output.txt", log = m_folder / "log.txt", err = m_folder / "stderr.txt";
        std::string command = std::string("cd '") + m_folder.string() + "' && HOME='" + m_folder.string() +
                              "' XDG_DATA_HOME='" + m_folder.string() + "' ALSOFT_DRIVERS=null '" + binary +
                              "' -headless -noaudio -unpaced -output '" + output.string() +
                              "' -debugoutput '" + log.string() + "' " + switches + " > /dev/null 2> '" +
                              err.string() + "'";
        RunResult result;
        for (const fs::path &copy : {output, log}) // the consoles append: each run starts afresh
            fs::remove(copy);
        int status = std::system(command.c_str());
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.output = ReadFile(output);
        result.log = ReadFile(log);
        result.stderrText = ReadFile(err);
        return result;
    }

    fs::path m_folder;
};

TEST_F(Runner_MainTest, RunsAGameInItsEventOrder) {
    fs::path game = WriteGame(TraceGame());
    RunResult run = Run("-game '" + game.string() + "' -frames 4");
    ASSERT_EQ(run.status, 0) << run.stderrText << run.log;
    EXPECT_EQ(run.output, "create\ninstance code\ngame start\nroom code\nroom start\n"
                          "alarm at step \n0\ngame end\n")
        << run.log;
}

TEST_F(Runner_MainTest, ChangesRoomsRestartsAndEndsByItself) {
    fs::path game = WriteGame(TwoRoomGame());
    RunResult run = Run("-game '" + game.string() + "'");
    ASSERT_EQ(run.status, 0) << run.stderrText << run.log;
    EXPECT_EQ(run.output, "walker create\nroom start 0\nrestart\ngame end\n"
                          "walker create\nroom start 0\nroom start 1\ngame end\n")
        << run.log;
}

TEST_F(Runner_MainTest, SavesAndLoadsAGame) {
    fs::path game = WriteGame(SaveLoadGame());
    RunResult run = Run("-game '" + game.string() + "' -frames 4");
    ASSERT_EQ(run.status, 0) << run.stderrText << run.log;
    EXPECT_EQ(run.output, "step 1 x 0\nstep 3 x 5\nstep 4 x 5\n") << run.log;
}

TEST_F(Runner_MainTest, LogsTheStartUpInOrder) {
    fs::path game = WriteGame(TraceGame());
    RunResult run = Run("-game '" + game.string() + "' -frames 1");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const char *words[] = {"Get Resolution\n",
                           "InitVTLFunctions",
                           "HighScore..\n",
                           "Game..\n",
                           "Math..\n",
                           "Graphic..\n",
                           "Action..\n",
                           "File..\n",
                           "Resource..\n",
                           "Interaction..\n",
                           "3D..\n",
                           "Particle..\n",
                           "Misc..\n",
                           "DS..\n",
                           "Sound..\n",
                           "DPlay..\n",
                           "Physics..\n",
                           "Gamepad..\n",
                           "Buffers..\n",
                           "Networking..\n",
                           "Shaders..\n",
                           "Bivo..\n",
                           "Fini\n",
                           "Create Window\n",
                           "Init Graphics\n",
                           "IO Init\n",
                           "Process Messages\n",
                           "Splash!\n",
                           "Start Frame\n",
                           "Part Create Textures\n",
                           "Debug Init Remote Interface\n",
                           "VM Init\n",
                           "Create Score Form\n",
                           "Create Load Form\n",
                           "Create Error Form\n",
                           "Do The Work\n",
                           "LoadGameData()\n",
                           "PrepareGame()\n",
                           "Run_Start\n"};
    size_t at = 0;
    for (const char *word : words) {
        size_t found = run.log.find(word, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << word << "\n" << run.log;
        at = found + std::strlen(word);
    }
}

TEST_F(Runner_MainTest, BadGameFilesEndWithOneLineAndAFailure) {
    fs::path truncated = WriteGame({'F', 'O', 'R', 'M', 200, 0, 0, 0, 'G', 'E'});
    struct Case {
        std::string switches;
        const char *says;
    };
    const Case cases[] = {
        {"-game '" + (m_folder / "missing.win").string() + "'", "cannot read the game file"},
        {"-game '" + truncated.string() + "'", "game file"},
        {"", "no game file"},
    };
    for (const Case &c : cases) {
        RunResult run = Run(c.switches);
        EXPECT_EQ(run.status, 1) << c.switches;
        EXPECT_NE(run.stderrText.find(c.says), std::string::npos) << run.stderrText;
        EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    }
}

#if defined(RUNNER_LINKED_BINARY)
// A runner with a game linked in plays it when no file is named, and a named file otherwise.
TEST_F(Runner_MainTest, PlaysItsLinkedGameUnlessAFileIsNamed) {
    RunResult linked = Run("-frames 3", RUNNER_LINKED_BINARY);
    ASSERT_EQ(linked.status, 0) << linked.stderrText << linked.log;
    EXPECT_NE(linked.log.find("Run_Start\n"), std::string::npos) << linked.log;

    fs::path game = WriteGame(TraceGame());
    RunResult named = Run("-game '" + game.string() + "' -frames 4", RUNNER_LINKED_BINARY);
    ASSERT_EQ(named.status, 0) << named.stderrText;
    EXPECT_EQ(named.output.substr(0, 7), "create\n") << named.output;
}
#endif

TEST_F(Runner_MainTest, HelpListsTheSwitches) {
    std::string command = std::string("'") + RUNNER_BINARY + "' --help";
    std::FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        text += buffer;
    EXPECT_EQ(pclose(pipe), 0);
    for (const char *name : {"-game", "-debug", "-trace", "-ext", "-noerrors", "-oldexec", "-noaudio",
                             "-inawindow", "-record", "-playback", "-steam", "-software", "-intel",
                             "-vanillaGFX", "-output", "-debugoutput", "-frames", "-headless", "-unpaced"})
        EXPECT_NE(text.find(std::string("  ") + name + " "), std::string::npos) << name;
}

} // namespace
