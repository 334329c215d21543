// Reads a stream line by line for parvix-cli: what has come is answered at once, and the
// answers go out before a read that would wait for more; a line may be of any length, a
// byte-order mark is skipped, UTF-16 with its byte-order mark (what Windows PowerShell 5.1's ">"
// writes) is read as text, and a line that can no longer be a number is not kept while the rest of
// it streams past.
#pragma once

#include "cli/value_writer.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace parvix::cli {

struct ReadFailed {
    std::string reason;
};

class LineReader {
public:
    struct Options {
        char line_end = '\n';
        unsigned header = 0; // lines passed through at the start of each stream
        // Whether a line may be dropped as soon as it cannot be a number; not when its
        // fields are written back.
        bool bounded = true;
    };

    LineReader(ValueWriter& writer, std::string_view unit_name, Unit unit, Options options)
        : writer_(writer), unit_name_(unit_name), unit_(unit), options_(options) {}

    // Reads the open file descriptor to its end. False when some line was not converted; a
    // read error throws ReadFailed.
    bool read(int descriptor, const std::string& name);

private:
    enum class Encoding { utf8, utf16le, utf16be };
    void feed(const char* at, const char* end);
    void append_pending(const char* at, const char* end);
    void line(std::string_view text);
    void decode_utf16(const char* at, const char* end);

    ValueWriter& writer_;
    std::string_view unit_name_;
    Unit unit_;
    Options options_;
    std::vector<char> block_ = std::vector<char>(1 << 16);
    std::string pending_;
    std::string name_;
    unsigned long long number_ = 0;
    bool all_converted_ = true;

    // The pending line's shape while it could still be a number: letters of a unit come
    // last, and only so many of them.
    bool hopeless_ = false;
    unsigned letters_ = 0;

    Encoding encoding_ = Encoding::utf8;
    std::string utf8_;     // the current block of UTF-16 as UTF-8
    std::string odd_byte_; // half a UTF-16 unit left at the end of a block
    char32_t high_surrogate_ = 0;
};

} // namespace parvix::cli
