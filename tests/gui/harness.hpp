// What the GUI scenarios need from the system they run on: where the test log lands, and
// which addresses the web browser was asked to open. harness_linux.cpp and
// harness_windows.cpp implement what differs between systems, harness.cpp the rest; the
// scenarios are written once against it.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace harness {

// Why the GUI tests cannot run here (no X server, say), or nothing when they can.
std::optional<std::string> cannot_run();

// Before each test: no test log, and a browser that records what it is asked to open instead
// of opening it. After each test: the system as it was.
void set_up();
void tear_down();

// The file that "Convert" appends to.
std::filesystem::path log_file();

// The file in which the stand-in browser writes each address it is given, a line each.
std::filesystem::path browser_record();

// Puts a directory where the log file goes, so that appending to it fails, and takes it away.
void block_log_file();
void unblock_log_file();

#ifdef _WIN32
// Whether the Windows build runs under Wine, whose system libraries lack some parts.
bool under_wine();
#endif

// The addresses handed to the browser since set_up(), in order. Waits until there are
// `count` of them or `patience` has passed, since the browser is started without waiting.
std::vector<std::string> browser_requests(std::size_t count, std::chrono::milliseconds patience);

} // namespace harness
