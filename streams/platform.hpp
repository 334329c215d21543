// What the writer of standard_output.cpp needs from the system, one file per system
// (posix/, windows/): what a stream leads to, a write that never waits longer than the
// stream allows, and the system's words for an error.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace streams::platform {

enum Stream { output, error };

// What a stream leads to, as far as waiting goes.
enum class Kind {
    waits,        // a pipe, a terminal, a socket: a write can wait for as long as its reader
    never_waits,  // a device such as /dev/null
    regular_file, // a write ends by itself, unless the file system stops answering
    closed,
};

Kind kind_of(Stream stream);

bool in_text_mode(Stream stream);

// Whether the caller may write what a stream takes without waiting itself (Linux), or leaves
// every write to the writer's thread (Windows, where WriteFile on a console or pipe may wait).
bool caller_may_write(Kind kind);

// How one attempt to write ended.
struct Outcome {
    std::size_t written = 0;
    enum { done, would_wait, gone, refused, stopped } state = done;
    int reason = 0; // the system's error number, when refused
};

// Writes the text as far as the stream takes it; `patient` keeps trying, until `stop`, while
// the stream takes nothing. `accepted` is told of every piece taken.
Outcome write_all_of(Stream stream, std::string_view text, bool patient,
                     const std::atomic<bool>& stop,
                     const std::function<void(std::size_t)>& accepted);

// The system's words for an error number, and the debugger's copy of a line (Windows).
std::string system_reason(int error);
void to_debugger(std::string_view line) noexcept;

void prepare_standard_streams();

} // namespace streams::platform
