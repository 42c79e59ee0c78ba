/*
 * Tests the text write and read builtins of every structure kind. The record form is hexadecimal
 * text: an id of four bytes, then counts and value records, with 32-bit numbers and reals written
 * low byte first. The helpers Hex, I32, F64 and the record builders rebuild those pieces so that
 * the expected texts can be spelled out. Maps use a separate form of colon- and comma-separated
 * entries. The tests cover golden texts, round trips, queue slots, the array depth limit,
 * self-holding arrays, malformed or non-string input that must change nothing, and the low-level
 * DS_ReadValue.
 */
#include "DS_TestSupport.h"

#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Text.h"

#include <cmath>

namespace {

// Record pieces as the hexadecimal text shows them.
std::string Hex(const void *bytes, size_t n) {
    // Two upper-case digits per byte, high nibble first, bytes in the order given.
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b = static_cast<const uint8_t *>(bytes)[i];
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string I32(uint32_t v) {
    // Bytes are taken by shifting, least significant first, so I32(2) is "02000000" on any host.
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return Hex(b, 4);
}

std::string F64(double d) {
    uint64_t bits;
    // memcpy gets the double's bit pattern without breaking aliasing rules; the bytes then go out
    // low first, as in I32.
    std::memcpy(&bits, &d, 8);
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(bits >> (8 * i));
    return Hex(b, 8);
}

std::string RealRecord(double d) {
    // A real record is the kind word 0 followed by the eight bytes of the double.
    return I32(0) + F64(d);
}

std::string StringRecord(const std::string &s) {
    // A string record is the kind word 1, the byte length, then the bytes themselves with no
    // terminator.
    return I32(1) + I32(static_cast<uint32_t>(s.size())) + Hex(s.data(), s.size());
}

// `depth` arrays, each of one row holding one item, around the real 0.
std::string NestedArrayRecord(int depth) {
    std::string out;
    // Each level is the kind word 2, one row and a row length of one, so depth 2 gives 2,1,1,2,1,1
    // before the real.
    for (int i = 0; i < depth; ++i)
        out += I32(2) + I32(1) + I32(1);
    return out + RealRecord(0);
}

class DS_Text : public DSTest {
protected:
    // A structure of the kind with a little of everything in it.
    int Filled(const std::string &kind) {
        // Only a grid takes creation arguments here: width and height of 2.
        int s = Index(("ds_" + kind + "_create").c_str(),
                      kind == "grid" ? std::initializer_list<Val>{2, 2} : std::initializer_list<Val>{});
        if (kind == "stack") {
            for (Val v : {Val(1), Val("two"), Val(-3.5)})
                Call("ds_stack_push", {s, v});
        } else if (kind == "queue") {
            for (Val v : {Val(1), Val("two"), Val(-3.5)})
                Call("ds_queue_enqueue", {s, v});
            // The dequeue leaves a spent slot at the front, so a written queue carries a head
            // above 0.
            Call("ds_queue_dequeue", {s});
        } else if (kind == "list") {
            // An empty string and a two-byte string check zero-length and non-ASCII string
            // records.
            for (Val v : {Val(1), Val(""), Val("\xC3\xA9")})
                Call("ds_list_add", {s, v});
        } else if (kind == "priority") {
            Call("ds_priority_add", {s, "low", 1});
            // Value 7 with a string priority, so that a priority record of string kind is written
            // too.
            Call("ds_priority_add", {s, 7, "high"});
        } else if (kind == "grid") {
            Call("ds_grid_set", {s, 0, 1, "cell"});
            Call("ds_grid_set", {s, 1, 0, 2.25});
        } else if (kind == "map") {
            Call("ds_map_add", {s, "a", 1});
            Call("ds_map_add", {s, 2, "b"});
        }
        return s;
    }

    std::string Write(const std::string &kind, int s) { return Text(("ds_" + kind + "_write").c_str(), {s}); }
    // The read's result is ignored; the tests judge a read only by what a later write produces.
    void Read(const std::string &kind, int s, const Val &text) {
        Call(("ds_" + kind + "_read").c_str(), {s, text});
    }
};

TEST_F(DS_Text, RecordFormsWriteTheirGoldenText) {
    int list = Index("ds_list_create");
    // An empty list is only its id and a size of 0.
    EXPECT_EQ(Write("list", list), "2D01000000000000");
    Call("ds_list_add", {list, "ab"});
    Call("ds_list_add", {list, 2});
    // Two items: "ab" as kind 1, length 2 and its two bytes, then the real 2.
    EXPECT_EQ(Write("list", list), "2D010000" + I32(2) +
                                       "0100000002000000"
                                       "6162" +
                                       RealRecord(2));

    int stack = Index("ds_stack_create");
    Call("ds_stack_push", {stack, 1});
    EXPECT_EQ(Write("stack", stack), "65000000"
                                     "01000000"
                                     "00000000"
                                     "000000000000F03F");

    // Every slot goes out: the dequeued one, the live one and the unused ones.
    int queue = Index("ds_queue_create");
    Call("ds_queue_enqueue", {queue, 1});
    Call("ds_queue_enqueue", {queue, "q"});
    Call("ds_queue_dequeue", {queue});
    std::string slots = RealRecord(0) + StringRecord("q");
    for (int i = 2; i < 16; ++i)
        slots += RealRecord(0);
    // The header is end 2, head 1 and capacity 16; then all sixteen slots follow, the first of
    // them reset to the real 0 by the dequeue.
    EXPECT_EQ(Write("queue", queue), "C9000000" + I32(2) + I32(1) + I32(16) + slots);

    int priority = Index("ds_priority_create");
    Call("ds_priority_add", {priority, "v", 5});
    // The size, then the priority record, then the value record.
    EXPECT_EQ(Write("priority", priority), "F5010000" + I32(1) + RealRecord(5) + StringRecord("v"));

    // Column by column.
    int grid = Index("ds_grid_create", {2, 2});
    Call("ds_grid_set", {grid, 1, 0, 1});
    Call("ds_grid_set", {grid, 0, 1, "a"});
    // Cells go out with x as the outer loop: (0,0), (0,1) = "a", (1,0) = 1, (1,1).
    EXPECT_EQ(Write("grid", grid), "59020000" + I32(2) + I32(2) + RealRecord(0) + StringRecord("a") +
                                       RealRecord(1) + RealRecord(0));
}

TEST_F(DS_Text, MarkedValuesAndArraysWriteTheirKindWord) {
    int list = Index("ds_list_create");
    Call("ds_list_add", {list, 0});
    Call("ds_list_mark_as_list", {list, 0});
    // A marked value writes only its kind word, mark bits included, with no payload.
    EXPECT_EQ(Write("list", list), "2D010000" + I32(1) + "00000040");

    // An array of two rows, [1] and ["s", 2], and a null array.
    Val array;
    array.v.kind = kKindArray;
    array.v.array = ScriptArray_Create(&array.v);
    ScriptArray *a = array.v.array;
    a->rows = MemoryManager::AllocArray<ScriptArrayRow>(2, __FILE__, __LINE__);
    a->rowCount = 2;
    // Each row is built from its length, a second field left at 0, and its item buffer.
    a->rows[0] = {1, 0, MemoryManager::AllocArray<ScriptValue>(1, __FILE__, __LINE__)};
    a->rows[0].items[0].real = 1;
    a->rows[1] = {2, 0, MemoryManager::AllocArray<ScriptValue>(2, __FILE__, __LINE__)};
    Val s("s");
    ScriptValue_Copy(&a->rows[1].items[0], &s.v);
    a->rows[1].items[1].real = 2;
    Val none;
    // A null array has the array kind but no ScriptArray; it writes as kind 2 with 0 rows.
    none.v.kind = kKindArray;
    int arrays = Index("ds_list_create");
    Call("ds_list_add", {arrays, array});
    Call("ds_list_add", {arrays, none});
    // The list has size 2; the first array has 2 rows, a row of one real 1 and a row holding "s"
    // and 2; the null array follows as kind 2 with 0 rows.
    std::string expected = "2D010000" + I32(2) + I32(2) + I32(2) + I32(1) + RealRecord(1) + I32(2) +
                           StringRecord("s") + RealRecord(2) + I32(2) + I32(0);
    EXPECT_EQ(Write("list", arrays), expected);

    // Read back: a new array with the same rows, owned by no one until it is used.
    int copy = Index("ds_list_create");
    // Reading builds a new ScriptArray rather than finding the one written, as the checks below
    // show.
    Read("list", copy, expected.c_str());
    const ScriptValue &item = DS_GetListTable().Get(copy)->Items()[0];
    ASSERT_EQ(item.kind, kKindArray);
    ASSERT_NE(item.array, a);
    ASSERT_EQ(item.array->rowCount, 2);
    EXPECT_EQ(item.array->rows[1].length, 2);
    EXPECT_STREQ(item.array->rows[1].items[0].string, "s");
    // Writing the read-back copy reproduces the text exactly, so every row and item survived.
    EXPECT_EQ(Write("list", copy), expected);
}

TEST_F(DS_Text, MapFormWritesItsGoldenText) {
    struct Case {
        Val key, value;
        const char *text;
    } cases[] = {
        {"a", 1, "1:61:3FF0"},
        {1, "x", "2:3FF0:78"},
        {"k", "v", "3:6B:76"},
        {0, 0, "0::"},
        {-0.0, 0.5, "0:80:3FE0"},
        {"", "\xC3\xA9", "3::C3A9"},
        {0.1, 2, "0:3FB999999999999A:40"},
    };
    // Each entry is a leading digit set by the kinds of key and value, a colon, the key's hex, a
    // colon and the value's hex; as the cases show, both zero and the empty string leave their
    // field empty.
    for (const Case &c : cases) {
        int map = Index("ds_map_create");
        EXPECT_EQ(Write("map", map), "");
        Call("ds_map_add", {map, c.key, c.value});
        EXPECT_EQ(Write("map", map), c.text);
        Call("ds_map_destroy", {map});
    }
    // One bucket keeps insertion order.
    int map = Index("ds_map_create", {1});
    Call("ds_map_add", {map, "a", 1});
    Call("ds_map_add", {map, 2, "b"});
    EXPECT_EQ(Write("map", map), "1:61:3FF0,2:40:62");
}

TEST_F(DS_Text, EveryKindReadsBackWhatItWrote) {
    // Each copy is filled before it is cleared and read, so a read that appended rather than
    // replaced would change the text; a grid's clear takes the value to fill its cells with.
    for (const char *kind : {"stack", "queue", "list", "priority", "grid", "map"}) {
        int source = Filled(kind);
        std::string text = Write(kind, source);
        int copy = Filled(kind);
        Call((std::string("ds_") + kind + "_clear").c_str(), std::string(kind) == "grid"
                                                                 ? std::initializer_list<Val>{copy, "old"}
                                                                 : std::initializer_list<Val>{copy});
        Read(kind, copy, text.c_str());
        EXPECT_EQ(Write(kind, copy), text) << kind;
    }
    // Contents, not only the text: the grid keeps its size and cells.
    int grid = Index("ds_grid_create", {1, 1});
    // Reading into a 1-by-1 grid resizes it to the 2-by-2 grid that was written.
    Read("grid", grid, Write("grid", Filled("grid")).c_str());
    EXPECT_EQ(Real("ds_grid_width", {grid}), 2);
    EXPECT_EQ(Text("ds_grid_get", {grid, 0, 1}), "cell");
    EXPECT_EQ(Real("ds_grid_get", {grid, 1, 0}), 2.25);
    int map = Index("ds_map_create");
    Read("map", map, Write("map", Filled("map")).c_str());
    EXPECT_EQ(Real("ds_map_find_value", {map, "a"}), 1);
    EXPECT_EQ(Text("ds_map_find_value", {map, 2}), "b");
}

TEST_F(DS_Text, QueueReadRestoresHeadEndAndCapacity) {
    int queue = Index("ds_queue_create");
    for (int i = 0; i < 20; ++i)
        Call("ds_queue_enqueue", {queue, i});
    for (int i = 0; i < 10; ++i)
        Call("ds_queue_dequeue", {queue});
    int copy = Index("ds_queue_create");
    // Twenty enqueues grew the buffer to 32, and a head of 10 stays below 17, so no compaction
    // ran; the read restores all three fields as written.
    Read("queue", copy, Write("queue", queue).c_str());
    const CDS_Queue *q = DS_GetQueueTable().Get(copy);
    EXPECT_EQ(q->HeadIndex(), 10);
    EXPECT_EQ(q->End(), 20);
    EXPECT_EQ(q->Capacity(), 32);
    for (int i = 10; i < 20; ++i)
        EXPECT_EQ(Real("ds_queue_dequeue", {copy}), i);

    // Slots outside head .. end hold nothing after a read, whatever the text put there.
    std::string text = "C9000000" + I32(2) + I32(1) + I32(3) + StringRecord("spent") + RealRecord(4) +
                       StringRecord("unused");
    Read("queue", copy, text.c_str());
    q = DS_GetQueueTable().Get(copy);
    // Slots 0 and 2 lie outside head..end, so the read leaves the real kind there rather than the
    // strings; only slot 1, the real 4, is live.
    EXPECT_EQ(q->Items()[0].kind, kKindReal);
    EXPECT_EQ(q->Items()[2].kind, kKindReal);
    EXPECT_EQ(Real("ds_queue_head", {copy}), 4);
    // End 2 is below capacity 3, so the enqueue fits in slot 2 and becomes the tail.
    Call("ds_queue_enqueue", {copy, 5});
    EXPECT_EQ(Real("ds_queue_tail", {copy}), 5);
}

// A marked value lost its index when written; read back it names nothing, so clearing the
// list that read it cannot destroy whatever structure happens to have index 0.
TEST_F(DS_Text, MarkedValuesReadBackWithoutPayloadOrMark) {
    int first = Index("ds_list_create");
    Call("ds_list_add", {first, "keep"});
    int reader = Index("ds_list_create");
    // One item whose kind word carries the mark but no payload.
    Read("list", reader, ("2D010000" + I32(1) + "00000040").c_str());
    ASSERT_EQ(Real("ds_list_size", {reader}), 1);
    const ScriptValue &item = DS_GetListTable().Get(reader)->Items()[0];
    EXPECT_EQ(item.kind, kKindReal);
    EXPECT_EQ(item.real, 0);
    Call("ds_list_destroy", {reader});
    // The first list survives the reader's destruction.
    EXPECT_EQ(Real("ds_exists", {first, 2}), 1);
}

TEST_F(DS_Text, ArraysNestDeepAsTheLimitAndNoDeeper) {
    int list = Index("ds_list_create");
    // Exactly kDSMaxArrayDepth levels read and write back unchanged; one level more is refused,
    // and the list stays empty.
    std::string deepest = "2D010000" + I32(1) + NestedArrayRecord(kDSMaxArrayDepth);
    Read("list", list, deepest.c_str());
    ASSERT_EQ(Real("ds_list_size", {list}), 1);
    EXPECT_EQ(Write("list", list), deepest);
    int other = Index("ds_list_create");
    Read("list", other, ("2D010000" + I32(1) + NestedArrayRecord(kDSMaxArrayDepth + 1)).c_str());
    EXPECT_EQ(Real("ds_list_size", {other}), 0);
}

// An array that holds itself is written once and then as an empty array.
TEST_F(DS_Text, ArrayHoldingItselfIsWrittenOnce) {
    Val array;
    array.v.kind = kKindArray;
    ScriptArray *a = ScriptArray_Create(&array.v);
    array.v.array = a;
    a->rows = MemoryManager::AllocArray<ScriptArrayRow>(1, __FILE__, __LINE__);
    a->rowCount = 1;
    a->rows[0] = {1, 0, MemoryManager::AllocArray<ScriptValue>(1, __FILE__, __LINE__)};
    a->rows[0].items[0].kind = kKindArray;
    // The array's only item holds the array itself, so the reference count is raised for that
    // extra holder.
    a->rows[0].items[0].array = a;
    ++a->refcount;
    int list = Index("ds_list_create");
    Call("ds_list_add", {list, array});
    // The array writes as one row of length one, whose item is the same array written as kind 2
    // with 0 rows.
    EXPECT_EQ(Write("list", list), "2D010000" + I32(1) + I32(2) + I32(1) + I32(1) + I32(2) + I32(0));
    // Break the cycle so that the array can be freed.
    a->rows[0].items[0] = ScriptValue{};
    --a->refcount;
}

// Each text is wrong in one way; reading it changes nothing.
TEST_F(DS_Text, MalformedTextsLeaveTheStructureAsItWas) {
    const std::string list = "2D010000";
    struct Case {
        const char *kind;
        std::string text;
        const char *what;
    } cases[] = {
        {"list", "", "no text"},
        {"list", "2D01", "id cut short"},
        {"list", "2E010000" + I32(0), "another id"},
        {"list", "65000000" + I32(0), "a stack's id"},
        {"list", list + I32(0xFFFFFFFF), "negative size"},
        {"list", list + I32(0x7FFFFFFF) + RealRecord(1), "size beyond the data"},
        {"list", list + I32(2) + RealRecord(1), "second item missing"},
        {"list", list + I32(1) + I32(0) + I32(0), "real cut short"},
        {"list", list + I32(1) + I32(1) + I32(0xFFFFFFFF), "negative string length"},
        {"list", list + I32(1) + I32(1) + I32(16) + "6162", "string beyond the data"},
        {"list", list + I32(1) + I32(7), "no such kind"},
        {"list", list + I32(1) + I32(0x40000003), "no such kind, marked"},
        {"list", list + I32(1) + I32(2) + I32(0xFFFFFFFF), "negative row count"},
        {"list", list + I32(1) + I32(2) + I32(0x7FFFFFFF), "row count beyond the data"},
        {"list", list + I32(1) + I32(2) + I32(1) + I32(0x40000000) + RealRecord(1), "row beyond the data"},
        {"list", list + I32(1) + I32(2) + I32(1) + I32(2) + RealRecord(1), "row's second item missing"},
        {"stack", "65000000" + I32(2) + RealRecord(1), "second item missing"},
        {"stack", "65000000" + I32(0xFFFFFFF0), "negative size"},
        {"queue",
         "C9000000" + I32(2) + I32(3) + I32(4) + RealRecord(0) + RealRecord(0) + RealRecord(0) +
             RealRecord(0),
         "head past end"},
        {"queue", "C9000000" + I32(3) + I32(0) + I32(2) + RealRecord(0) + RealRecord(0), "end past capacity"},
        {"queue", "C9000000" + I32(1) + I32(0xFFFFFFFF) + I32(1) + RealRecord(0), "negative head"},
        {"queue", "C9000000" + I32(0) + I32(0) + I32(0x10000000), "capacity beyond the data"},
        {"priority", "F5010000" + I32(1) + RealRecord(1), "values missing"},
        {"priority", "F5010000" + I32(0x40000000) + RealRecord(1) + RealRecord(1), "size beyond the data"},
        {"grid", "59020000" + I32(0x10000) + I32(0x10000), "cells overflow 32 bits"},
        {"grid", "59020000" + I32(0x7FFFFFFF) + I32(0x7FFFFFFF), "cells overflow 64-bit bytes"},
        {"grid", "59020000" + I32(0xFFFFFFFF) + I32(1), "negative width"},
        {"grid", "59020000" + I32(1) + I32(0xFFFFFFFF), "negative height"},
        {"grid", "59020000" + I32(0x7FFFFFFF) + I32(0), "columns without cells"},
        {"grid", "59020000" + I32(2) + I32(1) + RealRecord(1), "second column missing"},
        {"map", "4:61:3FF0", "no such type"},
        {"map", "1-61:3FF0", "no separator after the type"},
        {"map", "1:6:3FF0", "odd digits"},
        {"map", "1:61:3ff0", "lower-case digits"},
        {"map", "1:6G:3FF0", "not a digit"},
        {"map", "1:61", "no value"},
        {"map", "1:61,3FF0", "key ended by a comma"},
        {"map", "1:61:3FF0:", "value ended by a colon"},
        {"map", "0:3FF000000000000000:", "real longer than 8 bytes"},
        {"map", "1:61:3FF0,,", "empty entry"},
        {"map", ",", "nothing but a comma"},
        {"map", "1:61:3FF0,1:62", "second entry cut short"},
    };
    // Each case reads into a freshly filled structure and compares the text written before and
    // after; the check after the loop shows that no malformed text reported an error either.
    for (const Case &c : cases) {
        int s = Filled(c.kind);
        std::string before = Write(c.kind, s);
        Read(c.kind, s, c.text.c_str());
        EXPECT_EQ(Write(c.kind, s), before) << c.kind << ": " << c.what;
        Call((std::string("ds_") + c.kind + "_destroy").c_str(), {s});
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(DS_Text, ReadersTakeOnlyStrings) {
    for (const char *kind : {"stack", "queue", "list", "priority", "grid", "map"}) {
        int s = Filled(kind);
        std::string before = Write(kind, s);
        // A real argument in place of the text is ignored.
        Read(kind, s, 301);
        EXPECT_EQ(Write(kind, s), before) << kind;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(DS_Text, RecordTextsDecodeEitherCaseAndIgnoreWhatFollows) {
    int list = Index("ds_list_create");
    // Record texts accept lower-case and mixed-case digits, unlike the map form, and the trailing
    // bytes after the last item are never read.
    std::string text = "2d010000"
                       "01000000"
                       "01000000"
                       "02000000"
                       "6a6B"
                       "FFFF";
    Read("list", list, text.c_str());
    EXPECT_EQ(Text("ds_list_find_value", {list, 0}), "jk");
}

TEST_F(DS_Text, MapReadEmptiesTheMapAndKeepsTheFirstOfARepeatedKey) {
    int inner = Index("ds_map_create");
    int map = Index("ds_map_create");
    Call("ds_map_add", {map, "old", 1});
    Call("ds_map_add_map", {map, "nested", inner});
    // The read empties "old" and "nested" first; the repeated key "a" keeps its first value 1, and
    // the trailing comma is accepted.
    Read("map", map, "1:61:3FF0,1:61:4000,");
    EXPECT_EQ(Real("ds_map_size", {map}), 1);
    EXPECT_EQ(Real("ds_map_find_value", {map, "a"}), 1);
    // Emptying the outer map leaves the inner map alive.
    EXPECT_EQ(Real("ds_exists", {inner, 1}), 1); // emptied without following marks
    Read("map", map, "");
    EXPECT_EQ(Real("ds_map_size", {map}), 0);
    Read("map", map, "3:6B00:76"); // a zero byte ends the key
    EXPECT_EQ(Text("ds_map_find_value", {map, "k"}), "v");
}

TEST(DS_ReadValue, RefusesARecordAndLeavesNothingBehind) {
    CStream stream;
    // An array of two rows whose first row holds "kept" and whose second row claims one item but
    // has none.
    stream.FromHexString(("02000000" + I32(2) + I32(1) + StringRecord("kept") + I32(1)).c_str());
    ScriptValue v;
    // After the failed read, v is left a real with no array pointer.
    EXPECT_FALSE(DS_ReadValue(stream, v));
    EXPECT_EQ(v.kind, kKindReal);
    EXPECT_EQ(v.array, nullptr);
}

} // namespace
