// A session with a fresh main window, as scenario::run_with_main_window runs one, for work that
// takes long on a busy machine, under the sanitizers or under Wine: a time limit of its own,
// and a message when it is exceeded that reaches the real standard error even while the
// session sends standard error elsewhere.
#pragma once

#include <chrono>
#include <functional>

// Builds the main window, runs `first` from inside the event loop, and returns once the loop
// has ended. A session still running after `limit` ends the test program with a message.
void run_long_session(std::chrono::seconds limit, std::function<void()> first);
