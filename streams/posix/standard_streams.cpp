// The writer's system part on Linux and other POSIX systems. A pipe or a terminal is written
// through a descriptor of the writer's own, opened again from /proc/self/fd without waiting,
// so that the shared one (and with it the shell's terminal) keeps its flags; a write there
// takes what fits, down to a byte, and never waits for the reader.
#include "streams/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parvix::streams::platform {
namespace {

volatile std::sig_atomic_t signal_seen = 0;
void (*quit_on_signal)() noexcept = nullptr;

extern "C" void on_signal(int signal_number) {
    signal_seen = signal_number;
    if (quit_on_signal != nullptr) quit_on_signal();
}

Written failed(int reason) {
    Written written;
    written.state = reason == EPIPE || reason == EBADF || reason == ENXIO ? Written::gone
                    : reason == EAGAIN || reason == EWOULDBLOCK           ? Written::full
                                                                          : Written::refused;
    written.reason = reason;
    return written;
}

} // namespace

Target find_target(Stream stream) {
    const int fd = stream == output ? STDOUT_FILENO : STDERR_FILENO;
    Target target;
    struct stat status {};
    if (::fstat(fd, &status) != 0) return target;
    target.handle = fd;
    target.identified = true;
    target.identity[0] = static_cast<std::uint64_t>(status.st_dev);
    target.identity[1] = static_cast<std::uint64_t>(status.st_ino);
    const bool terminal = ::isatty(fd) != 0;
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
        target.kind = Kind::regular_file;
        target.never_blocks = false;
    } else if (S_ISCHR(status.st_mode) && !terminal) {
        target.kind = Kind::never_waits;
    } else {
        target.kind = Kind::waits;
        if (!S_ISSOCK(status.st_mode)) {
            const std::string own = "/proc/self/fd/" + std::to_string(fd);
            const int reopened =
                ::open(own.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_APPEND);
            if (reopened >= 0) {
                target.handle = reopened;
            } else {
                // No /proc: the shared descriptor, polled first and written a page at most.
                target.never_blocks = false;
            }
        }
    }
    return target;
}

bool same_target(const Target& one, const Target& other) {
    return one.kind != Kind::closed && other.kind != Kind::closed && one.identified &&
           other.identified && one.identity[0] == other.identity[0] &&
           one.identity[1] == other.identity[1];
}

void let_go(const Target& target) {
    if (target.handle > STDERR_FILENO) ::close(static_cast<int>(target.handle));
}

Written write_some(const Target& target, std::string_view text) {
    if (target.kind == Kind::closed) return failed(EBADF);
    const int fd = static_cast<int>(target.handle);
    struct stat status {};
    const bool socket =
        target.kind == Kind::waits && ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
    if (target.kind == Kind::waits && !target.never_blocks && !socket) {
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, 0) <= 0) return failed(EAGAIN);
        text = text.substr(0, PIPE_BUF); // goes in whole without waiting
    }
    while (true) {
        const ssize_t wrote =
            socket ? ::send(fd, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                   : ::write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0) return failed(errno);
        if (wrote == 0 && !text.empty()) return failed(EIO);
        Written written;
        written.count = static_cast<std::size_t>(wrote);
        return written;
    }
}

void wait_for_room(const Target& target, int ms) {
    pollfd ready{static_cast<int>(target.handle), POLLOUT, 0};
    if (::poll(&ready, 1, ms) < 0 && errno != EINTR) ::usleep(static_cast<useconds_t>(ms) * 1000);
}

std::uintptr_t this_thread() {
    return 0;
}

void cancel_write(std::uintptr_t) {}

std::string system_reason(int error) {
    return std::strerror(error);
}

void to_debugger(std::string_view) noexcept {}

void prepare_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
    // A reader that has gone, or a file past its size limit, is a refusal, not the end.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void end_on_signals(void (*quit)() noexcept) {
    quit_on_signal = quit;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal_number, &action, nullptr);
}

int ending_signal() noexcept {
    return signal_seen;
}

void end_as_signalled(int signal_number) noexcept {
    if (signal_number == 0) return;
    std::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

} // namespace parvix::streams::platform
