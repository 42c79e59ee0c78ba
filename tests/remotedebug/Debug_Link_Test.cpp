/*
 * Exercises the debugger link's command handler inside the test process, with no socket. Each test
 * builds command bytes with the DebugClient helpers, hands a batch to Debug_HandleCommands through
 * a MemoryClient, and walks the captured replies with Reader word by word. The fixture loads a
 * room with the objects "player" and "wall", places one instance `self` at (10, 20) and leaves the
 * game unpaused. TearDown undoes the link, console, watch, breakpoint and break-or-step state the
 * tests set, since all of it lives in globals the tests share. The break-loop test instead
 * installs link hooks, so the VM's break loop pulls batches itself while a script stands at a
 * breakpoint.
 */
#include "DebugClient.h"
#include "runner/ScriptedRoomFixture.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_State.h"
#include "Files/Object/Object_Main.h"
#include "Files/RemoteDebug/Debug_Link.h"
#include "Files/Run/Event_Dispatch.h"

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

using namespace debugclient;

namespace {

// Collects what the link sends: each Send call becomes one reply, so a test counts replies by
// counting calls. Send always reports success, so these tests never see a send fail.
class MemoryClient : public IDebugTransport {
public:
    bool Send(const uint8_t *data, uint32_t count) override {
        replies.emplace_back(data, data + count);
        return true;
    }
    std::vector<std::vector<uint8_t>> replies;
};

class DebugLinkTest : public ScriptedRoomTest {
protected:
    void SetUp() override {
        ScriptedRoomTest::SetUp();
        auto player = NamedObject("player");
        // The player gets one event of type kEventOther with the words 6 and 1, which
        // ObjectSectionListsEachObjectWithItsEvents expects to find listed; the wall gets none.
        AddEvent(player, kEventOther, 6, 1);
        ASSERT_TRUE(Load({player, NamedObject("wall")}, {assetfile::RoomFields()})) << Form_LastError();
        ASSERT_TRUE(Object_Prepare());
        ObjectLists_Rebuild();
        Enter(0);
        // This instance's x and y are what the instance-record test reads back as 10 and 20, and
        // its id is the self and other the replies carry.
        self = Run_Room->AddInstance(10, 20, 0);
        StartScripts();
        // Each test starts with no breakpoints, an empty console capture and the game unpaused, so
        // a status reply's paused word starts at 0.
        VM_ResetBreakpoints();
        Debug_ResetConsoleCapture();
        Run_Paused = 0;
    }
    void TearDown() override {
        // Debug_ClientGone comes first; BreakpointCommandsAndTheClientLeaving shows that it
        // resumes the game and clears breakpoints and requests. The link is switched off after it,
        // and its hooks are reset to defaults so the break-loop test's poll and connected lambdas
        // reach no later test.
        Debug_ClientGone();
        Debug_SetLinkActive(false);
        Debug_LinkHooks = DebugLinkHooks();
        Debug_SetConsoleCapture(false);
        Debug_ResetConsoleCapture();
        Debug_FreeWatchInstance();
        // The requests are zeroed before VM_DebugUpdateTrap runs, so it sees them already cleared.
        VM_BreakRequest = VM_StepRequest = 0;
        VM_DebugUpdateTrap();
        StopScripts();
        ObjectLists_Free();
        ScriptedRoomTest::TearDown();
    }

    // Runs one batch; every byte of it must be taken.
    std::vector<std::vector<uint8_t>> Exchange(const std::vector<uint8_t> &batch) {
        // Clearing first keeps only this batch's replies. The expectation requires the handler to
        // report every byte as taken, which MalformedCommandsEndTheBatch shows fails for a batch
        // that ends in partial bytes.
        client.replies.clear();
        EXPECT_EQ(Debug_HandleCommands(client, batch.data(), uint32_t(batch.size())), batch.size());
        return client.replies;
    }

