// "Convert" with the test log in states a careless shell or a full disk leaves it in: the
// press ends with one line on standard error, the log holds the whole record or none of it,
// and the next press, with room, appends as usual. Linux: a FIFO, and a small file system
// made full here (tmpfs, so root only).
#include "tests/gui/scenario.hpp"
#include "tests/support/test_support.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using scenario::Gui;
using test_support::read_file;

// A tmpfs of 16 KiB at `at`, for as long as it lives.
class SmallFileSystem {
public:
    explicit SmallFileSystem(fs::path at) : at_(std::move(at)) {
        fs::create_directories(at_);
        mounted_ = ::mount("parvix-test", at_.c_str(), "tmpfs", 0, "size=16k") == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_; }
    const fs::path& path() const { return at_; }

    // Fills it up but for `room` bytes.
    void fill_leaving(std::size_t room) {
        const fs::space_info space = fs::space(at_);
        std::ofstream(at_ / "filler", std::ios::binary) << std::string(space.available - room, 'f');
    }

private:
    fs::path at_;
    bool mounted_ = false;
    std::string why_;
};

TEST_F(Gui, ALogThatTakesNotTheWholeRecordKeepsNoneOfIt) {
    const fs::path log = harness::log_file();
    SmallFileSystem small(log.parent_path() / "small-file-system");
    if (!small.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << small.why_not() << "); root can";

    struct Case {
        const char* what;
        std::function<void()> make; // puts the log in its state
        std::string bits;           // the record's text
        std::string reason;         // in the one line on standard error
        bool read_back;             // the log can be read afterwards without blocking
        std::string log_after;      // then it holds this
    };
    const std::string long_text(30000, '7');
    const std::vector<Case> cases = {
        {"a FIFO that no one reads", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }, "1,024",
         "it is not a regular file", false, ""},
        {"a full file system with room for a part of the record",
         [&] {
             std::ofstream(small.path() / "test.tk", std::ios::binary) << "earlier\n";
             small.fill_leaving(8192);
             fs::create_symlink(small.path() / "test.tk", log);
         },
         long_text, std::strerror(ENOSPC), true, "earlier\n"},
    };
    scenario::run_with_main_window([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.make();
            parvix::toolkit::put_text(*scenario::main_window().BitsTextbox, c.bits);
            testing::internal::CaptureStderr();
            parvix::toolkit::inspect::press(*scenario::main_window().btn);
            const std::string errors = testing::internal::GetCapturedStderr();
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            EXPECT_NE(errors.find("\"Convert\""), std::string::npos) << errors;
            EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
            if (c.read_back) {
                const std::string after = read_file(log);
                EXPECT_TRUE(after == c.log_after) << "the log holds " << after.size() << " bytes";
            }

            // With room and a regular file, the next press appends the whole record.
            if (!c.read_back) fs::remove(log);
            fs::remove(small.path() / "filler");
            parvix::toolkit::put_text(*scenario::main_window().BitsTextbox, "5");
            testing::internal::CaptureStderr();
            parvix::toolkit::inspect::press(*scenario::main_window().btn);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            const std::string appended = read_file(log);
            EXPECT_TRUE(appended == c.log_after + "It worked! HFS! 5")
                << "the log holds " << appended.size() << " bytes";
            fs::remove(log);
        }
        scenario::close_all_windows();
    });
}

} // namespace
