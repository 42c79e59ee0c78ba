/*
 * Exercises the script-level map builtins through the DSTest fixture, each test starting from one
 * fresh map. Keys walks a map with find-first and find-next, and the iteration tests compare it
 * with an order computed here: CRC32 of each key masked by the bucket count, with insertion order
 * kept inside each bucket. Other tests cover the results of add, set, replace and delete, exact
 * key matching, crowded and heavily churned maps, copying, and the marks that make nested
 * structures go with a destroyed or cleared map. One test checks that an invalid nested value is
 * reported and stored nowhere.
 */
#include "DS_TestSupport.h"

#include "Files/Support/DS_Map.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Two keys with one CRC-32.
constexpr const char *kCollidingA = "iTjH0lNb";
// The collision test asserts the shared CRC before relying on it; in the crowded map these two
// keys are inserted first and last.
constexpr const char *kCollidingB = "mbyj3bEy";

// Each test gets one fresh map in map, created after DSTest::SetUp.
class DS_Map : public DSTest {
protected:
    int map = -1;

    void SetUp() override {
        DSTest::SetUp();
        map = Index("ds_map_create");
    }

    // The keys from find-first / find-next, as text (reals as whole numbers).
    std::vector<std::string> Keys(int index) {
        std::vector<std::string> keys;
        Val key = Call("ds_map_find_first", {index});
        // The walk takes exactly size steps, printing real keys as whole numbers; after the last
        // key, find_next must give real 0, which the check after the loop verifies.
        for (int n = Index("ds_map_size", {index}); n > 0; --n) {
            keys.push_back(key.IsString() ? key.Text() : std::to_string(int(key.Real())));
            key = Call("ds_map_find_next", {index, key});
        }
        EXPECT_TRUE(key.IsReal() && key.Real() == 0) << "the walk ends after the last key";
        return keys;
    }
};

TEST_F(DS_Map, AddKeepsTheFirstValue) {
    // add gives 1 when it inserts and 0 when the key is present, leaving the first value 1 in
    // place.
    EXPECT_EQ(Real("ds_map_add", {map, "k", 1}), 1);
    EXPECT_EQ(Real("ds_map_add", {map, "k", 2}), 0);
    EXPECT_EQ(Real("ds_map_find_value", {map, "k"}), 1);
    EXPECT_EQ(Real("ds_map_size", {map}), 1);
    // A missing key gives real 0, not a string.
    Val absent = Call("ds_map_find_value", {map, "nothing"});
    EXPECT_TRUE(absent.IsReal() && absent.Real() == 0);
}

TEST_F(DS_Map, KeysWithOneCrcStayTwoEntries) {
    // ASSERT stops the test if the two keys ever stop colliding. A key sharing its CRC with a
    // present key is not found by exists, so lookups compare the key itself and not just its hash.
    ASSERT_EQ(CRC32_String(kCollidingA), CRC32_String(kCollidingB));
    EXPECT_EQ(Real("ds_map_add", {map, kCollidingA, 1}), 1);
    EXPECT_EQ(Real("ds_map_exists", {map, kCollidingB}), 0);
    EXPECT_EQ(Real("ds_map_add", {map, kCollidingB, 2}), 1);
    EXPECT_EQ(Real("ds_map_size", {map}), 2);
    EXPECT_EQ(Real("ds_map_find_value", {map, kCollidingA}), 1);
    EXPECT_EQ(Real("ds_map_find_value", {map, kCollidingB}), 2);
    EXPECT_EQ(Keys(map),
              (std::vector<std::string>{kCollidingA, kCollidingB})); // one bucket, in insertion order
    // Replacing one of the colliding keys and deleting the other each leave the remaining key's
    // value intact.
    Call("ds_map_replace", {map, kCollidingB, 3});
    EXPECT_EQ(Real("ds_map_find_value", {map, kCollidingA}), 1);
    Call("ds_map_delete", {map, kCollidingA});
    EXPECT_EQ(Real("ds_map_find_value", {map, kCollidingB}), 3);
    EXPECT_EQ(Real("ds_map_size", {map}), 1);
}

