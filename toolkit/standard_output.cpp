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
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace toolkit {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t most_queued = std::size_t{1} << 20;  // bytes copied and waiting
constexpr std::size_t write_size = std::size_t{256} << 10; // what one copy holds at most
constexpr std::size_t long_run = std::size_t{64} << 10;    // lent and no line break: not copied
constexpr Clock::duration stuck_after = std::chrono::seconds(1);
constexpr Clock::duration look_again = std::chrono::milliseconds(50);

#ifdef _WIN32
// Whether standard output is in text mode, where the C runtime would write each "\n" as
// "\r\n". The writer turns line breaks itself and hands whole pieces to WriteFile: the C
// runtime's own _write turns them a kilobyte at a time, with a system call for each.
bool in_text_mode() {
    const int descriptor = _fileno(stdout);
    const int mode = _setmode(descriptor, _O_BINARY);
    if (mode == -1) return false;
    _setmode(descriptor, mode);
    return (mode & _O_TEXT) != 0;
}
#endif

// Where the first "\n" of the text is, or its size. A block at a time, with no early exit
// inside one, so that the compiler compares many bytes at once: a C runtime's memchr may look
// at one byte at a time (Wine's does), and the text may be megabytes of digits.
std::size_t find_line_break(std::string_view text) {
    constexpr std::size_t block = 64;
    std::size_t at = 0;
    for (; at + block <= text.size(); at += block) {
        unsigned char found = 0;
        for (std::size_t i = 0; i < block; ++i)
            found |= static_cast<unsigned char>(text[at + i] == '\n');
        if (found != 0) break;
    }
    while (at < text.size() && text[at] != '\n')
        ++at;
    return at;
}

// Appends to `out` as much of the front of the text as makes at most `room` bytes, each "\n"
// as "\r\n" when `crlf`, and returns how many of the text's characters it took.
std::size_t append(std::string& out, std::string_view text, std::size_t room, bool crlf) {
    if (!crlf) {
        const std::size_t take = std::min(text.size(), room);
        out.append(text.substr(0, take));
        return take;
    }
    std::size_t taken = 0;
    while (taken < text.size() && room > 0) {
        const std::string_view ahead = text.substr(taken, room); // no further than fits
        const std::size_t run = find_line_break(ahead);
        out.append(ahead.substr(0, run));
        taken += run;
        room -= run;
        if (run < ahead.size()) { // a line break
            if (room < 2) break;
            out.append("\r\n");
            room -= 2;
            ++taken;
        }
    }
    return taken;
}

// Whether a write to standard output ends by itself, as a write to a regular file does; a
// pipe or a terminal can keep one waiting for as long as no one reads.
bool writes_end_by_themselves() {
#ifdef _WIN32
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
#else
    struct stat status {};
    return ::fstat(fileno(stdout), &status) == 0 && S_ISREG(status.st_mode);
#endif
}

enum class Delivery { written, lost, gone };

// Writes the text to standard output, all of it unless the stream fails.
Delivery deliver(std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
#ifdef _WIN32
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
        if (handle == INVALID_HANDLE_VALUE || handle == reinterpret_cast<HANDLE>(-2))
            return Delivery::gone; // a program without a console and no standard output
        DWORD wrote = 0;
        const auto size = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
        if (!WriteFile(handle, text.data() + done, size, &wrote, nullptr)) {
            const DWORD error = GetLastError();
            return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
                           error == ERROR_INVALID_HANDLE || error == ERROR_ACCESS_DENIED
                       ? Delivery::gone
                       : Delivery::lost;
        }
#else
        const ssize_t wrote = ::write(fileno(stdout), text.data() + done, text.size() - done);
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

// Text waiting for the writer: its own copy, or text lent until the next flush.
struct Piece {
    std::string own;
    std::string_view lent; // when not empty, what to write instead of `own`

    std::string_view text() const { return lent.empty() ? std::string_view(own) : lent; }
};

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
        prepare();
        while (!text.empty() && !gone_) {
            if (copied_ >= most_queued && !wait(lock, [this] { return copied_ < most_queued; }))
                return;
            if (queue_.empty() || !queue_.back().lent.empty() ||
                queue_.back().own.size() >= write_size)
                queue_.emplace_back();
            std::string& last = queue_.back().own;
            const std::size_t take =
                std::min({text.size(), write_size - last.size(), most_queued - copied_});
            last.append(text.substr(0, take));
            copied_ += take;
            text.remove_prefix(take);
            work_.notify_one();
        }
    }

    void lend(std::string_view text) {
        std::unique_lock lock(mutex_);
        prepare();
        if (text.empty() || gone_) return;
        queue_.push_back(Piece{{}, text});
        if (queue_.size() == 1) work_.notify_one(); // the thread waits only for an empty queue
    }

    bool flush() {
        std::unique_lock lock(mutex_);
        const bool written = wait(lock, [this] { return queue_.empty() && !busy_; }) && !gone_;
        keep_lent();
        return written;
    }

private:
    // Starts the thread at the first text. Where nothing waits to be written, standard
    // output's mode is taken as it is now: the text that follows goes out in it.
    void prepare() {
#ifdef _WIN32
        if (queue_.empty() && !busy_) crlf_ = in_text_mode();
#endif
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }

    // Waits until `done`, as long as standard output takes text; false when it is stuck or gone.
    template <typename Done> bool wait(std::unique_lock<std::mutex>& lock, Done done) {
        while (!done()) {
            if (gone_ || (busy_ && !writing_lent_ && Clock::now() - busy_since_ > stuck_after))
                return false;
            progress_.wait_for(lock, look_again);
        }
        return true;
    }

    // Standard output is stuck and the lender is about to take its text back: what is left of
    // it is copied, as far as the queue has room, and the rest dropped.
    void keep_lent() {
        for (auto piece = queue_.begin(); piece != queue_.end();) {
            if (piece->lent.empty()) {
                ++piece;
                continue;
            }
            const std::string_view rest =
                piece->lent.substr(piece == queue_.begin() ? front_taken_ : 0);
            const std::size_t take = std::min(rest.size(), most_queued - copied_);
            if (take == 0) {
                piece = queue_.erase(piece);
                continue;
            }
            piece->own.assign(rest.substr(0, take));
            piece->lent = {};
            if (piece == queue_.begin()) front_taken_ = 0;
            copied_ += take;
            ++piece;
        }
    }

    // Takes the next texts to write from the front of the queue, in order, into `runs`: long
    // runs of lent text without a line break as they stand, where a write cannot keep them
    // waiting, and the rest copied into `out`, line breaks turned, up to write_size bytes.
    void take(std::string& out, std::vector<std::string_view>& runs) {
        out.clear();
        runs.clear();
        const bool in_place = writes_end_by_themselves();
        while (!queue_.empty() && out.size() < write_size) {
            const Piece& front = queue_.front();
            const std::string_view rest = front.text().substr(front_taken_);
            if (in_place && !front.lent.empty() && starts_long_run(rest)) {
                const std::size_t run = // the first long_run bytes hold no line break
                    crlf_ ? long_run + find_line_break(rest.substr(long_run)) : rest.size();
                advance(run, rest.size());
                runs.push_back(rest.substr(0, run));
                writing_lent_ = true;
                continue;
            }
            const std::size_t from = out.size(); // `out` has room: no block moves
            const std::size_t took = append(out, rest, write_size - from, crlf_);
            if (took == 0) break; // no room for a turned line break
            if (front.lent.empty()) copied_ -= took;
            advance(took, rest.size());
            const std::string_view copy = std::string_view(out).substr(from);
            if (!runs.empty() && runs.back().data() + runs.back().size() == copy.data()) {
                runs.back() =
                    std::string_view(runs.back().data(), runs.back().size() + copy.size());
            } else {
                runs.push_back(copy);
            }
        }
    }

    bool starts_long_run(std::string_view text) const {
        return text.size() >= long_run &&
               (!crlf_ || find_line_break(text.substr(0, long_run)) == long_run);
    }

    // The thread has taken `took` of the `rest` characters left of the front piece.
    void advance(std::size_t took, std::size_t rest) {
        front_taken_ += took;
        if (took < rest) return;
        queue_.pop_front();
        front_taken_ = 0;
    }

    void run() {
        std::string out;
        out.reserve(write_size);
        std::vector<std::string_view> runs;
        std::unique_lock lock(mutex_);
        while (true) {
            work_.wait(lock, [this] { return closing_ || !queue_.empty(); });
            if (queue_.empty()) return;
            take(out, runs);
            busy_ = true;
            busy_since_ = Clock::now();
            lock.unlock();
            bool gone = false;
            for (const std::string_view run : runs) {
                gone = deliver(run) == Delivery::gone;
                if (gone) break;
            }
            lock.lock();
            busy_ = false;
            writing_lent_ = false;
            if (gone) {
                gone_ = true;
                queue_.clear();
                front_taken_ = 0;
                copied_ = 0;
            }
            progress_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;     // for the thread: text, or the end
    std::condition_variable progress_; // for writers: a write has ended
    std::deque<Piece> queue_;          // what waits to be written, in order
    std::size_t front_taken_ = 0;      // how much of the front piece the thread has taken
    std::size_t copied_ = 0;           // bytes of own pieces not yet taken
    bool busy_ = false;                // a write is under way, since busy_since_
    bool writing_lent_ = false; // those writes take lent text as it stands: no flush returns first
    Clock::time_point busy_since_;
    bool gone_ = false; // standard output is closed or its reader has gone
    bool closing_ = false;
    bool crlf_ = false; // each "\n" goes out as "\r\n"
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

void lend_output(std::string_view text) {
    writer().lend(text);
}

bool flush_output() {
    return writer().flush();
}

} // namespace toolkit
