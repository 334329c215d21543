#include "streams/standard_output.hpp"
#include "tests/gui/harness.hpp"

#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The tests capture standard output and error around each press and read them at once;
    // the writer's own threads and queues have tests of their own.
    parvix::streams::write_in_the_callers_thread();
    // Listing the tests (CTest does so at build time) needs no display.
    if (!GTEST_FLAG_GET(list_tests)) {
        if (const auto reason = harness::cannot_run()) {
            std::fprintf(stderr, "parvix_gui_tests: %s\n", reason->c_str());
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
