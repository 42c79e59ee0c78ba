/*
 * Tests ScriptValue, the interpreter's value that holds a real, a string or a two-dimensional
 * array, along with the helpers that copy, index, grow, free and print it. A packed array index
 * splits into a row and a column by truncating division by the row stride of 32000, so 32001 is
 * row 1, column 1. Arrays are reference counted and remember one owning slot: Copy shares an
 * array, Assign clones its top level, and a write through a slot that does not own a shared array
 * goes to a copy of its own. Failed indexing records its row, column and sizes in the global
 * IndexFailure.
 */
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Error.h"
#include "Files/Run/Run_Pending.h"
#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

namespace {

// Writes reals into a slot at packed indices, making it an array.
struct Element {
    int32_t index;
    double value;
};

// Each element goes through ScriptValue_SetElement, so the first one turns the slot into an array
// owned by that slot.
void FillArray(ScriptValue *slot, std::initializer_list<Element> elements) {
    for (const Element &e : elements) {
        ScriptValue v = ScriptValue_MakeReal(e.value);
        ScriptValue_SetElement(slot, &v, e.index);
    }
}

std::string Text(const ScriptValue &v) {
    return ScriptValue_Text(v);
}

// Reads the array storage directly with no bounds check, so callers pass only positions the test
// has filled.
const ScriptValue &Item(const ScriptValue &v, int row, int column) {
    return v.array->rows[row].items[column];
}

// Every test must give back every block it took.
class ScriptValueTest : public ::testing::Test {
protected:
    void SetUp() override { m_blocks = MemoryManager::BlocksInUse(); }
    void TearDown() override { EXPECT_EQ(MemoryManager::BlocksInUse(), m_blocks) << "blocks leaked"; }

private:
    uint32_t m_blocks = 0;
};

using ScriptValue_Copy_Test = ScriptValueTest;

// Copying a string over a string keeps the slot's block when the new text fits, so the pointer is
// unchanged for "short". A longer text gets a block of at least its length plus the terminator. A
// string-kind source with a null pointer leaves the slot a string whose pointer is null.
TEST_F(ScriptValue_Copy_Test, ReusesALargeEnoughStringBlockAndReplacesASmallOne) {
    ScriptValue slot = ScriptValue_MakeString("a longer text than the next");
    char *block = slot.string;
    ScriptValue shorter = ScriptValue_MakeString("short");
    ScriptValue_Copy(&slot, &shorter);
    EXPECT_EQ(slot.string, block);
    EXPECT_STREQ(slot.string, "short");

    ScriptValue longer = ScriptValue_MakeString("this one is longer than the block we have");
    ScriptValue_Copy(&slot, &longer);
    EXPECT_STREQ(slot.string, "this one is longer than the block we have");
    EXPECT_GE(MemoryManager::GetSize(slot.string), std::strlen(slot.string) + 1);

    ScriptValue nullString;
    nullString.kind = kKindString;
    ScriptValue_Copy(&slot, &nullString);
    EXPECT_EQ(slot.string, nullptr);
    EXPECT_EQ(slot.kind, kKindString);

    ScriptValue_Free(&shorter);
    ScriptValue_Free(&longer);
}

// The flag bit set above the kind in the source ends up in the slot's kind. The slot's string
// block is released when the slot becomes a real.
TEST_F(ScriptValue_Copy_Test, RealOverAStringReleasesTheBlockAndFlagsTravel) {
    ScriptValue slot = ScriptValue_MakeString("gone");
    ScriptValue marked = ScriptValue_MakeReal(4.0);
    marked.kind = 0x01000000u | kKindReal;
    ScriptValue_Copy(&slot, &marked);
    EXPECT_EQ(slot.kind, 0x01000000u);
    EXPECT_EQ(slot.string, nullptr);
    EXPECT_EQ(slot.real, 4.0);
}

// Copy shares the array and raises its refcount to 2. Freeing the owning slot resets that slot to
// a real with a null array, lowers the count to 1 and clears the owner, so the array lives on,
// ownerless, for b.
TEST_F(ScriptValue_Copy_Test, SharesArraysAndFreeingTheOwnerKeepsThemForOthers) {
    ScriptValue a;
    FillArray(&a, {{0, 1}});
    ASSERT_EQ(a.array->owner, &a);

    ScriptValue b;
    ScriptValue_Copy(&b, &a);
    EXPECT_EQ(b.array, a.array);
    EXPECT_EQ(a.array->refcount, 2);

    ScriptValue_Free(&a);
    EXPECT_EQ(a.kind, kKindReal);
    EXPECT_EQ(a.array, nullptr);
    EXPECT_EQ(b.array->refcount, 1);
    EXPECT_EQ(b.array->owner, nullptr);
    EXPECT_EQ(Item(b, 0, 0).real, 1.0);
    ScriptValue_Free(&b);
}

using ScriptValue_Assign_Test = ScriptValueTest;

// Assign gives copy its own top-level array, owned by copy, duplicates the strings in it and
// shares the nested arrays. Inner's count of 3 is therefore inner itself, outer's element and
// copy's element. Freeing copy and outer brings it back to 1.
TEST_F(ScriptValue_Assign_Test, DeepCopiesOneLevelAndLeavesTheSourceCount) {
    ScriptValue inner;
    ScriptValue word = ScriptValue_MakeString("x");
    ScriptValue_SetElement(&inner, &word, 0);
    ScriptValue outer;
    ScriptValue_SetElement(&outer, &inner, 1);
    ScriptValue_SetElement(&outer, &word, 0);

    ScriptValue copy;
    ScriptValue_Assign(&copy, &outer);
    EXPECT_NE(copy.array, outer.array);
    EXPECT_EQ(copy.array->owner, &copy);
    EXPECT_EQ(outer.array->refcount, 1);
    EXPECT_NE(Item(copy, 0, 0).string, Item(outer, 0, 0).string); // strings duplicated
    EXPECT_EQ(Item(copy, 0, 1).array, inner.array);               // nested arrays shared
    EXPECT_EQ(inner.array->refcount, 3);

    ScriptValue_Free(&copy);
    ScriptValue_Free(&outer);
    EXPECT_EQ(inner.array->refcount, 1);
    ScriptValue_Free(&inner);
    ScriptValue_Free(&word);
}

using ScriptValue_GetElement_Test = ScriptValueTest;

// With truncating division by 32000: 5 is row 0, column 5, past the row's length of 3. 32000 is
// row 1, column 0, and since row 1 is missing, rowLength reads -1. -5 truncates to row 0, column
// -5. -32001 is row -1, column -1. Each failure returns false, releases the string already in out
// and leaves out a real 0.
TEST_F(ScriptValue_GetElement_Test, OutOfRangeFillsIndexFailureAndYieldsRealZero) {
    ScriptValue a;
    FillArray(&a, {{0, 1}, {1, 2}, {2, 3}});
    struct Case {
        int32_t index;
        int32_t row, column, rowLength;
    } cases[] = {
        {5, 0, 5, 3},         // past the end of row 0
        {32000, 1, 0, -1},    // a row that does not exist
        {-5, 0, -5, 3},       // truncating split: row 0, negative column
        {-32001, -1, -1, -1}, // negative row
    };
    for (const Case &c : cases) {
        // IndexFailure is global, so it is cleared before each case to tie the checked fields to
        // this call.
        IndexFailure = {};
        ScriptValue out = ScriptValue_MakeString("replaced");
        EXPECT_FALSE(ScriptValue_GetElement(&out, &a, c.index)) << c.index;
        EXPECT_EQ(out.kind, kKindReal);
        EXPECT_EQ(out.string, nullptr);
        EXPECT_EQ(out.real, 0.0);
        EXPECT_EQ(IndexFailure.flag, 1);
        EXPECT_EQ(IndexFailure.row, c.row) << c.index;
        EXPECT_EQ(IndexFailure.column, c.column) << c.index;
        EXPECT_EQ(IndexFailure.rowCount, 1);
        EXPECT_EQ(IndexFailure.rowLength, c.rowLength) << c.index;
    }
    ScriptValue out;
    EXPECT_TRUE(ScriptValue_GetElement(&out, &a, 2));
    EXPECT_EQ(out.real, 3.0);
    ScriptValue_Free(&a);
}

// Once the owner is freed, the array has no owner. Reading it whole through b makes b the owner,
// and the result shares that same array.
TEST_F(ScriptValue_GetElement_Test, TheReaderOfAnOwnerlessArrayBecomesItsOwner) {
    ScriptValue a;
    FillArray(&a, {{0, 1}});
    ScriptValue b;
    ScriptValue_Copy(&b, &a);
    ScriptValue_Free(&a);
    ASSERT_EQ(b.array->owner, nullptr);

    ScriptValue whole;
    EXPECT_TRUE(ScriptValue_GetElement(&whole, &b, kWholeValue));
    EXPECT_EQ(b.array->owner, &b);
    EXPECT_EQ(whole.array, b.array);
    ScriptValue_Free(&whole);
    ScriptValue_Free(&b);
}

// kWholeValue on a non-array is an ordinary read. Any other index calls the error hook with the
// message, yet the call still returns true and gives the whole value. The lambda captures nothing,
// so it records the message in a static string.
TEST_F(ScriptValue_GetElement_Test, IndexingANonArrayRaisesTheHookAndYieldsTheWholeValue) {
    static std::string raised;
    raised.clear();
    ScriptValue_SetErrorHook([](const char *message) { raised = message; });
    ScriptValue text = ScriptValue_MakeString("abc");
    ScriptValue out;
    EXPECT_TRUE(ScriptValue_GetElement(&out, &text, kWholeValue));
    EXPECT_EQ(raised, "");
    EXPECT_TRUE(ScriptValue_GetElement(&out, &text, 3));
    EXPECT_EQ(raised, "trying to index variable that is not an array");
    EXPECT_STREQ(out.string, "abc");
    ScriptValue_SetErrorHook(nullptr);
    ScriptValue_Free(&out);
    ScriptValue_Free(&text);
}

// The default hook is the interpreter's error: while the debugger evaluates code it only sets
// the error flag; otherwise the report is fatal and the process ends.
TEST(ScriptValue_GetElement, DefaultHookIsTheInterpretersError) {
    // The checks on GameQuitting and Run_NewRoom show that nothing beyond the flag changed, and
    // out still receives the real. The flag is cleared again so later tests start clean.
    Code_ErrorFlag = 0;
    VM_CaptureErrors = true;
    ScriptValue real = ScriptValue_MakeReal(2);
    ScriptValue out;
    EXPECT_TRUE(ScriptValue_GetElement(&out, &real, 1));
    VM_CaptureErrors = false;
    EXPECT_EQ(Code_ErrorFlag, 1);
    EXPECT_EQ(GameQuitting, 0);
    EXPECT_EQ(Run_NewRoom, kRoomNone);
    EXPECT_EQ(out.real, 2.0);
    Code_ErrorFlag = 0;

    // The threadsafe style runs the death test in a freshly started copy of the test binary.
    // There, with console output silenced, the uncaptured error ends the process with exit code
    // 255.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Console_SetQuiet(true);
            ScriptValue_GetElement(&out, &real, 1);
        },
        ::testing::ExitedWithCode(255), "");
}

