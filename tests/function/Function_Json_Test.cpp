// json_encode and json_decode through the builtin table, on ds_map trees made in place.
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Json.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"
#include "FunctionCall.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using test::Arg;
using test::ErrorWatch;

// Looks json_encode up first and registers the file builtins only when it has no id yet, so any
// test may run first and the family is never registered twice; the call itself then goes through
// the shared test helper by name.
test::Value Call(const char *name, const std::vector<Arg> &args) {
    int id;
    if (!Function_FindId("json_encode", &id))
        File_RegisterBuiltins();
    return test::Call(name, args);
}

// Adds an empty map to the global map table and answers its index, the number that a map-marked
// value carries in its real field (see Dump).
int32_t NewMap() {
    return DS_GetMapTable().Add(new CDS_Map());
}

// Same as NewMap for the list table.
int32_t NewList() {
    return DS_GetListTable().Add(new CDS_List());
}

// Builds the argument's value and ORs the mark into its kind word; with mark 0 the value is
// unchanged, while kDSMarkMap or kDSMarkList makes the real an index that DS_ValueMark later
// recognises.
ScriptValue Make(const Arg &a, uint32_t mark) {
    ScriptValue v = a.Make();
    v.kind |= mark;
    return v;
}

// Adds key = value to the map, the value carrying a nesting mark when one is given.
void Put(int32_t map, const Arg &key, const Arg &value, uint32_t mark = 0) {
    // Both locals are freed once Add returns, so each call leaves no value of its own behind.
    ScriptValue k = key.Make();
    ScriptValue v = Make(value, mark);
    DS_GetMapTable().Get(map)->Add(k, v);
    ScriptValue_Free(&k);
    ScriptValue_Free(&v);
}

// Appends to the list at index list, with the same make, mark and free steps as Put.
void Push(int32_t list, const Arg &value, uint32_t mark = 0) {
    ScriptValue v = Make(value, mark);
    DS_GetListTable().Get(list)->Add(v);
    ScriptValue_Free(&v);
}

// Shortest text that reads back as x, from std::to_chars with no format or precision: 0.1 prints
// as 0.1, 3.0 as 3, -0.0 as -0 and infinity as inf. to_chars writes no terminator, so the string
// is built from the range up to ptr.
std::string Number(double x) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

// Declared ahead because DumpMap and Dump call each other for nested structures.
std::string Dump(const ScriptValue &v);

// A map as {key:value,...} with its keys sorted, so that bucket order does not matter.
std::string DumpMap(int32_t index) {
    // An index with no map prints <no map> instead of being dereferenced.
    const CDS_Map *map = DS_GetMapTable().Get(index);
    if (map == nullptr)
        return "<no map>";
    std::vector<std::string> entries;
    for (const ScriptValue *key = map->FindFirst(); key != nullptr; key = map->FindNext(*key))
        entries.push_back((key->kind == kKindString ? ScriptValue_Chars(*key) : "#" + Number(key->real)) +
                          ":" + Dump(map->Find(*key)->value));
    std::sort(entries.begin(), entries.end());
    std::string text = "{";
    for (const std::string &e : entries)
        text += (text.size() > 1 ? "," : "") + e;
    return text + "}";
}

// A value whose mark says map or list is followed through its index, truncated to int32; anything
// else prints as a quoted string, a number, or its raw kind word, so a mark on an unexpected kind
// shows up in a failure.
std::string Dump(const ScriptValue &v) {
    if (DS_ValueMark(v) == kDSMarkMap)
        return DumpMap(static_cast<int32_t>(v.real));
    if (DS_ValueMark(v) == kDSMarkList) {
        const CDS_List *list = DS_GetListTable().Get(static_cast<int32_t>(v.real));
        // A missing list prints <no list> rather than being dereferenced.
        if (list == nullptr)
            return "<no list>";
        std::string text = "[";
        for (int32_t i = 0; i < list->Size(); ++i)
            text += (i > 0 ? "," : "") + Dump(list->Items()[i]);
        return text + "]";
    }
    if (v.kind == kKindString)
        return "'" + std::string(ScriptValue_Chars(v)) + "'";
    if (v.kind == kKindReal)
        return Number(v.real);
    return "<kind " + std::to_string(v.kind) + ">";
}

// SetUp and TearDown both free every map and list, so indices start from an empty table and the
// table counts checked below see only what the test itself made.
class Function_Json : public ::testing::Test {
protected:
    void SetUp() override { DS_FreeAll(); }
    void TearDown() override { DS_FreeAll(); }

