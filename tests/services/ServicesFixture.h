// The platform-service, Steam, legacy multiplayer and Windows 8 families registered once per
// test process, called by name inside a fresh bundle and save area.
#pragma once

#include "files/FilesSandbox.h"
#include "function/FunctionCall.h"

#include "Files/DPlay/DPlay_Main.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Function/Function_Win8.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/DS_Builtins.h"

#include <utility>
#include <vector>

inline void RegisterServiceFamilies() {
    int id;
    if (!Function_FindId("ds_map_create", &id))
        DS_RegisterBuiltins();
    if (Function_FindId("achievement_available", &id))
        return;
    MPlay_InitFunctions();
    Steam_InitFunctions(); // the header names no app: Steam stays off
    BivoFunctions_Init();
    Win8_InitFunctions();
}

// The rows must be registered one after another in this order with these argument counts.
using RegisteredRows = std::vector<std::pair<const char *, int>>;
inline void ExpectRegisteredInOrder(const RegisteredRows &rows) {
    int first = -1;
    ASSERT_TRUE(Function_FindId(rows.front().first, &first)) << rows.front().first;
    for (size_t i = 0; i < rows.size(); ++i) {
        const FunctionEntry &entry = FunctionTable.entries[first + int(i)];
        EXPECT_STREQ(entry.name, rows[i].first) << "row " << i;
        EXPECT_EQ(entry.argCount, rows[i].second) << rows[i].first;
    }
}

// A value of an event map as a script reads it: ds_map_find_value.
inline test::Value MapValue(double map, const char *key) {
    return test::Call("ds_map_find_value", {map, key});
}

class ServicesTest : public FilesSandbox {
protected:
    void SetUp() override {
        FilesSandbox::SetUp();
        RegisterServiceFamilies();
    }
    test::ErrorWatch errors;
};