using ScriptValue_SetElement_Test = ScriptValueTest;

// Index 32001 is row 1, column 1. The slot's string is released and the slot becomes an array it
// owns. Row 0 is created empty with null items, and row 1 is padded so column 0 reads real 0 ahead
// of the stored 7.
TEST_F(ScriptValue_SetElement_Test, Index32001MakesTwoRows) {
    ScriptValue slot = ScriptValue_MakeString("was a string");
    ScriptValue seven = ScriptValue_MakeReal(7);
    ScriptValue_SetElement(&slot, &seven, 32001);
    ASSERT_EQ(slot.kind, kKindArray);
    ASSERT_EQ(slot.array->rowCount, 2);
    EXPECT_EQ(slot.array->rows[0].length, 0);
    EXPECT_EQ(slot.array->rows[0].items, nullptr);
    ASSERT_EQ(slot.array->rows[1].length, 2);
    EXPECT_EQ(Item(slot, 1, 0).kind, kKindReal);
    EXPECT_EQ(Item(slot, 1, 0).real, 0.0);
    EXPECT_EQ(Item(slot, 1, 1).real, 7.0);
    EXPECT_EQ(slot.array->owner, &slot);
    ScriptValue_Free(&slot);
}

TEST_F(ScriptValue_SetElement_Test, CopiesOnWriteUnlessTheSlotOwnsTheArray) {
    ScriptValue owner;
    FillArray(&owner, {{0, 1}});
    ScriptValue holder;
    ScriptValue_Copy(&holder, &owner);
    ScriptArray *shared = owner.array;

    // The holder does not own the shared array: its write goes to a copy of its own.
    ScriptValue two = ScriptValue_MakeReal(2);
    // The original keeps its 1, and its count falls back to 1 because holder's reference moved to
    // the copy.
    ScriptValue_SetElement(&holder, &two, 0);
    EXPECT_NE(holder.array, shared);
    EXPECT_EQ(holder.array->owner, &holder);
    EXPECT_EQ(Item(owner, 0, 0).real, 1.0);
    EXPECT_EQ(shared->refcount, 1);

    // The owner writes in place even while the array is shared.
    ScriptValue again;
    // again shares the owner's array, so it reads the 3 written below.
    ScriptValue_Copy(&again, &owner);
    ScriptValue three = ScriptValue_MakeReal(3);
    ScriptValue_SetElement(&owner, &three, 0);
    EXPECT_EQ(owner.array, shared);
    EXPECT_EQ(Item(again, 0, 0).real, 3.0);

    ScriptValue_Free(&again);
    ScriptValue_Free(&holder);
    ScriptValue_Free(&owner);
}

