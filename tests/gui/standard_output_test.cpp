// The window and its trace whatever standard output leads to: a pipe that is read gets the
// trace to the byte; a pipe that no one reads leaves the window working, and once it is read
// again the trace flows again; a file gets the trace to the byte, in text mode on Windows.
#include "convert/conversion_trace.hpp"
#include "convert/size_arithmetic.hpp"
#include "streams/standard_output.hpp"
#include "tests/gui/scenario.hpp"
#include "tests/support/descriptors.hpp"
#include "tests/support/test_support.hpp"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
        restore();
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

    // Standard output back where it was: the pipe's last writer is gone once the writer lets
    // go of it, and the reader sees its end.
    void restore() {
        if (saved_ < 0) return;
        duplicate_onto(saved_, 1);
        close_descriptor(saved_);
        saved_ = -1;
    }

    // Everything the pipe received until its end. Needs read() and restore() first.
    std::string all() {
        reader_.join();
        return std::exchange(received_, std::string());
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
                seen.flushed = streams::flush_output();
                inspect::press(*main_window().clear_button);
                seen.after_clear = size_field_texts();

                // Read from now on, the pipe takes what waited and then the trace as it comes.
                if (!c.read) output.read();
                while (!streams::flush_output())
                    std::this_thread::sleep_for(10ms);
                seen.earlier = output.take();
                retype(main_window().BitsTextbox, "8");
                inspect::press(*main_window().bitstobytes_button);
                streams::flush_output();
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
                  parvix::texts_from(parvix::SourceUnit::bits, parvix::parse_field_number(digits)));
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

// The writer's own calls in every order of three, on a pipe that is full and unread, so that
// each flush gives up on it: lent texts are given back (and freed) after each flush, and once
// the pipe is read every byte arrives, in order. A lent text is longer than what the thread
// takes at a time, so that a flush finds one partly taken.
TEST(StandardOutput, EveryOrderOfCallsDeliversEverythingInOrder) {
    enum Call { lend, write, flush };
    const char* const names[] = {"lend", "write", "flush"};
    for (const Call first : {lend, write, flush})
        for (const Call second : {lend, write, flush})
            for (const Call third : {lend, write, flush}) {
                const std::string order =
                    std::string(names[first]) + ", " + names[second] + ", " + names[third];
                std::string want;
                std::vector<bool> flushed;
                std::string got;
                {
                    OutputPipe output;
                    // More than the pipe holds: the rest waits in the writer.
                    const std::string filler(80 << 10, 'f');
                    streams::write_output(filler);
                    want += filler;
                    std::vector<std::unique_ptr<std::string>> lent;
                    int made = 0;
                    for (const Call call : {first, second, third}) {
                        const std::string text = std::string(call == lend ? 150000 : 20000,
                                                             static_cast<char>('a' + made)) +
                                                 "\n";
                        ++made;
                        if (call == lend) {
                            lent.push_back(std::make_unique<std::string>(text));
                            streams::lend_output(*lent.back());
                            want += text;
                        } else if (call == write) {
                            streams::write_output(text);
                            want += text;
                        } else {
                            flushed.push_back(streams::flush_output());
                            lent.clear(); // the lender takes its texts back, and frees them
                        }
                    }
                    // Read from now on, the pipe takes what waited: the first flushes may
                    // still find the stream stuck.
                    output.read();
                    while (!streams::flush_output())
                        std::this_thread::sleep_for(10ms);
                    output.restore();
                    got = output.all();
                }
                SCOPED_TRACE(order);
                for (std::size_t i = 0; i < flushed.size(); ++i)
                    EXPECT_FALSE(flushed[i]) << "flush " << i << " while no one reads";
                EXPECT_TRUE(got == want) << where_they_differ(got, want);
            }
}

// Texts lent under streams::LentOutput are flushed before they are freed even when an exception
// leaves the scope, whether the pipe is read or full, and wherever the exception comes.
TEST(StandardOutput, LentTextsOutliveTheirUseWhenAnExceptionLeaves) {
    struct Row {
        const char* what;
        bool read;  // someone reads the pipe from the start
        int thrown; // after this many texts were lent
    };
    const Row rows[] = {
        {"read, thrown before anything is lent", true, 0},
        {"read, thrown after one text", true, 1},
        {"read, thrown after two texts", true, 2},
        {"full, thrown before anything is lent", false, 0},
        {"full, thrown after one text", false, 1},
        {"full, thrown after two texts", false, 2},
    };
    for (const Row& row : rows) {
        std::string want;
        std::string got;
        bool caught = false;
        {
            OutputPipe output;
            if (row.read) output.read();
            const std::string filler(80 << 10, 'f');
            streams::write_output(filler);
            want += filler;
            try {
                std::vector<std::string> texts = {std::string(300000, '1') + "\n",
                                                  std::string(300000, '2') + "\n"};
                const streams::LentOutput lent; // after the texts: ends before them
                for (int i = 0; i < row.thrown; ++i) {
                    lent(texts[static_cast<std::size_t>(i)]);
                    want += texts[static_cast<std::size_t>(i)];
                }
                throw std::runtime_error("a field could not take its text");
            } catch (const std::runtime_error&) {
                caught = true;
            }
            if (!row.read) output.read();
            while (!streams::flush_output())
                std::this_thread::sleep_for(10ms);
            output.restore();
            got = output.all();
        }
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(caught);
        EXPECT_TRUE(got == want) << where_they_differ(got, want);
    }
}

} // namespace
