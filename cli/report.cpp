#include "cli/report.hpp"

#include "convert/conversion_trace.hpp"
#include "convert/size_arithmetic.hpp"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace parvix::cli {
namespace {

// The text as a JSON string: quotes, backslashes and control characters escaped; other
// bytes, UTF-8 included, as they are.
void append_json_string(std::string& out, std::string_view text) {
    constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\u00";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

// Why the last write failed. On Windows the C library reports a closed pipe as EINVAL, so the
// system's own error tells.
WriteFailed write_failure() {
    const int error = errno != 0 ? errno : EIO;
#ifdef _WIN32
    const DWORD system_error = GetLastError();
    const bool closed_pipe = system_error == ERROR_NO_DATA || system_error == ERROR_BROKEN_PIPE ||
                             system_error == ERROR_PIPE_NOT_CONNECTED;
#else
    const bool closed_pipe = false;
#endif
    return {std::strerror(error), closed_pipe || error == EPIPE};
}

void Output::flush() {
    errno = 0;
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
        throw write_failure();
    }
    buffer_.clear();
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) throw write_failure();
}

bool traceable(Unit unit, Steps steps) {
    switch (unit.family) {
    case Unit::Family::bit:
    case Unit::Family::byte:
        return true;
    case Unit::Family::kb:
        return !steps.si && unit.level <= 2;
    case Unit::Family::kib:
        return unit.level <= 2;
    }
    return false;
}

bool Report::refuse(Place place, const std::string& what) {
    std::string line = "parvix-cli: ";
    if (!place.file.empty()) line.append(place.file).append(": ");
    if (place.line != 0) line.append("line ").append(std::to_string(place.line)).append(": ");
    line += what;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    // Keep the streams in step: one output line for each input line, even one that is bad.
    if (settings_.streaming && settings_.format == Format::plain) out_.line_done();
    return false;
}

bool Report::value(std::string_view text, std::string_view unit_name, Unit unit, Place place) {
    const std::optional<Value> value = parse_value(text);
    if (!value || (settings_.format == Format::trace && value->fraction_digits != 0)) {
        return refuse(place, "not a whole number: " + quoted_for_message(text));
    }
    if (settings_.format == Format::trace) {
        trace(*value, unit);
        return true;
    }

    // Under --round exact every unit must take the value before any of it is written.
    // Otherwise each result is written as soon as it is made, so that a value of millions of
    // digits holds one result at a time.
    const bool check_first = settings_.rounding == Rounding::exact;
    results_.clear();
    if (check_first) {
        for (const Unit to : settings_.to) {
            std::optional<WholeNumber> result =
                convert(*value, unit, to, settings_.steps, settings_.rounding);
            if (!result) {
                return refuse(place, "not a whole number of " + label_of(to, settings_.steps) +
                                         ": " + quoted_for_message(text));
            }
            results_.push_back(std::move(*result));
        }
    }
    std::string& out = out_.buffer();
    const auto put = [&](std::size_t i) {
        if (check_first) {
            results_[i].append_decimal(out);
        } else {
            convert(*value, unit, settings_.to[i], settings_.steps, settings_.rounding)
                ->append_decimal(out);
        }
        out_.written();
    };

    const bool bare = settings_.to_given && settings_.to.size() == 1;
    if (settings_.format == Format::json) {
        out += "{\"input\":";
        append_json_string(out, text);
        out += ",\"unit\":";
        append_json_string(out, unit_name);
        for (std::size_t i = 0; i < settings_.to.size(); ++i) {
            out += ',';
            append_json_string(out, label_of(settings_.to[i], settings_.steps));
            out += ":\"";
            put(i);
            out += '"';
        }
        out += '}';
        out_.line_done();
    } else if (settings_.streaming || bare) {
        for (std::size_t i = 0; i < settings_.to.size(); ++i) {
            if (i != 0) out += '\t';
            put(i);
        }
        out_.line_done();
    } else {
        for (std::size_t i = 0; i < settings_.to.size(); ++i) {
            put(i);
            out += ' ';
            out += label_of(settings_.to[i], settings_.steps);
            out_.line_done();
        }
    }
    return true;
}

void Report::trace(const Value& value, Unit unit) {
    out_.flush();
    std::FILE* stream = out_.stream();
    const TraceSink sink = stream_sink(stream);
    SourceUnit source = unit.level == 1 ? SourceUnit::kb : SourceUnit::mb;
    if (unit.level == 0 && unit.family == Unit::Family::bit) source = SourceUnit::bits;
    if (unit.level == 0 && unit.family == Unit::Family::byte) source = SourceUnit::bytes;
    parvix::trace(sink, trace_lines(source), texts_from(source, value.scaled));
    if (std::ferror(stream)) throw write_failure();
}

} // namespace parvix::cli
