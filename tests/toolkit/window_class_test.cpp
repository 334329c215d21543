// The Win32 backend's window classes: registered through one helper that reports a failed
// registration, with a window procedure that lets no exception out.
#include "toolkit/win32/backend.hpp"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

// Windows leaves the range from WM_APP to applications, so neither message comes from the system
// during the test.
constexpr UINT throw_please = WM_APP + 7;
constexpr UINT answer_please = WM_APP + 8;

// The remaining messages must go to DefWindowProcW: creating a window fails if WM_NCCREATE is
// answered with 0.
LRESULT throwing_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == throw_please) throw std::runtime_error("thrown inside the window procedure");
    if (message == answer_please) return 1234;
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST(WindowClass, IsRegisteredOnceAndAgainFoundByName) {
    const WNDCLASSEXW description{.lpfnWndProc = DefWindowProcW,
                                  .lpszClassName = L"ParvixTestOnce"};
    const ATOM first = parvix::toolkit::win32::register_window_class(description);
    EXPECT_NE(first, 0);
    // Windows refuses a second class of the same name in one module, so an equal atom shows that
    // the existing one was found.
    EXPECT_EQ(parvix::toolkit::win32::register_window_class(description), first);
}

TEST(WindowClass, ThatCannotBeRegisteredThrowsWithItsNameAndTheReason) {
    // Negative extra bytes are refused by RegisterClassExW.
    const WNDCLASSEXW description{
        .lpfnWndProc = DefWindowProcW, .cbClsExtra = -1, .lpszClassName = L"ParvixTestRefused"};
    try {
        parvix::toolkit::win32::register_window_class(description);
        ADD_FAILURE() << "registered a class with negative extra bytes";
    } catch (const std::runtime_error& failure) {
        const std::string message = failure.what();
        EXPECT_NE(message.find("\"ParvixTestRefused\""), std::string::npos) << message;
        // A line break in the reason would split a diagnostic that has to stay on one line.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(WindowClass, ProcedureLetsNoExceptionOutAndSaysWhatHappened) {
    // The procedure is a template argument, so guarded is a plain function that fits lpfnWndProc.
    const ATOM atom = parvix::toolkit::win32::register_window_class({
        .lpfnWndProc = parvix::toolkit::win32::guarded<throwing_procedure>,
        .lpszClassName = L"ParvixTestGuarded",
    });
    // The atom stands in for the class name. HWND_MESSAGE makes a window that only receives
    // messages and is never shown.
    const HWND hwnd = CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hwnd, nullptr);
    testing::internal::CaptureStderr();
    // Sent within one thread, the message is handled before the call returns, so the answer and
    // the error line are there to check. 1234 shows that the guard passes a normal answer through.
    EXPECT_EQ(SendMessageW(hwnd, answer_please, 0, 0), 1234);
    EXPECT_EQ(SendMessageW(hwnd, throw_please, 0, 0), 0); // DefWindowProc's answer
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "parvix: a window message failed: thrown inside the window procedure\n");
    DestroyWindow(hwnd);
}

} // namespace
