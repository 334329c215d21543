#include "streams/standard_output.hpp"

#include "streams/platform.hpp"
#include "streams/text_mode.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace streams {
namespace {

using platform::error;
using platform::Kind;
using platform::Outcome;
using platform::output;
using platform::Stream;
using platform::write_all_of;

// The whole line, "\n" included, that says standard output did not take all of the trace.
std::string trace_not_written(std::string_view reason) {
    std::string text = "parvix: standard output did not take all of the trace: ";
    text += reason;
    text += '\n';
    return text;
}

using Clock = std::chrono::steady_clock;

constexpr std::size_t most_queued = std::size_t{1} << 20; // bytes copied and waiting
// Diagnostics may go past the queue's limit by this much: they are short, and say what was lost.
constexpr std::size_t diagnostics_room = std::size_t{64} << 10;
constexpr std::size_t chunk = std::size_t{64} << 10; // what the thread takes at a time
constexpr Clock::duration stuck_after = std::chrono::seconds(1);
constexpr Clock::duration longest_wait = std::chrono::seconds(1); // by a flush, while text flows
constexpr Clock::duration at_the_end = std::chrono::seconds(1);   // for the rest, at the end

// Text waiting for the writer: its own copy, or text lent until the next flush.
struct Piece {
    Stream stream = output;
    bool lent = false;
    std::string own;
    std::string_view borrowed;
    std::size_t taken = 0; // how much of it the thread has taken

    std::string_view rest() const {
        return (lent ? borrowed : std::string_view(own)).substr(taken);
    }
};

class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void write(Stream stream, std::string_view text, bool lend) {
        std::vector<std::string> reports;
        {
            std::unique_lock lock(mutex_);
            if (stream == output && !held_.empty()) {
                // A diagnostic waits for the end of the current line: hand over that much,
                // then the diagnostics, then the rest.
                const std::size_t end = text.find('\n');
                if (end != std::string_view::npos) {
                    add(lock, output, text.substr(0, end + 1), lend);
                    text.remove_prefix(end + 1);
                    std::string waiting = std::move(held_);
                    held_.clear();
                    add(lock, error, waiting, false);
                }
            }
            if (stream == error && mid_line_ && !gone_[output]) {
                held_.append(text);
            } else {
                add(lock, stream, text, lend);
            }
            reports = std::move(reports_);
            reports_.clear();
        }
        say(reports);
    }

    bool flush() noexcept {
        std::vector<std::string> reports;
        bool written = false;
        {
            std::unique_lock lock(mutex_);
            const Clock::time_point began = Clock::now();
            while (!idle()) {
                if (stuck()) break;
                Clock::time_point until = last_progress_ + stuck_after;
                if (Clock::now() - began < longest_wait) {
                    until = std::min(until, began + longest_wait);
                } else if (lent_fits()) {
                    break;
                }
                progress_.wait_until(lock, until + tick());
            }
            written = idle() && !lost_;
            lost_ = false;
            keep_lent();
            reports = std::move(reports_);
            reports_.clear();
        }
        say(reports);
        return written;
    }

    void finish() noexcept {
        std::vector<std::string> reports;
        std::thread thread;
        {
            std::unique_lock lock(mutex_);
            if (!held_.empty()) add(lock, error, std::exchange(held_, {}), false);
            const Clock::time_point deadline = Clock::now() + at_the_end;
            while (!idle() && !stuck() && Clock::now() < deadline)
                progress_.wait_until(lock,
                                     std::min(deadline, last_progress_ + stuck_after + tick()));
            if (!idle()) {
                std::size_t left = 0;
                for (const Piece& piece : queue_)
                    left += piece.rest().size();
                left += in_hand_;
                reports_.push_back(trace_not_written(
                    std::to_string(left) + " bytes were still waiting when the program ended"));
            }
            for (Piece& piece : queue_)
                if (piece.lent) piece.borrowed = {}; // nothing lent may be read from now on
            queue_.clear();
            copied_ = 0;
            stop_ = true;
            stopping_ = true;
            work_.notify_all();
            // The thread ends as soon as its write ends: at once, unless a file system holds
            // it, and then the end of the process ends it.
            progress_.wait_for(lock, std::chrono::milliseconds(200),
                               [this] { return thread_ended_ || !thread_.joinable(); });
            if (thread_ended_) thread = std::move(thread_);
            reports = std::move(reports_);
            reports_.clear();
        }
        if (thread.joinable()) thread.join();
        // Said straight to standard error, whatever it takes without waiting.
        for (const std::string& line : reports) {
            const std::atomic<bool> stop{true};
            write_all_of(error, line, false, stop, [](std::size_t) {});
        }
    }

private:
    static Clock::duration tick() { return std::chrono::milliseconds(10); }

