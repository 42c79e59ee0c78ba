// The debugger's commands and replies, the break loop, the per-frame poll, console capture and
// watch evaluation.
#include "Files/RemoteDebug/Debug_Link.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Exec.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Error.h"
#include "Files/Code/VM_ExecServices.h"
#include "Files/Code/VM_State.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Run/Run_Main.h"
#include "Platform/MemoryManager.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

DebugLinkHooks Debug_LinkHooks;

namespace {

enum Command : uint32_t {
    kStatus = 1,
    kGameData = 2,
    kPause = 3,
    kResume = 4,
    kBreakNext = 5,
    kStepLine = 6,
    kInstances = 7,
    kBreakpoint = 8,
    kWatches = 9,
    kBreakState = 10,
    kArrays = 11,
};

// The first bytes of a variable-length command: magic, 44, command, length, count.
constexpr uint32_t kRequestHeader = 20;

// Set by Debug_SetLinkActive and checked by Debug_Poll, so the per-frame poll does nothing until a
// server has turned the link on.
bool g_linkActive = false;
// Whether ConsoleLine copies lines into the capture text. The listener can stay installed while
// this is false, and it still forwards lines to the chained listener.
bool g_capture = false;
constexpr int32_t kCaptureSize = 32768;
// Debug_ResetConsoleCapture frees this text, and the next captured line makes it again, empty.
std::unique_ptr<char[]> g_consoleText; // made on first capture
// Count of text bytes held, not counting the NUL. It always stays below kCaptureSize - 1, so
// writing the NUL at this index stays inside the text.
int32_t g_consoleLength = 0;
// The console listener that was installed before ConsoleLine took over. ConsoleLine forwards each
// line to it, and Debug_SetConsoleCapture puts it back when capture ends.
ConsoleListener g_chainedListener = nullptr;
void *g_chainedContext = nullptr;
// Guards against installing ConsoleLine twice. A second install would save ConsoleLine itself as
// the chained listener, and each line would then call itself without end.
bool g_listening = false;

CInstance *g_watchInstance = nullptr; // x 0, y 0, id 0, object 0; kept for the run

// The client's reply buffer. One buffer serves every reply, rebuilt from its start for each.
IBuffer &ReplyBuffer() {
    static IBuffer buffer(1024, kBufferGrow, 1);
    return buffer;
}

// memcpy reads the four bytes whatever their alignment, and the word comes out in the host's byte
// order.
uint32_t WordAt(const uint8_t *data, uint32_t offset) {
    uint32_t word;
    std::memcpy(&word, data + offset, 4);
    return word;
}

// Little-endian reads over one command's bytes that never pass its end.
class RequestReader {
public:
    // Clamps the start to the size, so m_at never passes m_size and the subtractions in U32 and
    // String cannot wrap.
    RequestReader(const uint8_t *data, uint32_t size, uint32_t at)
        : m_data(data), m_size(size), m_at(at < size ? at : size) {}

