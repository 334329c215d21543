// What parvix-cli writes for each value: plain numbers, JSON Lines or the window's trace, on
// standard output through one buffer, and a one-line message on standard error for a value
// it cannot convert.
#pragma once

#include "cli/units.hpp"
#include "cli/value.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace parvix::cli {

enum class Format { plain, json, trace };

struct Settings {
    std::vector<Unit> to;   // the units to write, in order
    bool to_given = false;  // --to was given: one unit alone is a bare number
    bool streaming = false; // values come one per line with --from
    Steps steps;
    Rounding rounding = Rounding::floor;
    Format format = Format::plain;
};

// A write to standard output that failed: the reason, and whether it failed because the
// reader went away (a closed pipe), which is no fault to report.
struct WriteFailed {
    std::string reason;
    bool reader_gone = false;
};

// Standard output in large writes: a line is put together in the buffer whole and the buffer
// goes out once it is full, so that a stream of short lines costs few system calls.
class Output {
public:
    // On a terminal each line goes out as soon as it is whole, for a person who types values
    // and waits for each answer.
    Output(std::FILE* stream, bool each_line) : stream_(stream), each_line_(each_line) {}
    std::string& buffer() { return buffer_; }
    void line_done() {
        buffer_ += '\n';
        text_done();
    }
    // A long value goes out before the rest of its line is put together; the buffer keeps
    // its room for the next one.
    void written() {
        if (buffer_.size() >= flush_size) flush();
    }
    // Whole lines put together in the buffer by other means (a trace) are done: as line_done().
    void text_done() {
        if (each_line_) {
            flush();
        } else {
            written();
        }
    }
    std::FILE* stream() const { return stream_; }
    // Writes the buffer and flushes the stream; throws WriteFailed.
    void flush();

private:
    static constexpr std::size_t flush_size = 1 << 16;
    std::FILE* stream_;
    bool each_line_;
    std::string buffer_;
};

class Report {
public:
    Report(const Settings& settings, Output& out) : settings_(settings), out_(out) {}

    // Where a value comes from, for messages: a file's name (empty for standard input) and a
    // line number, or line 0 for a value given as an argument.
    struct Place {
        std::string_view file;
        unsigned long long line = 0;
    };

    // Converts one value written in the unit named `unit_name` and writes the result. A value
    // that is no number, or not exact under --round exact, gets a message on standard error
    // that names its place ("line 3: ") and false. Throws WriteFailed.
    bool value(std::string_view text, std::string_view unit_name, Unit unit, Place place);

private:
    bool refuse(Place place, const std::string& what);
    void trace(const Value& value, Unit unit);

    const Settings& settings_;
    Output& out_;
    std::vector<WholeNumber> results_;
};

// Whether --format trace can show a conversion from this unit: the window converts from bits,
// bytes, KB and MB, at 1024 to the step.
bool traceable(Unit unit, Steps steps);

} // namespace parvix::cli