TEST_F(DS_Map, RealAndStringKeysAreDifferent) {
    Call("ds_map_add", {map, 1, "real"});
    Call("ds_map_add", {map, "1", "string"});
    EXPECT_EQ(Text("ds_map_find_value", {map, 1}), "real");
    EXPECT_EQ(Text("ds_map_find_value", {map, "1"}), "string");
    // Unlike ds_list_find_index, a map lookup uses no precision, so 1.0000000001 misses the key 1.
    Val near = Call("ds_map_find_value", {map, 1.0000000001});
    EXPECT_TRUE(near.IsReal() && near.Real() == 0) << "keys match without a precision";
}

TEST_F(DS_Map, IteratesInBucketOrderNotInsertionOrder) {
    // 4096 is the bucket count of a map created with no argument; 16 is asked for. A key's bucket
    // is its CRC32 masked by buckets - 1, and stable_sort keeps insertion order inside each
    // bucket.
    for (uint32_t buckets : {4096u, 16u}) {
        int m = buckets == 4096 ? Index("ds_map_create") : Index("ds_map_create", {double(buckets)});
        EXPECT_EQ(DS_GetMapTable().Get(m)->BucketCount(), buckets);
        std::vector<std::string> inserted;
        for (int i = 0; i < 40; ++i)
            inserted.push_back("key" + std::to_string(i));
        for (const std::string &k : inserted)
            Call("ds_map_add", {m, k.c_str(), 0});
        std::vector<std::string> expected = inserted;
        std::stable_sort(expected.begin(), expected.end(), [&](const std::string &a, const std::string &b) {
            return (CRC32_String(a.c_str()) & (buckets - 1)) < (CRC32_String(b.c_str()) & (buckets - 1));
        });
        // Guards that the forty keys really leave insertion order, so iterating in insertion order
        // could not pass.
        ASSERT_NE(expected, inserted);
        EXPECT_EQ(Keys(m), expected) << buckets << " buckets";
        std::vector<std::string> backwards;
        // Walking from find_last with find_previous and inserting at the front rebuilds the
        // forward order.
        Val key = Call("ds_map_find_last", {m});
        for (size_t n = 0; n < expected.size(); ++n) {
            backwards.insert(backwards.begin(), key.Text());
            key = Call("ds_map_find_previous", {m, key});
        }
        EXPECT_EQ(backwards, expected);
        EXPECT_TRUE(key.IsReal() && key.Real() == 0) << "nothing before the first key";
    }
}

// A map with many entries per bucket looks keys up through its index: the results and the
// iteration order must be those of the plain bucket walk.
TEST_F(DS_Map, CrowdedMapFindsEveryKeyInBucketOrder) {
    // Two buckets for 202 keys put about a hundred in each. The colliding keys share a bucket, so
    // kCollidingA comes first and kCollidingB last within it.
    int m = Index("ds_map_create", {2});
    std::vector<std::string> inserted{kCollidingA};
    for (int i = 0; i < 200; ++i)
        inserted.push_back("key" + std::to_string(i));
    inserted.push_back(kCollidingB);
    // Each key's value is its insertion position, so the lookups below can tell keys apart.
    for (size_t i = 0; i < inserted.size(); ++i)
        EXPECT_EQ(Real("ds_map_add", {m, inserted[i].c_str(), double(i)}), 1);
    EXPECT_EQ(Real("ds_map_add", {m, "key7", -1}), 0) << "a present key is refused";

    std::vector<std::string> expected = inserted;
    std::stable_sort(expected.begin(), expected.end(), [](const std::string &a, const std::string &b) {
        return (CRC32_String(a.c_str()) & 1) < (CRC32_String(b.c_str()) & 1);
    });
    EXPECT_EQ(Keys(m), expected);
    for (size_t i = 0; i < inserted.size(); ++i)
        EXPECT_EQ(Real("ds_map_find_value", {m, inserted[i].c_str()}), double(i)) << inserted[i];

    // Deleting the even positions removes kCollidingA at 0 and keeps kCollidingB at 201.
    for (size_t i = 0; i < inserted.size(); i += 2)
        Call("ds_map_delete", {m, inserted[i].c_str()});
    for (size_t i = 0; i < inserted.size(); ++i)
        EXPECT_EQ(Real("ds_map_exists", {m, inserted[i].c_str()}), i % 2 == 1 ? 1 : 0) << inserted[i];

    // After clear, no old key remains and new keys are taken again.
    Call("ds_map_clear", {m});
    EXPECT_EQ(Real("ds_map_exists", {m, "key1"}), 0);
    Call("ds_map_add", {m, "key1", 5});
    EXPECT_EQ(Real("ds_map_find_value", {m, "key1"}), 5);
}