    // json_encode takes the map index as a real and answers text.
    std::string Encode(int32_t map) { return Call("json_encode", {map}).Text(); }

    // The decoded tree, or "-1" when json_decode answered that.
    std::string Decode(const Arg &text) {
        // json_decode answers the index of the new top map, or -1 when it refuses; the comparison
        // comes before the cast so the sentinel is never looked up as an index.
        double index = Call("json_decode", {text}).Real();
        return index == -1 ? "-1" : DumpMap(static_cast<int32_t>(index));
    }
};

// Calling json_encode once triggers registration; the test then checks that json_decode sits
// directly after it and that both take one argument, since builtin ids are table positions.
TEST_F(Function_Json, RegistersTheFamilyInItsOrder) {
    Call("json_encode", {-1});
    int first = -1;
    ASSERT_TRUE(Function_FindId("json_encode", &first));
    ASSERT_LT(first + 1, FunctionTable.count);
    EXPECT_STREQ(FunctionTable.entries[first + 1].name, "json_decode");
    EXPECT_EQ(FunctionTable.entries[first].argCount, 1);
    EXPECT_EQ(FunctionTable.entries[first + 1].argCount, 1);
}

// Objects become maps, arrays lists (both stored as marked indices); what is not an object
// is kept under "default", as an array or, failing that, as a string.
TEST_F(Function_Json, DecodeBuildsMapsAndLists) {
    const std::string deep = std::string(40, '[') + std::string(40, ']'); // deeper than json-c reads
    // Each case pairs the text given to json_decode with the tree DumpMap prints. The expected
    // trees show the rules: a real argument becomes two-decimal text, true gives 1 and null and
    // false 0, a duplicate key keeps its last value, 9007199254740993 lands on the nearest double
    // 9007199254740992, and 1e400 becomes infinity.
    struct Case {
        Arg text;
        std::string tree;
    } cases[] = {
        {"[1,2]", "{default:[1,2]}"},
        {"hello", "{default:'hello'}"},
        {3.14159, "{default:'3.14'}"},
        {2.675, "{default:'2.67'}"}, // the double just below 2.675, printed in the C locale
        {-1e20, "{default:'-100000000000000000000.00'}"},
        {R"({"a": true, "b": null, "c": false})", "{a:1,b:0,c:0}"},
        {R"(  {"x": {"y": [1, {"z": "w"}, []]}, "n": -0.5e1}  )", "{n:-5,x:{y:[1,{z:'w'},[]]}}"},
        {"  hello  ", "{default:'  hello  '}"}, // the ends are looked at, not cut
        {"", "{default:''}"},
        {" \t\r\n ", "{default:' \t\r\n '}"},
        {"{", "{default:'{'}"},
        {"{abc}", "{default:'{abc}'}"}, // not an object after all: kept as a string
        {"[1,2", "{default:'[1,2'}"},
        {"[1,2]]", "{default:'[1,2]]'}"},
        {R"(a\tb\u00e9)", "{default:'a\tb\xC3\xA9'}"}, // the string wrap reads escapes
        {R"({"s": "caf\u00e9 \ud83d\ude00", "e": ""})", "{e:'',s:'caf\xC3\xA9 \xF0\x9F\x98\x80'}"},
        {R"({"i": 9007199254740993, "d": 1e400, "z": -0.0})", "{d:inf,i:9007199254740992,z:-0}"},
        {R"({"a": 1, "a": 2})", "{a:2}"},
        {R"({"k": [[1], {"m": [null]}]})", "{k:[[1],{m:[0]}]}"},
        {deep.c_str(), "{default:'" + deep + "'}"},
    };
    // Each mismatch names its input through test::Describe, so the failing one of the twenty cases
    // can be found.
    for (const Case &c : cases)
        EXPECT_EQ(Decode(c.text), c.tree) << test::Describe("json_decode", {c.text});
}

// Text that is neither JSON nor a JSON string once wrapped: -1, and nothing is made.
TEST_F(Function_Json, DecodeAnswersMinusOneForTextItCannotRead) {
    // Each text fails both as JSON and once wrapped in quotes: an unescaped quote, the bad escape
    // \q, a trailing backslash that escapes the closing quote, an unterminated string and a
    // missing colon.
    for (const char *text : {R"(say "hi")", R"({"a": "\q"})", "back\\", R"([1, "x])", R"({"a" 1, "b"})"}) {
        EXPECT_EQ(Decode(text), "-1") << text;
        // Both table counts stay at zero, so a refusal leaves no partly built map or list behind.
        EXPECT_EQ(DS_GetMapTable().Count(), 0) << text;
        EXPECT_EQ(DS_GetListTable().Count(), 0) << text;
    }
    EXPECT_EQ(Decode(Arg::Rows({{1, 2}})), "-1"); // an array is no text
}