TEST_F(ScriptValue_SetElement_Test, NegativeIndexStoresNothingAndWholeIndexReplaces) {
    ScriptValue slot;
    ScriptValue v = ScriptValue_MakeReal(9);
    IndexFailure = {};
    // -32001 is row -1, column -1. Nothing is stored, yet the slot still becomes an array with no
    // rows.
    ScriptValue_SetElement(&slot, &v, -32001);
    EXPECT_EQ(slot.kind, kKindArray);
    EXPECT_EQ(slot.array->rowCount, 0);
    EXPECT_EQ(IndexFailure.flag, 1);
    EXPECT_EQ(IndexFailure.row, -1);

    // Row 0 with a negative column: the rows grow to hold row 0 before the column is refused.
    IndexFailure = {};
    ScriptValue_SetElement(&slot, &v, -5);
    ASSERT_EQ(slot.array->rowCount, 1);
    EXPECT_EQ(slot.array->rows[0].length, 0);
    EXPECT_EQ(IndexFailure.flag, 1);
    EXPECT_EQ(IndexFailure.row, 0);
    EXPECT_EQ(IndexFailure.column, -5);
    EXPECT_EQ(IndexFailure.rowCount, 1);
    EXPECT_EQ(IndexFailure.rowLength, 0);

    // kWholeValue replaces the slot outright: its array is released and it takes its own duplicate
    // of the string, hence a pointer different from text's.
    ScriptValue text = ScriptValue_MakeString("whole");
    ScriptValue_SetElement(&slot, &text, kWholeValue);
    EXPECT_EQ(slot.kind, kKindString);
    EXPECT_STREQ(slot.string, "whole");
    EXPECT_NE(slot.string, text.string);
    ScriptValue_Free(&text);
    ScriptValue_Free(&slot);
}

