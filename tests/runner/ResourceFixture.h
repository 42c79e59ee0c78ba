// Shared by the object, timeline and path tests: the three readers registered with the loader,
// native code entries that record how they were called, and a clean slate between tests.
#pragma once

#include "LoaderFixture.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Object/Event_Globals.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Run/Run_Pending.h"
#include "Files/Runner/Form_Header.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Platform/MemoryManager.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"

#include <string>
#include <vector>

// Instances are opaque here; tests only compare the pointers.
inline CInstance *FakeInstance(uintptr_t n) {
    return reinterpret_cast<CInstance *>(n * 16);
}

// One call of a native code entry: which entry, for whom, and the event globals it saw.
struct NativeCall {
    int entry;
    CInstance *self;
    CInstance *other;
    int type;
    int number;
    int object;
    int relative;
};

class ResourceTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        Object_RegisterChunk();
        TimeLine_RegisterChunk();
        Path_RegisterChunk();
        Calls().clear();
        DuringCall() = nullptr;
    }
    void TearDown() override {
        for (uint32_t tag : {Form_Tag("OBJT"), Form_Tag("TMLN"), Form_Tag("PATH")}) {
            Form_RegisterChunkReader(tag, FormPass::Second, nullptr);
            Form_RegisterChunkReset(tag, nullptr);
        }
        Object_Free();
        TimeLine_Init();
        Path_Free();
        Object_SpriteMarker = 0;
        Code_NativeCode = 0;
        Code_SetIndexTables({});
        Code_SetCompiler(nullptr);
        Run_NewRoom = kRoomNone;
        GameQuitting = 0;
        ErrorOccurred = 0;
        Error_ShowErrors = 1;
        MemoryManager::Free(LastErrorText);
        LastErrorText = nullptr;
        Action_Relative = 0;
        LoaderTest::TearDown();
    }

    // Code indices select these entries: entry i records a call with entry = i; entry 4 is
    // called as a script.
    static void UseNativeCode() {
        static const CompiledCodeEntry entries[] = {
            {"entry0", reinterpret_cast<CompiledCodeFunction>(&Record<0>)},
            {"entry1", reinterpret_cast<CompiledCodeFunction>(&Record<1>)},
            {"entry2", reinterpret_cast<CompiledCodeFunction>(&Record<2>)},
            {"entry3", reinterpret_cast<CompiledCodeFunction>(&Record<3>)},
            {"script4", reinterpret_cast<CompiledCodeFunction>(&RecordScript)},
        };
        Code_SetIndexTables({entries, 5, nullptr, 0});
        Code_NativeCode = 1;
    }
    static std::vector<NativeCall> &Calls() {
        static std::vector<NativeCall> calls;
        return calls;
    }
    // Run by every recorded call, after it is recorded; tests set it to act from inside an event.
    static void (*&DuringCall())(int entry) {
        static void (*action)(int) = nullptr;
        return action;
    }

    // A file with a header of this data version and the given chunks after it.
    std::vector<uint8_t> &Build(assetfile::CAssetFile &file) {
        m_bytes = file.Build();
        return m_bytes;
    }
    static void WriteHeader(assetfile::CAssetFile &file, uint8_t dataVersion) {
        assetfile::HeaderFields header;
        header.dataVersion = dataVersion;
        assetfile::WriteHeader(file.Chunk("GEN8"), header);
    }

private:
    template <int Entry> static void Record(CInstance *self, CInstance *other) {
        Calls().push_back({Entry, self, other, Event_Type, Event_Number, Event_Object, Action_Relative});
        if (DuringCall() != nullptr)
            DuringCall()(Entry);
    }
    // Called as scripts are.
    static void RecordScript(CInstance *self, CInstance *other, ScriptValue *, int, ScriptValue *) {
        Calls().push_back({4, self, other, Event_Type, Event_Number, Event_Object, Action_Relative});
    }

    std::vector<uint8_t> m_bytes; // the loaded file lives as long as the test
};