// Each map takes its full set of buckets, so a text of very many objects is refused whole.
TEST_F(Function_Json, DecodeRefusesTextOfTooManyObjects) {
    // A JSON array of count empty objects, e.g. objects(3) is [{},{},{}].
    auto objects = [](int count) {
        std::string text = "[";
        for (int i = 0; i < count; ++i)
            text += i > 0 ? ",{}" : "{}";
        return text + "]";
    };
    // Console output is switched to quiet only for the oversized decode and back straight after.
    Console_SetQuiet(true);
    // kJsonMaxDecodedMaps objects plus the top map that holds them under default make one map more
    // than the limit.
    EXPECT_EQ(Decode(objects(kJsonMaxDecodedMaps).c_str()), "-1"); // with the one "default" goes in
    Console_SetQuiet(false);
    // Nothing survives the refusal, and a small text decodes normally afterwards, so the limit
    // leaves no state behind.
    EXPECT_EQ(DS_GetMapTable().Count(), 0);
    EXPECT_EQ(DS_GetListTable().Count(), 0);
    EXPECT_EQ(Decode(objects(3).c_str()), "{default:[{},{},{}]}");
}

// The top map takes its index first; nested maps and lists follow in member order.
TEST_F(Function_Json, DecodeNumbersStructuresFromTheTopDown) {
    // One map stays taken and a second is made and destroyed, leaving a free slot; json_decode's
    // top map must take that slot, with its nested maps after it.
    int32_t taken = NewMap();
    int32_t free0 = NewMap();
    DS_Destroy(DS_Kind::Map, free0); // the lowest free slot is reused first
    EXPECT_EQ(Call("json_decode", {R"({"a": {"b": {}}})"}).Real(), free0);
    EXPECT_EQ(DumpMap(free0), "{a:{b:{}}}");
    EXPECT_NE(taken, free0);
    // The kept map plus the three decoded ones (top, a and b) give the count of 4.
    EXPECT_EQ(DS_GetMapTable().Count(), 4);
}

// The text is json-c's default printing: spaced, doubles with 17 digits, slashes escaped.
TEST_F(Function_Json, EncodeWritesTheTreeAsJsonC) {
    // Each case builds its tree in a captureless lambda, which converts to a plain function
    // pointer, and hands back the top map's index as text that the loop reads back with std::stoi.
    struct Case {
        const char *name;
        std::string (*build)();
        const char *json;
    } cases[] = {
        {"empty", [] { return std::to_string(NewMap()); }, "{ }"},
        {"reals",
         [] {
             int32_t m = NewMap();
             Put(m, "a", 0.1);
             return std::to_string(m);
         },
         R"({ "a": 0.10000000000000001 })"},
        {"whole real",
         [] {
             int32_t m = NewMap();
             // The whole real 3 is written with .0, so it stays a JSON double.
             Put(m, "a", 3);
             return std::to_string(m);
         },
         R"({ "a": 3.0 })"},
        {"real keys are truncated",
         [] {
             int32_t m = NewMap();
             // The real key 2.7 becomes "2" and -2.7 becomes "-2": truncated toward zero, not
             // rounded.
             Put(m, 2.7, "x");
             return std::to_string(m);
         },
         R"({ "2": "x" })"},
        {"negative real key",
         [] {
             int32_t m = NewMap();
             Put(m, -2.7, "x");
             return std::to_string(m);
         },
         R"({ "-2": "x" })"},
        {"string escapes",
         [] {
             int32_t m = NewMap();
             // Slash, quote, backslash, newline and the control byte 0x01 each get their own
             // escape, as the expected text shows.
             Put(m, "s", "a/b\"c\\\n\x01");
             return std::to_string(m);
         },
         R"({ "s": "a\/b\"c\\\n\u0001" })"},
        {"nested list and map",
         [] {
             int32_t m = NewMap();
             int32_t list = NewList();
             int32_t inner = NewMap();
             Put(inner, "k", "v");
             Push(list, 1);
             Push(list, "two");
             // inner is stored with the map mark, so the encoder writes it as a nested object
             // rather than as the real.
             Push(list, inner, kDSMarkMap);
             Put(m, "l", list, kDSMarkList);
             return std::to_string(m);
         },
         R"({ "l": [ 1.0, "two", { "k": "v" } ] })"},
        {"marks that name nothing",
         [] {
             int32_t m = NewMap();
             // Index 99 with a map mark names no map; the encoder writes null for it rather than
             // failing.
             Put(m, "m", 99, kDSMarkMap);
             return std::to_string(m);
         },
         R"({ "m": null })"},
        {"missing list",
         [] {
             int32_t m = NewMap();
             Put(m, "l", 99, kDSMarkList);
             return std::to_string(m);
         },
         R"({ "l": null })"},
        {"array rows flattened",
         [] {
             int32_t m = NewMap();
             // The rows 1,2 and 3 come out as one flat list in row order.
             Put(m, "a", Arg::Rows({{1, 2}, {3}}));
             return std::to_string(m);
         },
         R"({ "a": [ 1.0, 2.0, 3.0 ] })"},
    };
    for (const Case &c : cases) {
        int32_t map = std::stoi(c.build());
        EXPECT_EQ(Encode(map), c.json) << c.name;
        // Freeing everything between cases lets each build start from an empty table.
        DS_FreeAll();
    }
}

