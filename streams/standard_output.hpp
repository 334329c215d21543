// Standard output and standard error as the window program writes them. The window's thread
// never waits on a stream and makes no system call on one: it hands text over, and threads of
// the writer's own write it, each stream as fast as its reader reads, however slowly that is.
//
// The rules:
// - What each stream leads to is found once, when the first text is handed over (at start-up,
//   before the window shows). Each stream has a queue and a thread of its own, so a stream
//   that takes nothing never costs the other a byte; where both lead to the same file, pipe or
//   terminal, one queue keeps their text in order. The threads start with the first text, or,
//   where the output is held (hold_output()), when it is released.
// - A queue holds up to queue_cap() bytes: 64 MiB, or twice the largest text handed over at
//   once (a whole trace), whichever is larger. Within it nothing is dropped, whatever the
//   reader does. What does not fit is dropped from the first line that does not fit, and one
//   line on standard error says so, once until the queue has emptied.
// - Text a stream refuses (a full disk, a file grown to its size limit) is dropped, with one
//   line on standard error for each reason. Where a stream's reader has gone, or the stream is
//   closed, everything for it is dropped without a word.
// - A line of standard error always starts a line of its own: where text before it was cut
//   off inside a line, a line break ends that line first.
// - At the end the writer waits for the queues half a second at most, and not at all for a
//   stream that has taken nothing for 150 ms; what was still waiting is counted and said on
//   standard error, when it can take a line within a quarter of a second. Nothing waits for a
//   thread held in a write.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace parvix::streams {

// Runs first, before anything opens a file. POSIX: each of descriptors 0, 1 and 2 that is
// closed is opened on /dev/null, so that no other file (the X connection, say) takes its
// number and receives text meant for the stream; SIGPIPE and SIGXFSZ are ignored, so that a
// pipe whose reader has gone, or a file past its size limit, refuses text instead of ending
// the program. Nothing on Windows.
void prepare_standard_streams();

// Hands the text to standard output, copied.
void write_output(std::string_view text);

// Hands one whole line (its "\n" included) to standard error, copied.
void write_error(std::string_view line) noexcept;

// Texts lent to standard output and handed over together, as one, when this ends (also when
// an exception leaves the scope): never copied, and kept alive by `keeper` for as long as the
// queue holds them. Each text must live as long as what `keeper` keeps.
class LentTrace {
public:
    explicit LentTrace(std::shared_ptr<const void> keeper) : keeper_(std::move(keeper)) {}
    ~LentTrace();
    LentTrace(const LentTrace&) = delete;
    LentTrace& operator=(const LentTrace&) = delete;

    void operator()(std::string_view text);

private:
    struct Part {
        std::shared_ptr<const void> keeper;
        std::string_view text;
    };
    void seal();

    std::shared_ptr<const void> keeper_;
    std::vector<Part> parts_; // in order: lent texts, and copies of the short ones between them
    std::string small_;       // short texts since the last lent one, copied together
};

// From now on text handed over waits in its queue and no thread of the writer starts, until
// release_output(), flush_output() or the end. A window program holds its output while its
// window comes up: a second thread makes the C library of the system beneath (Wine's, say)
// lock each of its streams for every character it reads, and the windows' start-up reads
// hundreds of kilobytes through them (the input method's tables). Nothing once a thread runs.
void hold_output();
void release_output() noexcept;

// The size of a queue beyond which text is dropped.
std::size_t queue_cap();

// Waits until every queue is empty, `most` at most. True when everything handed over since
// the last call was written. The program never calls it; tests and benchmarks do.
bool flush_output(std::chrono::milliseconds most = std::chrono::seconds(5)) noexcept;

// For tests that point the standard streams elsewhere while they run (gtest's CaptureStdout)
// and read them back at once: from now on each text is written by the caller, whole, to
// whatever the C runtime's stdout or stderr then leads to. The program never calls it.
void write_in_the_callers_thread();

// At the program's end, as the rules above say. Called by itself when the program ends.
void finish_output() noexcept;

// SIGTERM, SIGINT and SIGHUP (on Windows a console's Ctrl+C, Ctrl+Break and close) call
// `quit`, which must be safe to call from a signal handler and asks the event loop to end.
// After the loop: end_if_signalled() finishes the output and, where a signal asked for the
// end, ends the process as that signal does (POSIX); it returns the exit status to use.
void end_on_signals(void (*quit)() noexcept);
int end_if_signalled(int status) noexcept;

} // namespace parvix::streams
