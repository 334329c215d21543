// Makes a test program of the arithmetic run on the way through decimal text that
// PARVIX_ARITHMETIC_PATH names (portable, sse2, avx2 or avx512), so that CTest runs every test once
// per path, whatever the fastest one on the machine is. When the processor lacks the path, every
// test is skipped with the reason; a name that is no path ends the run with a failure. Unset, the
// program takes the fastest path, as Parvix does.
#include "convert/decimal_digits.hpp"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

class ArithmeticPath : public ::testing::Environment {
public:
    void SetUp() override {
        namespace digits = parvix::decimal_digits;
        const char* const name = std::getenv("PARVIX_ARITHMETIC_PATH");
        if (name == nullptr || *name == '\0') return;
        const auto path = digits::path_named(name);
        if (!path) {
            // Ends the run at once: a test that failed here would be counted as skipped.
            std::fprintf(stderr,
                         "PARVIX_ARITHMETIC_PATH=%s names no path (portable, sse2, avx2, avx512)\n",
                         name);
            std::exit(2);
        }
        if (!digits::use_path(*path)) {
            GTEST_SKIP() << "this processor has no " << name << " path";
        }
        ASSERT_EQ(digits::current_path(), *path);
    }
};

// Registered before main() runs the tests.
::testing::Environment* const arithmetic_path =
    ::testing::AddGlobalTestEnvironment(new ArithmeticPath);

} // namespace
