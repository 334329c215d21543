// One conversion of a very long value through the real main window, timed from inside the
// program: the value is pasted into the Bits field, and "Bits To Bytes" is pressed through the
// toolkit's own event handling. Each such round alternates with the same work done by the
// arithmetic alone (read the text, derive the four values, write the five texts), so that the
// two are measured side by side under the same conditions. Before that, one round on its own
// measures the peak memory of a conversion, the fields' copies of the texts included.
//
//   parvix_bench_window_conversion [--digits N] [--rounds R] [--trace FILE]
//
// The trace goes to FILE (default: a file in the temporary folder, removed at the end), emptied
// before each round; a file rather than the null device, which Wine serves slowly through its
// server. The figures go to standard error.
#include "app/main_window.hpp"
#include "bench/processor_name.hpp"
#include "convert/conversion_trace.hpp"
#include "convert/decimal_digits.hpp"
#include "convert/size_arithmetic.hpp"
#include "platform/working_storage.hpp"
#include "toolkit/inspect.hpp"

#ifdef _WIN32
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>
#else
#include <gtk/gtk.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace inspect = parvix::toolkit::inspect;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;
using Texts = std::array<std::string, 5>; // Bits, Bytes, KB, MB, GB

struct Options {
    std::size_t digits = 1'000'000;
    int rounds = 11;
    std::filesystem::path trace;
    bool keep_trace = false;
};

Options options;

// The same digits as the arithmetic benchmark uses for this size.
std::string field_text(std::size_t digits) {
    std::mt19937_64 random(digits);
    std::string text(digits, '0');
    for (char& d : text)
        d = static_cast<char>('0' + random() % 10);
    text.front() = '7';
    return text;
}

Texts convert_with_arithmetic(const std::string& field) {
    // The field text goes straight into the conversion, as the window's button hands it over.
    parvix::UnitTexts texts =
        parvix::field_texts(parvix::conversion_rule(parvix::SourceUnit::bits), field);
    return {std::move(texts.bits), std::move(texts.bytes), std::move(texts.kb), std::move(texts.mb),
            std::move(texts.gb)};
}

std::array<parvix::toolkit::Control*, 5> size_fields(const parvix::MainWindow& window) {
    return {window.BitsTextbox, window.BytesTextbox, window.KbsTextbox, window.mbTextbox,
            window.gbTextbox};
}

// Resident memory now, and at its highest since the last reset, in bytes.
struct Resident {
    double now = 0;
    double peak = 0;
};

#ifdef _WIN32
BOOL CALLBACK draw_window(HWND window, LPARAM) {
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return TRUE;
}
// Draws what has changed in the program's windows now, and waits until it has been drawn.
void draw_now() {
    EnumThreadWindows(GetCurrentThreadId(), draw_window, 0);
    GdiFlush();
}

Resident resident() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return {static_cast<double>(counters.WorkingSetSize),
            static_cast<double>(counters.PeakWorkingSetSize)};
}
void reset_peak() {} // Windows keeps the peak since the start; the memory round comes first.

// Lets the window catch up with what has happened to it, as between a user's actions.
void settle(const parvix::MainWindow&) {
    draw_now();
}
#else
// Draws what has changed in the program's windows now, and waits until the display server has
// drawn it.
void draw_now() {
    // The frame clock would paint on its next frame; this paints at once, as GTK 3 still can.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_all_updates();
    G_GNUC_END_IGNORE_DEPRECATIONS
    gdk_display_sync(gdk_display_get_default());
}