using ScriptValue_GetElementForWrite_Test = ScriptValueTest;

// Unlike ScriptValue_SetElement, this call clones a shared array before handing out the element,
// even when the slot owns it. 32002 is row 1, column 2, so the clone grows a second row padded
// with real 0. The old array keeps its single row, holds only holder's reference and has no owner.
TEST_F(ScriptValue_GetElementForWrite_Test, ClonesASharedArrayEvenForItsOwner) {
    ScriptValue owner;
    FillArray(&owner, {{0, 1}});
    ScriptValue holder;
    ScriptValue_Copy(&holder, &owner);
    ScriptArray *shared = owner.array;

    ScriptValue *item = ScriptValue_GetElementForWrite(&owner, 32002);
    ASSERT_NE(item, nullptr);
    item->real = 5.0;
    EXPECT_NE(owner.array, shared);
    EXPECT_EQ(owner.array->owner, &owner);
    EXPECT_EQ(Item(owner, 1, 2).real, 5.0);
    EXPECT_EQ(Item(owner, 0, 0).real, 1.0);
    EXPECT_EQ(shared->rowCount, 1);
    EXPECT_EQ(shared->refcount, 1);
    EXPECT_EQ(shared->owner, nullptr); // the old owner holds the clone now

    IndexFailure = {};
    // -1 - 32000 is -32001, which is row -1. The call returns null without setting IndexFailure's
    // flag, whereas ScriptValue_GetElement and ScriptValue_SetElement set it for the same index.
    EXPECT_EQ(ScriptValue_GetElementForWrite(&owner, -1 - kArrayRowStride), nullptr);
    EXPECT_EQ(IndexFailure.flag, 0);

    // On a real, the call first turns the slot into an array it owns. Column -5 is refused with
    // null, though row 0 has already grown, and a later index 0 then appends one element.
    ScriptValue real = ScriptValue_MakeReal(3);
    EXPECT_EQ(ScriptValue_GetElementForWrite(&real, -5), nullptr);
    ASSERT_EQ(real.kind, kKindArray);
    EXPECT_EQ(real.array->owner, &real);
    EXPECT_EQ(real.array->rowCount, 1); // row 0 grows even though column -5 is refused
    ASSERT_NE(ScriptValue_GetElementForWrite(&real, 0), nullptr);
    EXPECT_EQ(real.array->rows[0].length, 1);

    ScriptValue_Free(&real);
    ScriptValue_Free(&holder);
    ScriptValue_Free(&owner);
}

