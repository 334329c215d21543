// The writer's system part on Linux and other POSIX systems.
#include "streams/platform.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace streams::platform {
namespace {

constexpr int look_again_ms = 50; // how soon the thread notices the end while a pipe is full

int descriptor(Stream stream) {
    return stream == output ? STDOUT_FILENO : STDERR_FILENO;
}

} // namespace

Kind kind_of(Stream stream) {
    struct stat status {};
    if (::fstat(descriptor(stream), &status) != 0) return Kind::closed;
    if (S_ISREG(status.st_mode)) return Kind::regular_file;
    if (S_ISCHR(status.st_mode) && ::isatty(descriptor(stream)) == 0) return Kind::never_waits;
    return Kind::waits;
}

bool in_text_mode(Stream) {
    return false;
}

// A file may sit on a file system that stops answering; the thread writes those.
bool caller_may_write(Kind kind) {
    return kind != Kind::regular_file;
}

// Where a write could wait (a pipe, a terminal), only after poll() says it can take text, and
// at most PIPE_BUF bytes at a time, which then go in without waiting.
Outcome write_all_of(Stream stream, std::string_view text, bool patient,
                     const std::atomic<bool>& stop,
                     const std::function<void(std::size_t)>& accepted) {
    Outcome outcome;
    const int fd = descriptor(stream);
    const Kind kind = kind_of(stream);
    while (outcome.written < text.size()) {
        std::size_t size = text.size() - outcome.written;
        if (kind == Kind::waits) {
            pollfd ready{fd, POLLOUT, 0};
            const int polled = ::poll(&ready, 1, patient ? look_again_ms : 0);
            if (polled < 0 && errno != EINTR) {
                outcome.state = Outcome::refused;
                outcome.reason = errno;
                return outcome;
            }
            if (polled <= 0) {
                if (patient && !stop.load()) continue;
                outcome.state = patient ? Outcome::stopped : Outcome::would_wait;
                return outcome;
            }
            size = std::min<std::size_t>(size, PIPE_BUF);
        }
        const ssize_t wrote = ::write(fd, text.data() + outcome.written, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Left non-blocking by another program sharing the stream, and full after all.
            if (patient && !stop.load()) {
                pollfd ready{fd, POLLOUT, 0};
                ::poll(&ready, 1, look_again_ms);
                continue;
            }
            outcome.state = patient ? Outcome::stopped : Outcome::would_wait;
            return outcome;
        }
        if (wrote < 0) {
            outcome.state = errno == EPIPE || errno == EBADF ? Outcome::gone : Outcome::refused;
            outcome.reason = errno;
            return outcome;
        }
        if (wrote == 0) {
            outcome.state = Outcome::refused;
            outcome.reason = EIO;
            return outcome;
        }
        outcome.written += static_cast<std::size_t>(wrote);
        accepted(static_cast<std::size_t>(wrote));
    }
    return outcome;
}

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
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace streams::platform