TEST_F(Function_Json, EncodeAnswersEmptyWithoutAMap) {
    int32_t map = NewMap();
    Put(map, "a", 1);
    EXPECT_EQ(Encode(map), R"({ "a": 1.0 })");
    EXPECT_EQ(Call("json_encode", {map + 0.9}).Text(), R"({ "a": 1.0 })"); // truncated
    DS_Destroy(DS_Kind::Map, map);
    ErrorWatch errors;
    // A destroyed index, -1, an index far past the table and a string argument each answer an
    // empty string, not a real, and report nothing.
    for (const Arg &arg : {Arg(map), Arg(-1), Arg(1e10), Arg("0")}) {
        test::Value text = Call("json_encode", {arg});
        EXPECT_TRUE(text.IsString());
        EXPECT_EQ(text.Text(), "");
    }
    EXPECT_FALSE(errors.Any());
}

// A tree that holds itself would never end: the encoding stops with an error and answers "".
// A structure met twice on different branches is no loop.
TEST_F(Function_Json, EncodeStopsAtATreeThatHoldsItself) {
    // One ErrorWatch serves the four trees, cleared before each of the later ones.
    ErrorWatch errors;
    // A map holding itself through its own entry is the shortest loop.
    int32_t direct = NewMap();
    Put(direct, "self", direct, kDSMarkMap);
    EXPECT_EQ(Encode(direct), "");
    EXPECT_TRUE(errors.Reported("json_encode: the data contains itself"));
    EXPECT_FALSE(errors.Fatal());

    errors.Clear();
    // Here the loop is two steps long, from list to inner and back to list, reached from outer.
    int32_t outer = NewMap();
    int32_t list = NewList();
    int32_t inner = NewMap();
    Push(list, inner, kDSMarkMap);
    Put(inner, "back", list, kDSMarkList);
    Put(outer, "l", list, kDSMarkList);
    EXPECT_EQ(Encode(outer), "");
    EXPECT_TRUE(errors.Reported("json_encode: the data contains itself"));

    errors.Clear();
    ScriptValue array = Arg::Rows({{1, 2}}).Make();
    ScriptValue_SetElement(&array, &array, 1); // the array's second element is the array itself
    ScriptValue key = Arg("a").Make();
    int32_t holder = NewMap();
    DS_GetMapTable().Get(holder)->Add(key, array);
    EXPECT_EQ(Encode(holder), "");
    EXPECT_TRUE(errors.Reported("json_encode: the data contains itself"));
    DS_Destroy(DS_Kind::Map, holder);
    ScriptValue zero{};
    ScriptValue_SetElement(&array, &zero, 1); // breaks the loop so that the array can go
    // With the self-reference replaced by zero, only the test's own reference remains, so one free
    // releases the array.
    ASSERT_EQ(array.array->refcount, 1);
    ScriptValue_Free(&array);
    ScriptValue_Free(&key);

    errors.Clear();
    // shared is reached twice from the same list but never from inside itself, so it is written
    // twice and nothing is reported; loop detection must follow the current branch only, not every
    // structure already written.
    int32_t shared = NewMap();
    Put(shared, "k", 1);
    int32_t twice = NewList();
    Push(twice, shared, kDSMarkMap);
    Push(twice, shared, kDSMarkMap);
    int32_t top = NewMap();
    Put(top, "t", twice, kDSMarkList);
    EXPECT_EQ(Encode(top), R"({ "t": [ { "k": 1.0 }, { "k": 1.0 } ] })");
    EXPECT_FALSE(errors.Any());
}