using ScriptArray_GrowTo_Test = ScriptValueTest;

// Appends run inline while a row has room: whatever made the row (a loader's exact block with
// the capacity left 0, a clone, earlier growth), the room it claims must be in its block, new
// elements must read real 0 and the elements before must stay.
TEST_F(ScriptArray_GrowTo_Test, AppendsStayInsideTheBlockWhateverMadeTheRow) {
    enum class Made { Loader, Clone, Grown };
    for (Made made : {Made::Loader, Made::Clone, Made::Grown}) {
        SCOPED_TRACE(static_cast<int>(made));
        ScriptValue slot;
        if (made == Made::Loader) {
            ScriptArray *a = ScriptArray_Create(&slot);
            a->rows = MemoryManager::AllocArray<ScriptArrayRow>(1, __FILE__, __LINE__);
            a->rowCount = 1;
            a->rows[0].items = MemoryManager::AllocArray<ScriptValue>(3, __FILE__, __LINE__);
            a->rows[0].length = 3;
            for (int i = 0; i < 3; ++i)
                a->rows[0].items[i].real = i;
            ScriptValue_SetArray(slot, a);
        } else {
            FillArray(&slot, {{0, 0}, {1, 1}, {2, 2}});
        }
        ScriptValue other;
        if (made == Made::Clone) {
            ScriptValue_Assign(&other, &slot);
            // Assign left the clone in other. The swap makes slot hold the clone and other the
            // original, and both owner pointers are set again because swapping moved the arrays
            // without updating them.
            std::swap(slot.array, other.array);
            slot.array->owner = &slot;
            other.array->owner = &other;
        }
        ScriptArray *a = slot.array;
        // Index i equals the current length, so each call appends exactly one element, taking the
        // row from length 3 to 70.
        for (int32_t i = 3; i < 70; ++i) {
            ScriptValue *item = ScriptArray_GrowTo(a, i);
            ASSERT_NE(item, nullptr);
            ASSERT_EQ(item->kind, kKindReal);
            ASSERT_EQ(item->real, 0.0);
            item->real = i;
            const ScriptArrayRow &row = a->rows[0];
            ASSERT_EQ(row.length, i + 1);
            ASSERT_LE(size_t(row.capacity) * sizeof(ScriptValue), MemoryManager::GetSize(row.items));
        }
        // In range: the same element, nothing grown.
        EXPECT_EQ(ScriptArray_GrowTo(a, 5), &a->rows[0].items[5]);
        EXPECT_EQ(a->rows[0].length, 70);
        // Past the end by more than one: the gap reads real 0.
        ASSERT_NE(ScriptArray_GrowTo(a, 75), nullptr);
        for (int32_t i = 0; i < 76; ++i)
            ASSERT_EQ(a->rows[0].items[i].real, i < 70 ? double(i) : 0.0);
        EXPECT_EQ(ScriptArray_GrowTo(a, -1), nullptr);
        ScriptValue_Free(&other);
        ScriptValue_Free(&slot);
    }
}

using ScriptValue_Free_Test = ScriptValueTest;

// Each round stores chain as element 0 of a new array and makes chain share that array; freeing
// outer leaves chain as the only holder. After 200000 rounds, freeing chain has to release 200000
// nested arrays, and the fixture checks that every block came back.
TEST_F(ScriptValue_Free_Test, ReleasesALongChainOfNestedArrays) {
    ScriptValue chain;
    for (int i = 0; i < 200000; ++i) {
        ScriptValue outer;
        ScriptValue_SetElement(&outer, &chain, 0);
        ScriptValue_Copy(&chain, &outer);
        ScriptValue_Free(&outer);
    }
    ScriptValue_Free(&chain);
}

