// "Convert" with a test log that the user may not write to.
#include "tests/robustness/refused_log.hpp"

#include <fstream>

namespace {

namespace fs = std::filesystem;
using scenario::Gui;

// Takes the write bits off a log that already holds a line, has the shared check press the button
// against it, and passes a repair that gives back the owner's bit.
TEST_F(Gui, ALogWithoutWritePermissionIsLeftAloneThenAppendedOnceWritable) {
    const fs::path log = harness::log_file();
    std::ofstream(log, std::ios::binary) << "earlier\n";
    const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(log, write, fs::perm_options::remove);
    // Append mode keeps this probe from truncating the text compared later.
    if (std::ofstream(log, std::ios::app)) {
        fs::permissions(log, write, fs::perm_options::add);
        GTEST_SKIP()
            << "this user may write to a file without write permission (root does), so the case "
               "cannot be made here";
    }
    refused_log::refused_then_appended(
        "earlier\n", [&] { fs::permissions(log, fs::perms::owner_write, fs::perm_options::add); });
}

} // namespace
