// Time and peak memory of one whole conversion from bits, by the program's own whole numbers
// and by GMP side by side: read the field text, derive bytes, KB, MB and GB, and write all
// five decimal texts. Ends with a summary of the medians and the ratio between the two.
//
// Then the same conversion at 10^6 and 10^7 digits alternated round by round with libmpdec,
// the exact decimal library under Python's decimal module (Debian's /usr/bin/python3, with a
// context of the greatest precision), and with a plain memcpy of as many bytes as the five
// texts hold: medians of processor time, the ratios, time per digit at 10^7 against 10^6,
// processor cycles per written digit, and bytes written per nanosecond beside memcpy's. Every
// path through decimal text that the processor has is timed in the same rounds.
#include "bench/processor_name.hpp"
#include "convert/conversion_trace.hpp"
#include "convert/decimal_digits.hpp"
#include "convert/size_arithmetic.hpp"
#include "platform/working_storage.hpp"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <gmp.h>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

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
    // The field text goes straight into the conversion, as the window's button hands it over.
    parvix::UnitTexts texts =
        parvix::field_texts(parvix::conversion_rule(parvix::SourceUnit::bits), field);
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

// ---- Side by side with libmpdec and memcpy ---------------------------------------------------

// Python's side: reads commands on standard input and answers each in one line. "load PATH"
// reads the field text; "run" converts it once and answers the processor and wall time in
// nanoseconds; "dump PATH" writes the five texts, one a line.
constexpr const char* libmpdec_script = R"(
import decimal, sys, time
decimal.setcontext(decimal.Context(prec=decimal.MAX_PREC, Emax=decimal.MAX_EMAX,
                                   Emin=decimal.MIN_EMIN))
text = ''
texts = []
for line in sys.stdin:
    command, _, argument = line.strip().partition(' ')
    if command == 'load':
        with open(argument) as f:
            text = f.read()
        print('ok', flush=True)
    elif command == 'run':
        cpu, wall = time.thread_time_ns(), time.perf_counter_ns()
        bits = decimal.Decimal(text)
        byte = bits // 8
        kb = byte // 1024
        mb = kb // 1024
        gb = mb // 1024
        texts = [str(v) for v in (bits, byte, kb, mb, gb)]
        cpu, wall = time.thread_time_ns() - cpu, time.perf_counter_ns() - wall
        print(cpu, wall, flush=True)
    elif command == 'dump':
        with open(argument, 'w') as f:
            f.write('\n'.join(texts) + '\n')
        print('ok', flush=True)
)";

