#include "toolkit/standard_output.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace toolkit {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t most_queued = std::size_t{1} << 20;
constexpr std::size_t piece_size = std::size_t{64} << 10; // what one write hands over at most
constexpr Clock::duration stuck_after = std::chrono::seconds(1);
constexpr Clock::duration look_again = std::chrono::milliseconds(50);

enum class Delivery { written, lost, gone };

// Writes the piece to standard output, all of it unless the stream fails.
Delivery deliver(const std::string& piece) {
    std::size_t done = 0;
    while (done < piece.size()) {
#ifdef _WIN32
        const int wrote = _write(_fileno(stdout), piece.data() + done,
                                 static_cast<unsigned>(piece.size() - done));
        if (wrote < 0)
            return errno == EBADF || errno == EPIPE || errno == EINVAL ? Delivery::gone
                                                                       : Delivery::lost;
#else
        const ssize_t wrote = ::write(fileno(stdout), piece.data() + done, piece.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fileno(stdout), POLLOUT, 0}; // a descriptor left non-blocking by another
            ::poll(&ready, 1, -1);
            continue;
        }
        if (wrote < 0) return errno == EBADF || errno == EPIPE ? Delivery::gone : Delivery::lost;
#endif
        if (wrote == 0) return Delivery::lost;
        done += static_cast<std::size_t>(wrote);
    }
    return Delivery::written;
}

class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // At the end of the program: what standard output takes is delivered; a thread stuck in a
    // write is left to the end of the process.
    ~Writer() {
        const bool delivered = flush();
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        work_.notify_all();
        if (!thread_.joinable()) return;
        if (delivered) {
            thread_.join();
        } else {
            thread_.detach();
        }
    }

    void write(std::string_view text) {
        std::unique_lock lock(mutex_);
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        while (!text.empty() && !gone_) {
            if (queued_ >= most_queued && !wait(lock, [this] { return queued_ < most_queued; }))
                return;
            if (queue_.empty() || queue_.back().size() >= piece_size) queue_.emplace_back();
            std::string& last = queue_.back();
            const std::size_t take =
                std::min({text.size(), piece_size - last.size(), most_queued - queued_});
            last.append(text.substr(0, take));
            queued_ += take;
            text.remove_prefix(take);
            work_.notify_one();
        }
    }

    bool flush() {
        std::unique_lock lock(mutex_);
        return wait(lock, [this] { return queued_ == 0; }) && !gone_;
    }

private:
    // Waits until `done`, as long as standard output takes text; false when it is stuck or gone.
    template <typename Done> bool wait(std::unique_lock<std::mutex>& lock, Done done) {
        while (!done()) {
            if (gone_ || (busy_ && Clock::now() - busy_since_ > stuck_after)) return false;
            progress_.wait_for(lock, look_again);
        }
        return true;
    }

    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            work_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) return;
            const std::string piece = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            busy_since_ = Clock::now();
            lock.unlock();
            const Delivery delivery = deliver(piece);
            lock.lock();
            busy_ = false;
            queued_ -= piece.size();
            if (delivery == Delivery::gone) {
                gone_ = true;
                queue_.clear();
                queued_ = 0;
            }
            progress_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;     // for the thread: text, or the end
    std::condition_variable progress_; // for writers: a piece has been written
    std::deque<std::string> queue_;    // pieces of at most piece_size
    std::size_t queued_ = 0;           // bytes in the queue and in the write under way
    bool busy_ = false;                // a write is under way, since busy_since_
    Clock::time_point busy_since_;
    bool gone_ = false; // standard output is closed or its reader has gone
    bool closing_ = false;
    std::thread thread_;
};

Writer& writer() {
    static Writer the_writer;
    return the_writer;
}

} // namespace

void prepare_standard_streams() {
#ifndef _WIN32
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != descriptor) {
            ::dup2(null, descriptor);
            ::close(null);
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
#endif
}

void write_output(std::string_view text) {
    writer().write(text);
}

bool flush_output() {
    return writer().flush();
}

} // namespace toolkit
