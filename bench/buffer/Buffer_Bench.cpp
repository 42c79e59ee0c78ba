// Typed writes and reads of ten million values on a grow buffer, against the same values memcpy'd
// into and out of a plain block; prints the buffer's time as a ratio of memcpy's (target: 1.2).
// Then fills of a 16 MB buffer with one value, against std::fill_n over a plain block.
#include "Files/Buffer/Buffer_Main.h"
#include "Files/Code/Code_Main.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kCount = 10'000'000;
constexpr int32_t kStartSize = 1024;
const char kText[] = "item";

// A benchmark-name suffix paired with the buffer type constant it writes and reads.
struct Kind {
    const char *name;
    int32_t type;
};
constexpr Kind kKinds[] = {
    {"u8", kBufferU8}, {"s32", kBufferS32}, {"f64", kBufferF64}, {"string", kBufferString}};

// Each iteration builds a fresh buffer, so growth from the start size is timed every time. It then
// writes kCount values and reads them all back from the start.
void BufferLoop(benchmark::State &state, int32_t type) {
    for (auto _ : state) {
        Buffer_Standard buffer(kStartSize, kBufferGrow, 1);
        ScriptValue value;
        // Every string write uses the same text, so each read yields a string whose first
        // character feeds the sum.
        if (type == kBufferString) {
            value.kind = kKindString;
            value.string = const_cast<char *>(kText);
        }
        for (int i = 0; i < kCount; ++i) {
            value.real = type == kBufferString ? 0.0 : i;
            buffer.Write(type, value);
        }
        buffer.Seek(kSeekStart, 0);
        ScriptValue out;
        double sum = 0;
        for (int i = 0; i < kCount; ++i) {
            buffer.Read(type, out);
            // Summing the reads and passing the sum to DoNotOptimize keeps the compiler from
            // dropping the read loop.
            sum += type == kBufferString ? static_cast<double>(out.string[0]) : out.real;
        }
        ScriptValue_Free(&out);
        benchmark::DoNotOptimize(sum);
    }
}

// The peer: the same values memcpy'd into and out of a plain block that doubles like the grow
// buffer. A string read makes a new block as a buffer read makes a new string value.
void Append(uint8_t *&bytes, size_t &size, size_t &at, const void *data, size_t n) {
    // Grows to double the size, or to exactly what is needed when doubling is not enough. Example:
    // s32 writes 40,000,000 bytes in all, which takes 16 doublings from 1024 (to 67,108,864); u8's
    // 10,000,000 bytes take 14.
    if (at + n > size) {
        size = std::max(size * 2, at + n);
        bytes = static_cast<uint8_t *>(std::realloc(bytes, size));
    }
    std::memcpy(bytes + at, data, n);
    at += n;
}

// Mirrors BufferLoop step for step: the same values are appended in the same order, then read back
// from offset 0 in that order.
void MemcpyLoop(benchmark::State &state, int32_t type) {
    for (auto _ : state) {
        size_t size = kStartSize, at = 0;
        auto *bytes = static_cast<uint8_t *>(std::calloc(size, 1));
        for (int i = 0; i < kCount; ++i) {
            switch (type) {
            case kBufferU8: {
                auto v = static_cast<uint8_t>(i);
                Append(bytes, size, at, &v, 1);
                break;
            }
            case kBufferS32: {
                auto v = static_cast<int32_t>(i);
                Append(bytes, size, at, &v, 4);
                break;
            }
            case kBufferF64: {
                auto v = static_cast<double>(i);
                Append(bytes, size, at, &v, 8);
                break;
            }
            default:
                // A string is stored with its terminating null, 5 bytes for "item", so the reader
                // can find its end with strlen.
                Append(bytes, size, at, kText, std::strlen(kText) + 1);
                break;
            }
        }
        at = 0;
        double sum = 0;
        for (int i = 0; i < kCount; ++i) {
            switch (type) {
            case kBufferU8: {
                uint8_t v;
                std::memcpy(&v, bytes + at, 1);
                at += 1;
                sum += v;
                break;
            }
            case kBufferS32: {
                int32_t v;
                std::memcpy(&v, bytes + at, 4);
                at += 4;
                sum += v;
                break;
            }
            case kBufferF64: {
                double v;
                std::memcpy(&v, bytes + at, 8);
                at += 8;
                sum += v;
                break;
            }
            default: {
                const char *s = reinterpret_cast<const char *>(bytes + at);
                size_t n = std::strlen(s);
                // A fresh copy per read, freed at once, matches the allocation that a string read
                // costs the buffer.
                auto *text = static_cast<char *>(std::malloc(n + 1));
                std::memcpy(text, s, n + 1);
                benchmark::DoNotOptimize(text);
                at += n + 1;
                sum += text[0];
                std::free(text);
                break;
            }
            }
        }
        std::free(bytes);
        benchmark::DoNotOptimize(sum);
    }
}