    bool U32(uint32_t &out) {
        if (m_size - m_at < 4)
            return false;
        out = WordAt(m_data, m_at);
        m_at += 4;
        return true;
    }
    // A length-prefixed text, copied with a NUL after it whatever the bytes hold.
    bool String(std::string &out) {
        uint32_t length = 0;
        // The length check comes after the length word is read. A length of 100 with only 60 bytes
        // left fails here, and the reader does not move past the text.
        if (!U32(length) || m_size - m_at < length)
            return false;
        const char *text = reinterpret_cast<const char *>(m_data + m_at);
        // strnlen stops at the first NUL inside the text, but the whole length is still consumed.
        // For the 5 bytes "ab", NUL, "cd", out holds "ab" and the reader moves on 5 bytes.
        out.assign(text, strnlen(text, length));
        m_at += length;
        return true;
    }
    uint32_t Left() const { return m_size - m_at; }

private:
    const uint8_t *m_data;
    uint32_t m_size;
    uint32_t m_at;
};

// The reply is every byte written since BeginReply, from the buffer's start up to its current
// position.
void Send(IDebugTransport &client, IBuffer &reply) {
    client.Send(reply.Data(), uint32_t(reply.Position()));
}

// Rewinds the shared buffer so that no bytes from an earlier reply go out ahead of this one.
void BeginReply(IBuffer &reply) {
    reply.Seek(kSeekStart, 0);
    VM_DebugWriteU32(reply, kDebugLinkMagic);
    VM_DebugWriteU32(reply, kDebugHeaderSize);
}

// Replies 7, 9 and 11: the command, a length patched at the end, the count, then one entry per
// item of the request that could be read. The count written is the count of entries written.
template <typename Item>
void ListReply(IDebugTransport &client, uint32_t command, const uint8_t *request, uint32_t length,
               Item item) {
    IBuffer &reply = ReplyBuffer();
    BeginReply(reply);
    VM_DebugWriteU32(reply, command);
    VM_DebugWriteU32(reply, 0); // the length
    // The reply's count word sits at offset 16 (magic, 44, command, length, then count). It is
    // written as 0 now and patched once the number of entries is known.
    const int32_t countAt = reply.Position();
    VM_DebugWriteU32(reply, 0);
    // Offset 16 in the request is its count word, which follows the magic, 44, command and length
    // words.
    RequestReader reader(request, length, 16);
    uint32_t count = 0, written = 0;
    reader.U32(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The first item whose bytes cannot be read ends the list. If the request claims 5 items
        // but holds only 3, the reply carries 3 entries and a count of 3.
        if (!item(reader, reply))
            break;
        ++written;
    }
    // Offset 12 gets the reply's whole size in bytes, header included.
    VM_DebugPatchU32(reply, 12, uint32_t(reply.Position()));
    VM_DebugPatchU32(reply, countAt, written);
    Send(client, reply);
}

bool InstanceItem(RequestReader &reader, IBuffer &reply) {
    uint32_t id = 0;
    if (!reader.U32(id))
        return false;
    CInstance *instance = Instance_Find(int32_t(id));
    // An id with no live instance still counts as an entry. It is sent as the single word
    // 0xFFFFFFFF, with no instance record after it.
    if (instance == nullptr) {
        VM_DebugWriteU32(reply, 0xFFFFFFFF);
        return true;
    }
    VM_DebugWriteU32(reply, id);
    VM_DebugWriteInstance(reply, instance);
    return true;
}

bool WatchItem(RequestReader &reader, IBuffer &reply) {
    uint32_t id = 0;
    std::string text;
    if (!reader.U32(id) || !reader.String(text))
        return false;
    ScriptValue value{};
    // The value is filled even when the text fails to compile or run. Debug_ExecuteScript then
    // puts the string "Unable to evaluate" in it, so each watch gets an entry.
    Debug_ExecuteScript(text.c_str(), value);
    VM_DebugWriteU32(reply, id);
    VM_DebugWriteValue(value, reply);
    // The value can hold a string, so it is freed once it has been written to the reply.
    ScriptValue_Free(&value);
    return true;
}

// Decided here: a handle that names no live array is answered as an array without rows.
bool ArrayItem(RequestReader &reader, IBuffer &reply) {
    uint32_t handle = 0;
    if (!reader.U32(handle))
        return false;
    // The handle is echoed first so the client can match each entry to its request, including the
    // entries that have no rows.
    VM_DebugWriteU32(reply, handle);
    const ScriptArray *array = VM_DebugFindArray(handle);
    if (array == nullptr || array->rows == nullptr) {
        VM_DebugWriteU32(reply, 0);
        return true;
    }
    // Each row is written as its length followed by its values, so a 2-row array with rows of 3
    // and 0 items writes 2, 3, three values, 0.
    VM_DebugWriteU32(reply, uint32_t(array->rowCount));
    for (int32_t r = 0; r < array->rowCount; ++r) {
        const ScriptArrayRow &row = array->rows[r];
        VM_DebugWriteU32(reply, uint32_t(row.length));
        for (int32_t i = 0; i < row.length; ++i)
            VM_DebugWriteValue(row.items[i], reply);
    }
    return true;
}

void RunCommand(IDebugTransport &client, const uint8_t *command, uint32_t length) {
    IBuffer &reply = ReplyBuffer();
    // Anything shorter than the magic, size and command words gets no reply at all.
    if (length < 12)
        return;
    switch (WordAt(command, 8)) {
    case kStatus:
        // The status reply has no command word. It carries the magic, 44, the pause flag, and then
        // the console text captured so far, which that write empties.
        BeginReply(reply);
        VM_DebugWriteU32(reply, Run_Paused != 0 ? 1 : 0);
        Debug_WriteConsoleOutput(reply);
        Send(client, reply);
        break;
    case kGameData:
        // The game data reply is built from the buffer's start, but it skips BeginReply, so
        // Debug_WriteGameData writes every byte that follows.
        reply.Seek(kSeekStart, 0);
        Debug_WriteGameData(reply);
        Send(client, reply);
        break;
    case kPause:
        Debug_SetPaused(true);
        break;
    case kResume:
        Debug_SetPaused(false);
        break;
    case kBreakNext:
        Debug_Step(false);
        break;
    case kStepLine:
        Debug_Step(true);
        break;
    case kInstances:
        ListReply(client, kInstances, command, length, InstanceItem);
        break;
    case kBreakpoint:
        // Needs the address word at 12 and the flag at 16. Only the flag's low byte counts, so
        // 0x100 clears the breakpoint and 0x01 sets it.
        if (length >= 20)
            Debug_SetBreakpoint(WordAt(command, 12), (WordAt(command, 16) & 0xFF) != 0);
        break;
    case kWatches:
        ListReply(client, kWatches, command, length, WatchItem);
        break;
    case kBreakState:
        BeginReply(reply);
        // The reply to a break-state request is the bare header unless the game is paused, so the
        // state is only dumped while execution is stopped.
        if (Run_Paused != 0)
            VM_DebugWriteState(reply);
        Send(client, reply);
        break;
    case kArrays:
        ListReply(client, kArrays, command, length, ArrayItem);
        break;
    default:
        // Debug_HandleCommands gives every command outside the three list commands a length of 44,
        // so an unknown command is stepped over whole and the next one is still read.
        break; // skipped as 44 bytes
    }
}

bool ClientConnected() {
    // A missing hook counts as no client, so the break loop treats a link with no server as having
    // nobody to resume it.
    return Debug_LinkHooks.connected != nullptr && Debug_LinkHooks.connected();
}

// The pause lifted with the step and break requests: nothing is left waiting for a debugger.
void LiftPause() {
    Debug_SetPaused(false);
    // Debug_SetPaused has already cleared the step request and line. The break request is cleared
    // next, and the trap is refreshed last so it sees both changes.
    VM_BreakRequest = 0;
    VM_DebugUpdateTrap();
}

void ConsoleLine(const tagIConsole *console, const char *text, void *) {
    // The line is forwarded to the chained listener whether or not capture is on, so the console
    // output still reaches its earlier listener.
    if (g_capture)
        Debug_CaptureConsoleOutput(text);
    if (g_chainedListener != nullptr)
        g_chainedListener(console, text, g_chainedContext);
}

} // namespace

