// Windows: each diagnostic line also goes to the debugger, read here as a monitor of debug
// output reads it (the DBWIN buffer and its two events), since a program started from
// Explorer has no standard error to show.
#include "tests/gui/scenario.hpp"

#include <cstring>
#include <windows.h>

namespace {

using namespace scenario;
namespace inspect = parvix::toolkit::inspect;

struct Handle {
    HANDLE value = nullptr;
    explicit Handle(HANDLE h) : value(h) {}
    ~Handle() {
        if (value != nullptr) CloseHandle(value);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// The monitor's side: the buffer and the two events through which OutputDebugString hands
// over one line at a time.
class DebugOutputMonitor {
public:
    DebugOutputMonitor()
        : buffer_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                     L"DBWIN_BUFFER")),
          buffer_ready_(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY")),
          data_ready_(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY")) {
        view_ = static_cast<const char*>(MapViewOfFile(buffer_.value, FILE_MAP_READ, 0, 0, 4096));
        SetEvent(buffer_ready_.value);
    }
    ~DebugOutputMonitor() {
        if (view_ != nullptr) UnmapViewOfFile(view_);
    }
    DebugOutputMonitor(const DebugOutputMonitor&) = delete;
    DebugOutputMonitor& operator=(const DebugOutputMonitor&) = delete;

    // The lines written since the last call, each from this process.
    std::string take() {
        std::string lines;
        while (view_ != nullptr && WaitForSingleObject(data_ready_.value, 0) == WAIT_OBJECT_0) {
            DWORD process = 0;
            std::memcpy(&process, view_, sizeof process);
            if (process == GetCurrentProcessId()) lines += std::string(view_ + sizeof process);
            SetEvent(buffer_ready_.value);
        }
        return lines;
    }

private:
    Handle buffer_;
    Handle buffer_ready_;
    Handle data_ready_;
    const char* view_ = nullptr;
};

TEST_F(Gui, EachDiagnosticLineAlsoGoesToTheDebugger) {
    struct Row {
        parvix::MainWindowControl button;
        std::size_t source;
        std::string text;
    };
    const std::vector<Row> rows = {
        {&parvix::MainWindow::bitstobytes_button, 0, "12k"},
        {&parvix::MainWindow::mbtogb_button, 3, "1 2"},
    };
    DebugOutputMonitor monitor;
    run_with_main_window([&] {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.text);
            retype(size_fields()[row.source], row.text);
            monitor.take();
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            inspect::press(*(main_window().*row.button));
            const std::string errors = testing::internal::GetCapturedStderr();
            testing::internal::GetCapturedStdout();
            EXPECT_NE(errors.find("\"" + row.text + "\""), std::string::npos) << errors;
            EXPECT_EQ(monitor.take(), errors);
        }
        close_all_windows();
    });
}

} // namespace
