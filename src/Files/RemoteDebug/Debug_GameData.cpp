// The reply to the debugger's game-data command: code, objects, scripts, names and strings.
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_String.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/RemoteDebug/Debug_Link.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltinTable.h"
#include "Files/Variable/Variable_Main.h"

namespace {

// Section tags: four characters read as one big-endian word, written little-endian.
constexpr uint32_t Tag(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}
static_assert(Tag("VER_") == 0x5645525F && Tag("FUNC") == 0x46554E43);

// Event types the reply lists per object.
constexpr int kListedEventTypes = 11;

// Decided here: code with no bytecode (the game's compiled events and scripts) is listed with an
// empty block and the address word 0, which names nothing.
uint32_t AddressOf(CCode *code) {
    return code != nullptr ? VM_DebugCodeHandle(code->Code()) : 0;
}

// A count known only after its walk: a 0 in front, patched afterwards.
class CountPatch {
public:
    explicit CountPatch(IBuffer &buffer) : m_buffer(buffer), m_at(buffer.Position()) {
        VM_DebugWriteU32(buffer, 0);
    }
    void Write(uint32_t count) { VM_DebugPatchU32(m_buffer, m_at, count); }

private:
    IBuffer &m_buffer;
    int32_t m_at;
};

void WriteEvents(IBuffer &buffer, const CObject &object, int type) {
    const int numbers = object.EventCount(type);
    uint32_t count = 0;
    for (int n = 0; n < numbers; ++n)
        count += object.GetEvent(type, n) != nullptr ? 1 : 0;
    VM_DebugWriteU32(buffer, count);
    for (int n = 0; n < numbers; ++n) {
        const CEvent *event = object.GetEvent(type, n);
        if (event == nullptr)
            continue;
        CCode *code = event->GetCode();
        VM_DebugWriteU32(buffer, uint32_t(n));
        VM_DebugWriteU32(buffer, uint32_t(code != nullptr ? code->CodeIndex() : event->CodeIndex()));
        VM_DebugWriteU32(buffer, AddressOf(code));
        VM_DebugWriteString(buffer, code != nullptr ? code->Name() : "");
    }
}

} // namespace

void Debug_WriteBlock(IBuffer &buffer, const uint8_t *data, uint32_t count) {
    if (data == nullptr)
        count = 0;
    VM_DebugWriteU32(buffer, count);
    VM_DebugWriteBytes(buffer, data, count);
    static constexpr uint8_t kZeros[4] = {};
    VM_DebugWriteBytes(buffer, kZeros, (4 - count % 4) % 4);
}

void Debug_WriteCodeSection(IBuffer &buffer) {
    VM_DebugWriteU32(buffer, uint32_t(CCode::ChainCount()));
    for (CCode *code = CCode::ChainHead(); code != nullptr; code = code->Next()) {
        VM_DebugWriteU32(buffer, uint32_t(code->CodeIndex()));
        VM_DebugWriteString(buffer, code->Name());
        const VMBuffer *bytecode = code->Code();
        Debug_WriteBlock(buffer, bytecode != nullptr ? bytecode->Data() : nullptr,
                         bytecode != nullptr ? bytecode->Size() : 0);
    }
}

void Debug_WriteObjectSection(IBuffer &buffer) {
    CountPatch count(buffer);
    uint32_t objects = 0;
    if (Object_Hash != nullptr) {
        CHashIterator<CObject> it(*Object_Hash);
        while (const CObject *object = it.Next()) {
            VM_DebugWriteU32(buffer, uint32_t(object->Index()));
            VM_DebugWriteU32(buffer, object->Flags() & (kObjectSolid | kObjectVisible | kObjectPersistent));
            VM_DebugWriteU32(buffer, uint32_t(object->SpriteIndex()));
            VM_DebugWriteU32(buffer, uint32_t(object->MaskIndex()));
            VM_DebugWriteU32(buffer, uint32_t(object->Depth()));
            VM_DebugWriteU32(buffer, uint32_t(object->ParentIndex()));
            VM_DebugWriteString(buffer, object->Name());
            for (int type = 0; type < kListedEventTypes; ++type)
                WriteEvents(buffer, *object, type);
            ++objects;
        }
    }
    count.Write(objects);
}

void Debug_WriteScriptSection(IBuffer &buffer) {
    CountPatch count(buffer);
    uint32_t scripts = 0;
    for (int i = 0; i < Script_Count(); ++i) {
        CScript *script = Script_Data(i);
        if (script == nullptr)
            continue;
        VM_DebugWriteU32(buffer, uint32_t(i));
        VM_DebugWriteU32(buffer, AddressOf(script->GetCode()));
        VM_DebugWriteString(buffer, script->Name());
        ++scripts;
    }
    count.Write(scripts);
}

void Debug_WriteFunctionSection(IBuffer &buffer) {
    VM_DebugWriteU32(buffer, uint32_t(FunctionTable.count));
    for (int32_t i = 0; i < FunctionTable.count; ++i)
        VM_DebugWriteString(buffer, FunctionTable.entries[i].name);

    uint32_t named = 0;
    for (int i = 0; i < Variable_BuiltinCount(); ++i)
        named += Variable_BuiltinEntry(i)->name != nullptr ? 1 : 0;
    VM_DebugWriteU32(buffer, named);
    for (uint32_t i = 0; i < named; ++i)
        VM_DebugWriteString(buffer, Variable_BuiltinEntry(int(i))->name);

    const int users = Variable_UserNameCount();
    VM_DebugWriteU32(buffer, uint32_t(users));
    for (int i = 0; i < users; ++i) {
        const char *name = Variable_GetName(kFirstUserVariableId + i);
        VM_DebugWriteU32(buffer, uint32_t(Variable_FindByName(name)));
        VM_DebugWriteString(buffer, name);
    }

    // Bytecode names a string by its index in the interpreter's table, so the index is its
    // address word and the table's own word is 0. Decided here: the whole table is listed, the
    // file's strings (at their own indices) and then the literals of code compiled from text,
    // which the file's table does not hold.
    const uint32_t strings = VM_StringCount();
    VM_DebugWriteU32(buffer, 0);
    VM_DebugWriteU32(buffer, strings);
    for (uint32_t i = 0; i < strings; ++i) {
        VM_DebugWriteU32(buffer, i);
        VM_DebugWriteString(buffer, VM_GetString(i));
    }
}

void Debug_WriteGameData(IBuffer &buffer) {
    VM_DebugWriteU32(buffer, kDebugLinkMagic);
    VM_DebugWriteU32(buffer, kDebugHeaderSize);
    VM_DebugWriteU32(buffer, 2);
    VM_DebugWriteU32(buffer, Tag("VER_"));
    VM_DebugWriteU32(buffer, 1);
    VM_DebugWriteU32(buffer, Tag("CODE"));
    Debug_WriteCodeSection(buffer);
    VM_DebugWriteU32(buffer, Tag("OBJ_"));
    Debug_WriteObjectSection(buffer);
    VM_DebugWriteU32(buffer, Tag("SCRT"));
    Debug_WriteScriptSection(buffer);
    VM_DebugWriteU32(buffer, Tag("FUNC"));
    Debug_WriteFunctionSection(buffer);
}