    MemoryClient client;
};

// A status reply is the magic word, 44, the paused word and the console text. The first reply
// drains the captured text, so the second one, from the same batch, carries an empty string.
TEST_F(DebugLinkTest, StatusCarriesTheConsoleTextOnce) {
    Debug_SetConsoleCapture(true);
    DebugConsole.Output("hello %d\n", 5);
    const auto replies = Exchange(Join({Command(1), Command(1)}));
    ASSERT_EQ(replies.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        Reader r(replies[i]);
        EXPECT_EQ(r.U32(), kMagic);
        EXPECT_EQ(r.U32(), 44u);
        EXPECT_EQ(r.U32(), 0u); // running
        EXPECT_EQ(r.String(), i == 0 ? "hello 5\n" : "");
        EXPECT_TRUE(r.AtEnd() && !r.overrun);
    }
}

// Commands of one batch run in order, each reply sent once; unknown numbers are skipped.
TEST_F(DebugLinkTest, BatchRunsEveryCommandInOrder) {
    // Eight commands give four replies: statuses from the three 1s and the break state from 10.
    // Commands 3 (pause), 99, 0 and 4 (resume) send nothing. So replies[1] is the status after the
    // pause, and replies[3] is the status after the resume.
    const auto replies = Exchange(Join(
        {Command(1), Command(3), Command(1), Command(99), Command(0), Command(10), Command(4), Command(1)}));
    ASSERT_EQ(replies.size(), 4u);
    // Skips the magic word and 44 to reach a status reply's paused word.
    const auto paused = [](const std::vector<uint8_t> &reply) {
        Reader r(reply);
        r.Skip(8);
        return r.U32();
    };
    EXPECT_EQ(paused(replies[0]), 0u);
    EXPECT_EQ(paused(replies[1]), 1u);
    EXPECT_EQ(paused(replies[3]), 0u);
    EXPECT_EQ(Run_Paused, 0);

    // Paused between frames no bytecode runs: the state starts with 0xFFFFFFFF, then the globals,
    // the console text and the six data-structure tables.
    Reader state(replies[2]);
    state.Skip(8);
    EXPECT_EQ(state.U32(), 0xFFFFFFFFu);
    // The globals are read only to move past them; the test checks the layout, not their values.
    state.Variables();
    EXPECT_EQ(state.String(), "");
    for (int kind = 0; kind < 6; ++kind)
        EXPECT_EQ(state.U32(), 0u) << kind;
    EXPECT_TRUE(state.AtEnd() && !state.overrun);
}

TEST_F(DebugLinkTest, BreakStateWhileRunningIsTheHeaderAlone) {
    // Unlike a game paused between frames, a running game's break-state reply stops after the
    // magic word and 44, 8 bytes, with no 0xFFFFFFFF word and no globals.
    const auto replies = Exchange(Command(10));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].size(), 8u);
}

TEST_F(DebugLinkTest, WatchesAreEvaluatedOrUnableToEvaluate) {
    // score2 is set to 40 so that global.score2 + 2 evaluates to 42.
    ASSERT_TRUE(RunScript("global.score2 = 40;"));
    std::vector<uint8_t> body;
    // Two watches fail in different ways: "1+" does not compile, and "a" - 1 subtracts a number
    // from a string. Both come back as the string record "Unable to evaluate", while the others
    // come back as a real or a string record.
    const std::vector<std::pair<uint32_t, std::string>> watches = {
        {7, "1+"}, {8, "2 * 3"}, {9, "\"a\" + \"b\""}, {10, "global.score2 + 2"}, {11, "\"a\" - 1"}};
    for (const auto &[id, text] : watches) {
        PutU32(body, id);
        PutString(body, text);
    }
    const auto replies = Exchange(ListCommand(9, uint32_t(watches.size()), body));
    ASSERT_EQ(replies.size(), 1u);
    Reader r(replies[0]);
    EXPECT_EQ(r.U32(), kMagic);
    EXPECT_EQ(r.U32(), 44u);
    // A list reply repeats the list command's layout: the number 9, then a length word equal to
    // the whole reply's size, then the item count.
    EXPECT_EQ(r.U32(), 9u);
    EXPECT_EQ(r.U32(), replies[0].size());
    EXPECT_EQ(r.U32(), watches.size());
    const std::vector<std::string> expected = {"\"Unable to evaluate\"", "6", "\"ab\"", "42",
                                               "\"Unable to evaluate\""};
    for (size_t i = 0; i < watches.size(); ++i) {
        EXPECT_EQ(r.U32(), watches[i].first);
        EXPECT_EQ(r.Value(), expected[i]) << watches[i].second;
    }
    EXPECT_TRUE(r.AtEnd() && !r.overrun);
    // The failed watches leave no error state behind: neither error flag is set after them.
    EXPECT_EQ(Error_ShowErrors, 0); // as the fixture left it
    EXPECT_EQ(Code_ErrorFlag, 0);
}

