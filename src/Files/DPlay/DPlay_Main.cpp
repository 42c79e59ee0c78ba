// The legacy multiplayer state and the mplay_* builtins, which answer what the empty state
// holds: no connection, no session, no players, no messages.
#include "Files/DPlay/DPlay_Main.h"

#include "Files/Code/Code_Function.h"
#include "Platform/MemoryManager.h"
#include "Platform/RealConvert.h"

DPlayState DPlay_Main;

namespace {

void FreeTable(DPlayPlayerTable &table) {
    for (int32_t i = 0; i < table.count; ++i)
        MemoryManager::Free(table.names[i]);
    MemoryManager::Free(table.names);
    MemoryManager::Free(table.ids);
    table = DPlayPlayerTable{};
}

void F_Zero(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, 0);
}
void F_Empty(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetString(result, "");
}
// The builtins that do nothing leave the caller's result as it came (the real 0).
void F_Nothing(ScriptValue &, CInstance *, CInstance *, int, ScriptValue *) {}

void F_ConnectStatus(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, DPlay_Main.connectionStatus);
}

void F_SessionMode(ScriptValue &result, CInstance *, CInstance *, int argc, ScriptValue *args) {
    DPlay_Main.sessionMode = argc >= 1 && Real_RoundInt32(args[0].real) >= 1 ? 1 : 0;
    ScriptValue_SetReal(result, 0);
}

void F_SessionStatus(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, DPlay_Main.sessionStatus);
}

// A copy of an empty value: the real 0.
void F_DataRead(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue empty{};
    ScriptValue_Copy(&result, &empty);
}

// The first argument names a player by id (a real) or by name (a string); the back-end's send
// and receive for either form answer false.
void F_MessageSend(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, 0);
}

void F_MessageId(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, DPlay_Main.messageId);
}

void F_MessageValue(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_Copy(&result, &DPlay_Main.messageValue);
}

void F_MessagePlayer(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    ScriptValue_SetReal(result, DPlay_Main.messagePlayer);
}

void F_MessageName(ScriptValue &result, CInstance *, CInstance *, int, ScriptValue *) {
    const char *name = DPlay_PlayerName(DPlay_Main.players, DPlay_Main.messagePlayer);
    ScriptValue_SetString(result, name != nullptr ? name : "(unknown)");
}

constexpr BuiltinRow kRows[] = {
    {"mplay_init_ipx", F_Zero, 0},
    {"mplay_init_tcpip", F_Zero, 1},
    {"mplay_init_modem", F_Zero, 2},
    {"mplay_init_serial", F_Zero, 5}, // the port settings go nowhere: no serial service
    {"mplay_connect_status", F_ConnectStatus, 0},
    {"mplay_end", F_Nothing, 0},
    {"mplay_session_mode", F_SessionMode, 1},
    {"mplay_session_create", F_Zero, 3},
    {"mplay_session_find", F_Zero, 0},
    {"mplay_session_name", F_Empty, 1},
    {"mplay_session_join", F_Zero, 2},
    {"mplay_session_status", F_SessionStatus, 0},
    {"mplay_session_end", F_Nothing, 0},
    {"mplay_player_find", F_Zero, 0},
    {"mplay_player_name", F_Empty, 1},
    {"mplay_player_id", F_Zero, 1},
    {"mplay_data_write", F_Zero, 2},
    {"mplay_data_read", F_DataRead, 1},
    {"mplay_data_mode", F_Nothing, 1},
    {"mplay_message_send", F_MessageSend, 3},
    {"mplay_message_send_guaranteed", F_MessageSend, 3},
    {"mplay_message_receive", F_MessageSend, 1},
    {"mplay_message_id", F_MessageId, 0},
    {"mplay_message_value", F_MessageValue, 0},
    {"mplay_message_player", F_MessagePlayer, 0},
    {"mplay_message_name", F_MessageName, 0},
    {"mplay_message_count", F_Zero, 1},
    {"mplay_message_clear", F_Nothing, 1},
    {"mplay_ipaddress", F_Empty, 0},
};

} // namespace

const char *DPlay_PlayerName(const DPlayPlayerTable &table, int32_t id) {
    for (int32_t i = 0; i < table.count; ++i)
        if (table.ids[i] == id)
            return table.names[i];
    return nullptr;
}

void DPlay_PlayerTable_Destroy() {
    FreeTable(DPlay_Main.players);
}

void DPlay_StaticTable_Destroy() {
    FreeTable(DPlay_Main.statics);
}

void MPlay_InitFunctions() {
    Function_AddTable(kRows);
}