    bool idle() const { return queue_.empty() && in_hand_ == 0; }

    // No byte accepted for a second while text waits.
    bool stuck() const {
        return gone_[output] || (!idle() && Clock::now() - last_progress_ >= stuck_after);
    }

    // Whether what is lent and not yet written fits into the queue as a copy.
    bool lent_fits() const {
        std::size_t lent = 0;
        for (const Piece& piece : queue_)
            if (piece.lent) lent += piece.rest().size();
        return copied_ + lent <= most_queued;
    }

    // Puts the text into the queue, after what waits; writes it at once where nothing waits
    // and the stream takes it without waiting.
    void add(std::unique_lock<std::mutex>& lock, Stream stream, std::string_view text, bool lend) {
        if (text.empty() || gone_[stream] || stop_) return;
        if (stream == output) mid_line_ = text.back() != '\n';
        if (idle()) {
            last_progress_ = Clock::now(); // the second without progress starts now
            text.remove_prefix(write_at_once(stream, text));
            if (text.empty() || gone_[stream]) return;
        }
        if (lend) {
            queue_.push_back(Piece{stream, true, {}, text, 0});
        } else {
            copy(lock, stream, text);
        }
        start();
        work_.notify_one();
    }

    // Where the stream cannot keep the caller waiting, writes what it takes now.
    std::size_t write_at_once(Stream stream, std::string_view text) {
        const Kind kind = platform::kind_of(stream);
        if (kind == Kind::closed) {
            gone_[stream] = true;
            return text.size();
        }
        if (!platform::caller_may_write(kind)) return 0;
        const std::atomic<bool> stop{true};
        const Outcome outcome =
            write_all_of(stream, text, false, stop, [this](std::size_t) { accepted(); });
        return settle(stream, outcome) ? text.size() : outcome.written;
    }

    // Copies the text into the queue as far as it has room, waiting for room while the stream
    // takes text; the rest is dropped once it is stuck.
    void copy(std::unique_lock<std::mutex>& lock, Stream stream, std::string_view text) {
        const std::size_t limit = most_queued + (stream == error ? diagnostics_room : 0);
        while (!text.empty() && !gone_[stream] && !stop_) {
            if (copied_ >= limit) {
                if (stuck()) {
                    dropped(text.size());
                    return;
                }
                start();
                work_.notify_one();
                progress_.wait_until(lock, last_progress_ + stuck_after + tick());
                continue;
            }
            if (queue_.empty() || queue_.back().lent || queue_.back().stream != stream ||
                queue_.back().own.size() >= chunk)
                queue_.push_back(Piece{stream, false, {}, {}, 0});
            std::string& last = queue_.back().own;
            const std::size_t take =
                std::min({text.size(), chunk - std::min(chunk, last.size()), limit - copied_});
            if (take == 0) {
                queue_.push_back(Piece{stream, false, {}, {}, 0});
                continue;
            }
            last.append(text.substr(0, take));
            copied_ += take;
            text.remove_prefix(take);
        }
    }

    // The caller takes its lent texts back: what is left of them becomes the queue's own, as
    // far as it has room; the rest is dropped.
    void keep_lent() {
        for (auto piece = queue_.begin(); piece != queue_.end();) {
            if (!piece->lent) {
                ++piece;
                continue;
            }
            const std::string_view rest = piece->rest();
            const std::size_t take =
                std::min(rest.size(), most_queued - std::min(most_queued, copied_));
            if (take < rest.size()) dropped(rest.size() - take);
            if (take == 0) {
                piece = queue_.erase(piece);
                continue;
            }
            piece->own.assign(rest.substr(0, take));
            piece->lent = false;
            piece->borrowed = {};
            piece->taken = 0;
            copied_ += take;
            ++piece;
        }
    }

    // Trace text that does not fit into the queue of a stuck stream: said once while it stays
    // stuck.
    void dropped(std::size_t) {
        lost_ = true;
        if (said_stuck_) return;
        said_stuck_ = true;
        reports_.push_back(trace_not_written(
            "it has taken nothing for a second, and what does not fit into the queue is "
            "dropped"));
    }

    // Called with the lock held, whenever the stream has taken bytes.
    void accepted() {
        last_progress_ = Clock::now();
        said_stuck_ = false;
        progress_.notify_all();
    }

