// The writer of standard output and error, each case in a child process of its own whose
// standard streams lead where the case says (the writer looks at them once): files, pipes read
// fast, slowly or not at all, and both streams into one pipe. Every order of lending, writing,
// flushing and stopping; the cap's edge; the end with a stream that takes nothing.
#include "streams/standard_output.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string read_all(int descriptor) {
    std::string text;
    char buffer[1 << 16];
    ssize_t got = 0;
    while ((got = ::read(descriptor, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

std::string read_file(const std::string& path) {
    const int file = ::open(path.c_str(), O_RDONLY);
    if (file < 0) return {};
    std::string text = read_all(file);
    ::close(file);
    return text;
}

std::string temporary_file(const char* name) {
    return (std::string(::testing::TempDir()) + "parvix-writer-" + name + "-" +
            std::to_string(::getpid()));
}

// Runs `work` in a child whose descriptors 1 and 2 are `out` and `err`; returns its status.
// The child exits with 0 when `work` returns true, 1 otherwise.
pid_t start_child(int out, int err, const std::function<bool()>& work,
                  std::vector<int> close_in_child) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (const int descriptor : close_in_child)
            ::close(descriptor);
        parvix::streams::prepare_standard_streams();
        const bool fine = work();
        parvix::streams::finish_output();
        std::_Exit(fine ? 0 : 1);
    }
    return child;
}

int wait_child(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A text that ends a line, kept alive by the writer for as long as it holds the text.
struct Lent {
    std::shared_ptr<const std::string> text;
    explicit Lent(std::string value)
        : text(std::make_shared<const std::string>(std::move(value))) {}
    void hand_over() const {
        parvix::streams::LentTrace trace(text);
        trace(*text);
    }
};

// ---------------------------------------------------------------------------------------------
// Every order of lend, write, flush and stop, to a file and to a pipe that is read: what was
// handed over before the stop arrives, whole and in order; nothing after it.

enum class Step { lend, write, flush, stop };

TEST(Writer, EveryOrderOfLendWriteFlushAndStop) {
    std::array<Step, 4> steps = {Step::lend, Step::write, Step::flush, Step::stop};
    std::sort(steps.begin(), steps.end());
    const Lent lent(std::string(300000, '7') + "\n"); // longer than a pipe holds
    const std::string written = "written line\n";
    for (const bool to_pipe : {false, true}) {
        do {
            std::string order;
            std::string want;
            bool stopped = false;
            for (const Step step : steps) {
                order += " " + std::to_string(static_cast<int>(step));
                if (stopped) continue;
                if (step == Step::lend) want += *lent.text;
                if (step == Step::write) want += written;
                if (step == Step::stop) stopped = true;
            }
            SCOPED_TRACE((to_pipe ? "pipe, steps" : "file, steps") + order);
            const auto work = [&] {
                for (const Step step : steps) {
                    switch (step) {
                    case Step::lend:
                        lent.hand_over();
                        break;
                    case Step::write:
                        parvix::streams::write_output(written);
                        break;
                    case Step::flush:
                        if (!parvix::streams::flush_output(10s)) return false;
                        break;
                    case Step::stop:
                        parvix::streams::finish_output();
                        break;
                    }
                }
                return true;
            };
            const int null = ::open("/dev/null", O_WRONLY);
            if (to_pipe) {
                int ends[2];
                ASSERT_EQ(::pipe(ends), 0);
                const pid_t child = start_child(ends[1], null, work, {ends[0]});
                ::close(ends[1]);
                const std::string got = read_all(ends[0]);
                ::close(ends[0]);
                EXPECT_EQ(wait_child(child), 0);
                EXPECT_TRUE(got == want) << got.size() << " bytes of " << want.size();
            } else {
                const std::string path = temporary_file("order");
                const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                const pid_t child = start_child(file, null, work, {});
                ::close(file);
                EXPECT_EQ(wait_child(child), 0);
                const std::string got = read_file(path);
                EXPECT_TRUE(got == want) << got.size() << " bytes of " << want.size();
                ::unlink(path.c_str());
            }
            ::close(null);
        } while (std::next_permutation(steps.begin(), steps.end()));
    }
}

// ---------------------------------------------------------------------------------------------
// A reader far slower than a pipe page a second (20 bytes a second) still gets every byte, in
// order; handing over never waits for it.

TEST(Writer, AReaderAtTwentyBytesASecondLosesNothing) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string want;
    for (int line = 0; line < 4000; ++line)
        want += std::to_string(line) + " Bits, = " + std::to_string(line * 8) + " Bytes. \n";
    const int null = ::open("/dev/null", O_WRONLY);
    const pid_t child = start_child(ends[1], null,
                                    [&] {
                                        const Clock::time_point began = Clock::now();
                                        parvix::streams::write_output(want);
                                        const bool prompt = Clock::now() - began < 200ms;
                                        return parvix::streams::flush_output(60s) && prompt;
                                    },
                                    {ends[0]});
    ::close(ends[1]);
    ::close(null);
    std::this_thread::sleep_for(300ms); // the pipe fills
    std::string got;
    char byte[20];
    for (int second = 0; second < 3; ++second) { // 20 bytes a second
        const ssize_t n = ::read(ends[0], byte, sizeof byte);
        if (n > 0) got.append(byte, static_cast<std::size_t>(n));
        std::this_thread::sleep_for(1s);
    }
    got += read_all(ends[0]);
    ::close(ends[0]);
    EXPECT_EQ(wait_child(child), 0) << "handing over waited, or the flush saw text lost";
    EXPECT_TRUE(got == want) << got.size() << " bytes of " << want.size();
}

// ---------------------------------------------------------------------------------------------
// The cap's edge: traces lent to a pipe that no one reads are kept whole up to the cap; the
// first one past it is cut after its last whole line, and one line on standard error (once)
// says so. With both streams in one pipe the line starts a line of its own, after the last
// whole line kept.

TEST(Writer, PastTheCapWholeLinesAreKeptAndTheDropIsSaidOnce) {
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "2>&1 into one pipe" : "standard error a file");
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const std::string err_path = temporary_file("cap");
        const int err =
            shared ? ends[1] : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Lines of 1 MiB - 1 digits and a line break, eight to a trace.
        std::string line(std::size_t{1} << 20, '5');
        line.back() = '\n';
        std::string trace;
        for (int i = 0; i < 8; ++i)
            trace += line;
        const Lent lent(trace);
        const int traces = 9; // 72 MiB: past 64 MiB
        const pid_t child =
            start_child(ends[1], err,
                        [&] {
                            const Clock::time_point began = Clock::now();
                            for (int i = 0; i < traces; ++i)
                                lent.hand_over();
                            const bool prompt = Clock::now() - began < 500ms;
                            if (parvix::streams::queue_cap() != std::size_t{64} << 20) return false;
                            // Now the reader reads: everything kept arrives.
                            return parvix::streams::flush_output(60s) == false && prompt;
                        },
                        {ends[0]});
        ::close(ends[1]);
        if (!shared) ::close(err);
        std::this_thread::sleep_for(1s);
        const std::string got = read_all(ends[0]);
        ::close(ends[0]);
        EXPECT_EQ(wait_child(child), 0);
        const std::string said = shared ? "" : read_file(err_path);
        const std::string note = "parvix: standard output did not take all of the trace: its "
                                 "reader is more than 64 MiB behind, and the lines that did not "
                                 "fit were dropped\n";
        const std::size_t kept = std::size_t{64} << 20; // 64 lines of 1 MiB fit exactly
        if (shared) {
            EXPECT_EQ(got.size(), kept + note.size());
            EXPECT_EQ(got.substr(0, kept).find_first_not_of("5\n"), std::string::npos);
            EXPECT_EQ(got.substr(kept), note);
        } else {
            EXPECT_EQ(got.size(), kept);
            EXPECT_EQ(got.find_first_not_of("5\n"), std::string::npos);
            EXPECT_EQ(got.back(), '\n');
            EXPECT_EQ(said, note);
            ::unlink(err_path.c_str());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The end: with standard output a pipe that no one reads, stopping takes well under a second,
// and standard error (a file) says how much was still waiting; with standard error the stuck
// one, standard output (a file) still gets every byte.

TEST(Writer, TheEndIsPromptAndSaysWhatWasLeft) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string err_path = temporary_file("end");
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string text(1000000, '3');
    const pid_t child = start_child(ends[1], err,
                                    [&] {
                                        parvix::streams::write_output(text);
                                        std::this_thread::sleep_for(200ms);
                                        const Clock::time_point began = Clock::now();
                                        parvix::streams::finish_output();
                                        return Clock::now() - began < 1s;
                                    },
                                    {});
    ::close(ends[1]);
    ::close(err);
    EXPECT_EQ(wait_child(child), 0) << "the end took a second or more";
    const std::string got = read_all(ends[0]);
    ::close(ends[0]);
    EXPECT_EQ(read_file(err_path), "parvix: standard output did not take all of the trace: " +
                                       std::to_string(text.size() - got.size()) +
                                       " bytes were still waiting when the program ended\n");
    ::unlink(err_path.c_str());
}

// ---------------------------------------------------------------------------------------------
// Output held while a window comes up: what is handed over waits, nothing is written and no
// thread of the writer runs (the process keeps the threads it had) until the hold ends, by a
// release, a flush or the end; then everything comes out, each stream's text in order.

// The threads of this process.
int threads_running() {
    DIR* const tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(tasks))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(tasks);
    return count;
}

