// 100,000 instances made into a room, each found by id and destroyed in a shuffled order, against
// a std::unordered_map<int, record *> holding the same ids. Creation's page faults and kernel time
// are counted too: clearing fresh pages is much of what making a record costs.
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Instance_Main.h"
#include "Files/Object/Object_Main.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kCount = 100000;
constexpr int kObjects = 8; // at depths -3 .. 4, so filing meets several depths

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

rusage Usage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage;
}

// Adds the seconds and microseconds differences separately, so a microsecond part that goes
// backwards still totals correctly: from 1.900000 s to 2.100000 s gives 1000 + (-800000 / 1000) =
// 200 ms.
double KernelMilliseconds(const rusage &from, const rusage &to) {
    return double(to.ru_stime.tv_sec - from.ru_stime.tv_sec) * 1e3 +
           double(to.ru_stime.tv_usec - from.ru_stime.tv_usec) / 1e3;
}

// Built once on first use and kept in a function-local static; the fixed seed gives the same
// permutation on every run, so both benchmarks destroy ids in the same order.
const std::vector<int> &DestroyOrder() {
    static const std::vector<int> order = [] {
        std::vector<int> o(kCount);
        for (int i = 0; i < kCount; ++i)
            o[size_t(i)] = i;
        std::shuffle(o.begin(), o.end(), std::mt19937(2101988));
        return o;
    }();
    return order;
}

// Times creation, lookup and destruction one after another over the same kCount ids. Resource
// usage is sampled only around creation, and the iteration time reported to the framework covers
// all three phases.
template <typename Create, typename Find, typename Destroy>
void RunPhases(benchmark::State &state, Create create, Find find, Destroy destroy) {
    int64_t found = 0;
    rusage u0 = Usage();
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kCount; ++i)
        create(i);
    Clock::time_point t1 = Clock::now();
    rusage u1 = Usage();
    for (int i = 0; i < kCount; ++i)
        found += find(i);
    Clock::time_point t2 = Clock::now();
    for (int i : DestroyOrder())
        destroy(i);
    Clock::time_point t3 = Clock::now();
    if (found != kCount)
        state.SkipWithError("an id was not found");
    // The benchmarks run with manual time, so this value, in seconds, is what the framework
    // reports instead of its own clock.
    state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count());
    state.counters["create_ms"] = Milliseconds(t0, t1);
    state.counters["create_faults"] = double(u1.ru_minflt - u0.ru_minflt);
    state.counters["create_kernel_ms"] = KernelMilliseconds(u0, u1);
    state.counters["find_ms"] = Milliseconds(t1, t2);
    state.counters["destroy_ms"] = Milliseconds(t2, t3);
}

void Instances(benchmark::State &state) {
    // The objects and instance system are set up once, outside the timed loop, and torn down after
    // it.
    Object_Init();
    for (int n = 0; n < kObjects; ++n)
        Object_Data(Object_Add())->SetDepth(n - 3);
    Instance_Init();
    for (auto _ : state) {
        CActiveList active;
        // The find and delete phases expect the i-th created instance to have id 100001 + i. If
        // not, found falls short and the run is marked as an error.
        Instance_LastId = 100000;
        // Positions wrap within 640 by 480, and the object index cycles through all kObjects, so
        // filing meets every depth.
        RunPhases(
            state,
            [&](int i) { Instance_Add(active, nullptr, float(i % 640), float(i % 480), i % kObjects); },
            [&](int i) { return Instance_Find(100001 + i) != nullptr ? 1 : 0; },
            [&](int i) { Instance_Hash.Delete(100001 + i, HashFree::DeleteObject); });
        // Deleting every id through the hash with DeleteObject is expected to leave the room's
        // active list empty.
        if (active.count != 0)
            state.SkipWithError("the active list is not empty");
    }
    Instance_Shutdown();
    Object_Free();
}

// A record of the instance's size, so that both sides allocate alike.
struct Record {
    unsigned char bytes[sizeof(CInstance)];
};

void Reference(benchmark::State &state) {
    for (auto _ : state) {
        // A fresh map each iteration, so no buckets carry over between runs.
        std::unordered_map<int, Record *> map;
        RunPhases(
            state, [&](int i) { map.emplace(100001 + i, new Record{}); },
            [&](int i) { return map.find(100001 + i) != map.end() ? 1 : 0; },
            [&](int i) {
                auto it = map.find(100001 + i);
                // The record is freed before its entry is erased, while the iterator is still
                // valid.
                delete it->second;
                map.erase(it);
            });
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by full benchmark name, then by counter name; filled as runs are reported.
    std::map<std::string, std::map<std::string, double>> phases;

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            for (const auto &[name, counter] : run.counters)
                phases[run.benchmark_name()][name] = counter.value;
        // The usual console table is still printed.
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatios(RatioReporter &reporter) {
    // The framework builds these names from the registered name plus the iterations and
    // manual-time settings in main.
    auto &mine = reporter.phases["instances/iterations:1/manual_time"];
    auto &ref = reporter.phases["unordered_map/iterations:1/manual_time"];
    // If a filter left either benchmark out, no ratios are printed.
    if (mine.empty() || ref.empty())
        return;
    double total = mine["create_ms"] + mine["find_ms"] + mine["destroy_ms"];
    double refTotal = ref["create_ms"] + ref["find_ms"] + ref["destroy_ms"];
    std::printf("\nratio instances / std::unordered_map<int,record*> (1e5 ids; above 1 is slower)\n");
    std::printf("%8s %8s %8s %8s\n", "create", "find", "destroy", "total");
    std::printf("%8.2f %8.2f %8.2f %8.2f\n", mine["create_ms"] / ref["create_ms"],
                mine["find_ms"] / ref["find_ms"], mine["destroy_ms"] / ref["destroy_ms"], total / refTotal);
    // For example, create_ms of 250 over 100,000 instances prints 2.50 us.
    std::printf("creation: %.2f us an instance\n", mine["create_ms"] * 1000.0 / kCount);
    std::printf("summary instances total_ms=%.1f reference_ms=%.1f ratio=%.2f\n", total, refTotal,
                total / refTotal);
}

} // namespace

int main(int argc, char **argv) {
    // Building the shuffled order here keeps its cost out of the first benchmark's timing.
    DestroyOrder();
    benchmark::Initialize(&argc, argv);
    // One iteration each, since every iteration already makes 100,000 records.
    benchmark::RegisterBenchmark("instances", Instances)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("unordered_map", Reference)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
