// How the toolkit layer reports what goes wrong, the same on every backend: one line on
// standard error, "parvix: " and the message (on Windows the same line to the debugger as
// well), and a command's failure caught where the command is run. The lines the layer writes
// itself are worded here; a failure that a backend throws brings its own reason, which ends a
// line from here ("... failed: <reason>").
#pragma once

#include "toolkit/toolkit.hpp"

#include <string>
#include <string_view>

namespace parvix::toolkit::report {

// Where the lines go. The layer knows no writer of its own: by default each line goes
// straight to standard error; a program that writes its streams from a writer of its own
// (streams/standard_output.hpp) hands the layer that writer's function at start-up. It takes
// one whole line, "\n" included, and must not wait on the stream.
using LineWriter = void (*)(std::string_view line) noexcept;
void write_lines_with(LineWriter writer) noexcept;

// "parvix: " followed by the pieces and a line break, handed to standard error through the
// line writer. Not flushed: run_command() flushes once a failure has been reported.
void line(std::initializer_list<std::string_view> pieces) noexcept;

// Runs the command of the control captioned `caption`. Whatever the command throws ends here,
// as the line "parvix: "<caption>" failed: <reason>". The command is a copy: it may close the
// window whose control holds it. Returns the line without its line break, or nothing when the
// command returned.
std::string run_command(std::string_view caption, Command command) noexcept;

// Runs `work()`; whatever it throws ends here, as the line "parvix: <what> failed: <reason>".
// True when `work` returned.
bool run_guarded(std::string_view what, void (*call)(const void* work), const void* work) noexcept;

template <typename Work> bool run_guarded(std::string_view what, const Work& work) noexcept {
    return run_guarded(
        what, [](const void* w) { (*static_cast<const Work*>(w))(); }, &work);
}

// The icon file of a window could not be read, for `reason`; the window shows the icon built
// into the program instead, or none.
void icon_not_read(std::string_view file, std::string_view reason, bool built_in_instead) noexcept;

// From the backend: the system's words for an error number (errno on Linux, GetLastError()
// on Windows), and the debugger's copy of each line (Windows; nothing on Linux).
std::string system_reason(int error);
void to_debugger(std::string_view line) noexcept;

} // namespace parvix::toolkit::report