class Libmpdec {
public:
    Libmpdec() {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
        child_ = fork();
        if (child_ == 0) {
            dup2(to_child[0], STDIN_FILENO);
            dup2(from_child[1], STDOUT_FILENO);
            close(to_child[1]);
            close(from_child[0]);
            execl("/usr/bin/python3", "python3", "-c", libmpdec_script,
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        commands_ = fdopen(to_child[1], "w");
        answers_ = fdopen(from_child[0], "r");
    }
    ~Libmpdec() {
        if (commands_ != nullptr) std::fclose(commands_);
        if (answers_ != nullptr) std::fclose(answers_);
        if (child_ > 0) waitpid(child_, nullptr, 0);
    }
    Libmpdec(const Libmpdec&) = delete;
    Libmpdec& operator=(const Libmpdec&) = delete;

    // The answer to one command; empty when Python is not there or failed.
    std::string ask(const std::string& command) {
        if (commands_ == nullptr || answers_ == nullptr) return {};
        std::fprintf(commands_, "%s\n", command.c_str());
        std::fflush(commands_);
        char line[256];
        if (std::fgets(line, sizeof line, answers_) == nullptr) return {};
        return line;
    }

private:
    pid_t child_ = -1;
    std::FILE* commands_ = nullptr;
    std::FILE* answers_ = nullptr;
};

double thread_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Time-stamp counter ticks per nanosecond, measured over a tenth of a second; 0 where there is
// no such counter.
double tsc_per_ns() {
#if !defined(__x86_64__) && !defined(__i386__)
    return 0;
#else
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t ticks = __rdtsc();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100)) {
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(__rdtsc() - ticks) / ns;
#endif
}

void side_by_side(int rounds) {
    namespace digits = parvix::decimal_digits;
    std::vector<digits::Path> paths;
    for (const auto path : digits::all_paths) {
        if (digits::path_available(path)) paths.push_back(path);
    }
    const digits::Path fastest = digits::current_path();
    Libmpdec libmpdec;
    const double ticks_per_ns = tsc_per_ns();
    std::printf("\nSide by side, %d rounds alternated, medians of processor time (wall time in "
                "brackets)\nprocessor: %s\nparvix path in use: %s\n",
                rounds, bench::processor_name().c_str(),
                std::string(digits::path_name(fastest)).c_str());

    std::map<std::size_t, double> parvix_ns_per_digit;
    for (const std::size_t size : {std::size_t{1'000'000}, std::size_t{10'000'000}}) {
        const std::string& field = field_text(size);
        const std::string path = "/tmp/parvix-bench-field-" + std::to_string(getpid());
        std::ofstream(path) << field;
        const bool have_libmpdec = libmpdec.ask("load " + path).rfind("ok", 0) == 0;
        std::remove(path.c_str());

        // Once: both give the same five texts.
        const Texts ours = convert_with_parvix(field);
        std::size_t written = 0;
        for (const std::string& text : ours)
            written += text.size();
        if (have_libmpdec) {
            libmpdec.ask("run");
            const std::string dump = path + ".out";
            libmpdec.ask("dump " + dump);
            std::ifstream in(dump);
            Texts theirs;
            for (std::string& text : theirs)
                std::getline(in, text);
            std::remove(dump.c_str());
            std::printf("%zu digits: libmpdec's five texts %s ours\n", size,
                        theirs == ours ? "are the same as" : "DIFFER FROM");
        } else {
            std::printf("%zu digits: no libmpdec (/usr/bin/python3 with its decimal module)\n",
                        size);
        }

        std::vector<char> source(written, '7'), target(written, '0');
        std::map<std::string, std::vector<double>> cpu, wall;
        for (int round = 0; round < rounds; ++round) {
            for (const auto path_taken : paths) {
                digits::use_path(path_taken);
                const auto start = std::chrono::steady_clock::now();
                const double cpu_start = thread_cpu_ns();
                Texts result = convert_with_parvix(field);
                benchmark::DoNotOptimize(result);
                const std::string name = "parvix " + std::string(digits::path_name(path_taken));
                cpu[name].push_back(thread_cpu_ns() - cpu_start);
                wall[name].push_back(std::chrono::duration<double, std::nano>(
                                         std::chrono::steady_clock::now() - start)
                                         .count());
            }
            digits::use_path(fastest);
            if (have_libmpdec) {
                std::istringstream answer(libmpdec.ask("run"));
                double cpu_ns = 0, wall_ns = 0;
                answer >> cpu_ns >> wall_ns;
                cpu["libmpdec"].push_back(cpu_ns);
                wall["libmpdec"].push_back(wall_ns);
            }
            const auto start = std::chrono::steady_clock::now();
            const double cpu_start = thread_cpu_ns();
            std::memcpy(target.data(), source.data(), written);
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
            cpu["memcpy"].push_back(thread_cpu_ns() - cpu_start);
            wall["memcpy"].push_back(
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                    .count());
        }

        const std::string ours_name = "parvix " + std::string(digits::path_name(fastest));
        const double ours_ns = median(cpu[ours_name]);
        parvix_ns_per_digit[size] = ours_ns / static_cast<double>(size);
        std::printf("\n%zu digits in, %zu digits written (five texts)\n", size, written);
        std::printf("%-16s %12s %12s %14s %12s %12s\n", "", "ms", "(wall ms)", "libmpdec/this",
                    "cycles/digit", "bytes/ns");
        for (const auto& [name, times] : cpu) {
            const double ns = median(times);
            const double libmpdec_ns = cpu.count("libmpdec") != 0 ? median(cpu["libmpdec"]) : 0;
            std::printf("%-16s %12.3f %12.3f %14.1f %12.3f %12.2f\n", name.c_str(), ns / 1e6,
                        median(wall[name]) / 1e6, libmpdec_ns / ns,
                        ns * ticks_per_ns / static_cast<double>(written),
                        static_cast<double>(written) / ns);
        }
    }
    if (parvix_ns_per_digit.size() == 2) {
        std::printf("\nparvix time per digit, 10^7 against 10^6: %.2fx\n",
                    parvix_ns_per_digit[10'000'000] / parvix_ns_per_digit[1'000'000]);
    }
    std::printf("(cycles are time-stamp counter ticks, %.2f per ns here)\n", ticks_per_ns);
}

} // namespace

int main(int argc, char** argv) {
    parvix::keep_working_storage(); // as the program does before its first conversion
    // Our own options, taken out before Google Benchmark reads the rest.
    int rounds = 11;
    bool side_by_side_only = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.rfind("--rounds=", 0) == 0) {
            rounds = std::max(1, std::atoi(argv[i] + 9));
        } else if (argument == "--side_by_side_only") {
            side_by_side_only = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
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
    if (!side_by_side_only) {
        SummaryReporter reporter(isatty(STDOUT_FILENO) != 0);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    side_by_side(rounds);
    benchmark::Shutdown();
    return 0;
}
