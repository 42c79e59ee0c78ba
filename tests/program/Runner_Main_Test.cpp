// The runner program end to end: a small game written to a file, run headless by the real
// executable, and its trace and start-up log read back.
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"
#include "assetfile/Object.h"
#include "assetfile/Room.h"
#include "assetfile/Script.h"
#include "assetfile/Timeline.h"

#include "Native/Run_Hooks.h"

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
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A room named "only" with one instance of the first object, both with code index 0.
RoomFields OnlyRoom() {
    RoomFields room;
    room.name = "only";
    room.codeIndex = 0;
    RoomInstanceFields instance;
    instance.codeIndex = 0;
    room.instances = {instance};
    return room;
}

// A game of these objects and rooms, the rooms played in their order.
std::vector<uint8_t> Game(const std::vector<std::optional<ObjectFields>> &objects,
                          const std::vector<std::optional<RoomFields>> &rooms,
                          const std::vector<std::optional<ScriptFields>> &scripts = {},
                          const std::vector<std::optional<TimeLineFields>> &timelines = {},
                          const OptionsFields &options = OptionsFields()) {
    CAssetFile file;
    HeaderFields header;
    for (size_t i = 0; i < rooms.size(); ++i)
        header.roomOrder.push_back(int32_t(i));
    WriteHeader(file.Chunk("GEN8"), header);
    WriteOptions(file.Chunk("OPTN"), options);
    WriteScripts(file.Chunk("SCPT"), scripts);
    WriteTimeLines(file.Chunk("TMLN"), timelines);
    WriteObjects(file.Chunk("OBJT"), header.dataVersion, objects);
    WriteRooms(file.Chunk("ROOM"), header.dataVersion, rooms);
    return file.Build();
}

// What the trace game writes in four frames.
constexpr const char *kTraceOutput = "create\ninstance code\ngame start\nroom code\nroom start\n"
                                     "alarm at step \n0\ngame end\n";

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

    return Game({saver}, {OnlyRoom()});
}

// One object in one room, with scripts and timelines of its own.
std::vector<uint8_t> OneObjectGame(const ObjectFields &object,
                                   const std::vector<std::optional<ScriptFields>> &scripts = {},
                                   const std::vector<std::optional<TimeLineFields>> &timelines = {},
                                   const OptionsFields &options = OptionsFields()) {
    return Game({object}, {OnlyRoom()}, scripts, timelines, options);
}

// One object in one room of a game that names a Steam app. The app id is negative, so nothing
// is written beside the runner.
std::vector<uint8_t> SteamGame(const ObjectFields &object) {
    const RoomFields room = OnlyRoom();
    CAssetFile file;
    HeaderFields header;
    header.steamAppId = -480;
    header.roomOrder = {0};
    WriteHeader(file.Chunk("GEN8"), header);
    WriteOptions(file.Chunk("OPTN"), OptionsFields());
    WriteScripts(file.Chunk("SCPT"), {});
    WriteTimeLines(file.Chunk("TMLN"), {});
    WriteObjects(file.Chunk("OBJT"), header.dataVersion, {object});
    WriteRooms(file.Chunk("ROOM"), header.dataVersion, {room});
    return file.Build();
}

struct RunResult {
    int status = -1;
    std::string output; // the output console's copy
    std::string log;    // the debug console's copy
    std::string stdoutText;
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

    RunResult Run(const std::string &switches, const char *binary = RUNNER_BINARY,
                  const std::string &env = "") {
        fs::path output = m_folder / "output.txt", log = m_folder / "log.txt", out = m_folder / "stdout.txt",
                 err = m_folder / "stderr.txt";
        std::string command = std::string("cd '") + m_folder.string() + "' && HOME='" + m_folder.string() +
                              "' XDG_DATA_HOME='" + m_folder.string() + "' ALSOFT_DRIVERS=null " + env +
                              " '" + binary + "'" + (m_headless ? " -headless" : "") +
                              " -noaudio -unpaced -output '" + output.string() + "' -debugoutput '" +
                              log.string() + "' " + switches + " > '" + out.string() + "' 2> '" +
                              err.string() + "'";
        RunResult result;
        int status = std::system(command.c_str());
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.output = ReadFile(output);
        result.log = ReadFile(log);
        result.stdoutText = ReadFile(out);
        result.stderrText = ReadFile(err);
        return result;
    }

