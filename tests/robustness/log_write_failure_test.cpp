// "Convert" with a test log that opens but takes no bytes: /dev/full, which fails every write
// with "no space left on device", for root as well. Linux only.
#include "tests/robustness/refused_log.hpp"

namespace {

namespace fs = std::filesystem;
using scenario::Gui;

TEST_F(Gui, ALogThatOpensButTakesNoBytesIsReportedThenReplaced) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const fs::path log = harness::log_file();
    fs::create_symlink("/dev/full", log);
    refused_log::refused_then_appended("", [&] { fs::remove(log); });
}

} // namespace
