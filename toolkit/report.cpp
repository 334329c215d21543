#include "toolkit/report.hpp"

#include <cstdio>
#include <exception>
#include <iostream>

namespace toolkit::report {

namespace {

void write(std::string_view text) noexcept {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void write_failure(std::initializer_list<std::string_view> subject,
                   std::string_view reason) noexcept {
    write("parvix: ");
    for (const std::string_view piece : subject)
        write(piece);
    write(" failed: ");
    write(reason);
    write("\n");
    std::fflush(stderr);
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
    write("\n");
    std::fflush(stderr);
}

void run_command(std::string_view caption, Command command) noexcept {
    if (command == nullptr) return;
    run_reporting({"\"", caption, "\""}, command);
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

bool run_guarded(std::string_view what, void (*call)(const void*), const void* work) noexcept {
    return run_reporting({what}, [call, work] { call(work); });
}

void icon_not_read(std::string_view file, std::string_view reason, bool built_in_instead) noexcept {
    line({"cannot read the icon file \"", file, "\": ", reason, "; ",
          built_in_instead ? "the window shows the built-in icon" : "the window has no icon"});
}

} // namespace toolkit::report