TEST_F(DS_Map, FindNextMatchesRealsByValueAndMissesUnknownKeys) {
    // The single bucket holds, in order, -0, 5, NaN and 's'.
    int m = Index("ds_map_create", {1}); // one bucket: insertion order
    for (const Val &k : {Val(-0.0), Val(5), Val(std::nan("")), Val("s")})
        Call("ds_map_add", {m, k, 0});
    EXPECT_EQ(Real("ds_map_find_next", {m, 0.0}), 5) << "0 finds -0";
    // Going back from 's' gives the NaN key itself, so NaN is stored and walked like any other
    // key.
    EXPECT_TRUE(std::isnan(Real("ds_map_find_previous", {m, "s"})));
    Val afterNan = Call("ds_map_find_next", {m, std::nan("")});
    EXPECT_TRUE(afterNan.IsReal() && afterNan.Real() == 0) << "NaN matches nothing";
    Val unknown = Call("ds_map_find_next", {m, "unknown"});
    EXPECT_TRUE(unknown.IsReal() && unknown.Real() == 0);
    // An empty map has no first key and gives real 0.
    Val none = Call("ds_map_find_first", {Index("ds_map_create")});
    EXPECT_TRUE(none.IsReal() && none.Real() == 0);
}

TEST_F(DS_Map, CreateWithABadBucketCountStillWorks) {
    // Zero, negative, non-power-of-two and NaN counts must still give a working map; only the
    // results are checked, not which bucket count is chosen.
    for (double buckets : {0.0, -5.0, 6.0, std::nan("")}) {
        int m = Index("ds_map_create", {buckets});
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(Real("ds_map_add", {m, i, i * 2}), 1);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(Real("ds_map_find_value", {m, i}), i * 2) << buckets;
        EXPECT_EQ(Keys(m).size(), 20u);
    }
}

TEST_F(DS_Map, SetReplaceAndTheirResults) {
    EXPECT_EQ(Real("ds_map_set_post", {map, "a", 1}), 1) << "absent: the new value";
    EXPECT_EQ(Real("ds_map_set_post", {map, "a", 2}), 1) << "present: the previous value";
    EXPECT_EQ(Real("ds_map_set_pre", {map, "a", 3}), 3);
    Call("ds_map_set", {map, "b", "text"});
    EXPECT_EQ(Text("ds_map_find_value", {map, "b"}), "text");
    // replace gives 1 for a present key and 0 for an absent one, yet still adds c with 5.
    EXPECT_EQ(Real("ds_map_replace", {map, "b", 4}), 1);
    EXPECT_EQ(Real("ds_map_replace", {map, "c", 5}), 0);
    EXPECT_EQ(Real("ds_map_find_value", {map, "c"}), 5);
    Call("ds_map_delete", {map, "a"});
    // Deleting an absent key is allowed; the size of 2 counts b and c.
    Call("ds_map_delete", {map, "zz"});
    EXPECT_EQ(Real("ds_map_exists", {map, "a"}), 0);
    EXPECT_EQ(Real("ds_map_size", {map}), 2);
    EXPECT_EQ(Real("ds_map_empty", {map}), 0);
}

TEST_F(DS_Map, CopyReplacesTheDestinationWithoutFollowingItsMarks) {
    int inner = Index("ds_list_create");
    int other = Index("ds_map_create");
    // other holds inner under a mark. Copying map over other drops that entry without destroying
    // inner. After map is cleared, other still has "one", so the copy does not depend on the
    // source.
    Call("ds_map_add_list", {other, "nested", inner});
    Call("ds_map_add", {map, "x", "one"});
    Call("ds_map_add", {map, 2, 2});
    Call("ds_map_copy", {other, map});
    EXPECT_EQ(Real("ds_exists", {inner, 2}), 1);
    EXPECT_EQ(Keys(other), Keys(map));
    Call("ds_map_clear", {map});
    EXPECT_EQ(Text("ds_map_find_value", {other, "x"}), "one");
    // Copying a map onto itself keeps both entries.
    Call("ds_map_copy", {other, other});
    EXPECT_EQ(Real("ds_map_size", {other}), 2);
}

