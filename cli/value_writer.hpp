// What parvix-cli writes for each value or line: plain numbers, readable sizes, JSON Lines or
// the window's trace, on standard output through one buffer, with the chosen fields of a
// line converted and the rest written back as it stands; and a one-line message on standard
// error for a value it cannot convert.
#pragma once

#include "cli/units.hpp"
#include "cli/value.hpp"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace parvix::cli {

enum class Format { plain, json, trace };

// What a value that cannot be converted does, as numfmt's --invalid: fail (a message, the
// stream goes on, status 2), warn (the same, status 0), ignore (no message, status 0) or
// abort (a message, and the first one ends the run with status 2).
enum class Invalid { abort, fail, warn, ignore };

// Fields first to last, counted from 1; numfmt's "2", "2-4", "-3", "5-".
struct FieldRange {
    unsigned first = 1;
    unsigned last = UINT_MAX;
};

// Reads numfmt's field list ("1,3-5,7-"); no value for anything else.
std::optional<std::vector<FieldRange>> parse_field_list(std::string_view list);

struct Settings {
    std::vector<std::optional<Unit>> to; // the units to write, in order; none: --to auto
    bool to_given = false;               // --to was given: one unit alone is a bare number
    bool streaming = false;              // values come one per line with --from
    Steps steps;
    Rounding rounding = Rounding::floor;
    std::optional<std::size_t> decimals; // no value: 1 for --to auto (0 for bytes), else 0
    bool grouping = false;
    int padding = 0; // right-aligned to this many columns, left-aligned when negative
    Format format = Format::plain;
    std::vector<FieldRange> fields;            // empty: each line is one value
    std::optional<char> delimiter;             // no value: fields are separated by runs of blanks
    std::optional<std::string> unit_separator; // between number and unit with --to auto
    bool like_ls = false;                      // --to auto as ls -lh writes sizes: 789, 1.5K, 12K
    std::uint32_t from_unit = 1; // each value read counts blocks of this many of its unit
    bool zero_padding = false;   // --padding fills with zeros after the sign (printf's 0 flag)
    std::string suffix;          // after each result, inside its padding: --suffix
    std::string before, after;   // around each result and its padding: a printf format's text
    Invalid invalid = Invalid::fail;
    char line_end = '\n';
};

// A write to standard output that failed: the reason, and whether it failed because the
// reader went away (a closed pipe), which is no fault to report.
struct WriteFailed {
    std::string reason;
    bool reader_gone = false;
};

// Thrown at the first value refused under --invalid abort.
struct Aborted {};

// Standard output in large writes: a line is put together in the buffer whole and the buffer
// goes out once it is full, so that a stream of short lines costs few system calls.
class Output {
public:
    // On a terminal each line goes out as soon as it is whole, for a person who types values
    // and waits for each answer.
    Output(std::FILE* stream, bool each_line, char line_end = '\n')
        : stream_(stream), each_line_(each_line), line_end_(line_end) {
        // Room for a full buffer and a line more from the start: grown by doubling, it would
        // leave the smaller blocks it grew from behind, resident, and a stream of a million
        // lines would take a quarter of a megabyte more than one of ten. Room not yet written
        // takes no memory.
        buffer_.reserve(2 * flush_size);
    }
    std::string& buffer() { return buffer_; }
    void line_done() {
        buffer_ += line_end_;
        text_done();
    }
    // A long value goes out before the rest of its line is put together; the buffer keeps
    // its room for the next one.
    void written() {
        if (buffer_.size() >= flush_size) flush();
    }
    // Whole lines put together in the buffer by other means (a trace) are done: as line_done().
    void text_done() {
        complete_ = buffer_.size();
        if (each_line_) {
            flush();
        } else {
            written();
        }
    }
    // Once the buffer is full, writes all of it but its last `kept` characters, and true: a
    // long number goes out as its digits come, the last of them kept for a point to go before
    // them. Throws WriteFailed.
    bool written_but(std::size_t kept);
    std::FILE* stream() const { return stream_; }
    // Writes the buffer and flushes the stream; throws WriteFailed.
    void flush();
    // Writes the whole lines of the buffer, and keeps the line being put together: before a
    // message, which must not overtake the answers to the lines before it.
    void flush_lines();
    // Forgets the line being put together (what of it is still in the buffer).
    void discard_partial() { buffer_.resize(complete_); }

private:
    static constexpr std::size_t flush_size = 1 << 16;
    std::FILE* stream_;
    bool each_line_;
    char line_end_;
    std::string buffer_;
    std::size_t complete_ = 0; // the whole lines at the front of the buffer
};

// Converts each value, or the chosen fields of each line, to the units asked for and writes
// the results in the chosen format.
class ValueWriter {
public:
    ValueWriter(const Settings& settings, Output& out);

    // Where a value comes from, for messages: a file's name (empty for standard input) and a
    // line number, or line 0 for a value given as an argument.
    struct Place {
        std::string_view file;
        unsigned long long line = 0;
    };

    // Converts one value written in `unit`, named `unit_name`, and writes the result. A value
    // that is no number, or not exact under --round exact, gets a message on standard error
    // that names its place ("line 3: ") and false. Throws WriteFailed and Aborted.
    // `owner`, when given, holds the text and may be emptied once the value is read, when
    // nothing more needs the text: a line of 10^8 digits is not kept beside its value.
    bool value(std::string_view text, std::string_view unit_name, Unit unit, const Place& place,
               std::string* owner = nullptr);