    // Settles the outcome of a write: true when the text is done with, written or not.
    bool settle(Stream stream, const Outcome& outcome) {
        switch (outcome.state) {
        case Outcome::done:
            return true;
        case Outcome::would_wait:
        case Outcome::stopped:
            return false;
        case Outcome::gone:
            gone_[stream] = true;
            forget(stream);
            if (stream == output) lost_ = true;
            return true;
        case Outcome::refused:
            if (stream == output) lost_ = true;
            if (stream == output &&
                std::find(said_.begin(), said_.end(), outcome.reason) == said_.end()) {
                said_.push_back(outcome.reason);
                reports_.push_back(trace_not_written(platform::system_reason(outcome.reason)));
            }
            return true;
        }
        return true;
    }

    // The stream is gone: nothing waits for it any more.
    void forget(Stream stream) {
        for (auto piece = queue_.begin(); piece != queue_.end();) {
            if (piece->stream != stream) {
                ++piece;
                continue;
            }
            if (!piece->lent) copied_ -= piece->rest().size();
            piece = queue_.erase(piece);
        }
    }

    void start() {
        if (!thread_.joinable() && !thread_ended_) thread_ = std::thread([this] { run(); });
    }

    // Takes the next text for one stream from the front of the queue into `out`, line breaks
    // turned where the stream is in text mode.
    Stream take(std::string& out) {
        out.clear();
        const Stream stream = queue_.front().stream;
        const bool crlf = platform::in_text_mode(stream);
        while (!queue_.empty() && queue_.front().stream == stream && out.size() < chunk) {
            Piece& front = queue_.front();
            const std::string_view rest = front.rest();
            const std::size_t took = streams::append_text(out, rest, chunk - out.size(), crlf);
            if (took == 0) break; // no room for a turned line break
            if (!front.lent) copied_ -= took;
            front.taken += took;
            if (took == rest.size()) queue_.pop_front();
        }
        return stream;
    }

    void run() {
        std::string out;
        std::vector<std::string> reports;
        std::unique_lock lock(mutex_);
        while (true) {
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) break;
            const Stream stream = take(out);
            in_hand_ = out.size();
            lock.unlock();
            const Outcome outcome =
                write_all_of(stream, out, true, stopping_, [this](std::size_t n) {
                    std::lock_guard relock(mutex_);
                    in_hand_ -= n;
                    accepted();
                });
            lock.lock();
            in_hand_ = 0;
            settle(stream, outcome);
            reports = std::move(reports_);
            reports_.clear();
            progress_.notify_all();
            if (!reports.empty()) {
                lock.unlock();
                say(reports);
                lock.lock();
            }
        }
        thread_ended_ = true;
        progress_.notify_all();
    }

    // Hands the writer's own diagnostics to standard error, after the lock is let go.
    void say(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            write(error, line, false);
            platform::to_debugger(line);
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;     // for the thread: text, or the end
    std::condition_variable progress_; // for writers: the stream took text, or a write ended
    std::deque<Piece> queue_;          // what waits to be written, in order
    std::size_t copied_ = 0;           // bytes of own pieces not yet taken
    std::size_t in_hand_ = 0;          // bytes the thread has taken and not yet written
    Clock::time_point last_progress_;  // when a stream last took text
    std::string held_;                 // diagnostics waiting for a line of the trace to end
    bool mid_line_ = false;            // standard output's last text did not end a line
    bool gone_[2] = {false, false};    // a stream closed, or its reader gone
    bool lost_ = false;                // text was dropped since the last flush
    bool said_stuck_ = false;          // the drop while stuck has been reported
    std::vector<int> said_;            // the reasons for refused text already reported
    std::vector<std::string> reports_; // the writer's own diagnostics, to hand over unlocked
    bool stop_ = false;
    std::atomic<bool> stopping_{false};
    bool thread_ended_ = false;
    std::thread thread_;
};

// Never destroyed: a thread held by a file system that stopped answering may still use it
// while the process ends.
Writer& writer() {
    static Writer* const the_writer = new Writer;
    return *the_writer;
}

// Finishes the writer when the program ends, however main() returns.
struct AtTheEnd {
    ~AtTheEnd() { finish_output(); }
} at_the_end_of_the_program;

} // namespace

void prepare_standard_streams() {
    platform::prepare_standard_streams();
}

void write_output(std::string_view text) {
    writer().write(output, text, false);
}

void lend_output(std::string_view text) {
    writer().write(output, text, true);
}

bool flush_output() noexcept {
    return writer().flush();
}

void write_error(std::string_view line) noexcept {
    try {
        writer().write(error, line, false);
    } catch (...) {
        // No memory for the line: nothing is left to say it with.
    }
}

void finish_output() noexcept {
    writer().finish();
}

} // namespace streams