enum class HoldEnd { release, flush, finish };

TEST(Writer, HeldOutputWaitsWithoutAThreadUntilTheHoldEnds) {
    struct Case {
        const char* name;
        HoldEnd end;
    };
    const Case cases[] = {
        {"released", HoldEnd::release},
        {"flushed", HoldEnd::flush},
        {"ended by the program's end", HoldEnd::finish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out_path = temporary_file("held-out");
        const std::string err_path = temporary_file("held-err");
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const Lent lent(std::string(5000, '8') + "\n");
        const pid_t child =
            start_child(out, err,
                        [&] {
                            const int threads_before = threads_running(); // a sanitizer's, say
                            parvix::streams::hold_output();
                            parvix::streams::write_output("first\n");
                            lent.hand_over();
                            parvix::streams::write_error("parvix: a line\n");
                            std::this_thread::sleep_for(100ms);
                            // Exit statuses 2 to 4 say which check failed.
                            if (threads_running() != threads_before) std::_Exit(2);
                            if (!read_file(out_path).empty() || !read_file(err_path).empty())
                                std::_Exit(3);
                            if (c.end == HoldEnd::release) parvix::streams::release_output();
                            if (c.end == HoldEnd::release || c.end == HoldEnd::flush) {
                                if (!parvix::streams::flush_output(10s)) std::_Exit(4);
                            }
                            parvix::streams::write_output("last\n");
                            return true;
                        },
                        {});
        ::close(out);
        ::close(err);
        EXPECT_EQ(wait_child(child), 0) << "2: a thread ran, 3: text was written, 4: no flush";
        EXPECT_EQ(read_file(out_path), "first\n" + *lent.text + "last\n");
        EXPECT_EQ(read_file(err_path), "parvix: a line\n");
        ::unlink(out_path.c_str());
        ::unlink(err_path.c_str());
    }
}

TEST(Writer, AStuckStreamCostsTheOtherNothing) {
    for (const bool stuck_error : {true, false}) {
        SCOPED_TRACE(stuck_error ? "standard error stuck" : "standard output stuck");
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const std::string path = temporary_file("other");
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string lines;
        for (int i = 0; i < 20000; ++i)
            lines += "parvix: line " + std::to_string(i) + "\n";
        const pid_t child = start_child(stuck_error ? file : ends[1], stuck_error ? ends[1] : file,
                                        [&] {
                                            for (int i = 0; i < 5; ++i) {
                                                if (stuck_error) {
                                                    parvix::streams::write_error(lines);
                                                    parvix::streams::write_output(lines);
                                                } else {
                                                    parvix::streams::write_output(lines);
                                                    parvix::streams::write_error(lines);
                                                }
                                            }
                                            std::this_thread::sleep_for(500ms);
                                            return true;
                                        },
                                        {ends[0]});
        ::close(ends[1]);
        ::close(file);
        EXPECT_EQ(wait_child(child), 0);
        std::string want;
        for (int i = 0; i < 5; ++i)
            want += lines;
        const std::string in_file = read_file(path);
        if (stuck_error) {
            EXPECT_TRUE(in_file == want) << in_file.size() << " of " << want.size();
        } else {
            // Standard error took every line, and then the one that counts what was left.
            ASSERT_GE(in_file.size(), want.size());
            EXPECT_TRUE(in_file.substr(0, want.size()) == want);
            EXPECT_EQ(in_file.substr(want.size())
                          .rfind("parvix: standard output did not take "
                                 "all of the trace: ",
                                 0),
                      0u);
        }
        ::close(ends[0]);
        ::unlink(path.c_str());
    }
}

// ---------------------------------------------------------------------------------------------
// A file past its size limit refuses text (SIGXFSZ is ignored): said once, and the writer goes
// on.

TEST(Writer, AFileSizeLimitIsARefusalSaidOnce) {
    const std::string path = temporary_file("limit");
    const std::string err_path = temporary_file("limit-err");
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 64 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::dup2(file, 1);
        ::dup2(err, 2);
        parvix::streams::prepare_standard_streams();
        for (int i = 0; i < 3; ++i)
            parvix::streams::write_output(std::string(50000, '1') + "\n");
        parvix::streams::flush_output(10s);
        parvix::streams::finish_output();
        std::_Exit(0);
    }
    ::close(file);
    ::close(err);
    EXPECT_EQ(wait_child(child), 0) << "the size limit ended the writer";
    EXPECT_EQ(read_file(path).size(), 64u * 1024);
    const std::string said = read_file(err_path);
    EXPECT_EQ(
        said.rfind("parvix: standard output did not take all of the trace: File too large\n", 0),
        0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    ::unlink(path.c_str());
    ::unlink(err_path.c_str());
}

} // namespace
