/*
 * Points the stream's descriptor at a temporary file and reads that file back through a separate
 * reader, with read_ counting the bytes already returned. The constructor keeps a duplicate of the
 * old descriptor. The destructor puts it back and removes the file.
 */
#include "tests/robustness/output_capture.hpp"

#include "tests/support/descriptors.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using namespace test_support;

int file_number(std::FILE* stream) {
#ifdef _WIN32
    return _fileno(stream);
#else
    return fileno(stream);
#endif
}

// Past this much, the file is emptied at the next take().
constexpr std::size_t most_kept = std::size_t{16} << 20;

} // namespace

OutputCapture::OutputCapture(std::FILE* stream)
    : stream_(stream), descriptor_(file_number(stream)), saved_(-1) {
    // The counter keeps two captures in one process from sharing a file.
    static int made = 0;
    file_ = std::filesystem::temp_directory_path() /
            ("parvix-capture-" + std::to_string(process_id()) + "-" + std::to_string(++made));
    std::fflush(stream_);
    saved_ = duplicate(descriptor_);
    if (saved_ < 0) throw std::runtime_error("cannot keep the stream to capture");
    point_stream_at_empty_file();
}

OutputCapture::~OutputCapture() {
    // Flushed while the descriptor still leads to the file, or captured text would spill onto the
    // restored stream.
    std::fflush(stream_);
    reader_.close();
    duplicate_onto(saved_, descriptor_);
    close_descriptor(saved_);
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
}

void OutputCapture::point_stream_at_empty_file() {
    reader_.close();
    const int file = open_empty(file_);
    if (file < 0 || duplicate_onto(file, descriptor_) < 0) {
        throw std::runtime_error("cannot send the stream into " + file_.string());
    }
    close_descriptor(file);
    reader_.clear();
    reader_.open(file_, std::ios::binary);
    read_ = 0;
}

std::string OutputCapture::take() {
    std::fflush(stream_);
    reader_.clear();
    reader_.seekg(static_cast<std::streamoff>(read_));
    std::ostringstream content;
    content << reader_.rdbuf();
    std::string written = content.str();
    read_ += written.size();
    // Emptied only after the text is copied out; past 16 MiB read_ restarts at 0.
    if (read_ > most_kept) point_stream_at_empty_file();
    return written;
}
