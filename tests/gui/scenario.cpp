/*
 * Runs a test's body against a real main window and gives it the means to act and look as a user
 * does. run_with_main_window() starts a watchdog, builds the window into the shared `built`,
 * queues the body and enters the event loop; the body must close the windows for the call to
 * return. The field helpers and press_about() reach the window through main_window(), so they need
 * one to have been built.
 */
#include "tests/gui/scenario.hpp"

#include "tests/support/descriptors.hpp"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace scenario {
namespace {

using test_support::close_descriptor;
using test_support::duplicate;
using test_support::write_all;

// Ends the program if a scenario outlives its limit: a test that never finishes tells
// nobody anything.
class Watchdog {
public:
    // Members are initialised in the order of their declaration: thread_ comes last, so the
    // descriptor, mutex, condition and flag exist before the thread uses them.
    explicit Watchdog(std::chrono::seconds limit)
        : error_(duplicate(2)), thread_([this, limit] {
              std::unique_lock lock(mutex_);
              // The predicate is tested before waiting and after each wake-up, so an early finish
              // or a spurious wake-up does no harm; the result is false only if the limit passed
              // with done_ still unset.
              if (!done_changed_.wait_for(lock, limit, [this] { return done_; })) {
                  write_all(error_, "the scenario did not finish within " +
                                        std::to_string(limit.count()) +
                                        " s; it hangs, or a window was left open\n");
                  // Ends the process without running destructors, so it works even while the main
                  // thread is stuck in the loop.
                  std::_Exit(1);
              }
          }) {}

    // The thread may still be writing, so the descriptor is closed only after the join.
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
    int error_; // standard error as it was when the scenario began
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::thread thread_;
};

// Outlives the event loop: the window object stays until the next emplace() destroys it and builds
// another.
std::optional<parvix::MainWindow> built;

} // namespace

parvix::MainWindow& main_window() {
    if (!built) throw std::logic_error("no main window has been built");
    return *built;
}

void run_with_main_window(std::function<void()> first, std::chrono::seconds limit) {
    Watchdog watchdog(limit);
    built.emplace();
    parvix::toolkit::inspect::later(std::move(first));
    EXPECT_EQ(parvix::toolkit::run_event_loop(), 0);
    EXPECT_TRUE(parvix::toolkit::inspect::windows().empty());
}

void press_about(std::function<void()> during) {
    bool ran = false;
    // Queued before the press, because the press returns only after the notice is gone. `during`
    // may dismiss the notice itself, hence the second look; `ran` shows that the queued step took
    // place.
    parvix::toolkit::inspect::later([&] {
        ran = true;
        ASSERT_TRUE(parvix::toolkit::inspect::notice_open()) << "no notice while About runs";
        during();
        if (parvix::toolkit::inspect::notice_open()) parvix::toolkit::inspect::dismiss_notice();
    });
    parvix::toolkit::inspect::press(*main_window().about_button);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(parvix::toolkit::inspect::notice_open());
}

void expect_about_holds_its_whole_text(parvix::toolkit::Window& about, double scale) {
    const auto scaled = [scale](int pixels) {
        return static_cast<int>(std::lround(pixels * scale));
    };
    const parvix::toolkit::inspect::Geometry interior = parvix::toolkit::inspect::interior(about);
    EXPECT_EQ(interior.width, scaled(450));
    EXPECT_EQ(interior.height, scaled(350));
    const std::vector<parvix::toolkit::Control*> controls =
        parvix::toolkit::inspect::controls(about);
    ASSERT_EQ(controls.size(), 5u);
    for (parvix::toolkit::Control* control : controls) {
        const parvix::toolkit::inspect::ControlInfo info = parvix::toolkit::inspect::info(*control);
        SCOPED_TRACE("\"" + info.text + "\"");
        const parvix::toolkit::inspect::Geometry& at = info.geometry;
        EXPECT_GE(at.x, 0);
        EXPECT_GE(at.y, 0);
        EXPECT_LE(at.x + at.width, interior.width);
        EXPECT_LE(at.y + at.height, interior.height);
    }
    // At scale 1.5 the 14 pixels become 21, so the last label must be at least 168 high.
    EXPECT_GE(parvix::toolkit::inspect::info(*controls.back()).geometry.height, 8 * scaled(14));
}

void close_all_windows() {
    for (parvix::toolkit::Window* window : parvix::toolkit::inspect::windows())
        parvix::toolkit::inspect::close(*window);
}

std::vector<std::string> settled_browser_requests(std::size_t expected) {
    // The first call only waits for the expected number. The second asks for one more, so when all
    // is well it runs out its 300 ms and returns just the expected ones.
    harness::browser_requests(expected, std::chrono::seconds(5));
    return harness::browser_requests(expected + 1, std::chrono::milliseconds(300));
}

std::string text(const parvix::toolkit::Control* field) {
    return parvix::toolkit::text_of(*field);
}

void retype(parvix::toolkit::Control* field, std::string_view text) {
    parvix::toolkit::empty(*field);
    parvix::toolkit::inspect::type(*field, text);
}

std::vector<parvix::toolkit::Control*> size_fields() {
    return {main_window().BitsTextbox, main_window().BytesTextbox, main_window().KbsTextbox,
            main_window().mbTextbox, main_window().gbTextbox};
}

void fill_size_fields(const std::vector<std::string>& texts) {
    const std::vector<parvix::toolkit::Control*> fields = size_fields();
    if (texts.size() != fields.size())
        throw std::invalid_argument("five texts fill the five fields");
    for (std::size_t i = 0; i < fields.size(); ++i)
        retype(fields[i], texts[i]);
}

std::vector<std::string> size_field_texts() {
    std::vector<std::string> texts;
    for (const parvix::toolkit::Control* field : size_fields())
        texts.push_back(text(field));
    return texts;
}

} // namespace scenario
