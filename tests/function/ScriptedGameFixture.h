// Shared by the script, object and room builtin tests: a small source-built game (scripts,
// objects, timelines, rooms) loaded as the runner loads it, and script text compiled and run
// against it with the real compiler.
#pragma once

#include "FunctionCall.h"
#include "code/Code_CompileTestSupport.h"

#include "Files/Background/Background_Main.h"
#include "Files/Function/Function_Object.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Room.h"
#include "Files/Function/Function_Script.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Options_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Event_Dispatch.h"
#include "Files/Runner/Form_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "assetfile/AssetWriter.h"
#include "assetfile/Header.h"
#include "assetfile/Object.h"
#include "assetfile/Room.h"
#include "assetfile/Script.h"
#include "assetfile/Timeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Scripts = std::vector<std::optional<assetfile::ScriptFields>>;
using Objects = std::vector<std::optional<assetfile::ObjectFields>>;
using TimeLines = std::vector<std::optional<assetfile::TimeLineFields>>;
using Rooms = std::vector<std::optional<assetfile::RoomFields>>;

// Builds a small game from source-level fields (scripts, objects, timelines, rooms) as an
// in-memory asset file, loads it through the same two chunk passes the runner uses, and then
// compiles and runs script text against it. SetUp registers the chunk readers and resource
// builtins into process-wide state, and TearDown unregisters and frees all of it so the next test
// starts empty. A test calls Load once with its resources, then Run for each program. The loaded
// bytes are kept as a member because the loaders are handed pointers into them.
inline assetfile::ScriptFields ScriptSource(const char *name, const char *text) {
    return {name, 0, text};
}

class ScriptedGameTest : public CodeCompileTest {
protected:
    void SetUp() override {
        CodeCompileTest::SetUp();
        Form_Release();
        Script_RegisterChunk();
        Object_RegisterChunk();
        TimeLine_RegisterChunk();
        Room_RegisterChunk();
        Room_Init();
        ResourceScript_SetRows();
        ResourceTimeline_SetRows();
        ResourceObject_SetRows();
        ResourceRoom_SetRows();
        Resource_RegisterBuiltins();
    }
    void TearDown() override {
        // Unhooks the reader and reset for each of the four tags SetUp registered, so that a later
        // test in the same process cannot reach this fixture's readers.
        for (uint32_t tag : {Form_Tag("SCPT"), Form_Tag("OBJT"), Form_Tag("TMLN"), Form_Tag("ROOM")}) {
            Form_RegisterChunkReader(tag, FormPass::Second, nullptr);
            Form_RegisterChunkReset(tag, nullptr);
        }
        // Cleared before the rooms are freed, so no pointer to a freed room is left behind.
        Run_Room = nullptr;
        Room_Free();
        ObjectLists_Free();
        Object_Free();
        TimeLine_Init();
        Background_Clear();
        Form_Release();
        CodeCompileTest::TearDown();
    }

    // Writes the game, loads both passes and prepares what start-up prepares.
    bool Load(const Scripts &scripts, const Objects &objects = {}, const TimeLines &timelines = {},
              const Rooms &rooms = {}) {
        assetfile::CAssetFile file;
        assetfile::HeaderFields header;
        // The order lists only room 0.
        header.roomOrder = {0};
        assetfile::WriteHeader(file.Chunk("GEN8"), header);
        assetfile::WriteScripts(file.Chunk("SCPT"), scripts);
        assetfile::WriteObjects(file.Chunk("OBJT"), header.dataVersion, objects);
        assetfile::WriteTimeLines(file.Chunk("TMLN"), timelines);
        assetfile::WriteRooms(file.Chunk("ROOM"), header.dataVersion, rooms);
        m_bytes = file.Build();
        // Both passes run over the same buffer, and the second runs only if the first succeeded. A
        // failure is reported with the form's last error text and makes Load return false.
        if (!Code_Load(m_bytes.data(), m_bytes.size()) ||
            !Form_ProcessChunks(m_bytes.data(), m_bytes.size())) {
            ADD_FAILURE() << Form_LastError();
            return false;
        }
        // The && stops at the first prepare that fails, so later kinds stay unprepared. The object
        // lists are rebuilt whether or not preparation succeeded.
        const bool prepared = Script_Prepare() && Object_Prepare() && TimeLine_Prepare() && Room_Prepare();
        ObjectLists_Rebuild();
        if (!prepared)
            ADD_FAILURE() << (LastErrorText != nullptr ? LastErrorText : "");
        return prepared;
    }

    // Compiles and runs a program for the fixture's self; its return value as text ("42",
    // "\"text\"").
    std::string Run(const char *text) {
        std::unique_ptr<CCode> code = Compile(text);
        // A compile failure gives a text no expected value matches, so the test's comparison fails
        // without a crash.
        if (code == nullptr)
            return "<no code>";
        ScriptValue result = RunEither(*code);
        std::string shown = ValueText(result);
        // The result's text is already copied into shown, so the value can be freed before it is
        // returned.
        ScriptValue_Free(&result);
        return shown;
    }

    test::ErrorWatch m_errors;

private:
    std::vector<uint8_t> m_bytes; // the loaded file lives as long as the test
};
