#include "tests/gui/harness.hpp"

#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (CTest does so at build time) needs no display.
    if (!GTEST_FLAG_GET(list_tests)) {
        if (const auto reason = harness::cannot_run()) {
            std::fprintf(stderr, "parvix_gui_tests: %s\n", reason->c_str());
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
