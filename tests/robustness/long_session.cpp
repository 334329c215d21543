#include "tests/robustness/long_session.hpp"

#include "app/main_window.hpp"
#include "toolkit/inspect.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
int duplicate(int descriptor) { return _dup(descriptor); }
void write_all(int descriptor, const std::string& text) {
    (void)_write(descriptor, text.data(), static_cast<unsigned>(text.size()));
}
void close_descriptor(int descriptor) { _close(descriptor); }
#else
int duplicate(int descriptor) { return dup(descriptor); }
void write_all(int descriptor, const std::string& text) {
    (void)!write(descriptor, text.data(), text.size());
}
void close_descriptor(int descriptor) { close(descriptor); }
#endif

// Ends the program if the session outlives its limit: a test that never finishes tells
// nobody anything.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : error_(duplicate(2)),
          thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!done_changed_.wait_for(lock, limit, [this] { return done_; })) {
                  write_all(error_, "the session did not finish within " + std::to_string(limit.count()) +
                                        " s; it hangs, or a window was left open\n");
                  std::_Exit(1);
              }
          }) {}

    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_changed_.notify_one();
        thread_.join();
        close_descriptor(error_);
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    int error_; // standard error as it was when the session began
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::thread thread_;
};

} // namespace

void run_long_session(std::chrono::seconds limit, std::function<void()> first) {
    Watchdog watchdog(limit);
    parvix::build_main_window();
    toolkit::inspect::later(std::move(first));
    EXPECT_EQ(toolkit::run_event_loop(), 0);
    EXPECT_TRUE(toolkit::inspect::windows().empty());
}
