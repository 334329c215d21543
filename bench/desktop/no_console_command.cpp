// Parvix's own start-up with one step left out: the console command "cls && color 0a", which
// the program hands to the command interpreter and waits for. Only for telling how much of the
// start-up that step takes; Parvix itself always runs it.
#include "app/main_window.hpp"

int main() {
    return parvix::run_parvix({.console_command = false});
}
