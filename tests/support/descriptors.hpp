// The C runtime's file descriptors under one set of names on Linux and Windows, for tests that
// send a standard stream elsewhere for a while and read back what it received.
#pragma once

#include <filesystem>
#include <string_view>

namespace test_support {

int duplicate(int descriptor);
int duplicate_onto(int from, int to);
int close_descriptor(int descriptor);
// What read() gives: the count of bytes read, 0 at the end, or -1.
int read_some(int descriptor, char* into, unsigned size);
// Writes the text, or what of it the descriptor takes.
void write_all(int descriptor, std::string_view text);

// A pipe that carries bytes as they are (in binary mode on Windows); 0 when made.
int make_pipe(int ends[2]);

// How the C runtime writes to a file on Windows: each "\n" as "\r\n" in text mode, as it
// writes to a standard stream that it found open; bytes as they are in binary mode. Linux has
// binary mode only.
enum class Mode { binary, text };

// The file, made anew or emptied, open for writing; -1 when it cannot be.
int open_empty(const std::filesystem::path& file, Mode mode = Mode::binary);

// The test program's own process id, for names of files that no other test run takes.
unsigned long process_id();

} // namespace test_support
