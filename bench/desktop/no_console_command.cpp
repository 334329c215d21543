// Parvix's own start-up with its first step left out: the console command "cls && color 0a",
// which the program hands to the command interpreter and waits for. Only for telling how much
// of the start-up that step takes; Parvix itself always runs it.
#include "app/main_window.hpp"

#include <cstdio>

int main() {
    toolkit::connect_console();
    std::fputs("Last Mod: 7/16/19\n\n", stdout);
    std::fflush(stdout);
    parvix::build_main_window();
    return toolkit::run_event_loop();
}
