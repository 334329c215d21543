/*
 * Starts the program and passes its result on as exit status.
 */
#include "app/main_window.hpp"

int main() {
    // With no argument, the default StartUp keeps the console command on.
    return parvix::run_parvix();
}
