/*
 * Exercises the hash table and its iterator, the pointer list, the owning array and the growing
 * string buffer. Hash tests read bucket chains directly through Head and next, checking each
 * node's previous link along the way. Tracked destructions and MemoryManager's block count show
 * which operations delete values or free memory.
 */
#include "Files/Platform/Array.h"
#include "Platform/ArrayList.h"
#include "Platform/Hash.h"
#include "Platform/StringBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts its destructions, to see which removals delete their values.
struct Tracked {
    explicit Tracked(int *deaths) : deaths(deaths) {}
    ~Tracked() { ++*deaths; }
    int *deaths;
};

// Walks one bucket from its head and collects keys in chain order. It fails the test if any node's
// previous pointer is not the node visited just before it, so the links are checked in both
// directions.
template <typename T> std::vector<uint32_t> BucketKeys(const CHash<T> &hash, uint32_t bucket) {
    std::vector<uint32_t> keys;
    const CHashNode<T> *previous = nullptr;
    for (const CHashNode<T> *node = hash.Head(bucket); node != nullptr; node = node->next) {
        EXPECT_EQ(node->previous, previous);
        keys.push_back(node->key);
        previous = node;
    }
    return keys;
}

TEST(CHash_Insert, AppendsAtTheBucketTailInInsertionOrder) {
    // With 4096 buckets the mask is 4095, so keys 1 and 4097 share bucket 1. The repeated key 1 is
    // stored as a third node rather than replacing the first one.
    CHash<int> hash(4096);
    int a = 1, b = 2, c = 3;
    hash.Insert(1, &a);
    hash.Insert(4097, &b);
    hash.Insert(1, &c);
    EXPECT_EQ(hash.Mask(), 4095u);
    EXPECT_EQ(hash.Count(), 3);
    EXPECT_EQ(BucketKeys(hash, 1), (std::vector<uint32_t>{1, 4097, 1}));
    EXPECT_EQ(hash.Find(1), &a); // the first of the key wins
    EXPECT_EQ(hash.Find(4097), &b);
    EXPECT_EQ(hash.Find(2), nullptr);
}

TEST(CHash_Delete, UnlinksAndFixesHeadAndTail) {
    // With 16 buckets every one of keys 3, 19, 35 and 51 gives 3 under mask 15. Dividing each key
    // by 16 maps them to value slots 0 to 3.
    CHash<int> hash(16);
    int values[4] = {};
    for (uint32_t key : {3u, 19u, 35u, 51u}) // one bucket
        hash.Insert(key, &values[key / 16]);

    EXPECT_TRUE(hash.Delete(3, HashFree::Keep));  // head
    EXPECT_TRUE(hash.Delete(51, HashFree::Keep)); // tail
    // Deleting a key that is no longer present reports false.
    EXPECT_FALSE(hash.Delete(51, HashFree::Keep));
    EXPECT_EQ(BucketKeys(hash, 3), (std::vector<uint32_t>{19, 35}));
    // Once head and tail are gone, the remaining tail's next link must be null.
    EXPECT_EQ(hash.Head(3)->next->next, nullptr);
    EXPECT_TRUE(hash.Delete(35, HashFree::Keep)); // the middle of what is left
    EXPECT_TRUE(hash.Delete(19, HashFree::Keep));
    EXPECT_EQ(hash.Head(3), nullptr);
    EXPECT_EQ(hash.Count(), 0);
    hash.Insert(3, &values[0]); // an emptied bucket takes nodes again
    EXPECT_EQ(BucketKeys(hash, 3), (std::vector<uint32_t>{3}));
}

TEST(CHash_Clear, FreesValuesByMode) {
    uint32_t startBlocks = MemoryManager::BlocksInUse();
    int deaths = 0;
    {
        // Values 1 to 3 are heap objects, but value 4 lives on the stack. It is deleted with Keep,
        // so Clear with DeleteObject never deletes it.
        CHash<Tracked> objects(8);
        objects.Insert(1, new Tracked(&deaths));
        objects.Insert(2, new Tracked(&deaths));
        objects.Insert(3, new Tracked(&deaths));
        Tracked kept(&deaths);
        objects.Insert(4, &kept);
        objects.Delete(1, HashFree::DeleteObject);
        EXPECT_EQ(deaths, 1);
        objects.Delete(4, HashFree::Keep);
        objects.Clear(HashFree::DeleteObject);
        // Deleting key 1 gave one death, and Clear added keys 2 and 3, giving three.
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(objects.Count(), 0);
        EXPECT_EQ(objects.Find(2), nullptr);

        CHash<char> blocks(0); // no buckets asked for: one
        EXPECT_EQ(blocks.BucketCount(), 1u);
        // These blocks come from MemoryManager and are released with FreeBlock. The final
        // BlocksInUse check against the starting count confirms both were freed.
        blocks.Insert(7, static_cast<char *>(MemoryManager::Alloc(10, __FILE__, __LINE__, true)));
        blocks.Insert(9, static_cast<char *>(MemoryManager::Alloc(10, __FILE__, __LINE__, true)));
        blocks.Delete(9, HashFree::FreeBlock);
        blocks.Clear(HashFree::FreeBlock);
    }
    EXPECT_EQ(deaths, 4); // the kept one, at the end of its scope
    EXPECT_EQ(MemoryManager::BlocksInUse(), startBlocks);
}

TEST(CHash_Release, FreesNodesAndZeroesFields) {
    uint32_t startBlocks = MemoryManager::BlocksInUse();
    int value = 0;
    CHash<int> hash(512);
    hash.Insert(5, &value);
    hash.Insert(517, &value);
    // Release frees nodes and buckets but leaves the values alone. The value stays 0 and the block
    // count returns to where it started.
    hash.Release();
    EXPECT_EQ(hash.Mask(), 0u);
    EXPECT_EQ(hash.Count(), 0);
    EXPECT_EQ(hash.BucketCount(), 0u);
    EXPECT_EQ(hash.Find(5), nullptr);
    EXPECT_EQ(MemoryManager::BlocksInUse(), startBlocks);
    EXPECT_EQ(value, 0);
}