uint32_t Debug_HandleCommands(IDebugTransport &client, const uint8_t *data, uint32_t count) {
    uint32_t at = 0;
    // A batch of two 44-byte commands, pause then status, runs both and returns 88. Bytes that do
    // not start with the magic and 44 end the loop, and that point is returned.
    while (count - at >= 12 && WordAt(data, at) == kDebugLinkMagic &&
           WordAt(data, at + 4) == kDebugHeaderSize) {
        const uint32_t command = WordAt(data, at + 8);
        uint32_t length = kDebugHeaderSize;
        if (command == kInstances || command == kWatches || command == kArrays) {
            // A list command needs its length word at offset 12 before its size is known. With
            // fewer than 16 bytes left, the command is not run.
            if (count - at < 16)
                break;
            length = WordAt(data, at + 12);
            // A stated length below 20 cannot hold the count word that ListReply reads, so reading
            // stops there.
            if (length < kRequestHeader)
                break;
        }
        if (count - at < length)
            break;
        RunCommand(client, data + at, length);
        at += length;
    }
    return at;
}

void Debug_HandleCommand(IDebugTransport &client, const uint8_t *command, uint32_t length) {
    RunCommand(client, command, length);
}

void Debug_ClientGone() {
    // Breakpoints are cleared first, then the pause is lifted, then array handles are forgotten. A
    // game stopped at a break therefore runs on without stopping again at the same breakpoint.
    Debug_ClearBreakpoints();
    LiftPause(); // a break asked for by the client that went would wait for no one
    VM_DebugForgetArrays();
}

