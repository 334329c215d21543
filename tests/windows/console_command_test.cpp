// The console command of start-up on Windows: run in the console the program is attached to,
// as cmd /d, so that no AutoRun command runs first, waited for a few seconds at most, and not
// run at all where there is no console for it to act on.
#include "toolkit/toolkit.hpp"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <windows.h>

namespace {

namespace fs = std::filesystem;

constexpr wchar_t command_processor[] = L"Software\\Microsoft\\Command Processor";

// An AutoRun command for the current user that leaves a mark and then hangs for ten minutes,
// as a broken one would; the one there before is put back afterwards.
class HangingAutoRun {
public:
    explicit HangingAutoRun(const fs::path& mark) {
        RegCreateKeyExW(HKEY_CURRENT_USER, command_processor, 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key_, nullptr);
        DWORD size = 0;
        if (RegQueryValueExW(key_, L"AutoRun", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
            before_.resize(size / sizeof(wchar_t));
            RegQueryValueExW(key_, L"AutoRun", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(before_.data()), &size);
            had_one_ = true;
        }
        const std::wstring command =
            L"echo autorun> \"" + mark.wstring() + L"\" & ping -n 600 127.0.0.1 >nul";
        RegSetValueExW(key_, L"AutoRun", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
    ~HangingAutoRun() {
        if (had_one_) {
            RegSetValueExW(key_, L"AutoRun", 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(before_.data()),
                           static_cast<DWORD>(before_.size() * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(key_, L"AutoRun");
        }
        RegCloseKey(key_);
    }
    HangingAutoRun(const HangingAutoRun&) = delete;
    HangingAutoRun& operator=(const HangingAutoRun&) = delete;

private:
    HKEY key_ = nullptr;
    bool had_one_ = false;
    std::wstring before_;
};

bool appears(const fs::path& file, std::chrono::seconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!fs::exists(file)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

class ConsoleCommand : public testing::Test {
protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() / ("parvix-console-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(folder_);
        FreeConsole();
    }
    void TearDown() override {
        FreeConsole();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path file(const char* name) const { return folder_ / name; }
    static std::string echo_into(const fs::path& file) {
        return "echo ran> \"" + file.string() + "\"";
    }

    fs::path folder_;
};

TEST_F(ConsoleCommand, RunsNothingWithoutAConsole) {
    parvix::toolkit::run_console_command(echo_into(file("ran")));
    EXPECT_FALSE(appears(file("ran"), std::chrono::seconds(2)));
}

TEST_F(ConsoleCommand, RunsInTheConsoleWithoutTheAutoRunCommand) {
    ASSERT_NE(AllocConsole(), 0);
    const HangingAutoRun autorun(file("autorun"));
    parvix::toolkit::run_console_command(echo_into(file("ran")));
    EXPECT_TRUE(fs::exists(file("ran"))) << "the command had ended when the call returned";
    EXPECT_FALSE(fs::exists(file("autorun")));
}

TEST_F(ConsoleCommand, WaitsForALongCommandOnlyAFewSeconds) {
    ASSERT_NE(AllocConsole(), 0);
    // Five pings take four seconds, more than start-up waits.
    parvix::toolkit::run_console_command("ping -n 5 127.0.0.1 >nul & " + echo_into(file("late")));
    EXPECT_FALSE(fs::exists(file("late"))) << "returned only when the command had ended";
    EXPECT_TRUE(appears(file("late"), std::chrono::seconds(30))) << "the command went on";
}

} // namespace
