// How the GTK backend hands addresses to the browser and console commands to the terminal on
// Linux, with the real programs replaced by recording stand-ins on PATH.
#include "toolkit/toolkit.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder that is all of PATH, holding stand-ins that record their name and arguments.
class StandIns {
public:
    explicit StandIns(const std::vector<std::string>& names) {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a mutable string and
        // is read again only after the call.
        std::string pattern = (fs::temp_directory_path() / "parvix-desktop-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        folder_ = pattern;
        for (const std::string& name : names) {
            const fs::path script = folder_ / name;
            // The brackets keep argument boundaries visible: one argument "a b" is recorded as
            // "name [a b]", two as "name [a] [b]". The unnamed stream closes at the end of this
            // statement, so the script is complete and no longer open for writing when it is run.
            std::ofstream(script) << "#!/bin/sh\nline='" << name
                                  << "'\nfor a in \"$@\"; do line=\"$line [$a]\"; done\n"
                                  << "printf '%s\\n' \"$line\" >> '" << record().string() << "'\n";
            fs::permissions(script, fs::perms::owner_all);
        }
        const char* path = std::getenv("PATH");
        // Copied at once, because setenv may invalidate the pointer from getenv. An unset PATH is
        // kept as an empty string.
        saved_path_ = path != nullptr ? path : "";
        ::setenv("PATH", folder_.c_str(), 1);
        saved_folder_ = fs::current_path();
        fs::current_path(folder_);
    }
    ~StandIns() {
        // The working folder and PATH go back before the folder they point to is deleted.
        fs::current_path(saved_folder_);
        ::setenv("PATH", saved_path_.c_str(), 1);
        // The overload taking an error code reports failure without throwing, which a destructor
        // must not do.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // A copy would restore the environment and delete the same folder a second time.
    StandIns(const StandIns&) = delete;
    StandIns& operator=(const StandIns&) = delete;

    // The calls recorded once `count` have arrived or two seconds have passed.
    std::vector<std::string> calls(std::size_t count) const {
        // The started program runs on its own, so its record is polled. Until the first call the
        // file does not exist and reads as no lines; at the deadline whatever is there is
        // returned, possibly fewer than `count`.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (true) {
            std::vector<std::string> lines;
            std::ifstream in(record());
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            if (lines.size() >= count || std::chrono::steady_clock::now() >= deadline) return lines;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    const fs::path& folder() const { return folder_; }

private:
    fs::path record() const { return folder_ / "calls"; }

    fs::path folder_;
    fs::path saved_folder_;
    std::string saved_path_;
};

TEST(OpenInBrowser, HandsTheAddressOverUnchangedAndNeverAsAFileOrThroughAShell) {
    struct Case {
        const char* address;
        std::vector<std::string> on_path;
        std::string call;
    };
    const std::vector<Case> cases = {
        {"https://Parvix.example",
         {"x-www-browser", "xdg-open"},
         "xdg-open [https://Parvix.example]"},
        {"mailto:jorvane@parvix.example",
         {"x-www-browser", "xdg-open"},
         "xdg-open [mailto:jorvane@parvix.example]"},
        {"parvix.example", {"x-www-browser", "xdg-open"}, "x-www-browser [parvix.example]"},
        {"parvix.example", {"xdg-open"}, "xdg-open [https://parvix.example]"},
        {"a b;$(touch shell-ran)'\"",
         {"x-www-browser"},
         "x-www-browser [a b;$(touch shell-ran)'\"]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        StandIns stand_ins(c.on_path);
        parvix::toolkit::open_in_browser(c.address);
        EXPECT_EQ(stand_ins.calls(1), std::vector<std::string>{c.call});
        EXPECT_FALSE(fs::exists(stand_ins.folder() / "shell-ran"));
    }
    // Nothing is left to reap: the browser is nobody's child here.
    errno = 0;
    // With WNOHANG, a child still running would give 0 and a finished one its process id; only
    // having no children at all gives -1 with ECHILD.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(OpenInBrowser, IgnoresABrowserThatCannotBeStarted) {
    StandIns nothing({});
    // The capture redirects the descriptor itself, so a message from a child process would show up
    // too.
    testing::internal::CaptureStderr();
    parvix::toolkit::open_in_browser("https://parvix.example");
    parvix::toolkit::open_in_browser("parvix.example");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

enum class Sink { terminal, pipe, file };

// What the command writes to standard output when standard output is `sink`.
std::string console_output(std::string_view command_line, Sink sink) {
    int read_end = -1;
    int write_end = -1;
    switch (sink) {
    case Sink::terminal:
        // The command gets the terminal side of the pair, and the test reads from the controlling
        // side.
        if (::openpty(&read_end, &write_end, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("no pty");
        break;
    case Sink::pipe: {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
        read_end = ends[0];
        write_end = ends[1];
        break;
    }
    case Sink::file: {
        char name[] = "/tmp/parvix-console-XXXXXX";
        write_end = ::mkstemp(name);
        // Opened a second time to get an offset of its own: reading starts at byte 0 wherever
        // writing stopped. Both descriptors outlive the unlinked name.
        read_end = ::open(name, O_RDONLY);
        ::unlink(name);
        break;
    }
    }
    // Text buffered earlier must reach the real output before the switch, and the command's own
    // text must be flushed into the sink before the switch back.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(write_end, STDOUT_FILENO);
    parvix::toolkit::run_console_command(command_line);
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(write_end);

    std::string out;
    char buffer[256];
    pollfd ready{read_end, POLLIN, 0};
    // Reading starts only after the command has returned, so its output must fit the pipe's or
    // terminal's buffer. The timeout keeps an empty sink from blocking; a file always polls as
    // readable and ends the loop with a read of 0.
    while (::poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN) != 0) {
        const ssize_t got = ::read(read_end, buffer, sizeof buffer);
        if (got <= 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(read_end);
    return out;
}

TEST(ConsoleCommand, ColoursAndClearsOnlyATerminal) {
    struct Case {
        const char* line;
        Sink sink;
        std::string out;
    };
    const std::string clear = "\033[H\033[2J";
    // The first digit is the background, the second the text: 1F is blue, 44, under bright white,
    // 97.
    const std::vector<Case> cases = {
        {"cls && color 0a", Sink::terminal, clear + "\033[40;92m"},
        {"cls && color 0a", Sink::pipe, ""},
        {"cls && color 0a", Sink::file, ""},
        {"COLOR 1F", Sink::terminal, "\033[44;97m"},
        {"color 07  &&  cls", Sink::terminal, "\033[40;37m" + clear},
        {"color", Sink::terminal, "\033[0m"},
        {"color aa", Sink::terminal, ""},                    // cmd refuses one colour on itself
        {"cls && bogus && color 0a", Sink::terminal, clear}, // a failing command ends the line
        {"echo hello", Sink::terminal, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(console_output(c.line, c.sink), c.out);
    }
}

} // namespace
