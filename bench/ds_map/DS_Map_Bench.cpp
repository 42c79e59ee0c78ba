// ds_map against std::unordered_map<std::string, double>: a million inserts, finds and deletes
// of string keys and of real keys, through the builtins as scripts call them.
#include "Files/Base/CRC32.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Support/DS_Builtins.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kCount = 1000000;

enum class Keys { String, Real };

// The same keys in both forms: script values for the ds_map, strings for the reference (a
// real key is its 8 bytes, the identity the ds_map hashes).
struct KeySet {
    std::vector<ScriptValue> values;
    std::vector<std::string> strings;

    explicit KeySet(Keys kind) {
        values.resize(kCount);
        strings.reserve(kCount);
        for (int i = 0; i < kCount; ++i) {
            ScriptValue &v = values[static_cast<size_t>(i)];
            if (kind == Keys::String) {
                std::string text = "key_" + std::to_string(i * 7919);
                v.kind = kKindString;
                // The text goes into MemoryManager storage so that ScriptValue_Free in the
                // destructor can release it; the copy takes size + 1 bytes to keep the terminating
                // zero.
                v.string =
                    static_cast<char *>(MemoryManager::Alloc(text.size() + 1, __FILE__, __LINE__, false));
                std::memcpy(v.string, text.c_str(), text.size() + 1);
                strings.push_back(text);
            } else {
                // Real keys run from -1000.0 in steps of 0.75 (i = 4 gives -997.0), so all of them
                // differ and each one's bytes give a distinct reference string.
                v.real = i * 0.75 - 1000.0;
                strings.emplace_back(reinterpret_cast<const char *>(&v.real), sizeof v.real);
            }
        }
    }
    // For the two static sets this runs at program exit, after main has returned.
    ~KeySet() {
        for (ScriptValue &v : values)
            ScriptValue_Free(&v);
    }
};

// Both sets are function-local statics declared one after the other, so the first call builds the
// string and the real keys alike, whichever kind it asks for; later calls only return references.
const KeySet &KeysOf(Keys kind) {
    static const KeySet strings(Keys::String);
    static const KeySet reals(Keys::Real);
    return kind == Keys::String ? strings : reals;
}

// Needs DS_RegisterBuiltins to have run, as main makes sure, so that the name resolves to an entry
// in FunctionTable.
BuiltinRoutine Routine(const char *name) {
    int id = -1;
    Function_FindId(name, &id);
    return FunctionTable.entries[id].function;
}

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Times the three phases over every key and reports them; the finds must see every value.
template <typename Insert, typename Find, typename Remove>
void RunPhases(benchmark::State &state, Insert insert, Find find, Remove remove) {
    // Each find returns the value i stored under key i, so a complete find phase sums 0 to 999999,
    // which is 499999500000 and exact in a double.
    double sum = 0;
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kCount; ++i)
        insert(i);
    Clock::time_point t1 = Clock::now();
    for (int i = 0; i < kCount; ++i)
        sum += find(i);
    Clock::time_point t2 = Clock::now();
    for (int i = 0; i < kCount; ++i)
        remove(i);
    Clock::time_point t3 = Clock::now();

    // A key the reference does not find adds 0.0, so the sum falls short of the expected total and
    // the run is marked as failed.
    if (sum != double(kCount) * (kCount - 1) / 2)
        state.SkipWithError("a value was not found");
    // Only the three timed loops count; creating and destroying the container in the caller's loop
    // falls outside the manual time.
    state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count());
    state.counters["insert_ms"] = Milliseconds(t0, t1);
    state.counters["find_ms"] = Milliseconds(t1, t2);
    state.counters["delete_ms"] = Milliseconds(t2, t3);
}

// buckets 0: ds_map_create without an argument (4096 buckets).
void DsMap(benchmark::State &state, Keys kind, int buckets) {
    const KeySet &keys = KeysOf(kind);
    BuiltinRoutine create = Routine("ds_map_create"), add = Routine("ds_map_add");
    BuiltinRoutine find = Routine("ds_map_find_value"), remove = Routine("ds_map_delete");
    BuiltinRoutine destroy = Routine("ds_map_destroy");
    for (auto _ : state) {
        ScriptValue result, args[3];
        // With buckets 0 the argument count passed is 0, so this value is ignored and
        // ds_map_create uses its default.
        args[0].real = buckets;
        create(result, nullptr, nullptr, buckets > 0 ? 1 : 0, args);
        // From here on, args[0] holds the map id that every add, find, delete and destroy call
        // uses.
        args[0].real = result.real;
        // Keys are borrowed into the argument slots: the builtins copy what they keep.
        RunPhases(
            state,
            [&](int i) {
                args[1] = keys.values[static_cast<size_t>(i)];
                // The value i is what RunPhases' sum check expects back from the find of key i.
                args[2].real = i;
                add(result, nullptr, nullptr, 3, args);
            },
            [&](int i) {
                args[1] = keys.values[static_cast<size_t>(i)];
                find(result, nullptr, nullptr, 2, args);
                return result.real;
            },
            [&](int i) {
                args[1] = keys.values[static_cast<size_t>(i)];
                remove(result, nullptr, nullptr, 2, args);
            });
        // The delete phase has already removed every key, so destroy frees an empty map.
        destroy(result, nullptr, nullptr, 1, args);
    }
}

