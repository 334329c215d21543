// Start-up and the main window: its twenty controls, named as the rest of the program knows
// them, and the event loop.
#pragma once

#include "toolkit/toolkit.hpp"

namespace parvix {

// The main window and its controls. Its commands act on this object, so it stays where it was
// built (neither copied nor moved) for as long as the window may run them.
class MainWindow {
public:
    // Creates the window with its controls, connected to their commands, and shows it.
    MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    parvix::toolkit::Window* root = nullptr;

    parvix::toolkit::Control* connectlabel = nullptr; // the version label, then the author label
    parvix::toolkit::Control* _site_url = nullptr;
    parvix::toolkit::Control* btn = nullptr;
    parvix::toolkit::Control* clear_button = nullptr;
    parvix::toolkit::Control* bitstobytes_button = nullptr;
    parvix::toolkit::Control* bytestokb_button = nullptr;
    parvix::toolkit::Control* kbtomb_button = nullptr;
    parvix::toolkit::Control* mbtogb_button = nullptr;
    parvix::toolkit::Control* about_button = nullptr;
    parvix::toolkit::Control* BitsLabel = nullptr;
    parvix::toolkit::Control* BitsTextbox = nullptr;
    parvix::toolkit::Control* BytesLabel = nullptr;
    parvix::toolkit::Control* BytesTextbox = nullptr;
    parvix::toolkit::Control* KbsLabel = nullptr;
    parvix::toolkit::Control* KbsTextbox = nullptr;
    parvix::toolkit::Control* mbLabel = nullptr;
    parvix::toolkit::Control* mbTextbox = nullptr;
    parvix::toolkit::Control* gbLabel = nullptr;
    parvix::toolkit::Control* gbTextbox = nullptr;
};

// One of the main window's controls, whichever window it is.
using MainWindowControl = parvix::toolkit::Control* MainWindow::*;

// The steps of the whole run, each of which the program always takes; a benchmark leaves one
// out to tell what it costs.
struct StartUp {
    bool console_command = true; // "cls && color 0a", handed to the command interpreter
};

// Hands the toolkit's diagnostics to the writer of standard output and error, so that a line of
// standard error never lands inside a line of the trace.
void write_diagnostics_through_the_writer() noexcept;

// The whole run: the console command, the banner, the main window, then the event loop until
// the last window of the program has been closed. Returns the exit status.
int run_parvix(StartUp steps = {});

} // namespace parvix