    // Every file under the test's folder but the run's own logs, to see what a run wrote.
    std::vector<std::string> WrittenFiles() {
        std::vector<std::string> files;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(m_folder)) {
            std::string name = entry.path().filename().string();
            if (name != "output.txt" && name != "log.txt" && name != "stdout.txt" && name != "stderr.txt")
                files.push_back(fs::relative(entry.path(), m_folder).string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    fs::path m_folder;
    bool m_headless = true;
};

TEST_F(Runner_MainTest, RunsAGameInItsEventOrder) {
    fs::path game = WriteGame(TraceGame());
    RunResult run = Run("-game '" + game.string() + "' -frames 4");
    ASSERT_EQ(run.status, 0) << run.stderrText << run.log;
    EXPECT_EQ(run.output, kTraceOutput) << run.log;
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

// The log files belong to one run; the start-up log stays off the terminal unless asked for, and
// the game's own log stays on it.
TEST_F(Runner_MainTest, EachRunWritesItsOwnLogs) {
    fs::path game = WriteGame(TraceGame());
    for (const char *name : {"output.txt", "log.txt"})
        std::ofstream(m_folder / name) << "from an earlier run\n";
    RunResult run = Run("-game '" + game.string() + "' -frames 1");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.output.substr(0, 7), "create\n") << run.output;
    EXPECT_EQ(run.log.find("earlier run"), std::string::npos) << run.log;
    EXPECT_NE(run.stdoutText.find("create\n"), std::string::npos) << run.stdoutText;
    EXPECT_EQ(run.stdoutText.find("Get Resolution"), std::string::npos) << run.stdoutText;

    RunResult shown = Run("-game '" + game.string() + "' -frames 1 -debugconsole");
    EXPECT_NE(shown.stdoutText.find("Get Resolution\n"), std::string::npos) << shown.stdoutText;
}

// What the front door states it installs is what a full run has: an entry left empty, or one
// still listed as waiting for its subsystem although installed, is named in the log.
TEST_F(Runner_MainTest, InstallsEveryHookARunNeeds) {
    fs::path game = WriteGame(TraceGame());
    RunResult run = Run("-game '" + game.string() + "' -frames 1");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    ASSERT_NE(run.log.find("Run_Start\n"), std::string::npos) << run.log;
    size_t at = run.log.find("Hook check: ");
    EXPECT_EQ(at, std::string::npos) << run.log.substr(at == std::string::npos ? 0 : at);
}

// The entries a full run leaves empty are empty on purpose, each with its reason; none waits for
// a subsystem.
TEST(Runner_HooksTest, EntriesLeftEmptyAreEmptyOnPurpose) {
    for (const HookEntry &entry : Run_HookEntries()) {
        if (entry.waitingFor != nullptr) {
            EXPECT_EQ(std::string(entry.waitingFor).rfind("empty on purpose: ", 0), 0u)
                << entry.name << ": " << entry.waitingFor;
        }
    }
}

ObjectFields Thrower(int type, uint32_t number, const std::string &source) {
    ObjectFields thrower;
    thrower.name = "thrower";
    thrower.events[size_t(type)] = {Event(number, source)};
    return thrower;
}

// A report names where the game was: the event and object, or the timeline moment, and the code
// line; it reaches the game's log and standard error, and the game goes on.
TEST_F(Runner_MainTest, ErrorReportsNameWhereTheGameWas) {
    TimeLineFields wave;
    wave.name = "tl_wave";
    wave.moments = {MomentFields{0, {ActionFields{0, "show_error(\"late\", false);"}}}};
    ObjectFields timed = Thrower(kCreate, 0, "timeline_index = 0; timeline_running = true;");
    struct Case {
        std::vector<uint8_t> game;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {OneObjectGame(Thrower(kStep, 0, "x = 1;\nshow_error(\"boom\", false);")),
         {"ERROR in\naction number 1\nof  Step Event0\nfor object thrower:\n\n\nboom\n",
          "(line 2) - show_error(\"boom\", false);\n"}},
        {OneObjectGame(timed, {}, {wave}),
         {"ERROR in\naction number 1\nat time step0\nof time line tl_wave:\n\n\nlate\n"}},
    };
    for (const Case &c : cases) {
        fs::path game = WriteGame(c.game);
        RunResult run = Run("-game '" + game.string() + "' -frames 3");
        EXPECT_EQ(run.status, 0) << run.stderrText;
        EXPECT_NE(run.output.find("ERROR!!! :: " + std::string(92, '#') + "\n"), std::string::npos)
            << run.output;
        for (const std::string &text : c.says) {
            EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
            EXPECT_NE(run.stderrText.find(text), std::string::npos) << run.stderrText;
        }
    }
}

// With nobody to answer the dialog, a fatal error acts as Abort: the game ends, the log and
// standard error keep the report, and the status says the game stopped on an error. So does a
// stack overflow; a compile error at load keeps the game from starting.
TEST_F(Runner_MainTest, FatalErrorsStopTheGameWithAStatusThatSaysSo) {
    ObjectFields fatal = Thrower(kStep, 0,
                                 "steps += 1; show_debug_message(\"step \" + string(steps));"
                                 "if (steps == 2) show_error(\"stop here\", true);");
    fatal.events[kCreate] = {Event(0, "steps = 0;")};
    ScriptFields deep;
    deep.name = "scr_deep";
    deep.source = "return scr_deep() + 1;";
    constexpr const char *kStopped = "runner: the game stopped on an error\n";
    struct Case {
        std::vector<uint8_t> game;
        const char *says;
        int status;
        const char *lastLine; // what the runner says last on standard error
        const char *output;   // what the game logged before it stopped, when it matters
    };
    const Case cases[] = {
        {OneObjectGame(fatal),
         "FATAL ERROR in\naction number 1\nof  Step Event0\nfor object thrower:\n\n\nstop here", 255,
         kStopped, "step 1\nstep 2\n"},
        {OneObjectGame(Thrower(kCreate, 0, "x = ;")),
         "FATAL ERROR in\naction number 1\nof Create Event\nfor object thrower:\n\n\nCOMPILATION ERROR in "
         "code "
         "action\nError in code at line 1:\n   x = ;",
         1, "could not be started", nullptr},
        {OneObjectGame(Thrower(kCreate, 0, "scr_deep();"), {deep}), "Stack overflow...\nscr_deep", 255,
         kStopped, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.says);
        fs::path game = WriteGame(c.game);
        RunResult run = Run("-game '" + game.string() + "' -frames 5");
        EXPECT_EQ(run.status, c.status) << run.stderrText;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_NE(run.stderrText.find(c.says), std::string::npos) << run.stderrText;
        EXPECT_NE(run.stderrText.find(c.lastLine), std::string::npos) << run.stderrText;
        if (c.output != nullptr) {
            EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        }
        EXPECT_EQ(run.output.find("step 3"), std::string::npos) << run.output;
    }
}

// The aborting error that stops the game reaches the log and standard error; one that follows it
// in the same event is not given.
TEST_F(Runner_MainTest, TheReportThatStopsTheGameIsTheOneGiven) {
    ObjectFields body = Thrower(kCreate, 0,
                                "f = physics_fixture_create(); physics_fixture_bind(f, id);"
                                "g = physics_fixture_create(); physics_fixture_set_polygon_shape(g);"
                                "physics_fixture_add_point(g, 0, 0); physics_fixture_bind(g, id);");
    RoomFields room;
    room.name = "world";
    room.codeIndex = 0;
    room.physics = true;
    RoomInstanceFields instance;
    instance.codeIndex = 0;
    instance.x = 10;
    instance.y = 10;
    room.instances = {instance};
    fs::path game = WriteGame(Game({body}, {room}));
    RunResult run = Run("-game '" + game.string() + "' -frames 3");
    EXPECT_EQ(run.status, 255) << run.stderrText;
    const char *says = "No fixture shape data present for thrower";
    EXPECT_NE(run.output.find(says), std::string::npos) << run.output;
    EXPECT_NE(run.stderrText.find(says), std::string::npos) << run.stderrText;
    const char *later = "Too few vertices in polygon shape fixture for thrower";
    EXPECT_EQ(run.output.find(later), std::string::npos) << run.output;
    EXPECT_EQ(run.stderrText.find(later), std::string::npos) << run.stderrText;
}

// The options record's show-cursor word sets the cursor the game starts with, and its window
// colour is the window's.
TEST_F(Runner_MainTest, AppliesTheCursorAndWindowColourOptions) {
    ObjectFields probe;
    probe.name = "probe";
    probe.events[kCreate] = {Event(0, "show_debug_message(\"cursor \" + string(window_get_cursor()) + "
                                      "\" colour \" + string(window_get_colour()));")};
    struct Case {
        uint32_t showCursor, colour;
        const char *says;
    };
    const Case cases[] = {{1, 0x123456, "cursor 0 colour 1193046\n"}, {0, 0xFF, "cursor -1 colour 255\n"}};
    for (const Case &c : cases) {
        OptionsFields options;
        options.words[4] = c.showCursor;
        options.words[8] = c.colour;
        fs::path game = WriteGame(OneObjectGame(probe, {}, {}, options));
        RunResult run = Run("-game '" + game.string() + "' -frames 1");
        ASSERT_EQ(run.status, 0) << run.stderrText;
        EXPECT_EQ(run.output, c.says);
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
#if !defined(RUNNER_PLAYS_LINKED_GAME)
        {"", "no game file"}, // a runner with a linked game plays it instead
#endif
    };
    for (const Case &c : cases) {
        RunResult run = Run(c.switches);
        EXPECT_EQ(run.status, 1) << c.switches;
        EXPECT_NE(run.stderrText.find(c.says), std::string::npos) << run.stderrText;
        EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    }
}

// A game that ends by itself after 30 steps, so that a run which wrongly goes on still ends.
std::vector<uint8_t> ShortGame() {
    ObjectFields counter;
    counter.name = "counter";
    counter.events[kCreate] = {Event(0, "steps = 0;")};
    counter.events[kStep] = {Event(0, "steps += 1; if (steps == 30) game_end();")};
    return OneObjectGame(counter);
}

// A switch given wrong, or naming a file that cannot be had, ends the run before the game starts
// with one line that names the switch; nothing is played without what was asked for.
TEST_F(Runner_MainTest, SwitchesGivenWrongEndTheRunWithOneLine) {
    const std::string game = "-game '" + WriteGame(ShortGame()).string() + "' ";
    const std::string missing = (m_folder / "missing.rec").string();
    const std::string nowhere = (m_folder / "no-such-folder").string();
    struct Case {
        std::string switches;
        std::string says;
    };
    const Case cases[] = {
        {game + "-playback '" + missing + "'",
         "-playback: cannot read \"" + missing + "\": No such file or directory"},
        {game + "-record '" + nowhere + "/input.rec'",
         "-record: cannot write \"" + nowhere + "/input.rec\": No such file or directory"},
        {game + "-output '" + nowhere + "/out.txt'",
         "-output: cannot write \"" + nowhere + "/out.txt\": No such file or directory"},
        {game + "-debugoutput '" + nowhere + "/log.txt'",
         "-debugoutput: cannot write \"" + nowhere + "/log.txt\": No such file or directory"},
        {game + "-screenshot 3", "-screenshot: no file named after it"},
        {game + "-screenshot 3 ../../x.png", "-screenshot: \"../../x.png\" is outside the save area"},
        {game + "-screenshot 3 /etc/passwd", "-screenshot: \"/etc/passwd\" is outside the save area"},
        {game + "-playback", "-playback: no file named after it"},
        {"-game", "-game: no file named after it"},
        {game + "-frames abc", "-frames: \"abc\" is not a count of frames"},
        {game + "-frames -5", "-frames: \"-5\" is not a count of frames"},
    };
    for (const Case &c : cases) {
        RunResult run = Run(c.switches);
        EXPECT_EQ(run.status, 1) << c.switches;
        EXPECT_EQ(run.stderrText, "runner: " + c.says + "\n") << c.switches;
        EXPECT_FALSE(fs::exists(nowhere)) << c.switches;
    }
    // Switches that match nothing are still passed over.
    RunResult run = Run(game + "-unknown -frames 2");
    EXPECT_EQ(run.status, 0) << run.stderrText;
}

// Without -headless a run needs a display a person can see: SDL's fallback to its offscreen
// driver is no window, so the run ends before the game starts and before it writes anything.
TEST_F(Runner_MainTest, NoDisplayEndsTheRunBeforeTheGameStarts) {
    const std::string game = "-game '" + WriteGame(ShortGame()).string() + "'";
    const std::vector<std::string> before = WrittenFiles();
    m_headless = false;
    RunResult run = Run(game, RUNNER_BINARY, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(run.status, 1) << run.stderrText;
    // The display libraries SDL tries may say why they failed before our one line, the last.
    const size_t ours = run.stderrText.find("runner: ");
    ASSERT_NE(ours, std::string::npos) << run.stderrText;
    const std::string line = run.stderrText.substr(ours);
    EXPECT_EQ(line.rfind("runner: no display could be opened", 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_NE(line.find("; -headless plays without a window"), std::string::npos) << line;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(WrittenFiles(), before);

    // Asked for by name, the offscreen driver still serves, as the tests and benches use it.
    run = Run(game + " -frames 2", RUNNER_BINARY, "SDL_VIDEODRIVER=offscreen");
    EXPECT_EQ(run.status, 0) << run.stderrText;
}

// "-debug" opens the debugger window beside the game (offscreen here); the game plays as it
// would without it, and the window's settings file is written at the end.
TEST_F(Runner_MainTest, DebugSwitchOpensTheDebuggerWindowAndKeepsItsSettings) {
    fs::path game = WriteGame(TraceGame());
    RunResult run = Run("-debug -game '" + game.string() + "' -frames 4");
    ASSERT_EQ(run.status, 0) << run.stderrText << run.log;
    EXPECT_EQ(run.output, kTraceOutput) << run.log;
    EXPECT_NE(run.log.find("StartGame()\nCreate Debug Form\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Debugger window:"), std::string::npos) << run.log;
    fs::path settings;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(m_folder))
        if (entry.path().filename() == "Debug.ini")
            settings = entry.path();
    ASSERT_FALSE(settings.empty()) << "no Debug.ini in the save area";
    EXPECT_NE(ReadFile(settings).find("NumWatches=0\r\n"), std::string::npos) << ReadFile(settings);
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

// A game that names a Steam app where no client library is installed: the start is tried and
// logged, the game runs on, every platform builtin answers its "not there" value, and the
// achievement queue is written to the save area at shutdown.
TEST_F(Runner_MainTest, RunsWithoutSteamWhenItsLibraryIsAbsent) {
    ObjectFields asker;
    asker.name = "asker";
    asker.events[kCreate] = {
        Event(0, "show_debug_message(string(steam_initialised()) + \" \" +"
                 "    string(steam_file_exists(\"a\")) + \" [\" + steam_get_persona_name() + \"] \" +"
                 "    string(achievement_available()) + \" \" + iap_store_status() + \" \" +"
                 "    mplay_message_name() + \" \" + string(win8_search_disable()));")};
    fs::path game = WriteGame(SteamGame(asker));

    RunResult run = Run("-game '" + game.string() + "' -frames 2");
    ASSERT_EQ(run.status, 0) << run.stderrText << run.log;
    EXPECT_EQ(run.output, "0 -1 [] 0 Not Available (unknown) 0\n") << run.log;
    EXPECT_NE(run.log.find("Shaders..\nSteam_Init\nERROR: Failed to load libsteam_api.so error "),
              std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("SteamInit failed: Error loading libsteam_api.so\nBivo..\n"), std::string::npos)
        << run.log;
    EXPECT_EQ(run.log.find("Steam_Shutdown"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(RUNNER_BINARY).parent_path() / "steam_appid.txt"));
    EXPECT_TRUE(fs::exists(m_folder / "Game" / "playerachievementcache.dat"));
}

// Start-up reads a long achievement queue file and writes it back once (here it has more posts
// than the queue keeps); shutdown writes it again. Writes are counted from outside: each closes
// the file once (opens are watched too, or back-to-back closes merge into one event).
TEST_F(Runner_MainTest, StartUpWritesALongAchievementQueueOnce) {
    std::string posts, kept;
    for (uint32_t i = 0; i < 3000; ++i) {
        std::string entry;
        for (uint32_t word : {i % 5 + 1, i}) {
            for (int b = 0; b < 4; ++b)
                entry += char(word >> (8 * b));
            if (entry.size() == 4)
                entry += "post" + std::to_string(i) + '\0';
        }
        posts += entry;
        if (i < 2049) // the queue keeps no more
            kept += entry;
    }
    const fs::path save = m_folder / "Game", file = save / "playerachievementcache.dat";
    fs::create_directories(save);
    std::ofstream(file, std::ios::binary) << posts;
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(inotify_add_watch(watch, save.c_str(), IN_OPEN | IN_CLOSE_WRITE), 0);

    RunResult run = Run("-game '" + WriteGame(TraceGame()).string() + "' -frames 1");
    ASSERT_EQ(run.status, 0) << run.stderrText << run.log;
    EXPECT_EQ(ReadFile(file), kept);
    int writes = 0;
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t length; (length = read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(events + at);
            if ((event->mask & IN_Q_OVERFLOW) != 0)
                writes += 1 << 20; // too many to count
            else if ((event->mask & IN_CLOSE_WRITE) != 0 && event->len > 0 && file.filename() == event->name)
                ++writes;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    close(watch);
    EXPECT_EQ(writes, 2) << "one at start-up, one at shutdown";
}

#if defined(FAKE_STEAM_LIBRARY)
// With a client library on the library path, Steam starts, and a leaderboard download of a board
// that does not exist reaches the game as its asynchronous event, with status -1.
TEST_F(Runner_MainTest, DeliversSteamLeaderboardEventsToTheGame) {
    fs::create_directories(m_folder / "lib");
    fs::create_symlink(FAKE_STEAM_LIBRARY, m_folder / "lib" / "libsteam_api.so");
    ObjectFields asker;
    asker.name = "asker";
    asker.events[kCreate] = {Event(0, "show_debug_message(\"asked \" + string(steam_initialised()) + \" \" +"
                                      "    string(steam_download_scores(\"hall\", 1, 10)));")};
    asker.events[kOther] = {
        Event(69, "show_debug_message(\"event \" + string(ds_map_find_value(async_load, \"id\")) +"
                  "    \" \" + string(ds_map_find_value(async_load, \"status\")) + \" \" +"
                  "    string(ds_map_find_value(async_load, \"num_entries\")));")};
    fs::path game = WriteGame(SteamGame(asker));
    RunResult run = Run("-game '" + game.string() + "' -frames 3", RUNNER_BINARY,
                        "LD_LIBRARY_PATH='" + (m_folder / "lib").string() + "'");
    ASSERT_EQ(run.status, 0) << run.stderrText << run.log;
    EXPECT_NE(run.output.find("asked 1 "), std::string::npos) << run.output << run.log;
    EXPECT_NE(run.output.find("event "), std::string::npos) << run.output << run.log;
    EXPECT_NE(run.output.find(" -1 0\n"), std::string::npos) << run.output;
    EXPECT_NE(run.log.find("Failed to find leaderboard \"hall\"\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Steam_Shutdown\n"), std::string::npos) << run.log;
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