// Bytes that are not whole commands end the batch: nothing past them runs.
TEST_F(DebugLinkTest, MalformedCommandsEndTheBatch) {
    std::vector<uint8_t> shortLength = ListCommand(9, 1, {});
    // Byte 12 is the low byte of the length word, and 8 is shorter than the 20-byte list header.
    shortLength[12] = 8; // a length inside the header
    std::vector<uint8_t> longLength = ListCommand(7, 1, {1, 2, 3, 4});
    // 200 names more bytes than the 24 this command has, so the handler takes none of it.
    longLength[12] = 200; // past the batch
    std::vector<uint8_t> cut = Command(1);
    // Keeps 30 of a fixed command's 44 bytes.
    cut.resize(30);
    std::vector<uint8_t> listHeaderCut = ListCommand(11, 0, {});
    // 14 bytes stop inside the length word, before the 20-byte header is complete.
    listHeaderCut.resize(14);
    // taken is the byte count Debug_HandleCommands must return: 44 when only the leading whole
    // Command(1) runs, 0 when the first command is already bad. replies counts what was sent
    // before the batch ended.
    const struct {
        const char *name;
        std::vector<uint8_t> batch;
        uint32_t taken;
        size_t replies;
    } cases[] = {
        {"length inside the header", Join({Command(1), shortLength, Command(1)}), 44, 1},
        {"length past the batch", Join({longLength}), 0, 0},
        {"fixed command cut short", Join({Command(1), cut}), 44, 1},
        {"list header cut short", Join({listHeaderCut}), 0, 0},
        {"other bytes after a command", Join({Command(1), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}), 44,
         1},
        {"nothing", {}, 0, 0},
    };
    for (const auto &c : cases) {
        client.replies.clear();
        EXPECT_EQ(Debug_HandleCommands(client, c.batch.data(), uint32_t(c.batch.size())), c.taken) << c.name;
        EXPECT_EQ(client.replies.size(), c.replies) << c.name;
    }

    // A count larger than the items sent: only the items that are there are answered.
    std::vector<uint8_t> body;
    // The count claims 1000 items, but the body holds one whole item, id 3 with the text "1". Then
    // comes id 4, whose text length of 500 has no text behind it; the reply counts and answers
    // only id 3.
    PutU32(body, 3);
    PutString(body, "1");
    PutU32(body, 4);
    PutU32(body, 500); // a text longer than what follows
    const auto replies = Exchange(ListCommand(9, 1000, body));
    ASSERT_EQ(replies.size(), 1u);
    Reader r(replies[0]);
    // Skips magic, 44, the number 9 and the length to reach the count.
    r.Skip(16);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_EQ(r.Value(), "1");
    EXPECT_TRUE(r.AtEnd());
}

TEST_F(DebugLinkTest, InstancesByIdOrTheMissingWord) {
    ASSERT_TRUE(RunScript("speed = 0; mine = \"yes\";"));
    std::vector<uint8_t> body;
    PutU32(body, uint32_t(self->id));
    PutU32(body, 12345);
    // Command 7 answers self's id with the id and the instance record. The unused id 12345 is
    // answered only by the 0xFFFFFFFF word, with no id echoed.
    const auto replies = Exchange(ListCommand(7, 2, body));
    ASSERT_EQ(replies.size(), 1u);
    Reader r(replies[0]);
    r.Skip(12);
    EXPECT_EQ(r.U32(), replies[0].size());
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), uint32_t(self->id));
    EXPECT_EQ(r.U32(), uint32_t(self->id));
    EXPECT_EQ(r.U32(), 0u); // object_index
    EXPECT_EQ(r.F32(), 10.0f);
    EXPECT_EQ(r.F32(), 20.0f);
    // The four words read above count toward kInstanceBuiltinWords, so the remaining builtin words
    // are skipped in one step before the variables.
    r.Skip(4 * (kInstanceBuiltinWords - 4));
    // Only mine is listed: speed, though set by the script, is not among the variables.
    EXPECT_EQ(r.Variables(),
              std::vector<std::string>{std::to_string(Variable_FindUser("mine")) + "=\"yes\""});
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_TRUE(r.AtEnd() && !r.overrun);
}

