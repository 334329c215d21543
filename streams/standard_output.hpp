// The standard streams as the program finds them, and standard output and error as it writes
// them: a window must not freeze because a shell closed a stream, because no one reads the pipe
// that a stream leads to, or because the file system under it stops answering.
#pragma once

#include <string_view>

namespace streams {

// Runs first, before anything opens a file. Linux: each of descriptors 0, 1 and 2 that is
// closed is opened on /dev/null, so that no other file (the X connection, say) takes its
// number and receives text meant for the stream; SIGPIPE is ignored, so that writing to a pipe
// whose reader has gone fails instead of ending the program. Nothing on Windows.
void prepare_standard_streams();

// The rules of everything below. Text for standard output and standard error goes out in the
// order it was handed over, by one writer. What a stream takes at once is written by the caller;
// the rest waits in a queue of at most 1 MiB of copied text, for a thread of the writer's own.
// Pipes and terminals are written only as far as they take text without waiting, so no call
// holds the caller or the thread.
//
// A stream counts as stuck while it has accepted no byte for a second with text waiting. Once
// it is stuck, copied text that does not fit into the queue is dropped, and one line on
// standard error says so; once it takes text again, what waited goes out. Text a stream refuses
// (a full disk) is dropped with one line on standard error for each reason. Where a stream's
// reader has gone, or the stream is closed, everything for it is dropped without a word.

// Hands the text to standard output, copied.
void write_output(std::string_view text);

// Hands the text to standard output without copying it: it must stay as it is until the next
// flush_output() has returned. LentOutput below keeps that promise even when an exception
// passes.
void lend_output(std::string_view text);

// Waits until everything handed over has been written, but a second at most, and then longer
// only until the rest fits into the queue while the stream keeps taking text; never for a
// stuck or closed stream. What was lent and is not yet written is then copied into the queue.
// True when everything was written.
bool flush_output() noexcept;

// Hands one whole line (its "\n" included) to standard error, copied. Where a line of
// standard output is still unfinished, the line waits until it ends, so that the two never mix
// where both streams lead to one pipe.
void write_error(std::string_view line) noexcept;

// At the program's end: waits for what is left as long as the streams take it, no longer than
// a second in all; then stops the writer's thread. Called by itself when the program ends.
void finish_output() noexcept;

// Lends texts to standard output for as long as it lives, and flushes when it ends, also when
// an exception leaves the scope: declared after the texts it lends, it ends before them.
class LentOutput {
public:
    LentOutput() = default;
    ~LentOutput() { flush_output(); }
    LentOutput(const LentOutput&) = delete;
    LentOutput& operator=(const LentOutput&) = delete;

    void operator()(std::string_view text) const { lend_output(text); }
};

} // namespace streams