// 3 and -2147483648 print without decimals, while 1e10, also whole, prints two. Negative zero
// prints "0". A null string prints nothing, a null array prints its braces around two spaces, and
// a value whose kind word is 0x02000000 prints nothing.
TEST(ScriptValue_ToString, RealsStringsAndArrays) {
    ScriptValue marked = ScriptValue_MakeReal(1);
    marked.kind = 0x02000000u;
    ScriptValue nullString;
    nullString.kind = kKindString;
    ScriptValue nullArray;
    nullArray.kind = kKindArray;
    struct Case {
        ScriptValue value;
        const char *text;
    } cases[] = {
        {ScriptValue_MakeReal(3), "3"},
        {ScriptValue_MakeReal(2.5), "2.50"},
        {ScriptValue_MakeReal(-0.5), "-0.50"},
        {ScriptValue_MakeReal(-0.0), "0"},
        {ScriptValue_MakeReal(2.675), "2.67"}, // the double just below 2.675
        {ScriptValue_MakeReal(-2147483648.0), "-2147483648"},
        {ScriptValue_MakeReal(1e10), "10000000000.00"},
        {ScriptValue_MakeReal(std::nan("")), "NaN"},
        {ScriptValue_MakeReal(std::numeric_limits<double>::infinity()), "inf"},
        {nullString, ""},
        {nullArray, "{  }"},
        {marked, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Text(c.value), c.text);

    // A real's text holds at most 255 characters: the first ones of its "%.2f" text.
    std::string huge = Text(ScriptValue_MakeReal(-1e300));
    EXPECT_EQ(huge.size(), 255u);
    EXPECT_EQ(huge.substr(0, 5), "-1000");
    EXPECT_EQ(Text(ScriptValue_MakeReal(0x1p800)).size(), 244u); // 241 digits, the point and two decimals
}

// Elements within a row are joined by commas, but rows follow one another directly: row 0 prints
// "1,2" and row 1 prints "3,4", giving "1,23,4".
TEST(ScriptValue_ToString, ArraysRowAfterRowWithoutSeparatorBetweenRows) {
    ScriptValue a;
    FillArray(&a, {{0, 1}, {1, 2}, {32000, 3}, {32001, 4}});
    EXPECT_EQ(Text(a), "{ 1,23,4 }");

    ScriptValue word;
    ScriptValue literal;
    literal.kind = kKindString;
    literal.string = const_cast<char *>("hi");
    ScriptValue_Copy(&word, &literal);
    ScriptValue_SetElement(&a, &word, 2);
    // The nested reference to the array itself prints as "{ ... }".
    ScriptValue_SetElement(&a, &a, 3); // an array inside itself
    EXPECT_EQ(Text(a), "{ 1,2,hi,{ ... }3,4 }");
    ScriptValue zero = ScriptValue_MakeReal(0);
    ScriptValue_SetElement(&a, &zero, 3); // break the cycle so that the array can go
    ScriptValue_Free(&word);
    ScriptValue_Free(&a);
}

// setlocale returns null for a locale that is not installed, so the first one that exists is used.
// The C locale is restored before the check, so a failure cannot leave a comma-decimal locale for
// later tests.
TEST(ScriptValue_ToString, IgnoresTheNumericLocale) {
    const char *names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    const char *set = nullptr;
    for (const char *name : names)
        if ((set = std::setlocale(LC_NUMERIC, name)) != nullptr)
            break;
    if (set == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    std::string text = Text(ScriptValue_MakeReal(2.5));
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(text, "2.50");
}

// The caller owns the buffer and frees start through MemoryManager. The cursor ends on the
// terminator, at start + 5 after "abcde", so the next append overwrites that terminator.
TEST(Code_AppendText, GrowsToTwiceOrToWhatIsNeeded) {
    char *start = nullptr;
    char *cursor = nullptr;
    size_t capacity = 0;
    Code_AppendText(&cursor, &start, &capacity, "abc");
    EXPECT_EQ(capacity, 5u); // used 1 + 3 + 1
    Code_AppendText(&cursor, &start, &capacity, "d");
    EXPECT_EQ(capacity, 5u); // exactly fits
    Code_AppendText(&cursor, &start, &capacity, "e");
    EXPECT_EQ(capacity, 10u); // twice the old
    EXPECT_STREQ(start, "abcde");
    EXPECT_EQ(cursor, start + 5);
    MemoryManager::Free(start);
}

// ArgumentSlots is global. Clearing it frees the string in slot 0 and the array in slot 15 and
// leaves slot 15 a real, and the block count shows nothing leaked.
TEST(Code_ClearArguments, ReleasesEverySlot) {
    uint32_t blocks = MemoryManager::BlocksInUse();
    ArgumentSlots[0] = ScriptValue_MakeString("first");
    FillArray(&ArgumentSlots[15], {{4, 1}});
    Code_ClearArguments();
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
    EXPECT_EQ(ArgumentSlots[15].kind, kKindReal);
}

} // namespace
