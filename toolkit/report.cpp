#include "toolkit/report.hpp"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#ifdef _WIN32
#include "toolkit/win32/unicode.hpp"
#include "toolkit/win32/win32.hpp"
#endif

namespace toolkit::report {

namespace {

#ifdef _WIN32
// Each line also goes to the debugger: a windowed program started from Explorer has a standard
// error that leads nowhere, and a debugger or a monitor of debug output still shows the line.
std::string debugger_line;

void also_to_debugger(std::string_view text) noexcept {
    try {
        debugger_line += text;
    } catch (...) {
        // Standard error has the line all the same.
    }
}

void end_debugger_line() noexcept {
    try {
        OutputDebugStringW(win32::widen(debugger_line).c_str());
    } catch (...) {
        // Standard error has the line all the same.
    }
    debugger_line.clear();
}
#else
void also_to_debugger(std::string_view) noexcept {}
void end_debugger_line() noexcept {}
#endif

// While a command runs, its diagnostic is also kept here, for the window to show.
std::string* kept_line = nullptr;

void write(std::string_view text) noexcept {
    std::fwrite(text.data(), 1, text.size(), stderr);
    also_to_debugger(text);
    if (kept_line != nullptr) {
        try {
            kept_line->append(text);
        } catch (...) {
            // Standard error has the line all the same.
        }
    }
}

void end_line() noexcept {
    write("\n");
    std::fflush(stderr);
    end_debugger_line();
}

void write_failure(std::initializer_list<std::string_view> subject,
                   std::string_view reason) noexcept {
    write("parvix: ");
    for (const std::string_view piece : subject)
        write(piece);
    write(" failed: ");
    write(reason);
    end_line();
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

void line(std::initializer_list<std::string_view> pieces) noexcept {
    write("parvix: ");
    for (const std::string_view piece : pieces)
        write(piece);
    end_line();
}

std::string run_command(std::string_view caption, Command command) noexcept {
    std::string failure;
    if (command == nullptr) return failure;
    kept_line = &failure;
    run_reporting({"\"", caption, "\""}, command);
    kept_line = nullptr;
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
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

} // namespace toolkit::report
