#include "streams/standard_output.hpp"

#include "streams/platform.hpp"
#include "streams/text_mode.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace parvix::streams {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::Kind;
using platform::Stream;

constexpr std::size_t least_cap = std::size_t{64} << 20;
// Lines of standard error may go past the cap by this much: they are short, and say what was
// lost.
constexpr std::size_t diagnostics_room = std::size_t{64} << 10;
constexpr std::size_t largest_write = std::size_t{1} << 20; // what one write takes at most
constexpr std::size_t shortest_lent = 256; // shorter lent texts are copied together
constexpr int look_again_ms = 50;          // how often a full pipe is tried again
constexpr Clock::duration drain_at_end = 500ms;
constexpr Clock::duration stuck_at_end = 150ms;
constexpr Clock::duration last_line_at_end = 250ms;
constexpr Clock::duration write_return_at_end = 100ms; // for a write under way to return

std::string not_written(std::string_view reason) {
    std::string text = "parvix: standard output did not take all of the trace: ";
    text += reason;
    text += '\n';
    return text;
}

// A text waiting in a queue: what is left of it, and what keeps it alive.
struct Segment {
    std::shared_ptr<const void> keeper;
    std::string_view text;
    Stream stream = platform::output;
};

Segment copied(std::string_view text, Stream stream) {
    auto copy = std::make_shared<const std::string>(text);
    return {copy, *copy, stream};
}

// Source characters that make the first `count` bytes of the text once each "\n" is "\r\n".
std::size_t taken_of_turned(std::string_view text, std::size_t count) {
    std::size_t taken = 0;
    for (std::size_t out = 0; taken < text.size(); ++taken) {
        out += text[taken] == '\n' ? 2u : 1u;
        if (out > count) break;
    }
    return taken;
}

// One queue and the thread that writes it, for one stream or for both where they lead to the
// same place.
struct Channel {
    platform::Target target;
    std::deque<Segment> queue;
    std::size_t queued = 0;          // bytes in the queue
    bool busy = false;               // the thread is in a write
    unsigned cuts = 0;               // times the queue was emptied at the end
    Clock::time_point last_progress; // when the stream last took text, or text began to wait
    bool gone = false;               // the reader has gone, or the stream is closed
    bool line_open = false;          // the last text queued or written does not end a line
    bool written_line_open = false;  // the last text written does not end a line
    bool said_full = false;          // the drop beyond the cap has been said
    std::vector<int> said;           // the reasons of refusals already said
    std::uintptr_t thread_token = 0;
    std::condition_variable work;
    std::thread thread;

    bool in_use() const { return target.kind != Kind::closed && !gone; }
    bool idle() const { return queue.empty() && !busy; }
};

