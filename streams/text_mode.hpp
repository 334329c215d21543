// Text for a standard stream as the C runtime's text mode asks, done in one place for both
// programs: on Windows a stream in text mode takes each "\n" as "\r\n". The C runtime would turn
// them itself a kilobyte at a time, with a system call for each piece; here they are turned
// into large pieces, which go out in binary mode. Linux has binary mode only.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace parvix::streams {

// Whether the C runtime's descriptor is in text mode (Windows); false on Linux.
bool in_text_mode(int descriptor);

// Appends to `out` as much of the front of the text as makes at most `room` bytes, each "\n"
// as "\r\n" when `crlf`, and returns how many of the text's characters it took (less than all
// when a turned line break would not fit).
std::size_t append_text(std::string& out, std::string_view text, std::size_t room, bool crlf);

// Writes the text to the C stream as its mode asks: as it is, or on Windows in text mode with
// the line breaks turned by append_text(). False when the stream failed.
bool write_text(std::FILE* stream, std::string_view text);

} // namespace parvix::streams