void Debug_SetPaused(bool paused) {
    // Any pause or resume also cancels a pending line step. A step started before the client
    // pressed pause or resume does not carry over.
    Run_Paused = paused ? 1 : 0;
    VM_StepLine = -1;
    VM_StepCode = nullptr;
    VM_StepRequest = 0;
    VM_DebugUpdateTrap();
}

void Debug_Step(bool toNextLine) {
    // A break at the next instruction sets only the break request and leaves Run_Paused alone. The
    // break loop sees the request on its next round and returns 1.
    if (!toNextLine) {
        VM_BreakRequest = 1;
        VM_DebugUpdateTrap();
        return;
    }
    VM_StepRequest = 1;
    const VMState *current = VM_CurrentState;
    // The step records the code and line it starts from. With no running code, these are cleared
    // to nullptr and -1.
    if (current != nullptr && current->running != nullptr) {
        VM_StepCode = current->running->code;
        VM_StepLine = VM_DebugCurrentLine(*current);
    } else {
        VM_StepCode = nullptr;
        VM_StepLine = -1;
    }
    // The trap is refreshed before the pause is lifted, so the step state is in place by the time
    // the break loop sees Run_Paused at 0 and returns.
    VM_DebugUpdateTrap();
    Run_Paused = 0;
}

void Debug_SetBreakpoint(uint32_t address, bool set) {
    if (set)
        VM_AddBreakpoint(address);
    else
        VM_RemoveBreakpoint(address);
}

void Debug_ClearBreakpoints() {
    VM_ClearBreakpoints();
}

