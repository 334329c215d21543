// How the toolkit layer reports what goes wrong, the same on every backend: one line on
// standard error, "parvix: " and the message (on Windows the same line to the debugger as
// well), and a command's failure caught where the command is run. Every diagnostic of the
// layer is worded here.
#pragma once

#include "toolkit/toolkit.hpp"

#include <string>
#include <string_view>

namespace toolkit::report {

// "parvix: " followed by the pieces and a line break, then flushed.
void line(std::initializer_list<std::string_view> pieces) noexcept;

// Runs the command of the control captioned `caption`. Whatever the command throws ends here,
// as the line "parvix: "<caption>" failed: <reason>". Standard output and standard error are
// flushed afterwards, so that the trace reaches a file or a pipe as it happens. The command is
// a copy: it may close the window whose control holds it. Returns the line without its line
// break, or nothing when the command returned.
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

} // namespace toolkit::report
