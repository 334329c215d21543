#include "toolkit/report.hpp"

#include <cstdio>
#include <exception>
#include <string>

namespace parvix::toolkit::report {

namespace {

// Until the program hands over its writer: straight to standard error, whole.
void write_to_standard_error(std::string_view line) noexcept {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

LineWriter line_writer = &write_to_standard_error;

// While a command runs, its diagnostic is also kept here, for the window to show.
std::string* kept_line = nullptr;

// Hands "parvix: " and the pieces as one line: put together first, so that it goes out whole.
void write_line(std::initializer_list<std::string_view> pieces) noexcept {
    try {
        std::string text = "parvix: ";
        for (const std::string_view piece : pieces)
            text += piece;
        text += '\n';
        line_writer(text);
        to_debugger(text);
        if (kept_line != nullptr) kept_line->append(text);
    } catch (...) {
        // No memory for the line: nothing is left to say it with.
    }
}

void write_failure(std::initializer_list<std::string_view> subject,
                   std::string_view reason) noexcept {
    try {
        std::string what;
        for (const std::string_view piece : subject)
            what += piece;
        write_line({what, " failed: ", reason});
    } catch (...) {
        write_line({"a command failed: ", reason});
    }
}

// Runs `work`, and reports what it throws as "<subject> failed: <reason>". True when it
// returned.
template <typename Work>
bool run_reporting(std::initializer_list<std::string_view> subject, const Work& work) noexcept {
    try {
        work();
        return true;
    } catch (const std::exception& failure) {
        write_failure(subject, failure.what());
    } catch (...) {
        write_failure(subject, "an exception of unknown type");
    }
    return false;
}

} // namespace

void write_lines_with(LineWriter writer) noexcept {
    line_writer = writer == nullptr ? &write_to_standard_error : writer;
}

void line(std::initializer_list<std::string_view> pieces) noexcept {
    write_line(pieces);
}

std::string run_command(std::string_view caption, Command command) noexcept {
    std::string failure;
    if (command == nullptr) return failure;
    kept_line = &failure;
    run_reporting({"\"", caption, "\""}, command);
    kept_line = nullptr;
    if (!failure.empty() && failure.back() == '\n') failure.pop_back();
    return failure;
}

bool run_guarded(std::string_view what, void (*call)(const void*), const void* work) noexcept {
    return run_reporting({what}, [call, work] { call(work); });
}

void icon_not_read(std::string_view file, std::string_view reason, bool built_in_instead) noexcept {
    line({"cannot read the icon file \"", file, "\": ", reason, "; ",
          built_in_instead ? "the window shows the built-in icon" : "the window has no icon"});
}

} // namespace parvix::toolkit::report
