// The remote debugger's server: opened at start-up when the game allows it, polled once a frame
// and from the break loop, its commands handed to the link.
#include "Files/RemoteDebug/Debug_Server.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Networking/Networking_Server.h"
#include "Files/Networking/Networking_Socket.h"
#include "Files/RemoteDebug/Debug_Link.h"
#include "Platform/CLocale.h"

#include <cstdlib>
#include <memory>

namespace {

// The server exists only between Debug_StartServer and Debug_StopServer. Every other function here
// checks it before use.
std::unique_ptr<bvServer> g_DebugServer;
int32_t g_ipSocket = -1; // DebuggerCreateIPSocket's; nothing reads it
// Set to true only when the call returned a real number of 0 or more.
bool g_ipSocketValid = false;

class SocketTransport : public IDebugTransport {
public:
    explicit SocketTransport(bvSocket &socket) : m_socket(socket) {}
    bool Send(const uint8_t *data, uint32_t count) override {
        // Reports success only when the socket took every byte. A short or failed write counts as
        // the peer being gone.
        return m_socket.Write(data, count) == long(count);
    }

private:
    bvSocket &m_socket;
};

void OnCommand(bvSocket &client, const uint8_t *message, uint32_t length) {
    // The transport wraps the socket for just this one command, and the link replies through it
    // before returning.
    SocketTransport transport(client);
    Debug_HandleCommand(transport, message, length);
}

void OnClientGone(bvSocket &) {
    // Called when a client disconnects. It releases a paused game and clears the debugger's
    // breakpoints and array handles.
    Debug_ClientGone();
}

void PollServer() {
    if (g_DebugServer)
        g_DebugServer->Process();
}

bool ClientConnected() {
    return g_DebugServer && g_DebugServer->HasConnectedClient();
}

void DebuggerCreateIPSocket() {
    DebugConsole.Output("DebuggerCreateIPSocket\n");
    int id = -1;
    // When the built-in function is not found, the socket stays at -1 and invalid.
    if (!Function_FindId("network_create_socket", &id) || id < 0)
        return;
    ScriptValue result{}, type = ScriptValue_MakeReal(1);
    ScriptValue *args[] = {&type};
    // Calls the built-in with a single argument, the real 1. No self or other instance is passed.
    VM_CallBuiltinByIndex(id, nullptr, nullptr, &result, 1, args);
    // Anything other than a real result leaves the socket at -1.
    g_ipSocket = ScriptValue_Kind(result) == kKindReal ? int32_t(result.real) : -1;
    g_ipSocketValid = g_ipSocket >= 0;
    ScriptValue_Free(&result);
}

} // namespace

int Debug_ServerPort() {
    // An unset or empty variable keeps the default port.
    const char *text = std::getenv(kDebugPortVariable);
    if (text == nullptr || *text == '\0')
        return kDebugPort;
    char *end = nullptr;
    const long long port = CLocale_StrToLL(text, &end, 10);
    // The whole text must be a number in 1 to 65535. "7000" gives 7000, while "70x", "0" and
    // "65536" all give 6502.
    return *end == '\0' && port > 0 && port < 65536 ? int(port) : kDebugPort;
}

void Debug_InitRemoteInterface() {}

void Debug_StartServer(void (*pumpMessages)()) {
    if (g_DebugServer)
        return;
    DebugConsole.Output("Start Server\n");
    // Set before anything else, so a second call returns at the first check above.
    g_DebugServer = std::make_unique<bvServer>();
    Debug_SetConsoleCapture(true);
    // Command and disconnect routing is set before the server starts listening, so the first
    // client's messages reach the link.
    bvServer_SetDebuggerHooks({OnCommand, OnClientGone});
    g_DebugServer->Init(kSocketTCP, Debug_ServerPort(), 1, true);
    DebuggerCreateIPSocket();
    // The link hooks are filled and the link activated last, so the break loop only starts waiting
    // once the server can be polled.
    Debug_LinkHooks = {PollServer, pumpMessages, ClientConnected};
    Debug_SetLinkActive(true);
}

void Debug_StopServer() {
    if (!g_DebugServer)
        return;
    // Shutdown runs in reverse. The link is turned off and its hooks emptied before the server is
    // destroyed, so no poll reaches a freed server.
    Debug_SetLinkActive(false);
    Debug_LinkHooks = DebugLinkHooks();
    bvServer_SetDebuggerHooks({});
    g_DebugServer.reset();
    // Capture is turned off, which restores the earlier console listener, before the captured text
    // is freed.
    Debug_SetConsoleCapture(false);
    Debug_ResetConsoleCapture();
    Debug_FreeWatchInstance();
    VM_ClearBreakpoints();
    VM_DebugForgetArrays();
}

bool Debug_ServerRunning() {
    return g_DebugServer != nullptr;
}