    // One line of a stream whose values are in `unit` unless they carry a unit of their
    // own: the whole line is a value, or with --field the chosen fields are.
    // `place` by reference: a copy made just after the caller wrote it would wait on those
    // stores, line after line.
    bool line(std::string_view text, std::string_view unit_name, Unit unit, const Place& place,
              std::string* owner = nullptr);

    // A line too long to be a number, of which only its beginning was kept. When refused
    // lines are written back, the line went out piece by piece through pass_piece().
    bool hopeless_line(std::string_view beginning, Place place);
    // Whether a refused value is written back as it stands (--invalid warn or ignore, one
    // line of output for each value).
    bool passes_through() const;
    void pass_piece(std::string_view text);

    // The answers so far go out: the next read may wait.
    void before_wait() { out_.flush(); }

    // A line written back as it stands (a header line).
    void pass(std::string_view text);

private:
    bool refuse(Place place, unsigned field, std::string_view text, const std::string& what,
                bool text_written = false);
    bool one_line_each() const;
    // Appends the text of `value` in `to` (or a readable unit) to `out`; on refusal, says why.
    bool put(std::string& out, const Value& value, Unit from, const std::optional<Unit>& to,
             std::string& why);
    // The label of a result in `to` of a value in `from`.
    std::string label_for(Unit to, Unit from) const;
    bool put_like_ls(std::string& out, const Value& value, Unit from, std::string& why);
    // A field that put_digits() did not take: read by the whole grammar, and written back as
    // it stands when it is no number.
    bool field(std::string_view text, Unit unit, const Place& place, unsigned number,
               std::size_t blanks);
    void convert_fields(std::string_view text, Unit unit, const Place& place, bool& all_converted);
    bool chosen(unsigned field) const {
        return field <= 64 ? (chosen_fields_ >> (field - 1) & 1) != 0 : chosen_beyond(field);
    }
    bool chosen_beyond(unsigned field) const;
    // Takes a large value's number for the trace's own, rather than a copy of it.
    void trace(Value& value, Unit unit);
    // convert() with the settings' steps and rounding, the commonest case first (see the
    // definition).
    std::optional<Exact> converted(const Value& value, Unit from, Unit to, std::size_t decimals);
    Unit readable(const Value& value, Unit from);
    // append_fixed() with the settings' grouping; a long value's digits go out as they come.
    void append_result(std::string& out, const Exact& result, std::size_t decimals);
    // `width`: spaces go before a result shorter than that many characters.
    bool put_digits(std::string& out, std::string_view text, Unit from, std::size_t width = 0);
    // What put_digits() writes, put together in `bytes`: `text`, then `label` when it was too
    // long for them, with `spaces` before it all.
    struct Digits {
        char bytes[96];
        std::string_view text;
        const std::string* label = nullptr;
        std::size_t spaces = 0;
    };
    bool digits_of(Digits& digits, std::string_view text, Unit from, std::size_t width);
    // Works out what put_digits() needs for values in `from`.
    void plan_digits(Unit from);
    // size(from) / size(to), kept for the next value.
    const UnitSize& ratio(Unit from, Unit to);
    const std::string& label_of_level(int level);
    // The unit separator, then the label: what follows a number under --to auto, by level.
    const std::string& separated_label_of_level(int level);
    // Between a number and its unit with --to auto: a blank, or none in a field.
    std::string_view unit_separator() const;

    const Settings& settings_;
    Output& out_;
    ValueReader reader_;
    std::vector<std::string> results_;
    // The last pair of units converted between, and the ratio of their sizes: a stream
    // converts between the same two units line after line.
    struct Ratio {
        Unit from{Unit::Family::byte}, to{Unit::Family::byte};
        UnitSize size; // size(from) / size(to)
    };
    Ratio ratio_;
    std::vector<std::string> labels_;           // --to auto's labels by level, B first
    std::vector<std::string> separated_labels_; // the same after the unit separator
    // What put_digits() needs, worked out once for the settings and again when the unit of the
    // values changes.
    struct DigitsPlan {
        bool settings_known = false;
        bool apart = false;                // whether the settings let put_digits() take a value
        bool automatic = false;            // --to auto
        std::size_t decimals = 0;          // in the unit asked, or in bytes under --to auto
        std::size_t unit_decimals = 0;     // in KB and up under --to auto
        std::array<std::string, 9> labels; // separated_label_of_level(), by level
        Unit from{Unit::Family::byte};
        bool usable = false; // whether values in `from` may take that way
        int shift = 0;       // size(from) / size(to) is 2^-shift
    };
    DigitsPlan digits_plan_;
    std::uint64_t chosen_fields_ = 0; // bit n - 1 for field n, up to 64: no walk of the list
    unsigned last_chosen_ = 0;
    std::string kept_;   // the beginning of a long line let go, for messages
    std::string suffix_; // its unit
};

// Writes UTF-8 text to a standard stream: to a Windows console as UTF-16, which it shows
// whatever its code page, and as it is (text mode's line breaks turned) to a pipe or a file.
bool write_text_to(std::FILE* stream, std::string_view text);

// Writes "parvix-cli: ", the text and a line break to standard error.
void write_message(std::string_view text);

// Whether --format trace can show a conversion from this unit: the window converts from bits,
// bytes, KB and MB, at 1024 to the step.
bool traceable(Unit unit, Steps steps);
// Why a unit cannot be traced, for a usage error or a line's refusal.
inline constexpr const char* untraceable =
    "--format trace converts from bits, bytes, KB or MB, as the desktop program does";

} // namespace parvix::cli
