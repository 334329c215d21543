/*
 * Hands the work and its limit on, in swapped argument order.
 */
#include "tests/robustness/long_session.hpp"

#include "tests/gui/scenario.hpp"

#include <utility>

void run_long_session(std::chrono::seconds limit, std::function<void()> first) {
    scenario::run_with_main_window(std::move(first), limit);
}