TEST(CHashIterator_Next, GivesEveryValueByBucketThenInsertionOrder) {
    int values[6] = {0, 1, 2, 3, 4, 5};
    // With 4 buckets (mask 3), keys 1, 9 and 13 go to bucket 1 and keys 6 and 2 to bucket 2.
    // Taking each key modulo 6 picks values 1, 3, 1, 0 and 2.
    CHash<int> hash(4);
    for (uint32_t key : {6u, 1u, 2u, 9u, 13u})
        hash.Insert(key, &values[key % 6]);
    CHashIterator<int> walk(hash);
    std::vector<int> seen;
    while (int *value = walk.Next()) {
        seen.push_back(*value);
        if (*value == 3) // key 9: deleting the node just handed out
            hash.Delete(9, HashFree::Keep);
    }
    // Buckets 1 (1, 9, 13), 2 (6, 2).
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 1, 0, 2}));
    // After the last value, Bucket reports -1 and further calls to Next keep returning null.
    EXPECT_EQ(walk.Bucket(), -1);
    EXPECT_EQ(walk.Next(), nullptr);

    CHash<int> empty(8);
    CHashIterator<int> none(empty);
    EXPECT_EQ(none.Next(), nullptr);
    EXPECT_EQ(none.Bucket(), -1);
    empty.Release();
    // An iterator over a released hash, which has no buckets, also yields nothing.
    EXPECT_EQ(CHashIterator<int>(empty).Next(), nullptr);
}

TEST(CArrayList_Add, StartsAt32AndDoubles) {
    std::vector<int> values(70);
    CArrayList<int> list;
    // The list starts with room for 32 pointers, and the 33rd Add doubles it to 64.
    EXPECT_EQ(list.Capacity(), 32);
    for (int i = 0; i < 33; ++i)
        list.Add(&values[i]);
    EXPECT_EQ(list.Capacity(), 64);
    EXPECT_EQ(list.Count(), 33);
    for (int i = 0; i < 33; ++i)
        ASSERT_EQ(list[i], &values[i]);

    EXPECT_EQ(list.Find(&values[20]), 20);
    EXPECT_EQ(list.Find(&values[50]), -1);
    list.RemoveAt(0);
    list.RemoveAt(32); // beyond the end: nothing
    EXPECT_EQ(list.Count(), 32);
    EXPECT_EQ(list[0], &values[1]);
    EXPECT_EQ(list[31], &values[32]);
    // Clear drops the count but keeps the capacity. Only Release gives the storage back.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 64);

    list.Release();
    EXPECT_EQ(list.Capacity(), 0);
    list.Add(&values[0]); // a released list grows from the start again
    EXPECT_EQ(list.Capacity(), 32);
}

TEST(CArray_Resize, NewSlotsNullAndDroppedElementsDeleted) {
    uint32_t startBlocks = MemoryManager::BlocksInUse();
    int deaths = 0;
    CArray<Tracked> array;
    // Resize fills new slots with null. SetLength then deletes the elements it drops, and growing
    // again keeps the surviving pointer while nulling the new slots.
    array.Resize(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(array[i], nullptr);
        array[i] = new Tracked(&deaths);
    }
    array.SetLength(1);
    EXPECT_EQ(deaths, 2);
    array.Resize(4);
    EXPECT_NE(array[0], nullptr);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(array[i], nullptr) << i;
    // Shrinking to zero deletes the last element and frees the storage, so the block count returns
    // to where it started.
    array.Resize(0);
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(array.Length(), 0);
    EXPECT_EQ(MemoryManager::BlocksInUse(), startBlocks);
}

TEST(StringBuffer_Append, GrowsByHalfAgainAndAtLeastHalfTheNewLength) {
    struct Step {
        const char *text;
        size_t capacity, length;
    };
    const Step steps[] = {
        {"abc", 6, 3},        // (3 + 1) * 3 / 2
        {"", 6, 3},           // 6 - 1 - 3 = 2 is not below 1
        {"d", 6, 4},          // nor below 2
        {"e", 9, 5},          // 6 - 1 - 4 = 1 < 2: 6 * 3 / 2, above (4 + 1 + 1) * 3 / 2
        {"fghijklm", 21, 13}, // 9 * 3 / 2 = 13 is raised to (5 + 8 + 1) * 3 / 2
        {nullptr, 21, 13},
    };
    StringBuffer buffer;
    for (const Step &step : steps) {
        buffer.Append(step.text);
        EXPECT_EQ(buffer.Capacity(), step.capacity) << (step.text ? step.text : "null");
        EXPECT_EQ(buffer.Length(), step.length);
        // The buffer's capacity must equal the size of its managed block, so no room is hidden
        // from MemoryManager.
        EXPECT_EQ(MemoryManager::GetSize(buffer.Data()), buffer.Capacity());
    }
    EXPECT_STREQ(buffer.Data(), "abcdefghijklm");
}

TEST(StringBuffer_Append, TextFromItsOwnBlock) {
    StringBuffer buffer;
    buffer.Append("xyz");
    buffer.Append(buffer.Data()); // grows: read before the old block goes
    EXPECT_STREQ(buffer.Data(), "xyzxyz");
    buffer.Append(buffer.Data() + 4); // fits
    EXPECT_STREQ(buffer.Data(), "xyzxyzyz");
    buffer.Release();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Capacity(), 0u);
}

} // namespace