class Writer {
public:
    Writer() {
        channels_[0].target = platform::find_target(platform::output);
        const platform::Target error = platform::find_target(platform::error);
        const bool shared = platform::same_target(channels_[0].target, error);
        if (shared) {
            platform::let_go(error);
        } else {
            channels_[1].target = error;
        }
        route_[platform::output] = &channels_[0];
        route_[platform::error] = shared ? &channels_[0] : &channels_[1];
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void hand_over(Stream stream, std::vector<Segment> parts) {
        std::vector<std::string> reports;
        {
            const std::lock_guard lock(mutex_);
            Channel& channel = *route_[stream];
            if (ending_ || !channel.in_use()) return;
            std::size_t total = 0;
            for (const Segment& part : parts)
                total += part.text.size();
            if (total == 0) return;
            if (stream == platform::output) largest_ = std::max(largest_, total);
            std::size_t cap = cap_locked();
            if (stream == platform::error) {
                cap += diagnostics_room;
                if (channel.line_open) parts.insert(parts.begin(), copied("\n", stream));
            }
            const std::size_t room = cap - std::min(cap, channel.queued);
            if (total > room) {
                lost_ = true;
                keep_whole_lines(parts, room);
                if (stream == platform::output && !channel.said_full) {
                    channel.said_full = true;
                    reports.push_back(
                        not_written("its reader is more than " + std::to_string(cap >> 20) +
                                    " MiB behind, and the lines that did not fit were dropped"));
                }
            }
            if (channel.idle()) channel.last_progress = Clock::now();
            for (Segment& part : parts) {
                if (part.text.empty()) continue;
                channel.queued += part.text.size();
                channel.line_open = part.text.back() != '\n';
                channel.queue.push_back(std::move(part));
            }
            if (!held_) start_locked();
            channel.work.notify_one();
        }
        say(reports);
    }

    void hold() {
        const std::lock_guard lock(mutex_);
        if (!started_) held_ = true;
    }

    void release() {
        const std::lock_guard lock(mutex_);
        release_locked();
    }

    std::size_t cap() {
        const std::lock_guard lock(mutex_);
        return cap_locked();
    }

    bool flush(Clock::duration most) {
        std::unique_lock lock(mutex_);
        release_locked();
        progress_.wait_for(lock, most, [this] { return all_idle(); });
        const bool written = all_idle() && !lost_;
        lost_ = false;
        return written;
    }

    void finish() {
        std::string line;
        {
            std::unique_lock lock(mutex_);
            if (ending_) return;
            release_locked();
            const Clock::time_point deadline = Clock::now() + drain_at_end;
            while (!all_idle() && Clock::now() < deadline && any_moving())
                progress_.wait_for(lock, 20ms);
            // A write under way still has its bytes at the front of the queue: let it return,
            // briefly, so that what it takes is not also counted as left. One that does not
            // return is cancelled below, and its bytes are then counted once, in the queue.
            progress_.wait_for(lock, write_return_at_end, [this] {
                return std::none_of(std::begin(channels_), std::end(channels_),
                                    [](const Channel& channel) { return channel.busy; });
            });
            std::size_t left = 0;
            for (Channel& channel : channels_) {
                for (const Segment& segment : channel.queue)
                    if (segment.stream == platform::output) left += segment.text.size();
                channel.queue.clear();
                channel.queued = 0;
                ++channel.cuts;
                channel.line_open = channel.written_line_open || channel.busy;
            }
            Channel& error = *route_[platform::error];
            if (left > 0 && error.in_use()) {
                line = not_written(std::to_string(left) +
                                   " bytes were still waiting when the program ended");
                if (error.line_open) error.queue.push_back(copied("\n", platform::error));
                error.queue.push_back(copied(line, platform::error));
                error.last_progress = Clock::now();
                error.work.notify_one();
                progress_.wait_for(lock, last_line_at_end, [&error] { return error.idle(); });
            }
            ending_ = true;
            for (Channel& channel : channels_) {
                channel.queue.clear();
                channel.work.notify_one();
                if (channel.busy) platform::cancel_write(channel.thread_token);
            }
        }
        // The threads are left to the end of the process: one may be held in a write.
        if (!line.empty()) platform::to_debugger(line);
    }

private:
    // Text no longer waits: the threads start, if any text is waiting for them.
    void release_locked() {
        held_ = false;
        if (!all_idle()) start_locked();
    }

    // The threads, once: for each stream that leads somewhere.
    void start_locked() {
        if (started_) return;
        started_ = true;
        for (Channel& channel : channels_)
            if (channel.in_use()) channel.thread = std::thread([this, &channel] { run(channel); });
    }

    std::size_t cap_locked() const { return std::max(least_cap, 2 * largest_); }

    bool all_idle() const {
        return std::all_of(std::begin(channels_), std::end(channels_),
                           [](const Channel& channel) { return channel.idle(); });
    }

    // Whether a stream with text waiting has taken some of it lately.
    bool any_moving() const {
        const Clock::time_point now = Clock::now();
        return std::any_of(std::begin(channels_), std::end(channels_), [now](const Channel& c) {
            return !c.idle() && now - c.last_progress < stuck_at_end;
        });
    }

    // Keeps no more than `room` bytes of the parts, up to the end of a line.
    static void keep_whole_lines(std::vector<Segment>& parts, std::size_t room) {
        std::size_t at = 0;   // where the part begins
        std::size_t keep = 0; // just after the last line break within the room
        for (const Segment& part : parts) {
            if (at >= room) break;
            const std::string_view within = part.text.substr(0, room - at);
            const std::size_t found = within.rfind('\n');
            if (found != std::string_view::npos) keep = at + found + 1;
            at += part.text.size();
        }
        at = 0;
        for (Segment& part : parts) {
            part.text = part.text.substr(0, keep - std::min(keep, at));
            at += part.text.size();
        }
    }

    // The thread of one channel: writes the front of the queue, as much as the stream takes.
    void run(Channel& channel) {
        std::string turned;
        std::vector<std::string> reports;
        std::unique_lock lock(mutex_);
        channel.thread_token = platform::this_thread();
        while (true) {
            channel.work.wait(lock, [this, &channel] { return ending_ || !channel.queue.empty(); });
            if (channel.queue.empty()) break;
            const Segment front = channel.queue.front();
            const std::string_view piece = front.text.substr(0, largest_write);
            const unsigned cuts = channel.cuts;
            channel.busy = true;
            lock.unlock();

            std::string_view out = piece;
            if (channel.target.crlf) {
                turned.clear();
                parvix::streams::append_text(turned, piece, 2 * piece.size(), true);
                out = turned;
            }
            const platform::Written written = platform::write_some(channel.target, out);
            const std::size_t taken =
                channel.target.crlf ? taken_of_turned(piece, written.count) : written.count;

            lock.lock();
            channel.busy = false;
            if (written.count > 0) {
                channel.last_progress = Clock::now();
                channel.written_line_open = out[written.count - 1] != '\n';
            }
            if (cuts == channel.cuts) advance(channel, taken);
            switch (written.state) {
            case platform::Written::taken:
                break;
            case platform::Written::full:
                if (written.count == 0) {
                    lock.unlock();
                    platform::wait_for_room(channel.target, look_again_ms);
                    lock.lock();
                }
                break;
            case platform::Written::gone:
                channel.gone = true;
                if (!channel.queue.empty()) lost_ = true;
                channel.queue.clear();
                channel.queued = 0;
                break;
            case platform::Written::refused:
                lost_ = true;
                if (cuts == channel.cuts && !channel.queue.empty())
                    advance(channel, channel.queue.front().text.size());
                if (front.stream == platform::output &&
                    std::find(channel.said.begin(), channel.said.end(), written.reason) ==
                        channel.said.end()) {
                    channel.said.push_back(written.reason);
                    reports.push_back(not_written(platform::system_reason(written.reason)));
                }
                break;
            }
            if (channel.queue.empty()) {
                channel.said_full = false;
                channel.line_open = channel.written_line_open;
            }
            progress_.notify_all();
            if (!reports.empty()) {
                lock.unlock();
                say(reports);
                reports.clear();
                lock.lock();
            }
        }
        progress_.notify_all();
    }

    static void advance(Channel& channel, std::size_t taken) {
        while (taken > 0 && !channel.queue.empty()) {
            Segment& front = channel.queue.front();
            const std::size_t step = std::min(taken, front.text.size());
            front.text.remove_prefix(step);
            channel.queued -= step;
            taken -= step;
            if (front.text.empty()) channel.queue.pop_front();
        }
    }

    // Hands the writer's own lines to standard error, after the lock is let go.
    void say(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) {
            hand_over(platform::error, {copied(line, platform::error)});
            platform::to_debugger(line);
        }
    }

