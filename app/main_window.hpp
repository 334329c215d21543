// Start-up and the main window: its twenty controls, named as the rest of the program knows
// them, and the event loop.
#pragma once

#include "toolkit/toolkit.hpp"

namespace parvix {

extern toolkit::Window* root;

extern toolkit::Control* connectlabel; // the version label, then the author label
extern toolkit::Control* _site_url;
extern toolkit::Control* btn;
extern toolkit::Control* clear_button;
extern toolkit::Control* bitstobytes_button;
extern toolkit::Control* bytestokb_button;
extern toolkit::Control* kbtomb_button;
extern toolkit::Control* mbtogb_button;
extern toolkit::Control* about_button;
extern toolkit::Control* BitsLabel;
extern toolkit::Control* BitsTextbox;
extern toolkit::Control* BytesLabel;
extern toolkit::Control* BytesTextbox;
extern toolkit::Control* KbsLabel;
extern toolkit::Control* KbsTextbox;
extern toolkit::Control* mbLabel;
extern toolkit::Control* mbTextbox;
extern toolkit::Control* gbLabel;
extern toolkit::Control* gbTextbox;

// Creates `root` with its controls, connected to their commands, and shows it.
void build_main_window();

// The whole run: the console command, the banner, the main window, then the event loop until
// the last window of the program has been closed. Returns the exit status.
int run_parvix();

} // namespace parvix