TEST_F(Function_Json, EncodeRefusesTreesDeeperThanItsLimit) {
    ErrorWatch errors;
    // chain(depth) makes one map and depth minus 1 nested lists, so depth counts every level
    // including the top map: chain(1000) has 999 lists, hence 999 opening brackets.
    auto chain = [](int depth) { // a map, then lists one inside the other
        int32_t top = NewMap();
        int32_t list = NewList();
        Put(top, "l", list, kDSMarkList);
        for (int i = 2; i < depth; ++i) {
            int32_t next = NewList();
            Push(list, next, kDSMarkList);
            list = next;
        }
        return top;
    };
    std::string text = Encode(chain(1000));
    EXPECT_EQ(std::count(text.begin(), text.end(), '['), 999);
    EXPECT_FALSE(errors.Any());
    // One level more, 1001, passes the limit: the answer is empty and the depth error is reported.
    EXPECT_EQ(Encode(chain(1001)), "");
    EXPECT_TRUE(errors.Reported("json_encode: the data is nested too deeply"));
}

// What json_encode writes, json_decode reads back bit for bit.
TEST_F(Function_Json, NumbersAndStringsRoundTripExactly) {
    // The reals include negative zero, the smallest subnormal, the smallest normal, the largest
    // finite double, integers beyond 2^53, 1e21 and both infinities.
    const double reals[] = {0.1,
                            1.0 / 3,
                            -0.0,
                            3,
                            5e-324,
                            2.2250738585072014e-308,
                            1.7976931348623157e308,
                            123456789012345678.0,
                            1e21,
                            -2.5e-8,
                            9007199254740993.0,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
    // The strings include the empty string, every escape json_encode writes, control bytes,
    // multi-byte text, text that itself looks like JSON and a trailing backslash.
    const char *strings[] = {"",
                             "plain",
                             "quote \" backslash \\ slash / ",
                             "tab\tnewline\ncr\r",
                             "\x01\x1f\x7f",
                             "caf\xC3\xA9 \xF0\x9F\x98\x80",
                             R"({"looks": ["like", "json"]})",
                             "ends with a backslash\\"};
    int32_t map = NewMap();
    for (size_t i = 0; i < std::size(reals); ++i)
        Put(map, ("r" + std::to_string(i)).c_str(), reals[i]);
    for (size_t i = 0; i < std::size(strings); ++i)
        Put(map, ("s" + std::to_string(i)).c_str(), strings[i]);

    std::string text = Encode(map);
    // The encoded text goes straight back into json_decode, whose real answer is the decoded map's
    // index.
    auto back = static_cast<int32_t>(Call("json_decode", {text.c_str()}).Real());
    const CDS_Map *decoded = DS_GetMapTable().Get(back);
    ASSERT_NE(decoded, nullptr) << text;
    // find builds a string key, looks it up and frees the key at once; the entry pointer belongs
    // to the decoded map.
    auto find = [&](const std::string &key) {
        ScriptValue k = Arg(key.c_str()).Make();
        const DS_MapEntry *entry = decoded->Find(k);
        ScriptValue_Free(&k);
        return entry;
    };
    for (size_t i = 0; i < std::size(reals); ++i) {
        const DS_MapEntry *e = find("r" + std::to_string(i));
        ASSERT_NE(e, nullptr) << i;
        // Each value must come back as a real, not as a string.
        EXPECT_EQ(e->value.kind, kKindReal);
        // A bitwise comparison tells -0.0 from 0.0, which == would not.
        EXPECT_EQ(std::memcmp(&e->value.real, &reals[i], sizeof(double)), 0)
            << Number(reals[i]) << " in " << text;
    }
    for (size_t i = 0; i < std::size(strings); ++i) {
        const DS_MapEntry *e = find("s" + std::to_string(i));
        ASSERT_NE(e, nullptr) << i;
        EXPECT_STREQ(ScriptValue_Chars(e->value), strings[i]) << text;
    }
}

} // namespace
