// Shared by the loader tests: a captured debug log and a loader reset between tests.
#pragma once

#include "Files/Base/Console.h"
#include "Files/Option/Options_Main.h"
#include "Files/Runner/Form_Main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

// Collects every console line while it lives, and keeps them off standard output.
class CLogCapture {
public:
    CLogCapture() {
        Console_SetListener(Collect, this);
        Console_SetQuiet(true);
    }
    ~CLogCapture() {
        Console_SetListener(nullptr, nullptr);
        Console_SetQuiet(false);
    }
    CLogCapture(const CLogCapture &) = delete;
    CLogCapture &operator=(const CLogCapture &) = delete;

    const std::string &Text() const { return m_text; }
    bool Has(const std::string &line) const { return m_text.find(line) != std::string::npos; }
    // Each text appears after the one before it.
    bool HasInOrder(std::initializer_list<std::string> texts) const {
        size_t at = 0;
        for (const std::string &text : texts) {
            at = m_text.find(text, at);
            if (at == std::string::npos)
                return false;
            at += text.size();
        }
        return true;
    }

private:
    static void Collect(const tagIConsole *, const char *text, void *self) {
        static_cast<CLogCapture *>(self)->m_text += text;
    }
    std::string m_text;
};

// Every loader test starts from a process that has loaded nothing.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLoader(); }
    void TearDown() override { ResetLoader(); }

    static void ResetLoader() {
        Form_Release();
        Form_Hooks = FormHooks();
        Options_Hooks = OptionsHooks();
        std::fill(std::begin(OptionsRecord), std::end(OptionsRecord), 0); // as the process starts
        Options_Reset();
        Run_DebugMode = false;
        Run_DebugOverlay = 0;
        Run_Trace = false;
        Run_InAWindow = false;
        Run_ExternalCallsForbidden = false;
    }

    // Both passes, as start-up runs them.
    static bool LoadBoth(const std::vector<uint8_t> &file) {
        return Code_Load(file.data(), file.size()) && Form_ProcessChunks(file.data(), file.size());
    }

    CLogCapture log;
};