    std::mutex mutex_;
    std::condition_variable progress_; // a stream took text, or a write ended
    Channel channels_[2];
    Channel* route_[2] = {nullptr, nullptr};
    std::size_t largest_ = 0; // the largest text handed to standard output at once
    bool lost_ = false;       // text was dropped since the last flush
    bool ending_ = false;
    bool held_ = false;    // text waits, and no thread starts, until release()
    bool started_ = false; // the threads run
};

std::atomic<Writer*> made{nullptr};
std::atomic<bool> finished{false}; // nothing is taken after the end
std::atomic<bool> direct{false};   // tests: the caller writes

// Writes the text at once through the C runtime's stream, as tests that capture it expect.
bool written_directly(Stream stream, std::string_view text) {
    if (!direct.load()) return false;
    std::FILE* const file = stream == platform::output ? stdout : stderr;
    parvix::streams::write_text(file, text);
    std::fflush(file);
    return true;
}

// Never destroyed: a thread held in a write may still use it while the process ends.
Writer& writer() {
    static Writer* const the_writer = [] {
        auto* const writer = new Writer;
        made.store(writer);
        return writer;
    }();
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
    if (finished.load() || written_directly(platform::output, text)) return;
    writer().hand_over(platform::output, {copied(text, platform::output)});
}

void write_error(std::string_view line) noexcept {
    if (finished.load()) return;
    try {
        if (written_directly(platform::error, line)) return;
        writer().hand_over(platform::error, {copied(line, platform::error)});
    } catch (...) {
        // No memory for the line: nothing is left to say it with.
    }
}

void LentTrace::operator()(std::string_view text) {
    if (text.size() < shortest_lent) {
        small_.append(text);
        return;
    }
    seal();
    parts_.push_back({keeper_, text});
}

void LentTrace::seal() {
    if (small_.empty()) return;
    auto copy = std::make_shared<const std::string>(std::move(small_));
    small_.clear();
    parts_.push_back({copy, *copy});
}

LentTrace::~LentTrace() {
    if (finished.load()) return;
    try {
        if (direct.load()) {
            seal();
            for (const Part& part : parts_)
                written_directly(platform::output, part.text);
            return;
        }
        seal();
        std::vector<Segment> segments;
        segments.reserve(parts_.size());
        for (Part& part : parts_)
            segments.push_back({std::move(part.keeper), part.text, platform::output});
        writer().hand_over(platform::output, std::move(segments));
    } catch (...) {
        // No memory to hand the trace over: it is lost, and nothing can say so.
    }
}

void hold_output() {
    if (finished.load() || direct.load()) return;
    writer().hold();
}

void release_output() noexcept {
    if (Writer* const writer = made.load()) {
        try {
            writer->release();
        } catch (...) {
            // No thread could start: the end tries again, and drops what is left.
        }
    }
}

std::size_t queue_cap() {
    return writer().cap();
}

bool flush_output(std::chrono::milliseconds most) noexcept {
    try {
        return writer().flush(most);
    } catch (...) {
        return false;
    }
}

void write_in_the_callers_thread() {
    direct.store(true);
}

void finish_output() noexcept {
    finished.store(true);
    if (Writer* const writer = made.load()) {
        try {
            writer->finish();
        } catch (...) {
            // The end comes all the same.
        }
    }
}

void end_on_signals(void (*quit)() noexcept) {
    platform::end_on_signals(quit);
}

int end_if_signalled(int status) noexcept {
    const int signal_number = platform::ending_signal();
    if (signal_number == 0) return status;
    finish_output();
    platform::end_as_signalled(signal_number);
    return 128 + signal_number;
}

} // namespace parvix::streams