// Lets the window catch up with what has happened to it, as between a user's actions: GTK
// brings its styles up to date (a button the pointer has come to rest on is drawn lit) on its
// next frame, which draw_now() does not wait for.
void settle(const parvix::MainWindow&) {
    GtkWidget* shown = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr && shown == nullptr; w = w->next) {
        if (gtk_widget_get_mapped(GTK_WIDGET(w->data))) shown = GTK_WIDGET(w->data);
    }
    g_list_free(windows);
    GdkFrameClock* clock = shown != nullptr ? gtk_widget_get_frame_clock(shown) : nullptr;
    if (clock == nullptr) return draw_now();
    bool painted = false;
    const gulong handler = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }), &painted);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
    // Without sleeping meanwhile: a processor woken from sleep (here a virtual machine's) can
    // take a while to run at full speed again, and the timed press after this would pay for it.
    const Clock::time_point give_up = Clock::now() + std::chrono::milliseconds(200);
    while (!painted && Clock::now() < give_up)
        g_main_context_iteration(nullptr, FALSE);
    g_signal_handler_disconnect(clock, handler);
    draw_now();
}

Resident resident() {
    Resident figures;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) figures.now = std::atof(line.c_str() + 6) * 1024;
        if (line.rfind("VmHWM:", 0) == 0) figures.peak = std::atof(line.c_str() + 6) * 1024;
    }
    return figures;
}
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
#endif

// The processor time of the whole process so far, in milliseconds: on a loaded machine it
// moves less than the wall clock. Linux only (Windows counts it in ticks of 15.6 ms).
double process_cpu_ms() {
#ifdef _WIN32
    return 0;
#else
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
#endif
}

void empty_trace() {
    if (std::freopen(options.trace.string().c_str(), "w", stdout) == nullptr) {
        std::fprintf(stderr, "cannot write the trace to %s\n", options.trace.string().c_str());
        std::exit(2);
    }
}

