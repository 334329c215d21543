// Standard output or standard error of the test program, sent into a file for as long as the
// capture lives, and read back piece by piece: each take() returns what was written since the
// last one. Made for long runs: one file for the whole run instead of one per look, emptied
// now and then so that it does not grow without end.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

class OutputCapture {
public:
    explicit OutputCapture(std::FILE* stream);
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    std::string take();

private:
    void point_stream_at_empty_file();

    std::FILE* stream_;
    int descriptor_;
    int saved_;
    std::filesystem::path file_;
    std::ifstream reader_; // open for the whole capture: opening a file is slow under Wine
    std::size_t read_ = 0;
};
