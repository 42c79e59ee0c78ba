// Test helpers of the variable stores: values, a recording buffer and a fixture that starts each
// test from fresh tables and checks that every block came back.
#pragma once

#include "Files/Base/Console.h"
#include "Files/Code/Code_Main.h"
#include "Files/Variable/Variable_Main.h"
#include "Files/Variable/Variable_Stream.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

inline std::string Text(const ScriptValue &v) {
    return ScriptValue_Text(v);
}

// Stands in for a binary buffer: keeps what was written as a list of items and reads them back
// in order, failing past the end or on an item of another kind.
class RecordingStream : public IVariableWriter, public IVariableReader {
public:
    struct Item {
        enum Kind { Int, Name, Value } kind;
        int32_t number = 0;
        std::optional<std::string> name; // nullopt for the null-string marker
        ScriptValue value{};
    };
    std::vector<Item> items;
    size_t next = 0;

    ~RecordingStream() override {
        for (Item &item : items)
            ScriptValue_Free(&item.value);
    }

    void WriteInt32(int32_t value) override { items.push_back({Item::Int, value, std::nullopt, {}}); }
    void WriteString(const char *text) override {
        items.push_back(
            {Item::Name, 0, text != nullptr ? std::optional<std::string>(text) : std::nullopt, {}});
    }
    void WriteValue(const ScriptValue &value) override {
        items.push_back({Item::Value, 0, std::nullopt, {}});
        ScriptValue_Assign(&items.back().value, &value);
    }

    bool ReadInt32(int32_t &value) override {
        if (!At(Item::Int))
            return false;
        value = items[next++].number;
        return true;
    }
    bool ReadString(char *&text) override {
        if (!At(Item::Name))
            return false;
        const std::optional<std::string> &name = items[next++].name;
        text = nullptr;
        if (name) {
            text = static_cast<char *>(MemoryManager::Alloc(name->size() + 1, __FILE__, __LINE__, true));
            name->copy(text, name->size());
        }
        return true;
    }
    bool ReadValue(ScriptValue &value) override {
        if (!At(Item::Value))
            return false;
        ScriptValue_Assign(&value, &items[next++].value);
        return true;
    }

private:
    bool At(Item::Kind kind) const { return next < items.size() && items[next].kind == kind; }
};

// Fresh variable tables for each test, the debug console's lines collected, and every
// MemoryManager block given back at the end.
class VariableTest : public ::testing::Test {
protected:
    std::string debugLines;

    void SetUp() override {
        m_blocks = MemoryManager::BlocksInUse();
        Variable_UnsetIsError = 0;
        Variable_Init();
        Console_SetQuiet(true);
        Console_SetListener(Collect, this);
    }
    void TearDown() override {
        Console_SetListener(nullptr, nullptr);
        Console_SetQuiet(false);
        Variable_UnsetIsError = 0;
        Variable_Shutdown();
        EXPECT_EQ(MemoryManager::BlocksInUse(), m_blocks) << "blocks leaked";
    }

private:
    static void Collect(const tagIConsole *console, const char *text, void *context) {
        if (console == &DebugConsole)
            static_cast<VariableTest *>(context)->debugLines += text;
    }

    uint32_t m_blocks = 0;
};