// Empties the fields and pastes the value into the Bits field, as the user would.
void paste(const parvix::MainWindow& window, const std::string& text) {
    for (parvix::toolkit::Control* field : size_fields(window))
        parvix::toolkit::empty(*field);
    inspect::type(*window.BitsTextbox, text);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

class Benchmark {
public:
    Benchmark() : text_(field_text(options.digits)), expected_(convert_with_arithmetic(text_)) {}

    // The window to run on, once it exists.
    void use(const parvix::MainWindow& window) { window_ = &window; }

    void run() {
        draw_now();
        memory_round();
        for (int round = 0; round < options.rounds; ++round) {
            window_round();
            arithmetic_round();
        }
        report();
    }

private:
    // A round on its own, before any other: the peak above what was resident before the paste.
    void memory_round() {
        empty_trace();
        reset_peak();
        before_ = resident();
        paste(*window_, text_);
        draw_now();
        inspect::press(*window_->bitstobytes_button);
        draw_now();
        peak_ = resident().peak;
        check_fields();
    }

    void window_round() {
        empty_trace();
        paste(*window_, text_);
        // The pointer comes to rest on the button, and the window shows it there, before the
        // press, as when a user moves to the button and then clicks.
        inspect::point_at(*window_->bitstobytes_button);
        settle(*window_);
        const Clock::time_point pressed = Clock::now();
        const double cpu_pressed = process_cpu_ms();
        inspect::press(*window_->bitstobytes_button);
        const Clock::time_point done = Clock::now();
        window_cpu_ms_.push_back(process_cpu_ms() - cpu_pressed);
        draw_now();
        const Clock::time_point drawn = Clock::now();
        window_ms_.push_back(Milliseconds(done - pressed).count());
        drawn_ms_.push_back(Milliseconds(drawn - pressed).count());
        check_fields();
    }

    void arithmetic_round() {
        const Clock::time_point started = Clock::now();
        const double cpu_started = process_cpu_ms();
        const Texts texts = convert_with_arithmetic(text_);
        arithmetic_cpu_ms_.push_back(process_cpu_ms() - cpu_started);
        arithmetic_ms_.push_back(Milliseconds(Clock::now() - started).count());
        if (texts != expected_) fail("the arithmetic gave other texts");
    }

    void check_fields() const {
        for (std::size_t i = 0; i < 3; ++i) {
            if (parvix::toolkit::text_of(*size_fields(*window_)[i]) != expected_[i])
                fail("a field holds the wrong text");
        }
    }

    [[noreturn]] static void fail(const char* what) {
        std::fprintf(stderr, "parvix_bench_window_conversion: %s\n", what);
        std::exit(1);
    }

    void report() const {
        const double arithmetic = median(arithmetic_ms_);
        const double window = median(window_ms_);
        const double drawn = median(drawn_ms_);
        std::fprintf(stderr, "processor: %s\n", bench::processor_name().c_str());
        std::fprintf(
            stderr, "path through decimal text: %s\n",
            std::string(parvix::decimal_digits::path_name(parvix::decimal_digits::current_path()))
                .c_str());
        std::fprintf(stderr,
                     "%zu digits, %d rounds, the window and the arithmetic alternated; medians:\n",
                     options.digits, options.rounds);
        std::fprintf(stderr, "  arithmetic alone                %10.2f ms\n", arithmetic);
        std::fprintf(stderr, "  press, fields and trace written %10.2f ms  %5.2fx the arithmetic\n",
                     window, window / arithmetic);
        std::fprintf(stderr, "  press, until drawn on screen    %10.2f ms  %5.2fx the arithmetic\n",
                     drawn, drawn / arithmetic);
        // The fastest round of each: on a machine shared with other work, the rounds that
        // nothing else interrupted.
        const double arithmetic_fastest =
            *std::min_element(arithmetic_ms_.begin(), arithmetic_ms_.end());
        const double window_fastest = *std::min_element(window_ms_.begin(), window_ms_.end());
        std::fprintf(stderr,
                     "  fastest rounds: arithmetic %.2f ms, press %.2f ms  %5.2fx the arithmetic\n",
                     arithmetic_fastest, window_fastest, window_fastest / arithmetic_fastest);
#ifndef _WIN32
        const double arithmetic_cpu = median(arithmetic_cpu_ms_);
        const double window_cpu = median(window_cpu_ms_);
        std::fprintf(stderr, "  processor time: arithmetic alone %9.2f ms\n", arithmetic_cpu);
        std::fprintf(stderr, "  processor time: press, written   %9.2f ms  %5.2fx the arithmetic\n",
                     window_cpu, window_cpu / arithmetic_cpu);
#endif
        const double digits = static_cast<double>(options.digits);
        std::fprintf(stderr, "  resident before the paste       %10.1f MiB\n",
                     before_.now / (1 << 20));
        std::fprintf(stderr,
                     "  peak during paste and press     %10.1f MiB  %5.1f bytes per digit\n",
                     peak_ / (1 << 20), (peak_ - before_.now) / digits);
    }

    const std::string text_;
    const Texts expected_;
    const parvix::MainWindow* window_ = nullptr;
    Resident before_;
    double peak_ = 0;
    std::vector<double> arithmetic_ms_;
    std::vector<double> arithmetic_cpu_ms_, window_cpu_ms_;
    std::vector<double> window_ms_;
    std::vector<double> drawn_ms_;
};

void read_options(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--digits") {
            options.digits = std::strtoull(argv[i + 1], nullptr, 10);
        } else if (option == "--rounds") {
            options.rounds = std::atoi(argv[i + 1]);
        } else if (option == "--trace") {
            options.trace = argv[i + 1];
            options.keep_trace = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            std::exit(2);
        }
    }
    if (options.trace.empty())
        options.trace = std::filesystem::temp_directory_path() / "parvix_bench_trace.txt";
    if (options.digits == 0 || options.rounds < 1) {
        std::fputs(
            "usage: parvix_bench_window_conversion [--digits N] [--rounds R] [--trace FILE]\n",
            stderr);
        std::exit(2);
    }
}

} // namespace

int main(int argc, char** argv) {
    read_options(argc, argv);
    parvix::keep_working_storage(); // as the program does before its first conversion
    Benchmark benchmark;
    parvix::MainWindow window;
    benchmark.use(window);
    // Once the window is on the screen.
    inspect::after(std::chrono::milliseconds(300), [&benchmark, &window] {
        benchmark.run();
        inspect::close(*window.root);
    });
    const int status = parvix::toolkit::run_event_loop();
    std::fclose(stdout);
    if (!options.keep_trace) std::filesystem::remove(options.trace);
    return status;
}
