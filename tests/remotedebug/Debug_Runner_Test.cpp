// A debugger client against the real runner playing a game that allows the debugger: connect,
// read the game data, stop at a breakpoint on a line, read the state, step, watch, resume.
#include "DebugClient.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Compile.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_Format.h"
#include "Files/Code/VM_State.h"
#include "Files/Run/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Native/Run_Program.h"
#include "assetfile/Code.h"
#include "assetfile/Header.h"
#include "assetfile/Object.h"
#include "assetfile/Room.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace debugclient;
namespace fs = std::filesystem;

namespace {

// A port no one listens on now: the kernel's pick for port 0.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Reads the stream a reply at a time, waiting at most ten seconds for any byte.
class Connection {
public:
    ~Connection() {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool Open(int port) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            m_fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(uint16_t(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                return true;
            close(m_fd);
            m_fd = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void Send(const std::vector<uint8_t> &bytes) {
        ASSERT_EQ(send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    std::vector<uint8_t> Bytes(size_t count) {
        std::vector<uint8_t> out(count);
        size_t got = 0;
        while (got < count && !failed) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 10000) != 1) {
                failed = true;
                break;
            }
            const ssize_t r = recv(m_fd, out.data() + got, count - got, 0);
            if (r <= 0)
                failed = true;
            else
                got += size_t(r);
        }
        return out;
    }
    uint32_t U32() {
        const std::vector<uint8_t> b = Bytes(4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    std::string String() {
        const uint32_t length = U32();
        if (length == 0 || length > (1u << 24)) {
            failed = true;
            return {};
        }
        std::vector<uint8_t> b = Bytes(length);
        EXPECT_EQ(b.back(), 0);
        return std::string(b.begin(), b.end() - 1);
    }
    // A value record, as Reader::Value gives it.
    std::string Value() {
        std::vector<uint8_t> kind = Bytes(4);
        const uint32_t k = kind[0] | kind[1] << 8 | kind[2] << 16;
        std::vector<uint8_t> record = kind;
        if (k == 0) {
            const auto real = Bytes(8);
            record.insert(record.end(), real.begin(), real.end());
        } else if (k == 1) {
            const uint32_t length = U32();
            PutU32(record, length);
            const auto text = Bytes(length);
            record.insert(record.end(), text.begin(), text.end());
        } else {
            PutU32(record, U32());
        }
        Reader r(record);
        return r.Value();
    }
    std::map<uint32_t, std::string> Variables() {
        std::map<uint32_t, std::string> out;
        const uint32_t count = U32();
        for (uint32_t i = 0; i < count && !failed; ++i) {
            const uint32_t id = U32();
            out[id] = Value();
        }
        return out;
    }
    void Close() { // the client leaves
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    bool Quiet() { // nothing more arrives in a short while
        pollfd p{m_fd, POLLIN, 0};
        return poll(&p, 1, 200) == 0;
    }

    bool failed = false;

private:
    int m_fd = -1;
};

// The break-state reply read whole.
struct BreakState {
    bool running = false; // no bytecode current
    uint32_t code = 0, pc = 0, self = 0, other = 0;
    std::map<uint32_t, std::string> locals, selfVariables, globals;
    uint32_t selfObject = 0;
    float selfX = 0, selfY = 0;
};

BreakState ReadBreakState(Connection &c) {
    BreakState s;
    EXPECT_EQ(c.U32(), kMagic);
    EXPECT_EQ(c.U32(), 44u);
    s.code = c.U32();
    if (s.code != 0xFFFFFFFF) {
        s.pc = c.U32();
        s.self = c.U32();
        s.other = c.U32();
        s.locals = c.Variables();
        EXPECT_EQ(c.U32(), s.self);
        s.selfObject = c.U32();
        std::vector<uint8_t> xy = c.Bytes(8);
        std::memcpy(&s.selfX, xy.data(), 4);
        std::memcpy(&s.selfY, xy.data() + 4, 4);
        c.Bytes(4 * (kInstanceBuiltinWords - 4));
        s.selfVariables = c.Variables();
    } else {
        s.running = true;
    }
    s.globals = c.Variables();
    c.String(); // the console
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(c.U32(), 0u); // the game makes no data structures
    return s;
}

// Status replies until the game stands paused (true) or ten seconds pass.
bool WaitForPause(Connection &c) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until && !c.failed) {
        c.Send(Command(1));
        EXPECT_EQ(c.U32(), kMagic);
        EXPECT_EQ(c.U32(), 44u);
        const uint32_t paused = c.U32();
        c.String();
        if (paused == 1)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The step event's text as the game has it, compiled here by the same compiler: its
// instructions and their lines name the same offsets as the runner's copy.
struct LineMap {
    std::vector<std::pair<uint32_t, int>> instructions; // offset, line
    uint32_t FirstOf(int line) const {
        for (const auto &[offset, l] : instructions)
            if (l == line)
                return offset;
        return kVMNoAddress;
    }
    int LineAt(uint32_t pc) const {
        for (const auto &[offset, l] : instructions)
            if (offset == pc)
                return l;
        return -1;
    }
};

LineMap MapLines(const std::string &source) {
    Variable_Init();
    Code_InstallCompiler();
    LineMap map;
    CCode code(source.c_str(), false);
    EXPECT_TRUE(code.Compile("step")) << (Code_ErrorText != nullptr ? Code_ErrorText : "");
    const VMBuffer &bytes = *code.Code();
    VMScriptCode running{"step", code.Code(), code.Debug(), code.DebugSource()};
    for (uint32_t pc = 0; bytes.Size() - pc >= 4; pc += 4 + VMInstruction{bytes.WordAt(pc)}.ImmediateSize()) {
        VMState probe{};
        probe.running = &running;
        probe.pc = pc;
        map.instructions.emplace_back(pc, VM_DebugCurrentLine(probe));
    }
    return map;
}

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DebugRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("debuggee-" + std::to_string(std::random_device()()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        std::error_code error;
        fs::remove_all(m_folder, error);
    }

    // Starts the runner on a game (the fixture's by default) with its debugger server on `port`.
    void Start(int port, const std::string &game = DEBUGGEE_GAME, int frames = 3000,
               const std::vector<std::string> &more = {}) {
        const std::string home = "HOME=" + m_folder.string();
        const std::string data = "XDG_DATA_HOME=" + m_folder.string();
        const std::string portSetting = "RUNNER_DEBUGGER_PORT=" + std::to_string(port);
        std::vector<std::string> environment = {
            home, data, portSetting, "SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "LP_NUM_THREADS=0"};
        std::vector<char *> envp;
        for (std::string &e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> arguments = {RUNNER_BINARY,  "-game",
                                              game,           "-headless",
                                              "-frames",      std::to_string(frames),
                                              "-output",      (m_folder / "output.txt").string(),
                                              "-debugoutput", (m_folder / "log.txt").string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        std::vector<char *> argv;
        for (std::string &a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&m_pid, RUNNER_BINARY, nullptr, nullptr, argv.data(), envp.data()), 0);
    }

    // Whether the runner ends by itself within `seconds`; its exit status then.
    bool Ends(int seconds, int &status) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    fs::path m_folder;
    pid_t m_pid = -1;
};

// Connects as the debugger: the greeting, the handshake and its confirmation.
void Attach(Connection &c, int port) {
    ASSERT_TRUE(c.Open(port));
    const std::vector<uint8_t> greeting = c.Bytes(18);
    EXPECT_EQ(std::string(greeting.begin(), greeting.end()), std::string("VT:Tarvik-Connect", 18));
    std::vector<uint8_t> handshake;
    for (uint32_t word : {0xCAFEBABEu, 0xDEADB00Bu, 16u, 0u})
        PutU32(handshake, word);
    c.Send(handshake);
    EXPECT_EQ(c.U32(), 0xDEAFBEADu);
    EXPECT_EQ(c.U32(), 0xF00DBEEBu);
    EXPECT_EQ(c.U32(), 12u);
    ASSERT_FALSE(c.failed);
}

TEST_F(DebugRunnerTest, DebuggerStopsStepsWatchesAndResumes) {
    std::ifstream stepFile(std::string(DEBUGGEE_SOURCE) + "/objects/counter_step.vtl");
    std::stringstream stepText;
    stepText << stepFile.rdbuf();
    const LineMap lines = MapLines(stepText.str());
    ASSERT_NE(lines.FirstOf(2), kVMNoAddress);

    const int port = FreePort();
    Start(port);
    Connection c;
    Attach(c, port);

    // One debugger at a time: a second client is refused.
    Connection second;
    ASSERT_TRUE(second.Open(port));
    const std::vector<uint8_t> refusal = second.Bytes(6);
    EXPECT_EQ(std::string(refusal.begin(), refusal.end()), "VT:BYE");

    // The game data: version, no code entries (the game's code is compiled from its text), the
    // object with its create and step events, no scripts, the names.
    c.Send(Command(2));
    EXPECT_EQ(c.U32(), kMagic);
    EXPECT_EQ(c.U32(), 44u);
    EXPECT_EQ(c.U32(), 2u);
    EXPECT_EQ(c.U32(), 0x5645525Fu);
    EXPECT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.U32(), 0x434F4445u);
    EXPECT_EQ(c.U32(), 0u);
    EXPECT_EQ(c.U32(), 0x4F424A5Fu);
    ASSERT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.U32(), 0u); // index
    EXPECT_EQ(c.U32(), 0u); // flags: not solid, not visible, not persistent
    c.Bytes(4 * 4);         // sprite, mask, depth, parent
    EXPECT_EQ(c.String(), "obj_counter");
    uint32_t stepAddress = 0;
    for (uint32_t type = 0; type < 11; ++type) {
        const uint32_t count = c.U32();
        EXPECT_EQ(count, type == 0 || type == 3 ? 1u : 0u) << type;
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(c.U32(), 0u); // event number
            c.U32();                // code index
            const uint32_t address = c.U32();
            EXPECT_NE(address, 0u);
            c.String();
            if (type == 3)
                stepAddress = address;
        }
    }
    EXPECT_EQ(c.U32(), 0x53435254u);
    EXPECT_EQ(c.U32(), 0u);
    EXPECT_EQ(c.U32(), 0x46554E43u);
    const uint32_t functions = c.U32();
    EXPECT_GT(functions, 100u);
    for (uint32_t i = 0; i < functions && !c.failed; ++i)
        c.String();
    const uint32_t builtins = c.U32();
    bool sawX = false;
    for (uint32_t i = 0; i < builtins && !c.failed; ++i)
        sawX = c.String() == "x" || sawX;
    EXPECT_TRUE(sawX);
    std::map<std::string, uint32_t> userIds;
    const uint32_t users = c.U32();
    for (uint32_t i = 0; i < users && !c.failed; ++i) {
        const uint32_t id = c.U32();
        const std::string name = c.String();
        userIds[name] = id;
    }
    std::string names;
    for (const auto &[name, id] : userIds)
        names += name + " ";
    ASSERT_TRUE(userIds.count("n") && userIds.count("next") && userIds.count("total")) << names;
    EXPECT_GE(userIds["n"], 100000u);
    EXPECT_EQ(c.U32(), 0u); // the string table's word
    const uint32_t strings = c.U32();
    for (uint32_t i = 0; i < strings && !c.failed; ++i) {
        EXPECT_EQ(c.U32(), i);
        c.String();
    }
    EXPECT_TRUE(c.Quiet()) << "the game data ends there";
    ASSERT_FALSE(c.failed);
    ASSERT_NE(stepAddress, 0u);

    // A breakpoint on line 2 of the step event: the game stops there.
    const uint32_t line2 = lines.FirstOf(2);
    c.Send(Command(8, stepAddress + line2, 1));
    ASSERT_TRUE(WaitForPause(c));
    c.Send(Command(10));
    BreakState at = ReadBreakState(c);
    ASSERT_FALSE(at.running);
    EXPECT_EQ(at.code, stepAddress);
    EXPECT_EQ(at.pc, line2);
    EXPECT_GE(at.self, 100000u);
    EXPECT_EQ(at.other, at.self);
    EXPECT_EQ(at.selfObject, 0u);
    EXPECT_EQ(at.selfX, 12.0f);
    EXPECT_EQ(at.selfY, 34.0f);
    const std::string before = at.selfVariables[userIds["n"]];

    // Two steps: line 3, then line 4, where the local holds n + 1 and n has taken it.
    c.Send(Command(6));
    ASSERT_TRUE(WaitForPause(c));
    c.Send(Command(10));
    BreakState third = ReadBreakState(c);
    EXPECT_EQ(lines.LineAt(third.pc), 3);
    c.Send(Command(6));
    ASSERT_TRUE(WaitForPause(c));
    c.Send(Command(10));
    BreakState fourth = ReadBreakState(c);
    EXPECT_EQ(fourth.code, stepAddress);
    EXPECT_EQ(lines.LineAt(fourth.pc), 4);
    EXPECT_EQ(fourth.locals[userIds["next"]], std::to_string(std::stoi(before) + 1));
    EXPECT_EQ(fourth.selfVariables[userIds["n"]], fourth.locals[userIds["next"]]);

    // Watches while stopped: a global set by earlier steps, and one that does not compile.
    std::vector<uint8_t> watches;
    PutU32(watches, 21);
    PutString(watches, "global.total + 1");
    PutU32(watches, 22);
    PutString(watches, "1+");
    c.Send(ListCommand(9, 2, watches));
    EXPECT_EQ(c.U32(), kMagic);
    EXPECT_EQ(c.U32(), 44u);
    EXPECT_EQ(c.U32(), 9u);
    c.U32(); // the length
    EXPECT_EQ(c.U32(), 2u);
    EXPECT_EQ(c.U32(), 21u);
    EXPECT_EQ(c.Value(), std::to_string(2 * std::stoi(before) + 1));
    EXPECT_EQ(c.U32(), 22u);
    EXPECT_EQ(c.Value(), "\"Unable to evaluate\"");

    // Cleared and resumed: the game runs on and no longer stops.
    c.Send(Join({Command(8, stepAddress + line2, 0), Command(4)}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 3; ++i) {
        c.Send(Command(1));
        EXPECT_EQ(c.U32(), kMagic);
        EXPECT_EQ(c.U32(), 44u);
        EXPECT_EQ(c.U32(), 0u);
        c.String();
    }
    c.Send(Command(10));
    EXPECT_EQ(c.U32(), kMagic);
    EXPECT_EQ(c.U32(), 44u);
    EXPECT_TRUE(c.Quiet());
    EXPECT_FALSE(c.failed);
}

// A client that pauses, asks for a break at the next instruction and leaves takes both with it:
// the game plays its frames out and ends by itself.
TEST_F(DebugRunnerTest, ABreakRequestLeavesWithTheClient) {
    const int port = FreePort();
    Start(port, DEBUGGEE_GAME, 150);
    Connection c;
    Attach(c, port);
    c.Send(Join({Command(3), Command(5)}));
    ASSERT_TRUE(WaitForPause(c)); // both taken
    c.Close();
    int status = -1;
    ASSERT_TRUE(Ends(30, status)) << "the game waits for a debugger that has gone";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A game file whose step event starts with a break word, played with no debugger connected: the
// break is passed over and the event runs on.
TEST_F(DebugRunnerTest, ABreakWordInTheGameFileWithNoClientIsPassedOver) {
    Variable_Init();
    Variable_InitBuiltins();
    Code_InstallCompiler();
    Function_Shutdown();
    Console_SetQuiet(true); // the registrars' log lines
    Function_RegisterAll();
    Console_SetQuiet(false);
    CCode after("show_debug_message(\"after the break\");", false);
    ASSERT_TRUE(after.Compile("step")) << (Code_ErrorText != nullptr ? Code_ErrorText : "");
    assetfile::CodeFields step{"step", {}};
    for (int i = 0; i < 4; ++i)
        step.bytecode.push_back(uint8_t(VM_BreakpointWord >> (8 * i)));
    step.bytecode.insert(step.bytecode.end(), after.Code()->Data(),
                         after.Code()->Data() + after.Code()->Size());

    assetfile::CAssetFile file;
    assetfile::HeaderFields header;
    header.debuggerDisabled = 0;
    header.roomOrder = {0};
    assetfile::WriteHeader(file.Chunk("GEN8"), header);
    assetfile::WriteOptions(file.Chunk("OPTN"), {});
    assetfile::ObjectFields object;
    object.name = "breaker";
    object.visible = false;
    object.events[3] = {assetfile::EventFields{0, {assetfile::ActionFields{0, std::nullopt}}}};
    assetfile::WriteObjects(file.Chunk("OBJT"), header.dataVersion, {object});
    assetfile::RoomFields room;
    room.name = "only";
    assetfile::RoomInstanceFields instance;
    room.instances = {instance};
    assetfile::WriteRooms(file.Chunk("ROOM"), header.dataVersion, {room});
    assetfile::WriteCode(file, {step});
    const std::vector<uint8_t> bytes = file.Build();
    const fs::path game = m_folder / "breaker.win";
    std::ofstream(game, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));

    Start(FreePort(), game.string(), 5, {"-unpaced"});
    int status = -1;
    ASSERT_TRUE(Ends(30, status)) << "the game waits in the break loop with no debugger";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadText((m_folder / "output.txt").string()),
              "after the break\nafter the break\nafter the break\nafter the break\nafter the break\n");
}

} // namespace
