// How the backend reports what goes wrong: one line on standard error and the same line to
// the debugger, and a command's failure never leaves the window procedure.
#include "toolkit/win32/backend.hpp"
#include "toolkit/win32/unicode.hpp"

#include <cstdio>
#include <exception>
#include <string>

namespace toolkit::win32 {

namespace {

void report_failure(const Control& control, std::string_view reason) {
    complain("\"" + control.args.text + "\" failed: " + std::string(reason));
}

} // namespace

void complain(std::string_view message) {
    const std::string line = "parvix: " + std::string(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    // Started from Explorer, standard error leads nowhere; a debugger or a monitor of debug
    // output still shows the line.
    OutputDebugStringW(widen(line).c_str());
}

void run_command(const Control& control) noexcept {
    if (control.args.command == nullptr) return;
    try {
        control.args.command();
    } catch (const std::exception& error) {
        report_failure(control, error.what());
    } catch (...) {
        report_failure(control, "an exception of unknown type");
    }
    std::fflush(stdout);
}

} // namespace toolkit::win32
