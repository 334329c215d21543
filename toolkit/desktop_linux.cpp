// The rest of the desktop on Linux: the web browser and the terminal's colours.
#include "toolkit/toolkit.hpp"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace parvix::toolkit {
namespace {

// "scheme:" in front, as RFC 3986 writes it: a letter, then letters, digits, '+', '-', '.'.
bool has_scheme(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    if (std::isalpha(static_cast<unsigned char>(address[0])) == 0) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string_view rest(path);
    while (true) {
        const auto colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + program;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

// Starts the program found on PATH with these arguments, no shell between, and does not wait
// for it. The intermediate child exits at once, so the program is not ours to reap.
void start_detached(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) return;
    if (child == 0) {
        ::setsid();
        if (::fork() == 0) {
            ::signal(SIGPIPE, SIG_DFL); // ignored here, as the browser would otherwise inherit
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::_exit(0);
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The sixteen colours of the Windows console in the order of their attribute digits, as
// ANSI foreground colour numbers; a background is the number plus 10.
constexpr int console_colours[16] = {30, 34, 32, 36, 31, 35, 33, 37,
                                     90, 94, 92, 96, 91, 95, 93, 97};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// The terminal codes for one of cmd's "cls" or "color XY"; false for anything else, which
// ends the line as a failing command ends cmd's "&&".
bool console_codes(std::string_view command, std::string& codes) {
    const auto blank = command.find_first_of(" \t");
    const std::string name = lower(command.substr(0, blank));
    const std::string_view argument =
        blank == std::string_view::npos ? std::string_view{} : trimmed(command.substr(blank));
    if (name == "cls" && argument.empty()) {
        codes += "\033[H\033[2J";
        return true;
    }
    if (name == "color") {
        if (argument.empty()) {
            codes += "\033[0m";
            return true;
        }
        if (argument.size() != 2) return false;
        const int background = hex_digit(argument[0]);
        const int text = hex_digit(argument[1]);
        if (background < 0 || text < 0 || background == text) return false;
        codes += "\033[" + std::to_string(console_colours[background] + 10) + ";" +
                 std::to_string(console_colours[text]) + "m";
        return true;
    }
    return false;
}

} // namespace

void open_in_browser(std::string_view address) {
    const std::string text(address);
    if (has_scheme(address)) {
        start_detached({"xdg-open", text});
    } else if (on_path("x-www-browser")) {
        start_detached({"x-www-browser", text});
    } else {
        // xdg-open would take a bare name for a file; say it is a web address.
        start_detached({"xdg-open", "https://" + text});
    }
}

// Linux has no cmd.exe: "cls" and "color XY", joined by "&&", act on the terminal that
// standard output reaches, and never put codes into a file or a pipe.
void run_console_command(std::string_view command_line) {
    if (::isatty(STDOUT_FILENO) == 0) return;
    std::string codes;
    std::string_view rest = command_line;
    while (true) {
        const auto joint = rest.find("&&");
        if (!console_codes(trimmed(rest.substr(0, joint)), codes)) break;
        if (joint == std::string_view::npos) break;
        rest.remove_prefix(joint + 2);
    }
    std::fwrite(codes.data(), 1, codes.size(), stdout);
    std::fflush(stdout);
}

void connect_console() {}

} // namespace parvix::toolkit
