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
#include "assetc/Project.h"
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
    // Binds a loopback socket to port 0, reads back the port the kernel chose and closes the
    // socket, so that port is unused at that moment; the runner is then told to listen on it.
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
        // The runner has only just been spawned and may not be listening yet. So connecting is
        // retried every 50 ms for up to 20 seconds, with a fresh socket each time because a socket
        // whose connect failed is closed.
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
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process; a short send fails the assertion.
        ASSERT_EQ(send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    std::vector<uint8_t> Bytes(size_t count) {
        // Reads exactly count bytes, looping because recv may return fewer. A wait over ten
        // seconds, a closed peer or an error sets failed. The result keeps its full size, with
        // zeros where nothing arrived, so callers can index it; once failed is set, later reads
        // return zeros without touching the socket.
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
        // Assembled little-endian, the order PutU32 writes.
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    std::string String() {
        const uint32_t length = U32();
        // The length counts the terminating zero, so 0 is not valid. Anything over 1 << 24 bytes
        // is taken as a garbled word and fails the connection rather than being allocated.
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
        // Only the low 24 bits of the kind word choose the layout, as in Reader::Value. The record
        // is read off the stream by kind (a real's 8 bytes, a string's length word and text, or
        // one payload word) and rebuilt, so Reader::Value turns it into the same text the
        // in-process tests compare.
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
        // Keyed by id, so a repeated id keeps its last value.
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
        // poll returns 0 only if nothing is readable for 200 ms; a peer that has closed counts as
        // readable, so Quiet is false then.
        return poll(&p, 1, 200) == 0;
    }

    // Set by any failed read and never reset; the counted loops stop on it.
    bool failed = false;

private:
    int m_fd = -1;
};

// The break-state reply read whole.
struct BreakState {
    // Set when the code word is 0xFFFFFFFF; in that case the reply goes straight to the globals.
    bool running = false; // no bytecode current
    uint32_t code = 0, pc = 0, self = 0, other = 0;
    std::map<uint32_t, std::string> locals, selfVariables, globals;
    uint32_t selfObject = 0;
    float selfX = 0, selfY = 0;
};

BreakState ReadBreakState(Connection &c) {
    // Layout: header and code word. If a code is current, its pc, self, other, the locals and
    // self's instance record follow (the id again, object, x, y, the other builtin words,
    // variables). In every case the globals, the console text and six table counts come last.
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
        // The four words already read count toward kInstanceBuiltinWords.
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
    // Asks for a status every 20 ms and reads each whole reply, console text included, so the
    // stream stays aligned for the next command; stops early once the connection has failed.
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

// A code object's line table as the game's debug companion gives it: each entry a code position
// and the source line of the character it names, in rising code position.
struct LineMap {
    std::vector<std::pair<uint32_t, int>> entries; // offset, line
    // Returns the first entry's offset for the line, or kVMNoAddress if the line has no entry.
    uint32_t FirstOf(int line) const {
        for (const auto &[offset, l] : entries)
            if (l == line)
                return offset;
        return kVMNoAddress;
    }
    int LineAt(uint32_t pc) const { // the line of the last entry at or before pc
        int line = -1;
        for (const auto &[offset, l] : entries)
            if (offset <= pc)
                line = l;
        return line;
    }
};

// The ".bvdebug" companion beside a game file: its container of chunks, whose DBGI holds one line
// table ({u32 n, n words}) and SCPT one source text per code index.
struct Companion {
    std::vector<std::vector<uint32_t>> tables;
    std::vector<std::string> sources;

    LineMap Lines(uint32_t index) const {
        LineMap map;
        if (index >= tables.size() || index >= sources.size())
            return map;
        const std::vector<uint32_t> &words = tables[index];
        const std::string &text = sources[index];
        for (size_t i = 0; i + 1 < words.size(); i += 2) {
            const size_t at = std::min<size_t>(words[i + 1], text.size());
            map.entries.emplace_back(words[i],
                                     1 + int(std::count(text.begin(), text.begin() + long(at), '\n')));
        }
        return map;
    }
};

bool ReadCompanion(const std::string &path, Companion &out) {
    // A missing or short file fails the first check. The word at 4 must equal the file size less
    // the 8-byte header. Each chunk is a 4-byte tag, a length word and that many bytes, so the
    // loop steps by 8 plus the length. Offsets inside DBGI and SCPT count from the start of the
    // file.
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Gives 0 for any word that would run past the end, so a bad offset or count reads as zero
    // instead of reading outside the buffer.
    auto word = [&](size_t at) -> uint32_t {
        if (at > bytes.size() || bytes.size() - at < 4)
            return 0;
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "FORM", 4) != 0 || word(4) != bytes.size() - 8)
        return false;
    for (size_t at = 8; at + 8 <= bytes.size(); at += 8 + word(at + 4)) {
        const std::string tag(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
        const size_t payload = at + 8;
        if (tag == "DBGI") {
            // A count, then one offset per table; each table is a count and that many words, and
            // an offset of 0 gives an empty table.
            for (uint32_t i = 0; i < word(payload); ++i) {
                const uint32_t table = word(payload + 4 + 4 * size_t(i));
                std::vector<uint32_t> words;
                for (uint32_t w = 0; table != 0 && w < word(table); ++w)
                    words.push_back(word(table + 4 + 4 * size_t(w)));
                out.tables.push_back(words);
            }
        } else if (tag == "SCPT") {
            // A count, then one offset per text, with the text's length in the word just before
            // it. An offset of 0, one past the end, or a length that runs past the end fails the
            // whole read.
            for (uint32_t i = 0; i < word(payload); ++i) {
                const uint32_t text = word(payload + 4 + 4 * size_t(i));
                const uint32_t length = text >= 4 ? word(text - 4) : 0;
                if (text == 0 || text > bytes.size() || bytes.size() - text < length)
                    return false;
                out.sources.emplace_back(bytes.begin() + text, bytes.begin() + text + length);
            }
        }
    }
    return true;
}

// The instructions' offsets in a bytecode block.
std::vector<uint32_t> Instructions(const std::vector<uint8_t> &code) {
    // Each instruction is one word followed by its immediate bytes, whose size VMInstruction
    // derives from the word; the walk stops when fewer than 4 bytes remain.
    std::vector<uint32_t> starts;
    for (uint32_t pc = 0; code.size() - pc >= 4;) {
        starts.push_back(pc);
        uint32_t word;
        std::memcpy(&word, code.data() + pc, 4);
        pc += 4 + VMInstruction{word}.ImmediateSize();
    }
    return starts;
}

// The game-data reply read whole.
struct GameData {
    struct Code {
        std::string name;
        std::vector<uint8_t> bytecode;
    };
    struct Event {
        uint32_t type = 0, number = 0, index = 0, address = 0;
        std::string name;
    };
    struct Script {
        uint32_t index = 0, address = 0;
        std::string name;
    };
    // Keyed by code index, so a repeated index would merge into one entry; the tests compare
    // codeCount with the map's size.
    std::map<uint32_t, Code> code; // by code index
    uint32_t codeCount = 0;
    std::vector<std::string> objects;
    std::vector<Event> events;
    std::vector<Script> scripts;
    uint32_t functions = 0;
    std::vector<std::string> builtins;
    std::map<std::string, uint32_t> userIds;
    std::vector<std::pair<uint32_t, std::string>> strings;
};

GameData ReadGameData(Connection &c) {
    // Reads the reply section by section; a fixed word is checked before each section's counts,
    // and the loops stop once the connection has failed.
    GameData data;
    EXPECT_EQ(c.U32(), kMagic);
    EXPECT_EQ(c.U32(), 44u);
    EXPECT_EQ(c.U32(), 2u);
    EXPECT_EQ(c.U32(), 0x5645525Fu);
    EXPECT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.U32(), 0x434F4445u);
    data.codeCount = c.U32();
    for (uint32_t i = 0; i < data.codeCount && !c.failed; ++i) {
        const uint32_t index = c.U32();
        GameData::Code &code = data.code[index];
        code.name = c.String();
        const uint32_t size = c.U32();
        code.bytecode = c.Bytes(size);
        // Bytecode comes as a block padded to 4 bytes, as Debug_WriteBlock writes it: a size of 5
        // is followed by (4 - 5 % 4) % 4 = 3 padding bytes, a size of 8 by none.
        c.Bytes((4 - size % 4) % 4);
    }
    EXPECT_EQ(c.U32(), 0x4F424A5Fu);
    const uint32_t objects = c.U32();
    for (uint32_t o = 0; o < objects && !c.failed; ++o) {
        // Six words, 24 bytes, are skipped before the name.
        c.Bytes(7 * 4 - 4); // index, flags, sprite, mask, depth, parent
        data.objects.push_back(c.String());
        // Eleven event lists, each list's position giving the event type.
        for (uint32_t type = 0; type < 11; ++type) {
            const uint32_t count = c.U32();
            for (uint32_t i = 0; i < count && !c.failed; ++i) {
                GameData::Event event;
                event.type = type;
                event.number = c.U32();
                event.index = c.U32();
                event.address = c.U32();
                event.name = c.String();
                data.events.push_back(event);
            }
        }
    }
    EXPECT_EQ(c.U32(), 0x53435254u);
    const uint32_t scripts = c.U32();
    for (uint32_t i = 0; i < scripts && !c.failed; ++i) {
        GameData::Script script;
        script.index = c.U32();
        script.address = c.U32();
        script.name = c.String();
        data.scripts.push_back(script);
    }
    EXPECT_EQ(c.U32(), 0x46554E43u);
    data.functions = c.U32();
    // Function names are read only to move past them.
    for (uint32_t i = 0; i < data.functions && !c.failed; ++i)
        c.String();
    const uint32_t builtins = c.U32();
    for (uint32_t i = 0; i < builtins && !c.failed; ++i)
        data.builtins.push_back(c.String());
    const uint32_t users = c.U32();
    for (uint32_t i = 0; i < users && !c.failed; ++i) {
        const uint32_t id = c.U32();
        data.userIds[c.String()] = id;
    }
    c.U32(); // the string table's word
    const uint32_t strings = c.U32();
    for (uint32_t i = 0; i < strings && !c.failed; ++i) {
        const uint32_t address = c.U32();
        data.strings.emplace_back(address, c.String());
    }
    return data;
}

// An unreadable file gives the empty string.
std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DebugRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A random number in the folder name keeps runs that share the temp directory apart.
        m_folder = fs::temp_directory_path() / ("debuggee-" + std::to_string(std::random_device()()));
        fs::create_directories(m_folder);
    }
    void TearDown() override {
        // Kills and reaps a runner that is still running. Ends sets m_pid to -1 once it has reaped
        // one, so a runner that already ended is not waited for twice. remove_all takes an
        // error_code so a failed removal does not throw from TearDown.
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
        // The child gets only these variables, none from the test's own environment. HOME and
        // XDG_DATA_HOME point into the test folder, and the port setting names where the debugger
        // server listens.
        std::vector<std::string> environment = {
            home, data, portSetting, "SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null", "LP_NUM_THREADS=0"};
        std::vector<char *> envp;
        for (std::string &e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        // The output and debug log go to files in the test folder, and the last test reads
        // output.txt. Any extra arguments are appended after these.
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
        // posix_spawn uses the path as given, without searching PATH.
        ASSERT_EQ(posix_spawn(&m_pid, RUNNER_BINARY, nullptr, nullptr, argv.data(), envp.data()), 0);
    }

    // Whether the runner ends by itself within `seconds`; its exit status then.
    bool Ends(int seconds, int &status) {
        // Checks every 50 ms with WNOHANG; once the runner is reaped, the pid is cleared so
        // TearDown leaves it alone.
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
    // The greeting is 18 bytes: its text and a terminating zero.
    const std::vector<uint8_t> greeting = c.Bytes(18);
    EXPECT_EQ(std::string(greeting.begin(), greeting.end()), std::string("VT:Tarvik-Connect", 18));
    std::vector<uint8_t> handshake;
    // The third word of the handshake and of its confirmation equals that message's byte count: 16
    // for four words, 12 for three.
    for (uint32_t word : {0xCAFEBABEu, 0xDEADB00Bu, 16u, 0u})
        PutU32(handshake, word);
    c.Send(handshake);
    EXPECT_EQ(c.U32(), 0xDEAFBEADu);
    EXPECT_EQ(c.U32(), 0xF00DBEEBu);
    EXPECT_EQ(c.U32(), 12u);
    ASSERT_FALSE(c.failed);
}

// What a client finds for a game built from text: every event's and script's code with its
// index and bytecode, the literals its bytecode names, and, from the companion that assetc writes
// beside the game file, each code index's line table and text. With them it stops on a chosen
// line of an event and of a script.
TEST_F(DebugRunnerTest, DebuggerStopsStepsWatchesAndResumes) {
    const std::string game = DEBUGGEE_GAME;
    const std::string stepText = ReadText(std::string(DEBUGGEE_SOURCE) + "/objects/counter_step.vtl");
    const std::string scriptText = ReadText(std::string(DEBUGGEE_SOURCE) + "/scripts/scr_label.vtl");
    Companion companion;
    // The companion sits beside the game file, named by replacing everything after the last dot
    // with bvdebug.
    ASSERT_TRUE(ReadCompanion(game.substr(0, game.rfind('.')) + ".bvdebug", companion));

    const int port = FreePort();
    Start(port);
    Connection c;
    Attach(c, port);

    // One debugger at a time: a second client is refused.
    Connection second;
    // The first client still holds the link, so the second one gets the 6-byte refusal instead of
    // the greeting.
    ASSERT_TRUE(second.Open(port));
    const std::vector<uint8_t> refusal = second.Bytes(6);
    EXPECT_EQ(std::string(refusal.begin(), refusal.end()), "VT:BYE");

    c.Send(Command(2));
    const GameData data = ReadGameData(c);
    // Nothing arriving after what ReadGameData parsed shows that the parser consumed the reply
    // exactly.
    EXPECT_TRUE(c.Quiet()) << "the game data ends there";
    ASSERT_FALSE(c.failed);

    // Every code object of the game, one per code index, each with its text and line table.
    EXPECT_EQ(data.codeCount, data.code.size());
    EXPECT_EQ(data.code.size(), 3u); // the script, the create and the step event
    EXPECT_EQ(companion.tables.size(), data.code.size());
    ASSERT_EQ(companion.sources.size(), data.code.size());
    for (const auto &[index, code] : data.code) {
        // Indices must run from 0 without gaps: the count equals the map's size and each index is
        // below it.
        ASSERT_LT(index, data.code.size());
        EXPECT_FALSE(code.bytecode.empty()) << code.name;
        const std::vector<uint32_t> starts = Instructions(code.bytecode);
        const LineMap lines = companion.Lines(index);
        EXPECT_FALSE(lines.entries.empty()) << code.name;
        // Every line-table offset must be an instruction start, so that a code address plus an
        // offset, as breakpoint commands send it, lands on an instruction.
        for (const auto &[offset, line] : lines.entries)
            EXPECT_NE(std::find(starts.begin(), starts.end(), offset), starts.end())
                << code.name << " " << offset;
    }
    ASSERT_EQ(data.objects, std::vector<std::string>{"obj_counter"});
    ASSERT_EQ(data.events.size(), 2u);
    uint32_t stepAddress = 0, stepIndex = 0;
    for (const GameData::Event &event : data.events) {
        EXPECT_EQ(event.number, 0u);
        ASSERT_TRUE(data.code.count(event.index)) << event.name << " has code index " << event.index;
        EXPECT_EQ(data.code.at(event.index).name, event.name);
        EXPECT_NE(event.address, 0u);
        // Type 3 is the step event, the one the breakpoint goes into.
        if (event.type == 3) {
            stepAddress = event.address;
            stepIndex = event.index;
        }
    }
    ASSERT_NE(stepAddress, 0u);
    EXPECT_EQ(companion.sources[stepIndex], stepText);
    ASSERT_EQ(data.scripts.size(), 1u);
    EXPECT_EQ(data.scripts[0].name, "scr_label");
    const uint32_t scriptAddress = data.scripts[0].address;
    EXPECT_NE(scriptAddress, 0u);
    // A script's code is the one under its name.
    uint32_t scriptIndex = kVMNoAddress;
    // Scripts are matched to their code by the code name "Script." followed by the script's name.
    for (const auto &[index, code] : data.code)
        if (code.name == "Script.scr_label")
            scriptIndex = index;
    ASSERT_NE(scriptIndex, kVMNoAddress);
    EXPECT_EQ(companion.sources[scriptIndex], scriptText);

    EXPECT_GT(data.functions, 100u);
    EXPECT_NE(std::find(data.builtins.begin(), data.builtins.end(), "x"), data.builtins.end());
    std::map<std::string, uint32_t> userIds = data.userIds;
    ASSERT_TRUE(userIds.count("n") && userIds.count("next") && userIds.count("total") &&
                userIds.count("text"));
    // User variable ids here are 100000 or above, as are the instance ids checked below.
    EXPECT_GE(userIds["n"], 100000u);
    // The script's literal is in the string table under the word its push carries.
    const std::vector<uint8_t> &scriptCode = data.code.at(scriptIndex).bytecode;
    std::string pushed = "(none)";
    // Looks for a push with a string immediate and maps its operand to the string-table entry at
    // the same address; if several match, the last one found wins.
    for (uint32_t pc : Instructions(scriptCode)) {
        uint32_t word, operand = 0;
        std::memcpy(&word, scriptCode.data() + pc, 4);
        const VMInstruction in{word};
        if (in.Opcode() != VMOp_Push || !in.HasImmediate() || in.Type1() != VMType_String)
            continue;
        std::memcpy(&operand, scriptCode.data() + pc + 4, 4);
        for (const auto &[address, text] : data.strings)
            if (address == operand)
                pushed = text;
    }
    EXPECT_EQ(pushed, "total ");

    // A breakpoint on line 2 of the step event: the game stops there.
    const LineMap lines = companion.Lines(stepIndex);
    const uint32_t line2 = lines.FirstOf(2);
    ASSERT_NE(line2, kVMNoAddress);
    c.Send(Command(8, stepAddress + line2, 1));
    // The step event reaches the breakpoint on some later frame, so statuses are polled until the
    // game stands paused.
    ASSERT_TRUE(WaitForPause(c));
    c.Send(Command(10));
    BreakState at = ReadBreakState(c);
    ASSERT_FALSE(at.running);
    EXPECT_EQ(at.code, stepAddress);
    // The stop is exactly at the breakpoint's offset, not past it.
    EXPECT_EQ(at.pc, line2);
    EXPECT_GE(at.self, 100000u);
    EXPECT_EQ(at.other, at.self);
    EXPECT_EQ(at.selfObject, 0u);
    EXPECT_EQ(at.selfX, 12.0f);
    EXPECT_EQ(at.selfY, 34.0f);
    // n's value as text at the first stop; the later expectations are derived from it.
    const std::string before = at.selfVariables[userIds["n"]];

    // Two steps: line 3, then line 4, where the local holds n + 1 and n has taken it.
    c.Send(Command(6));
    ASSERT_TRUE(WaitForPause(c));
    c.Send(Command(10));
    BreakState third = ReadBreakState(c);
    // Only the line is checked, since a step may stop on any instruction of the next line, not
    // necessarily its first.
    EXPECT_EQ(lines.LineAt(third.pc), 3);
    c.Send(Command(6));
    ASSERT_TRUE(WaitForPause(c));
    c.Send(Command(10));
    BreakState fourth = ReadBreakState(c);
    EXPECT_EQ(fourth.code, stepAddress);
    EXPECT_EQ(lines.LineAt(fourth.pc), 4);
    // With n at "3" at the first stop, next is "4" and n has taken the same value.
    EXPECT_EQ(fourth.locals[userIds["next"]], std::to_string(std::stoi(before) + 1));
    EXPECT_EQ(fourth.selfVariables[userIds["n"]], fourth.locals[userIds["next"]]);

    // Watches while stopped: a global set by earlier steps, and one that does not compile.
    std::vector<uint8_t> watches;
    // The expected value of global.total + 1 is 2 × before + 1: with before at "3", that is "7".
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

    // Moved into the script, on its last line: the game stops there with the text made.
    const uint32_t scriptLine3 = companion.Lines(scriptIndex).FirstOf(3);
    ASSERT_NE(scriptLine3, kVMNoAddress);
    c.Send(
        Join({Command(8, stepAddress + line2, 0), Command(8, scriptAddress + scriptLine3, 1), Command(4)}));
    ASSERT_TRUE(WaitForPause(c));
    c.Send(Command(10));
    BreakState inScript = ReadBreakState(c);
    EXPECT_EQ(inScript.code, scriptAddress);
    EXPECT_EQ(inScript.pc, scriptLine3);
    // text holds "total " followed by 2 × (before + 1): with before at "3", the quoted string
    // "total 8".
    EXPECT_EQ(inScript.locals[userIds["text"]],
              "\"total " + std::to_string(2 * (std::stoi(before) + 1)) + "\"");

    // Cleared and resumed: the game runs on and no longer stops.
    c.Send(Join({Command(8, scriptAddress + scriptLine3, 0), Command(4)}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 3; ++i) {
        c.Send(Command(1));
        EXPECT_EQ(c.U32(), kMagic);
        EXPECT_EQ(c.U32(), 44u);
        EXPECT_EQ(c.U32(), 0u);
        c.String();
    }
    // While running, the break-state reply is the 8-byte header alone, and Quiet confirms nothing
    // follows it.
    c.Send(Command(10));
    EXPECT_EQ(c.U32(), kMagic);
    EXPECT_EQ(c.U32(), 44u);
    EXPECT_TRUE(c.Quiet());
    EXPECT_FALSE(c.failed);
}

// Every kind of code a game file's text holds, listed out of order where the manifest allows it:
// each code index of the game data names the code whose line table and text the companion holds
// under that index. Each text pushes a literal of its own, which ties the two together.
TEST_F(DebugRunnerTest, EveryCodeIndexIsTheCompanionsEntry) {
    const fs::path project = m_folder / "project";
    // Each text that has code pushes its own tag literal. empty.vtl serves both as the creation
    // code of an obj_two instance and as rm_two's creation code.
    const std::map<std::string, std::string> files = {
        {"a.vtl", "tag = \"script a\";\nreturn tag;\n"},
        {"b.vtl", "tag = \"script b\";\n"},
        {"one_step.vtl", "tag = \"one step\";\n"},
        {"one_create.vtl", "tag = \"one create\";\nx = 1;\n"},
        {"one_alarm1.vtl", "tag = \"one alarm 1\";\n"},
        {"one_alarm0.vtl", "tag = \"one alarm 0\";\n"},
        {"two_draw.vtl", "tag = \"two draw\";\n"},
        {"moment5.vtl", "tag = \"moment 5\";\n"},
        {"moment2.vtl", "tag = \"moment 2\";\n"},
        {"room1.vtl", "tag = \"room one\";\n"},
        {"first.vtl", "tag = \"first instance\";\n"},
        {"empty.vtl", ""},
    };
    fs::create_directories(project);
    for (const auto &[name, text] : files)
        std::ofstream(project / name) << text;
    // Moment 5 comes before moment 2, step before create, and alarm 1 before alarm 0; the expected
    // tags at the end show them numbered by step, by event kind and by alarm number instead.
    std::ofstream(project / "manifest.json") << R"({
      "name": "Kinds", "options": {"debugger": true},
      "scripts": [{"name": "scr_a", "file": "a.vtl"}, {"name": "scr_b", "file": "b.vtl"}],
      "timelines": [{"name": "tl", "moments": [{"step": 5, "file": "moment5.vtl"},
                                               {"step": 2, "file": "moment2.vtl"}]}],
      "objects": [
        {"name": "obj_one", "visible": false, "events": [
          {"type": "step", "file": "one_step.vtl"}, {"type": "create", "file": "one_create.vtl"},
          {"type": "alarm", "number": 1, "file": "one_alarm1.vtl"},
          {"type": "alarm", "number": 0, "file": "one_alarm0.vtl"}]},
        {"name": "obj_two", "events": [{"type": "draw", "file": "two_draw.vtl"}]}],
      "rooms": [
        {"name": "rm_one", "creationCode": "room1.vtl", "instances": [
          {"object": "obj_one", "creationCode": "first.vtl"}, {"object": "obj_two"},
          {"object": "obj_two", "creationCode": "empty.vtl"}]},
        {"name": "rm_two", "creationCode": "empty.vtl"}]
    })";
    std::vector<uint8_t> companionBytes;
    assetc::BuildOptions options;
    // Project_Build fills companionBytes through this pointer while returning the game bytes.
    options.debugCompanion = &companionBytes;
    const std::vector<uint8_t> bytes = assetc::Project_Build(project.string(), options);
    ASSERT_FALSE(companionBytes.empty());
    std::ofstream(m_folder / "kinds.win", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
    std::ofstream(m_folder / "kinds.bvdebug", std::ios::binary)
        .write(reinterpret_cast<const char *>(companionBytes.data()), long(companionBytes.size()));
    Companion companion;
    ASSERT_TRUE(ReadCompanion((m_folder / "kinds.bvdebug").string(), companion));

    const int port = FreePort();
    Start(port, (m_folder / "kinds.win").string());
    Connection c;
    Attach(c, port);
    c.Send(Command(2));
    const GameData data = ReadGameData(c);
    ASSERT_FALSE(c.failed);

    // Twelve codes: a room's empty creation code is not compiled, an instance's is.
    ASSERT_EQ(data.code.size(), 12u);
    ASSERT_EQ(companion.sources.size(), 12u);
    ASSERT_EQ(companion.tables.size(), 12u);
    std::vector<std::string> tags;
    for (const auto &[index, code] : data.code) {
        ASSERT_LT(index, 12u);
        std::string tag;
        // A code's tag is the text of its last string push. A code with none keeps the empty tag,
        // and must then have an empty text and no bytecode, as the instance's empty creation code
        // does.
        for (uint32_t pc : Instructions(code.bytecode)) {
            uint32_t word, operand = 0;
            std::memcpy(&word, code.bytecode.data() + pc, 4);
            const VMInstruction in{word};
            if (in.Opcode() != VMOp_Push || !in.HasImmediate() || in.Type1() != VMType_String)
                continue;
            std::memcpy(&operand, code.bytecode.data() + pc + 4, 4);
            for (const auto &[address, text] : data.strings)
                if (address == operand)
                    tag = text;
        }
        tags.push_back(tag);
        if (tag.empty()) {
            EXPECT_EQ(companion.sources[index], "") << code.name;
            EXPECT_TRUE(code.bytecode.empty()) << code.name;
            continue;
        }
        // The companion's text under this index must contain the same literal in quotes, which
        // ties the game's index to the companion's entry.
        EXPECT_NE(companion.sources[index].find("\"" + tag + "\""), std::string::npos)
            << code.name << " is code index " << index << ", whose text in the companion is "
            << companion.sources[index];
        const std::vector<uint32_t> starts = Instructions(code.bytecode);
        const LineMap lines = companion.Lines(index);
        ASSERT_FALSE(lines.entries.empty()) << code.name;
        for (const auto &[offset, line] : lines.entries)
            EXPECT_NE(std::find(starts.begin(), starts.end(), offset), starts.end()) << code.name;
    }
    // In the order the runner numbers them.
    EXPECT_EQ(tags, (std::vector<std::string>{"script a", "script b", "moment 2", "moment 5", "one create",
                                              "one alarm 0", "one alarm 1", "one step", "two draw",
                                              "room one", "first instance", ""}));
}

// A client that pauses, asks for a break at the next instruction and leaves takes both with it:
// the game plays its frames out and ends by itself.
TEST_F(DebugRunnerTest, ABreakRequestLeavesWithTheClient) {
    const int port = FreePort();
    Start(port, DEBUGGEE_GAME, 150);
    Connection c;
    Attach(c, port);
    // Pause and a break request go in one batch. After the close, the runner must play out its 150
    // frames and exit with 0 within 30 seconds.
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
    // Sets up variables, the compiler and the function table in this process, so that CCode can
    // compile the text that follows the break word.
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
    // The event's bytecode is VM_BreakpointWord in little-endian order, followed by the compiled
    // call, so the break is the event's first word.
    for (int i = 0; i < 4; ++i)
        step.bytecode.push_back(uint8_t(VM_BreakpointWord >> (8 * i)));
    step.bytecode.insert(step.bytecode.end(), after.Code()->Data(),
                         after.Code()->Data() + after.Code()->Size());

    assetfile::CAssetFile file;
    assetfile::HeaderFields header;
    // The game allows the debugger, yet no client ever connects to the port given below.
    header.debuggerDisabled = 0;
    header.roomOrder = {0};
    assetfile::WriteHeader(file.Chunk("GEN8"), header);
    assetfile::WriteOptions(file.Chunk("OPTN"), {});
    assetfile::ObjectFields object;
    object.name = "breaker";
    object.visible = false;
    // events[3] is the step event, which runs once per frame.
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

    // Five frames; a port is given but nothing connects to it.
    Start(FreePort(), game.string(), 5, {"-unpaced"});
    int status = -1;
    ASSERT_TRUE(Ends(30, status)) << "the game waits in the break loop with no debugger";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Five lines, one per frame: each time the break word was passed over and the rest of the
    // event ran.
    EXPECT_EQ(ReadText((m_folder / "output.txt").string()),
              "after the break\nafter the break\nafter the break\nafter the break\nafter the break\n");
}

} // namespace