TEST_F(DebugLinkTest, ArraysByTheHandlesOfValueRecords) {
    ASSERT_TRUE(RunScript("global.grid[0] = 1; global.grid[1] = \"x\"; global.grid[1, 0] = 5;"));
    std::vector<uint8_t> watch;
    PutU32(watch, 1);
    PutString(watch, "global.grid");
    // A watch on an array yields a value record of kind 2 whose second word is a handle, and
    // command 11 asks for arrays by such handles.
    const auto found = Exchange(ListCommand(9, 1, watch));
    ASSERT_EQ(found.size(), 1u);
    Reader w(found[0]);
    // Skips magic, 44, 9, length, count and the watch id to reach the value record's kind word.
    w.Skip(24);
    EXPECT_EQ(w.U32(), 2u); // an array
    const uint32_t handle = w.U32();
    ASSERT_NE(handle, 0u);

    std::vector<uint8_t> body;
    PutU32(body, handle);
    PutU32(body, 0xDEAD0000); // never handed out
    const auto replies = Exchange(ListCommand(11, 2, body));
    ASSERT_EQ(replies.size(), 1u);
    Reader r(replies[0]);
    r.Skip(12);
    EXPECT_EQ(r.U32(), replies[0].size());
    // Per handle, the reply gives the handle, the row count, then for each row its value count and
    // value records; grid[1, 0] makes a second row holding one value.
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.U32(), handle);
    EXPECT_EQ(r.U32(), 2u); // rows
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.Value(), "1");
    EXPECT_EQ(r.Value(), "\"x\"");
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.Value(), "5");
    // An unknown handle is answered with the handle and zero rows.
    EXPECT_EQ(r.U32(), 0xDEAD0000u);
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_TRUE(r.AtEnd() && !r.overrun);
}

TEST_F(DebugLinkTest, BreakpointCommandsAndTheClientLeaving) {
    CCode code("var a; a = 1; a += 2; return a;", false);
    ASSERT_TRUE(code.Compile("bp"));
    const uint32_t handle = VM_DebugCodeHandle(code.Code());
    // The address a breakpoint command carries is a code handle plus an offset. The second
    // command, whose last word is 0x101 rather than 1, still leaves one slot in use, holding
    // handle; clearing handle + 8, where nothing is set, changes nothing.
    Exchange(Join({Command(8, handle, 1), Command(8, handle, 0x101), Command(8, handle + 8, 0), Command(3)}));
    int used = 0;
    for (const VMBreakpoint &slot : VM_Breakpoints)
        used += slot.address != kVMNoAddress ? 1 : 0;
    EXPECT_EQ(used, 1);
    EXPECT_EQ(VM_Breakpoints[0].address, handle);
    EXPECT_EQ(Run_Paused, 1);

    // Pause, then ask for a break: command 5 sets VM_BreakRequest.
    Exchange(Join({Command(5), Command(3)}));
    EXPECT_EQ(VM_BreakRequest, 1);
    Debug_ClientGone(); // while paused: resumed, no breakpoints, no break or step to come
    EXPECT_EQ(Run_Paused, 0);
    EXPECT_EQ(VM_Breakpoints[0].address, kVMNoAddress);
    EXPECT_EQ(VM_BreakRequest, 0);
    EXPECT_EQ(VM_StepRequest, 0);
    EXPECT_FALSE(VM_DebugTrapped());

    // With no client there the break loop is not entered: no one could resume the game.
    Run_Running = 1;
    // Even with a step request pending and the game marked running, Debug_WaitWhilePaused returns
    // 0 at once and leaves the game unpaused and the VM untrapped.
    VM_StepRequest = 1;
    EXPECT_EQ(Debug_WaitWhilePaused(), 0);
    Run_Running = 0;
    EXPECT_EQ(Run_Paused, 0);
    EXPECT_FALSE(VM_DebugTrapped());
    // Breakpoint commands are still taken with no client: a set followed by a clear leaves the
    // first slot empty.
    Exchange(Join({Command(8, handle, 1), Command(8, handle, 0)}));
    EXPECT_EQ(VM_Breakpoints[0].address, kVMNoAddress);
}