TEST_F(DS_Map, NestedValuesMustNameAStructure) {
    int list = Index("ds_list_create");
    // Each case stores value under k in a fresh map. A value that names no structure of the
    // builtin's kind is reported once and stores nothing; a valid one is stored with a mark that
    // find_value strips.
    struct Case {
        const char *builtin;
        Val value;
        const char *report; // null: accepted
    } cases[] = {
        {"ds_map_add_list", list, nullptr},
        {"ds_map_add_list", 7, "Invalid list index for value"},
        {"ds_map_add_list", "0", "Invalid list index for value"},
        {"ds_map_add_map", map, nullptr},
        {"ds_map_add_map", 7, "Invalid map index for value"},
        {"ds_map_replace_list", list, nullptr},
        {"ds_map_replace_list", -1, "Invalid list index for value"},
        {"ds_map_replace_map", map, nullptr},
        {"ds_map_replace_map", 99, "Invalid map index for value"},
    };
    for (const Case &c : cases) {
        errors.clear();
        int m = Index("ds_map_create");
        Call(c.builtin, {m, "k", c.value});
        if (c.report != nullptr) {
            ExpectOneReport(c.report, c.builtin);
            EXPECT_EQ(Real("ds_map_exists", {m, "k"}), 0) << c.builtin;
        } else {
            EXPECT_TRUE(errors.empty()) << c.builtin;
            // Val("k").v is the raw script value handed to Find.
            DS_MapEntry *entry = DS_GetMapTable().Get(m)->Find(Val("k").v);
            ASSERT_NE(entry, nullptr);
            EXPECT_NE(DS_ValueMark(entry->value), 0u) << c.builtin;
            Val found = Call("ds_map_find_value", {m, "k"});
            EXPECT_TRUE(found.IsReal()) << "marks are cleared on the way out";
        }
        // map and list are themselves stored as values here, and later cases still use them.
        DS_GetMapTable().Get(m)->Clear(); // keep the named structures for the next case
    }
}

TEST_F(DS_Map, DestroyTakesNestedStructuresWithIt) {
    int inner = Index("ds_map_create");
    int list = Index("ds_list_create");
    int plain = Index("ds_list_create");
    // The nested map inner and its list are reached through marks. plain is added with ds_map_add,
    // so it is unmarked and survives.
    Call("ds_map_add_map", {map, "m", inner});
    Call("ds_map_add_list", {inner, "l", list});
    Call("ds_map_add", {map, "p", plain});
    Call("ds_map_destroy", {map});
    EXPECT_EQ(Real("ds_exists", {map, 1}), 0);
    EXPECT_EQ(Real("ds_exists", {inner, 1}), 0);
    EXPECT_EQ(Real("ds_exists", {list, 2}), 0);
    EXPECT_EQ(Real("ds_exists", {plain, 2}), 1);
}

TEST_F(DS_Map, CyclesAndSharedMarksFreeEachStructureOnce) {
    int shared = Index("ds_list_create");
    int second = Index("ds_map_create");
    // map holds shared and itself, second holds shared, and shared holds second under a map mark.
    // Destroying map must reach map, shared and second, and the empty error list shows nothing was
    // freed twice.
    Call("ds_map_add_list", {map, "l", shared});
    Call("ds_map_add_list", {second, "l", shared});
    Call("ds_map_add_map", {map, "self", map});
    Call("ds_list_add", {shared, second});
    Call("ds_list_mark_as_map", {shared, 0});
    Call("ds_map_destroy", {map});
    EXPECT_EQ(Real("ds_exists", {shared, 2}), 0);
    EXPECT_EQ(Real("ds_exists", {second, 1}), 0);
    EXPECT_TRUE(errors.empty());

    int looped = Index("ds_map_create");
    Call("ds_map_add_map", {looped, "me", looped});
    Call("ds_map_clear", {looped}); // it names itself, so clearing it destroys it
    EXPECT_EQ(Real("ds_exists", {looped, 1}), 0);
}

