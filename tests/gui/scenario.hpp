// Shared by the GUI scenarios: each builds a fresh main window, drives it from inside the real
// event loop, and checks what a user would see.
#pragma once

#include "app/main_window.hpp"
#include "tests/gui/harness.hpp"
#include "toolkit/inspect.hpp"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace scenario {

using namespace std::chrono_literals;

class Gui : public testing::Test {
protected:
    void SetUp() override { harness::set_up(); }
    void TearDown() override { harness::tear_down(); }
};

// The main window that run_with_main_window() built last.
parvix::MainWindow& main_window();

// Builds the main window, runs `first` from inside the event loop, and returns when the loop
// has ended, that is when the last window has been closed. A scenario still running after
// `limit` ends the test program with a message on the real standard error, even while the
// scenario sends standard error elsewhere.
void run_with_main_window(std::function<void()> first,
                          std::chrono::seconds limit = std::chrono::seconds(30));

// Presses "About" and runs `during` while its notice waits, then dismisses the notice;
// returns when the About command has finished.
void press_about(std::function<void()> during);

void close_all_windows();

// The About window at a scale of the screen (1 at 96 DPI), however the backend was given it:
// its interior 450 x 350 scaled, every label down to the last "(#_#)" and the line below it
// inside that interior, and the last label as tall as its eight lines of the 14-point font,
// not squeezed to fit.
void expect_about_holds_its_whole_text(parvix::toolkit::Window& about, double scale);

// The addresses the browser was asked to open, once `expected` of them have arrived (or five
// seconds have passed) and a little longer, so that one too many shows.
std::vector<std::string> settled_browser_requests(std::size_t expected);

// What a field shows.
std::string text(const parvix::toolkit::Control* field);

// Puts `text` into an empty field as a user would type it.
void retype(parvix::toolkit::Control* field, std::string_view text);

// The five size fields, Bits to GB.
std::vector<parvix::toolkit::Control*> size_fields();
std::vector<std::string> size_field_texts();

// Puts the five texts, Bits to GB, into the five size fields as a user would type them.
void fill_size_fields(const std::vector<std::string>& texts);

} // namespace scenario