// The break loop serves commands while the script stands at a breakpoint: the state there, a
// step to the next line, a watch of a local, and the resume.
TEST_F(DebugLinkTest, BreakLoopServesTheDebuggerAtABreakpoint) {
    CCode code("var a, b;\n"
               "a = 5;\n"
               "b = a * 2;\n"
               "answer = b;\n",
               false);
    ASSERT_TRUE(code.Compile("stepping"));
    const uint32_t handle = VM_DebugCodeHandle(code.Code());
    // The first instruction of line 3.
    uint32_t line3 = 0;
    for (uint32_t pc = 0; pc < code.Code()->Size();
         pc += 4 + VMInstruction{code.Code()->WordAt(pc)}.ImmediateSize()) {
        VMState probe{};
        VMScriptCode running{"stepping", code.Code(), code.Debug(), code.DebugSource()};
        probe.running = &running;
        probe.pc = pc;
        if (VM_DebugCurrentLine(probe) == 3) {
            line3 = pc;
            break;
        }
    }
    ASSERT_NE(line3, 0u);

    // The hook lambdas below capture nothing, so they reach the client, the batches and the
    // collected replies through these statics, which point at this test's objects.
    static std::deque<std::vector<uint8_t>> batches;
    static MemoryClient *sink;
    static std::vector<std::vector<uint8_t>> *answers;
    std::vector<std::vector<uint8_t>> replies;
    sink = &client;
    answers = &replies;
    std::vector<uint8_t> watch;
    PutU32(watch, 1);
    PutString(watch, "2 + 3");
    // Three batches, one per poll: break state then a step; break state then a watch of 2 + 3; the
    // resume. Only commands 10 and 9 answer, so three replies in all.
    batches = {Join({Command(10), Command(6)}), Join({Command(10), ListCommand(9, 1, watch)}), Command(4)};
    // Each poll serves the next batch and appends its replies. Once the batches are used up it
    // does nothing, so only the resume in the last batch lets the script go on.
    Debug_LinkHooks.poll = [] {
        if (batches.empty())
            return;
        sink->replies.clear();
        Debug_HandleCommands(*sink, batches.front().data(), uint32_t(batches.front().size()));
        batches.pop_front();
        answers->insert(answers->end(), sink->replies.begin(), sink->replies.end());
    };
    Debug_LinkHooks.connected = [] { return true; };
    Debug_SetLinkActive(true);
    Run_Running = 1; // the break loop lets a game that is ending go
    Exchange(Command(8, handle + line3, 1));
    VM_ArmBreakpoints();
    ScriptValue result{};
    VM_Execute(code.Name(), self, self, code.Code(), &result, code.Debug(), code.DebugSource());
    ScriptValue_Free(&result);
    VM_DisarmBreakpoints();
    Run_Running = 0;

    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(Run_Paused, 0);
    ASSERT_EQ(replies.size(), 3u);
    // Locals are listed under the same ids as user variables, so a and b are looked up with
    // Variable_FindUser.
    const int a = Variable_FindUser("a"), b = Variable_FindUser("b");
    // At the breakpoint: the code's handle, the pc, self and other, the locals, self's record.
    Reader at(replies[0]);
    at.Skip(8);
    EXPECT_EQ(at.U32(), handle);
    EXPECT_EQ(at.U32(), line3);
    EXPECT_EQ(at.U32(), uint32_t(self->id));
    EXPECT_EQ(at.U32(), uint32_t(self->id));
    std::vector<std::string> locals = at.Variables();
    EXPECT_NE(std::find(locals.begin(), locals.end(), std::to_string(a) + "=5"), locals.end());
    EXPECT_EQ(at.U32(), uint32_t(self->id));
    // After the step: stopped at line 4, where b is 10.
    Reader stepped(replies[1]);
    // Skips magic, 44 and the code handle to reach the pc.
    stepped.Skip(12);
    const uint32_t pc = stepped.U32();
    VMState probe{};
    VMScriptCode running{"stepping", code.Code(), code.Debug(), code.DebugSource()};
    probe.running = &running;
    probe.pc = pc;
    EXPECT_EQ(VM_DebugCurrentLine(probe), 4);
    // Skips self and other to reach the locals.
    stepped.Skip(8);
    locals = stepped.Variables();
    EXPECT_NE(std::find(locals.begin(), locals.end(), std::to_string(b) + "=10"), locals.end());
    Reader watched(replies[2]);
    // Skips magic, 44, 9, length and count to reach the watch id.
    watched.Skip(20);
    EXPECT_EQ(watched.U32(), 1u);
    EXPECT_EQ(watched.Value(), "5");
    ScriptValue x{};
    // After the resume the script ran to its end, so answer on self holds b, which is 10.
    ASSERT_TRUE(Variable_GetValue(self, Variable_FindUser("answer"), -1, &x));
    EXPECT_EQ(x.real, 10);
}