// 16 MiB, i.e. 16,777,216 bytes.
constexpr int32_t kFillSize = 16 << 20;

void FillLoop(benchmark::State &state, int32_t type) {
    // The buffer is made once, outside the timed loop, so only the fills are measured.
    Buffer_Standard buffer(kFillSize, kBufferFixed, 1);
    ScriptValue value;
    value.real = 7;
    for (auto _ : state) {
        buffer.Fill(0, -1, type, value, -1, true);
        // ClobberMemory makes the written memory count as observed, so the fill cannot be
        // optimized away.
        benchmark::ClobberMemory();
    }
}

template <typename T> void FillPeer(benchmark::State &state) {
    // The same byte size for every type: 16,777,216 u8, 4,194,304 s32 or 2,097,152 f64 elements.
    std::vector<T> block(kFillSize / sizeof(T));
    for (auto _ : state) {
        std::fill_n(block.data(), block.size(), T(7));
        benchmark::ClobberMemory();
    }
}

// Keeps the mean time of each run so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Mean wall seconds per iteration, keyed by benchmark name.
    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Runs with no iterations are skipped, so the division below never divides by zero.
        for (const Run &run : runs)
            if (run.iterations > 0)
                seconds[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
    }
};

} // namespace

int main(int argc, char **argv) {
    // Each lambda captures the kind's type by value, because the loop variable is gone by the time
    // the benchmarks run.
    for (const Kind &kind : kKinds) {
        int32_t type = kind.type;
        benchmark::RegisterBenchmark((std::string("Buffer/") + kind.name).c_str(), [type](
                                                                                       benchmark::State &s) {
            BufferLoop(s, type);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Memcpy/") + kind.name).c_str(), [type](
                                                                                       benchmark::State &s) {
            MemcpyLoop(s, type);
        })->Unit(benchmark::kMillisecond);
    }
    const std::pair<const char *, int32_t> kFills[] = {
        {"u8", kBufferU8}, {"s32", kBufferS32}, {"f64", kBufferF64}};
    for (const auto &[name, type] : kFills)
        benchmark::RegisterBenchmark((std::string("Fill/") + name).c_str(), [type =
                                                                                 type](benchmark::State &s) {
            FillLoop(s, type);
        })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FillPeer/u8", FillPeer<uint8_t>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FillPeer/s32", FillPeer<int32_t>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FillPeer/f64", FillPeer<double>)->Unit(benchmark::kMillisecond);
    // Called after registration; it reads the library's flags, such as a filter, from the command
    // line.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%d writes then %d reads on a grow buffer starting at %d bytes:\n", kCount, kCount,
                kStartSize);
    for (const Kind &kind : kKinds) {
        // operator[] gives 0 for a benchmark that did not run, e.g. one excluded by a filter, and
        // the check below then skips that kind.
        double buffer = reporter.seconds[std::string("Buffer/") + kind.name];
        double memcpy = reporter.seconds[std::string("Memcpy/") + kind.name];
        if (buffer > 0 && memcpy > 0)
            std::printf("  %-6s buffer %8.1f ms  memcpy %8.1f ms  buffer/memcpy %.2f\n", kind.name,
                        buffer * 1e3, memcpy * 1e3, buffer / memcpy);
    }
    std::printf("\nfills of a %d MB buffer with one value:\n", kFillSize >> 20);
    for (const auto &[name, type] : kFills) {
        double fill = reporter.seconds[std::string("Fill/") + name];
        double peer = reporter.seconds[std::string("FillPeer/") + name];
        // Above 1, the buffer's fill is slower than fill_n over the plain block.
        if (fill > 0 && peer > 0)
            std::printf("  %-6s fill %8.2f ms  fill_n %8.2f ms  fill/fill_n %.2f\n", name, fill * 1e3,
                        peer * 1e3, fill / peer);
    }
    benchmark::Shutdown();
    return 0;
}
