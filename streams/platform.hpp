// What the writer of standard_output.cpp needs from the system, one file per system (posix/,
// windows/): what a stream leads to, found once at start-up; a write that takes what the
// stream takes; a way to end a write that waits; the system's words for an error; and the
// signals that ask the program to end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace parvix::streams::platform {

enum Stream { output, error };

// What a stream leads to, as far as waiting goes.
enum class Kind {
    closed,       // nothing: every byte for it is dropped without a word
    never_waits,  // a device such as /dev/null
    regular_file, // a write ends by itself, unless the file system stops answering
    waits,        // a pipe, a terminal, a socket: it takes text as fast as its reader reads
};

// A stream as found at start-up. `handle` is a descriptor (POSIX) or a HANDLE (Windows);
// `identity` names the file or pipe, so that two streams that lead to one can be told.
struct Target {
    Kind kind = Kind::closed;
    std::intptr_t handle = -1;
    bool crlf = false;        // text mode: each "\n" goes out as "\r\n" (Windows)
    bool never_blocks = true; // a write returns at once, taking what fits (POSIX pipes, ttys)
    bool identified = false;
    std::uint64_t identity[2] = {0, 0};
};

// Looks at the stream once, before the window shows; on POSIX a pipe or terminal gets a
// descriptor of its own that does not wait.
Target find_target(Stream stream);
bool same_target(const Target& one, const Target& other);
// Closes what find_target() opened for a target that will not be written.
void let_go(const Target& target);

struct Written {
    std::size_t count = 0;
    enum State {
        taken,   // `count` bytes went (all, or what fitted)
        full,    // nothing fitted now; try again after wait_for_room()
        gone,    // the reader has gone or the stream is closed
        refused, // a full disk, a file too large: `reason` says why
    } state = taken;
    int reason = 0;
};

// One write of the front of the text: never waits where `never_blocks`, else may wait for
// as long as the stream does (a file system that stops answering; a pipe on Windows).
Written write_some(const Target& target, std::string_view text);

// Waits until the stream can take text, `ms` at most.
void wait_for_room(const Target& target, int ms);

// The thread that writes, as cancel_write() names it; ends a write that waits in it
// (Windows); nothing on POSIX, whose writes never wait on a pipe or terminal.
std::uintptr_t this_thread();
void cancel_write(std::uintptr_t thread);

// The system's words for an error number, and the debugger's copy of a line (Windows).
std::string system_reason(int error);
void to_debugger(std::string_view line) noexcept;

// Descriptors 0 to 2 opened on /dev/null where closed; SIGPIPE and SIGXFSZ ignored (POSIX).
void prepare_standard_streams();

// SIGTERM, SIGINT and SIGHUP (a console's Ctrl+C and close on Windows) call `quit`, from a
// signal handler: it must be async-signal-safe. ending_signal() names the signal, or 0.
void end_on_signals(void (*quit)() noexcept);
int ending_signal() noexcept;
// Ends the process as that signal would have (POSIX); nothing on Windows.
void end_as_signalled(int signal_number) noexcept;

} // namespace parvix::streams::platform