TEST(Debug_GameData, BlocksStringsAndObjectsByteForByte) {
    const struct {
        uint32_t size;
        size_t written;
    } blocks[] = {{5, 4 + 5 + 3}, {8, 4 + 8}, {0, 4}, {1, 4 + 1 + 3}};
    for (const auto &c : blocks) {
        IBuffer buffer(4, kBufferGrow, 1);
        const std::vector<uint8_t> bytes(c.size, 0xAB);
        Debug_WriteBlock(buffer, bytes.data(), c.size);
        ASSERT_EQ(size_t(buffer.Position()), c.written) << c.size;
        for (size_t i = 4 + c.size; i < c.written; ++i)
            EXPECT_EQ(buffer.Data()[i], 0) << c.size;
    }
    IBuffer empty(4, kBufferGrow, 1);
    // A string is written unpadded, and its length word counts the terminating zero: "" becomes
    // the word 1 and one zero byte, 5 bytes in all.
    VM_DebugWriteString(empty, "");
    EXPECT_EQ(std::vector<uint8_t>(empty.Data(), empty.Data() + empty.Position()),
              (std::vector<uint8_t>{1, 0, 0, 0, 0}));
}

TEST_F(DebugLinkTest, ObjectSectionListsEachObjectWithItsEvents) {
    IBuffer buffer(64, kBufferGrow, 1);
    // Per object: six words (index, flags, sprite, mask, depth, parent, as the runner test names
    // them), then the name and eleven event lists, one per type. Each list is a count, then per
    // event two words, a code address and a name.
    Debug_WriteObjectSection(buffer);
    std::vector<uint8_t> bytes(buffer.Data(), buffer.Data() + buffer.Position());
    Reader r(bytes);
    EXPECT_EQ(r.U32(), 2u);
    for (int object = 0; object < 2; ++object) {
        EXPECT_EQ(r.U32(), uint32_t(object));
        EXPECT_EQ(r.U32(), 2u); // visible
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
        EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
        EXPECT_EQ(r.U32(), 0u);
        r.U32(); // parent
        EXPECT_EQ(r.String(), object == 0 ? "player" : "wall");
        for (int type = 0; type < 11; ++type) {
            const uint32_t count = r.U32();
            EXPECT_EQ(count, object == 0 && type == kEventOther ? 1u : 0u) << object << " " << type;
            for (uint32_t i = 0; i < count; ++i) {
                EXPECT_EQ(r.U32(), 6u);
                EXPECT_EQ(r.U32(), 1u);
                EXPECT_EQ(r.U32(), 0u); // compiled code: no bytecode to name
                r.String();
            }
        }
    }
    EXPECT_TRUE(r.AtEnd() && !r.overrun);
}

} // namespace
