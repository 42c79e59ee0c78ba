#include "DS_TestSupport.h"

#include "Files/Support/DS_Map.h"

namespace {

using DS_Map_CreateAsync_Test = DSTest;

TEST_F(DS_Map_CreateAsync_Test, WithNoEntriesMakesAnEmptyMapInTheLowestFreeSlot) {
    int first = Index("ds_map_create");
    int second = Index("ds_map_create");
    Call("ds_map_destroy", {first});
    int made = DS_Map_CreateAsync(0, nullptr);
    EXPECT_EQ(made, first);
    EXPECT_EQ(Real("ds_map_size", {made}), 0);
    EXPECT_EQ(DS_GetMapTable().Get(made)->BucketCount(), 4096u);
    EXPECT_EQ(DS_Map_CreateAsync({}), second + 1);
}

TEST_F(DS_Map_CreateAsync_Test, TakesTheTextWhenThereIsOneElseTheReal) {
    int m = DS_Map_CreateAsync({
        {"id", 7, nullptr},
        {"result", 99, "body"},
        {"id", 8, "second id"}, // a key already present is not added
        {"status", -1, nullptr},
    });
    EXPECT_EQ(Real("ds_map_size", {m}), 3);
    EXPECT_EQ(Real("ds_map_find_value", {m, "id"}), 7);
    EXPECT_EQ(Text("ds_map_find_value", {m, "result"}), "body");
    EXPECT_EQ(Real("ds_map_find_value", {m, "status"}), -1);
}

TEST_F(DS_Map_CreateAsync_Test, AddsCopiesOfTheCallersTexts) {
    std::string key = "url";
    std::string text = "http://example.invalid/";
    int m = DS_Map_CreateAsync({{key.c_str(), 0, text.c_str()}});
    key.assign("xxx");
    text.assign("yyy");
    EXPECT_EQ(Text("ds_map_find_value", {m, "url"}), "http://example.invalid/");
}

using DS_Map_Add_Test = DSTest;

TEST_F(DS_Map_Add_Test, AddsRealsAndStringsOnceAndRefusesAMissingMap) {
    int m = DS_Map_CreateAsync({});
    EXPECT_TRUE(DS_Map_AddReal(m, "http_status", 404));
    EXPECT_FALSE(DS_Map_AddReal(m, "http_status", 200));
    EXPECT_TRUE(DS_Map_AddString(m, "status", "done"));
    EXPECT_FALSE(DS_Map_AddString(m, "status", "again"));
    EXPECT_TRUE(DS_Map_AddString(m, "empty", nullptr));
    EXPECT_EQ(Real("ds_map_find_value", {m, "http_status"}), 404);
    EXPECT_EQ(Text("ds_map_find_value", {m, "status"}), "done");
    EXPECT_EQ(Text("ds_map_find_value", {m, "empty"}), "");
    EXPECT_FALSE(DS_Map_AddReal(m + 1, "k", 1));
    EXPECT_FALSE(DS_Map_AddString(-1, "k", "v"));
    EXPECT_TRUE(errors.empty());
}

} // namespace