int Debug_WaitWhilePaused() {
    // Clears the request that caused this break. Otherwise the loop's first check would return 1
    // at once, and only a new break-next command can set it again.
    VM_BreakRequest = 0;
    VM_DebugUpdateTrap();
    if (!ClientConnected()) {
        Debug_SetPaused(false);
        return 0;
    }
    // Marks the game paused on entry even when the break came from a breakpoint or a step, so
    // status replies report it as paused.
    Run_Paused = 1;
    for (;;) {
        // Messages are pumped before the server is polled. Commands run inside the poll, so a
        // resume or step received this round is seen by the checks that follow.
        if (Debug_LinkHooks.pumpMessages != nullptr)
            Debug_LinkHooks.pumpMessages();
        if (Debug_LinkHooks.poll != nullptr)
            Debug_LinkHooks.poll();
        if (VM_BreakRequest != 0)
            return 1;
        if (Run_Paused == 0)
            return 0;
        // The window closed (let the game end), or the client went without a word.
        if (Run_Running == 0 || !ClientConnected()) {
            LiftPause();
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Debug_Poll() {
    if (!g_linkActive || Debug_LinkHooks.poll == nullptr)
        return;
    // Breakpoints are taken out while the server is polled, so script run by commands during the
    // poll, such as watches, executes with them out. They are put back after the poll.
    VM_DisarmBreakpoints();
    Debug_LinkHooks.poll();
    VM_ArmBreakpoints();
}

void Debug_SetLinkActive(bool active) {
    g_linkActive = active;
    // With the link off, a null wait is installed, so a break no longer enters the break loop.
    VM_SetDebugWait(active ? [] { return Debug_WaitWhilePaused(); } : VMDebugWait(nullptr));
}

bool Debug_LinkActive() {
    return g_linkActive;
}

void Debug_SetConsoleCapture(bool on) {
    g_capture = on;
    if (on && !g_listening) {
        // Saves the current listener and context before replacing them, so ConsoleLine can forward
        // to them and they can be restored exactly.
        Console_GetListener(g_chainedListener, g_chainedContext);
        Console_SetListener(ConsoleLine, nullptr);
        g_listening = true;
    } else if (!on && g_listening) {
        // Puts back the saved listener, then forgets it, so a later capture saves whatever is
        // installed at that time.
        Console_SetListener(g_chainedListener, g_chainedContext);
        g_chainedListener = nullptr;
        g_chainedContext = nullptr;
        g_listening = false;
    }
}

void Debug_CaptureConsoleOutput(const char *text) {
    if (text == nullptr)
        return;
    if (!g_consoleText) {
        g_consoleText = std::make_unique<char[]>(kCaptureSize);
        g_consoleLength = 0;
    }
    const size_t length = std::strlen(text);
    // A line that does not fit whole is dropped, not cut short. With 32760 bytes held, a 7-byte
    // line gives 32767 >= 32767 and is skipped, which keeps room for the NUL.
    if (length + size_t(g_consoleLength) >= size_t(kCaptureSize - 1))
        return;
    // length + 1 copies the line's NUL too, so the text stays terminated after each capture.
    std::memcpy(g_consoleText.get() + g_consoleLength, text, length + 1);
    g_consoleLength += int32_t(length);
}

void Debug_WriteConsoleOutput(IBuffer &buffer) {
    if (!g_consoleText) {
        // Before anything is captured, an empty string is still written, so the reply keeps the
        // same layout.
        VM_DebugWriteString(buffer, "");
        return;
    }
    g_consoleText[g_consoleLength] = '\0';
    VM_DebugWriteString(buffer, g_consoleText.get());
    // Reading the text empties it, so each captured line is sent to the client once.
    g_consoleLength = 0;
    g_consoleText[0] = '\0';
}

void Debug_ResetConsoleCapture() {
    g_consoleText.reset();
    g_consoleLength = 0;
}

void Debug_ExecuteScript(const char *text, ScriptValue &out) {
    // One instance serves every watch as both self and other, and it is kept until
    // Debug_FreeWatchInstance.
    if (g_watchInstance == nullptr)
        g_watchInstance = new CInstance(0, 0, 0, 0, false);
    // The value starts as the real 0, so a script that sets no result still yields a defined
    // value.
    ScriptValue_SetReal(out, 0);
    const uint8_t showErrors = Error_ShowErrors;
    const bool captureErrors = VM_CaptureErrors;
    // The watch must not stop in the debugger itself, nor take a step meant for the game.
    const uint8_t stepRequest = VM_StepRequest, breakRequest = VM_BreakRequest;
    VM_StepRequest = VM_BreakRequest = 0;
    VM_DebugUpdateTrap();
    // Error display is switched off and errors are captured while the watch runs. A failing watch
    // then sets Code_ErrorFlag, which is checked below.
    Error_ShowErrors = 0;
    VM_CaptureErrors = true;
    {
        // The scope ends the compiled code's life before the flags are restored. A null text
        // compiles as the empty string.
        CCode code(text != nullptr ? text : "", true);
        if (!code.Compile("execute_debug_script")) {
            ScriptValue_SetString(out, "Unable to evaluate");
        } else {
            Code_ExecuteWithResult(g_watchInstance, g_watchInstance, &code, &out);
            if (Code_ErrorFlag != 0)
                ScriptValue_SetString(out, "Unable to evaluate");
        }
    }
    // The error flag is cleared so a failed watch does not leave it set for the game's own code.
    // Then every saved setting is restored and the trap refreshed to match.
    Code_ErrorFlag = 0;
    Error_ShowErrors = showErrors;
    VM_CaptureErrors = captureErrors;
    VM_StepRequest = stepRequest;
    VM_BreakRequest = breakRequest;
    VM_DebugUpdateTrap();
}

void Debug_FreeWatchInstance() {
    delete g_watchInstance;
    g_watchInstance = nullptr;
}