void Reference(benchmark::State &state, Keys kind) {
    const KeySet &keys = KeysOf(kind);
    for (auto _ : state) {
        std::unordered_map<std::string, double> map;
        RunPhases(
            state, [&](int i) { map.emplace(keys.strings[static_cast<size_t>(i)], i); },
            [&](int i) {
                auto it = map.find(keys.strings[static_cast<size_t>(i)]);
                return it != map.end() ? it->second : 0.0;
            },
            [&](int i) { map.erase(keys.strings[static_cast<size_t>(i)]); });
    }
}

// Keeps each run's phase times, so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Benchmark run name, then counter name, then the smallest value seen; each case is registered
    // twice under the same name, so both of its runs land in one entry.
    std::map<std::string, std::map<std::string, double>> phases;

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            for (const auto &[name, counter] : run.counters) {
                // The first run of a name inserts its counter; the second keeps the lower value,
                // so find_ms of 120 and then 110 leaves 110.
                auto [it, fresh] = phases[run.benchmark_name()].emplace(name, counter.value);
                if (!fresh)
                    it->second = std::min(it->second, double(counter.value));
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

std::string RunName(const char *name) {
    // Google Benchmark appends this suffix to runs registered with Iterations(1) and
    // UseManualTime, so it must match for PrintRatios to find the stored phases.
    return std::string(name) + "/iterations:1/manual_time";
}

struct Case {
    const char *name; // container/keys
    Keys keys;
    // A negative value also makes main register Reference instead of DsMap.
    int buckets; // ds_map only: 0 for ds_map_create without an argument; -1: the reference
};

constexpr Case kCases[] = {
    {"ds_map/string", Keys::String, 0},
    {"ds_map/real", Keys::Real, 0},
    {"ds_map_1M_buckets/string", Keys::String, 1 << 20},
    {"ds_map_1M_buckets/real", Keys::Real, 1 << 20},
    {"unordered_map/string", Keys::String, -1},
    {"unordered_map/real", Keys::Real, -1},
};

void PrintRatios(RatioReporter &reporter) {
    std::printf("\nratio ds_map / std::unordered_map<std::string,double> (1e6 keys, best of two runs; above "
                "1 is slower)\n");
    std::printf("%-26s %8s %8s %8s %8s\n", "", "insert", "find", "delete", "total");
    for (const Case &c : kCases) {
        // Reference cases are only the denominators for the ds_map rows.
        if (c.buckets < 0)
            continue;
        auto &mine = reporter.phases[RunName(c.name)];
        auto &ref =
            reporter.phases[RunName(c.keys == Keys::String ? "unordered_map/string" : "unordered_map/real")];
        // An empty map means that run never reported, for instance because a benchmark filter left
        // it out, so its row is skipped.
        if (mine.empty() || ref.empty())
            continue;
        // Each phase is its own best of two runs, so the total can combine phases from different
        // runs.
        double total = mine["insert_ms"] + mine["find_ms"] + mine["delete_ms"];
        double refTotal = ref["insert_ms"] + ref["find_ms"] + ref["delete_ms"];
        std::printf("%-26s %8.2f %8.2f %8.2f %8.2f\n", c.name, mine["insert_ms"] / ref["insert_ms"],
                    mine["find_ms"] / ref["find_ms"], mine["delete_ms"] / ref["delete_ms"], total / refTotal);
    }
}

} // namespace

int main(int argc, char **argv) {
    CRC32_InitTable();
    DS_RegisterBuiltins();
    // This call builds the real keys as well, so no key construction falls inside a timed
    // benchmark.
    KeysOf(Keys::String); // built before any timing
    benchmark::Initialize(&argc, argv);
    // Every case runs twice, in the listed order and then in the reverse one, and the ratios
    // take each phase's better time: a warm heap or cache favours neither side.
    std::vector<const Case *> order;
    for (const Case &c : kCases)
        order.push_back(&c);
    // Together with the forward pass this gives twelve registrations: six cases, each run twice.
    for (auto it = std::rbegin(kCases); it != std::rend(kCases); ++it)
        order.push_back(&*it);
    for (const Case *c : order) {
        benchmark::internal::Benchmark *b =
            c->buckets < 0 ? benchmark::RegisterBenchmark(c->name, Reference, c->keys)
                           : benchmark::RegisterBenchmark(c->name, DsMap, c->keys, c->buckets);
        // A single iteration, timed by SetIterationTime, gives one measurement of each phase per
        // registration.
        b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    // Only after the reporter is done; the KeySet destructors free the key strings later, at exit.
    DS_FreeAll();
    Function_Shutdown();
    return 0;
}