TEST_F(DS_Map, StoresKeysAndValuesAsCopies) {
    {
        // key and value go out of scope before the lookups, so the map must hold copies of its
        // own.
        Val key("temporary");
        Val value("value");
        Call("ds_map_add", {map, key, value});
    }
    EXPECT_EQ(Text("ds_map_find_value", {map, "temporary"}), "value");
    EXPECT_EQ(Text("ds_map_find_first", {map}), "temporary");
}

} // namespace

// Deletes leave room in the lookup index that later inserts reuse; keys must never be lost or
// found twice however the deletes and inserts interleave.
TEST_F(DS_Map, LongChurnOfAddsAndDeletesKeepsEveryKey) {
    // present mirrors the map: insert(k).second is true only for a new key, exactly when
    // ds_map_add must give 1. Each round adds 40 keys from round * 7, overlapping earlier rounds,
    // then deletes the even keys among its first 20.
    std::set<int> present;
    for (int round = 0; round < 60; ++round) {
        for (int k = round * 7; k < round * 7 + 40; ++k)
            EXPECT_EQ(Real("ds_map_add", {map, double(k), double(k)}), present.insert(k).second ? 1 : 0);
        for (int k = round * 7; k < round * 7 + 20; k += 2) {
            Call("ds_map_delete", {map, double(k)});
            present.erase(k);
        }
    }
    EXPECT_EQ(Real("ds_map_size", {map}), double(present.size()));
    // Every key below 60 * 7 + 40 = 460 is checked; deleted or never-added keys must give 0.
    for (int k = 0; k < 60 * 7 + 40; ++k)
        EXPECT_EQ(Real("ds_map_find_value", {map, double(k)}), present.count(k) != 0 ? k : 0) << k;
}

// Mass deletes leave the index mostly tombstones and the slabs mostly free nodes: the rebuilds
// that follow (smaller, then growing again) and the reused nodes must keep every key, its value
// and the bucket order.
TEST_F(DS_Map, RebuildsAfterMassDeletesKeepKeysValuesAndOrder) {
    struct Key {
        std::string text; // empty: the real
        double real;
    };
    std::vector<Key> kept;
    // Of 3000 real keys only the 30 with i % 100 == 7 survive the deletes; 2000 string keys
    // follow, giving 2030 in all.
    for (int i = 0; i < 3000; ++i) {
        Call("ds_map_add", {map, double(i), double(i)});
        if (i % 100 == 7)
            kept.push_back({"", double(i)});
    }
    for (int i = 0; i < 3000; ++i)
        if (i % 100 != 7)
            Call("ds_map_delete", {map, double(i)});
    for (int i = 0; i < 2000; ++i) {
        std::string k = "n" + std::to_string(i);
        Call("ds_map_add", {map, k.c_str(), double(-i)});
        kept.push_back({k, double(-i)});
    }
    ASSERT_EQ(Real("ds_map_size", {map}), double(kept.size()));
    for (const Key &k : kept) {
        Val key = k.text.empty() ? Val(k.real) : Val(k.text.c_str());
        EXPECT_EQ(Real("ds_map_find_value", {map, key}), k.real) << k.text << k.real;
    }
    // 8 was among the deleted keys.
    EXPECT_EQ(Real("ds_map_exists", {map, 8.0}), 0);

    auto bucket = [](const Key &k) {
        // A real key's CRC is taken over the 8 bytes of its double and a string key's over its
        // text; & 4095 gives its bucket among the default 4096.
        return (k.text.empty() ? CRC32_Bytes(&k.real, sizeof k.real) : CRC32_String(k.text.c_str())) & 4095;
    };
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const Key &a, const Key &b) { return bucket(a) < bucket(b); });
    std::vector<std::string> expected;
    for (const Key &k : kept)
        expected.push_back(k.text.empty() ? std::to_string(int(k.real)) : k.text);
    EXPECT_EQ(Keys(map), expected);
}
