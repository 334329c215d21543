// The window and its trace whatever standard output leads to: a pipe that is read gets the
// trace to the byte; a pipe that no one reads leaves the window working, and once it is read
// again the trace flows again; a file gets the trace to the byte, in text mode on Windows.
#include "convert/conversion_trace.hpp"
#include "convert/size_arithmetic.hpp"
#include "tests/gui/scenario.hpp"
#include "tests/support/descriptors.hpp"
#include "tests/support/test_support.hpp"
#include "toolkit/standard_output.hpp"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace scenario;
using namespace test_support;
namespace inspect = toolkit::inspect;

// Standard output sent into a pipe for as long as this lives; read() starts a thread that
// reads the pipe from then on.
class OutputPipe {
public:
    OutputPipe() {
        std::fflush(stdout);
        saved_ = duplicate(1);
        int ends[2] = {-1, -1};
        EXPECT_EQ(make_pipe(ends), 0);
        read_end_ = ends[0];
        duplicate_onto(ends[1], 1);
        close_descriptor(ends[1]);
    }
    ~OutputPipe() {
        duplicate_onto(saved_, 1); // the pipe's last writer is gone: the reader sees its end
        close_descriptor(saved_);
        if (!reader_.joinable()) read();
        reader_.join();
        close_descriptor(read_end_);
    }
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    void read() {
        reader_ = std::thread([this] {
            char buffer[4096];
            int got = 0;
            while ((got = read_some(read_end_, buffer, sizeof buffer)) > 0) {
                std::lock_guard lock(mutex_);
                received_.append(buffer, static_cast<std::size_t>(got));
                arrived_.notify_all();
            }
        });
    }

    // What was written to standard output since the last call and is in the pipe: a mark
    // written after it comes out after it. Needs read() first.
    std::string take() {
        static constexpr char mark = '\x1e';
        write_all(1, std::string_view(&mark, 1));
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [this] { return !received_.empty() && received_.back() == mark; });
        received_.pop_back();
        return std::exchange(received_, std::string());
    }

private:
    int saved_ = -1;
    int read_end_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string received_;
};

// Standard output sent into a new, empty file for as long as this lives.
class OutputFile {
public:
    OutputFile()
        : file_(std::filesystem::temp_directory_path() /
                ("parvix-trace-" + std::to_string(process_id()))) {
        std::fflush(stdout);
        saved_ = duplicate(1);
        const int file = open_empty(file_, Mode::text); // as standard output starts
        EXPECT_GE(file, 0);
        duplicate_onto(file, 1);
        close_descriptor(file);
    }
    ~OutputFile() {
        duplicate_onto(saved_, 1);
        close_descriptor(saved_);
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::string content() const { return read_file(file_); }

private:
    std::filesystem::path file_;
    int saved_ = -1;
};

const std::string trace_of_eight =
    "\n8 Bits, = 1 Bytes. \n\n1 Bytes, = 0 KB. \n\n0 KB, = 0 MB. \n\n0 MB, = 0 GB. \n";

TEST_F(Gui, TheWindowWorksWhateverStandardOutputDoes) {
    // Each trace line of this holds the value twice: far more than a pipe holds.
    const std::string many_digits(20000, '9');
    struct Case {
        const char* what;
        bool read; // someone reads the pipe from the start
    };
    for (const Case& c :
         {Case{"a pipe that is read", true}, Case{"a pipe that no one reads", false}}) {
        SCOPED_TRACE(c.what);
        // Seen while standard output is the pipe, checked once it is not: gtest reports there.
        struct Seen {
            std::vector<std::string> after_conversion;
            bool flushed = false;
            std::vector<std::string> after_clear;
            std::string earlier;
            std::string later;
        } seen;
        {
            OutputPipe output;
            if (c.read) output.read();
            run_with_main_window([&] {
                for (int press = 0; press < 2; ++press) {
                    toolkit::put_text(*main_window().BitsTextbox, many_digits);
                    inspect::press(*main_window().bitstobytes_button);
                }
                seen.after_conversion = {text(main_window().BitsTextbox),
                                         text(main_window().BytesTextbox)};
                seen.flushed = toolkit::flush_output();
                inspect::press(*main_window().clear_button);
                seen.after_clear = size_field_texts();

                // Read from now on, the pipe takes what waited and then the trace as it comes.
                if (!c.read) output.read();
                while (!toolkit::flush_output())
                    std::this_thread::sleep_for(10ms);
                seen.earlier = output.take();
                retype(main_window().BitsTextbox, "8");
                inspect::press(*main_window().bitstobytes_button);
                toolkit::flush_output();
                seen.later = output.take();
                close_all_windows();
            });
        }
        ASSERT_EQ(seen.after_conversion.size(), 2u);
        EXPECT_TRUE(seen.after_conversion[0] == many_digits);
        EXPECT_EQ(seen.after_conversion[1].size(), many_digits.size());
        EXPECT_EQ(seen.flushed, c.read);
        EXPECT_EQ(seen.after_clear, std::vector<std::string>(5, ""));
        // The same trace twice, whole: what did not fit into the pipe waited in the queue.
        const std::string first = seen.earlier.substr(0, seen.earlier.size() / 2);
        EXPECT_EQ(first.rfind("\n" + many_digits + " Bits, = ", 0), 0u);
        EXPECT_TRUE(seen.earlier == first + first) << seen.earlier.size() << " bytes";
        EXPECT_EQ(seen.later, trace_of_eight);
    }
}

TEST_F(Gui, AFileGetsTheTraceToTheByte) {
    // Long runs of digits, each more than one write copies at a time, between short texts.
    const std::string digits = "1" + std::string(300000, '0');
    std::string want;
    parvix::trace([&](std::string_view piece) { want += piece; },
                  parvix::trace_lines(parvix::SourceUnit::bits),
                  parvix::texts_from_bits(parvix::parse_field_number(digits)));
#ifdef _WIN32
    std::string turned;
    for (const char c : want)
        turned += c == '\n' ? std::string("\r\n") : std::string(1, c);
    want = turned;
#endif
    std::string got;
    {
        OutputFile output;
        run_with_main_window([&] {
            for (int press = 0; press < 2; ++press) {
                retype(main_window().BitsTextbox, digits);
                inspect::press(*main_window().bitstobytes_button);
            }
            close_all_windows();
        });
        got = output.content();
    }
    EXPECT_TRUE(got == want + want) << test_support::where_they_differ(got, want + want);
}

} // namespace
