// Time and peak memory of one whole conversion from bits, by the program's own whole numbers
// and by GMP side by side: read the field text, derive bytes, KB, MB and GB, and write all
// five decimal texts. Ends with a summary of the medians and the ratio between the two.
#include "bench/processor_name.hpp"
#include "convert/conversion_trace.hpp"
#include "convert/size_arithmetic.hpp"
#include "platform/working_storage.hpp"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gmp.h>
#include <map>
#include <new>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// Heap accounting: every allocation, ours through operator new and GMP's through the
// functions handed to it, adds to a running total whose peak the benchmarks read.
namespace heap {
std::size_t live = 0;
std::size_t peak = 0;

void allocated(std::size_t size) {
    live += size;
    peak = std::max(peak, live);
}
void freed(std::size_t size) {
    live -= size;
}

// Each block carries its size in front, so that freeing it knows what to count off.
constexpr std::size_t header = alignof(std::max_align_t);

void* allocate(std::size_t size) {
    void* block = std::malloc(size + header);
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, &size, sizeof size);
    allocated(size);
    return static_cast<char*>(block) + header;
}

void release(void* pointer) {
    if (pointer == nullptr) return;
    char* const block = static_cast<char*>(pointer) - header;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    freed(size);
    std::free(block);
}

void* gmp_allocate(std::size_t size) {
    allocated(size);
    return std::malloc(size);
}
void* gmp_reallocate(void* pointer, std::size_t old_size, std::size_t new_size) {
    freed(old_size);
    allocated(new_size);
    return std::realloc(pointer, new_size);
}
void gmp_free(void* pointer, std::size_t size) {
    freed(size);
    std::free(pointer);
}
} // namespace heap

void* operator new(std::size_t size) {
    return heap::allocate(size);
}
void* operator new[](std::size_t size) {
    return heap::allocate(size);
}
void operator delete(void* pointer) noexcept {
    heap::release(pointer);
}
void operator delete[](void* pointer) noexcept {
    heap::release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    heap::release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    heap::release(pointer);
}

namespace {

using Texts = std::array<std::string, 5>; // bits, bytes, KB, MB, GB

Texts convert_with_parvix(const std::string& field) {
    const parvix::WholeNumber bits = parvix::parse_field_number(field);
    parvix::UnitTexts texts = parvix::texts_from(parvix::SourceUnit::bits, bits);
    return {std::move(texts.bits), std::move(texts.bytes), std::move(texts.kb), std::move(texts.mb),
            std::move(texts.gb)};
}

Texts convert_with_gmp(const std::string& field) {
    std::array<mpz_t, 5> values; // bits, bytes, KB, MB, GB
    for (mpz_t& value : values)
        mpz_init(value);
    mpz_set_str(values[0], field.c_str(), 10);
    mpz_fdiv_q_2exp(values[1], values[0], 3);
    for (std::size_t i = 2; i < values.size(); ++i)
        mpz_fdiv_q_2exp(values[i], values[i - 1], 10);
    Texts texts;
    for (std::size_t i = 0; i < values.size(); ++i) {
        texts[i].resize(mpz_sizeinbase(values[i], 10) + 2);
        mpz_get_str(texts[i].data(), 10, values[i]);
        texts[i].resize(std::strlen(texts[i].c_str()));
        mpz_clear(values[i]);
    }
    return texts;
}

// A field of `digits` random digits, the same on every run.
const std::string& field_text(std::size_t digits) {
    static std::map<std::size_t, std::string> made;
    std::string& text = made[digits];
    if (text.empty()) {
        std::mt19937_64 random(digits);
        text.resize(digits);
        for (char& d : text)
            d = static_cast<char>('0' + random() % 10);
        text.front() = '7';
    }
    return text;
}

template <Texts (*convert)(const std::string&)> void conversion_from_bits(benchmark::State& state) {
    const std::string& field = field_text(static_cast<std::size_t>(state.range(0)));

    // Once for each size, outside the timing: the peak heap of one conversion, the field
    // text included, and a check that the texts are GMP's.
    static std::map<std::size_t, double> peak_bytes;
    if (peak_bytes.count(field.size()) == 0) {
        const std::size_t live_before = heap::live;
        heap::peak = heap::live;
        const Texts texts = convert(field);
        peak_bytes[field.size()] = static_cast<double>(heap::peak - live_before + field.size());
        if (texts != convert_with_gmp(field)) {
            state.SkipWithError("the texts differ from GMP's");
            return;
        }
    }

    for (auto _ : state) {
        Texts result = convert(field);
        benchmark::DoNotOptimize(result);
    }
    state.counters["bytes_per_digit"] =
        peak_bytes[field.size()] / static_cast<double>(field.size());
}

// The console table, then a summary: for each size, the median time of each side, their
// ratio, and the peak memory of each side per digit.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(bool colour)
        : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            Figures& figures = results_[std::stoll(run.run_name.args)][run.run_name.function_name];
            figures.milliseconds = run.GetAdjustedRealTime();
            const auto memory = run.counters.find("bytes_per_digit");
            if (memory != run.counters.end()) figures.bytes_per_digit = memory->second.value;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nprocessor: %s\n", bench::processor_name().c_str());
        std::printf("%12s %14s %14s %10s %18s %18s\n", "digits", "parvix ms", "GMP ms",
                    "GMP/parvix", "parvix bytes/digit", "GMP bytes/digit");
        for (const auto& [digits, sides] : results_) {
            const auto parvix = sides.find("from_bits/parvix");
            const auto gmp = sides.find("from_bits/gmp");
            if (parvix == sides.end() || gmp == sides.end()) continue;
            std::printf("%12lld %14.3f %14.3f %10.1f %18.2f %18.2f\n",
                        static_cast<long long>(digits), parvix->second.milliseconds,
                        gmp->second.milliseconds,
                        gmp->second.milliseconds / parvix->second.milliseconds,
                        parvix->second.bytes_per_digit, gmp->second.bytes_per_digit);
        }
    }

private:
    struct Figures {
        double milliseconds = 0;
        double bytes_per_digit = 0;
    };
    std::map<long long, std::map<std::string, Figures>> results_;
};

} // namespace

int main(int argc, char** argv) {
    parvix::keep_working_storage(); // as the program does before its first conversion
    mp_set_memory_functions(heap::gmp_allocate, heap::gmp_reallocate, heap::gmp_free);
    for (const std::int64_t digits : {1'000, 100'000, 1'000'000, 10'000'000}) {
        benchmark::RegisterBenchmark("from_bits/parvix", conversion_from_bits<convert_with_parvix>)
            ->Arg(digits)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("from_bits/gmp", conversion_from_bits<convert_with_gmp>)
            ->Arg(digits)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
