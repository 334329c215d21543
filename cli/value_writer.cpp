#include "cli/value_writer.hpp"

#include "cli/text.hpp"
#include "convert/characters.hpp"
#include "convert/conversion_trace.hpp"
#include "convert/size_arithmetic.hpp"
#include "streams/text_mode.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace parvix::cli {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::optional<std::vector<FieldRange>> parse_field_list(std::string_view list) {
    const auto number = [](std::string_view text) -> std::optional<unsigned> {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value == 0) {
            return std::nullopt;
        }
        return value;
    };
    std::vector<FieldRange> ranges;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        const std::size_t dash = item.find('-');
        FieldRange range;
        if (dash == std::string_view::npos) {
            const auto one = number(item);
            if (!one) return std::nullopt;
            range = {*one, *one};
        } else {
            const std::string_view first = item.substr(0, dash), last = item.substr(dash + 1);
            if (first.empty() && last.empty()) return std::nullopt;
            if (!first.empty()) {
                const auto n = number(first);
                if (!n) return std::nullopt;
                range.first = *n;
            }
            if (!last.empty()) {
                const auto n = number(last);
                if (!n || *n < range.first) return std::nullopt;
                range.last = *n;
            }
        }
        ranges.push_back(range);
        if (comma == std::string_view::npos) return ranges;
        list.remove_prefix(comma + 1);
    }
}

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
    if (!buffer_.empty() && !streams::write_text(stream_, buffer_)) throw write_failure();
    buffer_.clear();
    complete_ = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) throw write_failure();
}

void Output::flush_lines() {
    errno = 0;
    if (complete_ != 0 &&
        !streams::write_text(stream_, std::string_view(buffer_).substr(0, complete_))) {
        throw write_failure();
    }
    buffer_.erase(0, complete_);
    complete_ = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) throw write_failure();
}

bool traceable(Unit unit, Steps steps) {
    return conversion_from(unit, steps) != nullptr;
}

void write_message(std::string_view text) {
    std::string line = "parvix-cli: ";
    line += text;
    line += '\n';
    streams::write_text(stderr, line);
}

bool ValueWriter::passes_through() const {
    return (settings_.invalid == Invalid::warn || settings_.invalid == Invalid::ignore) &&
           settings_.format == Format::plain && (settings_.streaming || one_line_each());
}

bool ValueWriter::one_line_each() const {
    return settings_.streaming || (settings_.to_given && settings_.to.size() == 1);
}

void ValueWriter::pass_piece(std::string_view text) {
    out_.buffer().append(text);
    out_.written();
}

bool ValueWriter::refuse(Place place, unsigned field, std::string_view text,
                         const std::string& what, bool text_written) {
    if (settings_.invalid != Invalid::ignore) {
        // The answers to the lines before go out first, so that a message stands after them
        // where both streams go to one place.
        out_.flush_lines();
        std::string line;
        if (!place.file.empty()) line.append(place.file).append(": ");
        if (place.line != 0) line.append("line ").append(std::to_string(place.line)).append(": ");
        if (field != 0) line.append("field ").append(std::to_string(field)).append(": ");
        line += what;
        write_message(line);
    }
    if (settings_.invalid == Invalid::abort) throw Aborted{};
    // Keep the streams in step: one output line for each input line, even one that is bad;
    // under --invalid warn or ignore the line is written back as it stands, as numfmt does.
    if (field == 0 && settings_.format == Format::json) {
        std::string& out = out_.buffer();
        out += "{\"input\":";
        append_json_string(out, text);
        out += ",\"error\":";
        append_json_string(out, what);
        out += '}';
        out_.line_done();
    } else if (field == 0 && passes_through()) {
        if (!text_written) out_.buffer().append(text);
        out_.line_done();
    } else if (field == 0 && settings_.streaming && settings_.format == Format::plain) {
        out_.line_done();
    }
    return settings_.invalid == Invalid::fail ? false : true;
}

bool ValueWriter::put(std::string& out, const Value& value, Unit from,
                      const std::optional<Unit>& to, std::string& why) {
    const std::size_t begin = out.size();
    from.count = settings_.from_unit;
    if (to) {
        const std::optional<Exact> result = convert(
            value, from, *to, settings_.steps, settings_.rounding, settings_.decimals.value_or(0));
        if (!result) {
            why = "not a whole number of " + label_of(*to, settings_.steps);
            return false;
        }
        append_fixed(out, *result, settings_.decimals.value_or(0), settings_.grouping);
    } else if (settings_.like_ls) {
        if (!put_like_ls(out, value, from, why)) return false;
    } else {
        Unit unit = readable_unit(value, from, settings_.steps);
        const auto decimals_for = [&](Unit u) {
            return settings_.decimals.value_or(u.family == Unit::Family::byte ? 0 : 1);
        };
        std::optional<Exact> result =
            convert(value, from, unit, settings_.steps, settings_.rounding, decimals_for(unit));
        if (result && unit.level < 8 &&
            reaches_next_unit(*result, decimals_for(unit), settings_.steps)) {
            unit = {Unit::Family::kb, unit.level + 1};
            result =
                convert(value, from, unit, settings_.steps, settings_.rounding, decimals_for(unit));
        }
        const std::string label =
            unit.family == Unit::Family::byte ? "B" : label_of(unit, settings_.steps);
        if (!result) {
            why = "not a whole number of " + label;
            return false;
        }
        append_fixed(out, *result, decimals_for(unit), settings_.grouping);
        out += settings_.unit_separator.value_or(settings_.fields.empty() ? " " : "");
        out += label;
    }
    const auto width =
        static_cast<std::size_t>(settings_.padding < 0 ? -settings_.padding : settings_.padding);
    const std::size_t written = out.size() - begin;
    if (written < width) {
        if (settings_.padding > 0) {
            out.insert(begin, width - written, ' ');
        } else {
            out.append(width - written, ' ');
        }
    }
    return true;
}

bool ValueWriter::put_like_ls(std::string& out, const Value& value, Unit from, std::string& why) {
    // As ls -lh and du -h write a size: bytes bare, then K, M ... with one decimal below 10
    // and none from 10 on, rounded up unless --round says otherwise.
    const Steps steps = settings_.steps;
    Unit unit = readable_unit(value, from, steps);
    std::size_t decimals = unit.level == 0 ? 0 : 1;
    const auto at = [&] { return convert(value, from, unit, steps, settings_.rounding, decimals); };
    std::optional<Exact> result = at();
    if (result && decimals == 1 && at_least(*result, 1, 10)) { // 9.96K is 10K
        decimals = 0;
        result = at();
    }
    if (result && unit.level < 8 && reaches_next_unit(*result, decimals, steps)) {
        unit = {Unit::Family::kb, unit.level + 1}; // 1023.1K is 1.0M
        decimals = 1;
        result = at();
    }
    std::string label;
    if (unit.level != 0) label = label_of(unit, steps).substr(0, 1);
    if (!result) {
        why = "not a whole number of " + (label.empty() ? std::string("B") : label);
        return false;
    }
    append_fixed(out, *result, decimals, settings_.grouping);
    if (!label.empty()) out += settings_.unit_separator.value_or("") + label;
    return true;
}

namespace {

// Why a text is no value, for the message after its quoted text.
std::string not_a_number(std::string_view text, ScannedSize::Outcome outcome,
                         std::string_view unknown_suffix = {}) {
    std::string what = "not a number: " + quoted_as_typed(text);
    if (outcome == ScannedSize::Outcome::comma_not_grouping) {
        what += " (a comma groups thousands; the decimal mark is a point)";
    } else if (!unknown_suffix.empty()) {
        what += " (unknown unit \"" + std::string(unknown_suffix) + "\")";
    }
    return what;
}

} // namespace

bool ValueWriter::value(std::string_view text, std::string_view unit_name, Unit unit, Place place) {
    const ReadValue read = reader_.read(text, true);
    if (read.outcome != ScannedSize::Outcome::number) {
        return refuse(place, 0, text, not_a_number(text, read.outcome));
    }
    // A value written with its own unit ("4k", "1.5 GB") is in that unit.
    if (!read.suffix.empty()) {
        const std::optional<Unit> own = find_unit(read.suffix);
        if (!own || (!settings_.streaming && read.suffix != unit_name)) {
            return refuse(place, 0, text,
                          not_a_number(text, read.outcome, own ? std::string_view() : read.suffix));
        }
        unit = *own;
        unit_name = read.suffix;
    }
    const Value& value = read.value;
    if (settings_.format == Format::trace) {
        if (value.fraction_digits != 0) {
            return refuse(place, 0, text, "not a whole number: " + quoted_as_typed(text));
        }
        if (!traceable(unit, settings_.steps)) {
            return refuse(place, 0, text, untraceable);
        }
        trace(value, unit);
        return true;
    }

    // Under --round exact every unit must take the value before any of it is written, and
    // so must a JSON object, which never holds half its keys. Otherwise each result is
    // written as soon as it is made, so that a value of millions of digits holds one result
    // at a time.
    const bool check_first =
        settings_.rounding == Rounding::exact || settings_.format == Format::json;
    std::string why;
    if (check_first) {
        results_.resize(settings_.to.size());
        for (std::size_t i = 0; i < settings_.to.size(); ++i) {
            results_[i].clear();
            if (!put(results_[i], value, unit, settings_.to[i], why)) {
                return refuse(place, 0, text, why + ": " + quoted_as_typed(text));
            }
        }
    }
    std::string& out = out_.buffer();
    const auto put_one = [&](std::size_t i) {
        if (check_first) {
            out += results_[i];
        } else if (!put(out, value, unit, settings_.to[i], why)) {
            return false;
        }
        out_.written();
        return true;
    };

    if (settings_.format == Format::json) {
        out += "{\"input\":";
        append_json_string(out, text);
        out += ",\"unit\":";
        append_json_string(out, unit_name);
        for (std::size_t i = 0; i < settings_.to.size(); ++i) {
            out += ',';
            const std::optional<Unit>& to = settings_.to[i];
            append_json_string(out, to ? label_of(*to, settings_.steps) : "auto");
            out += ':';
            append_json_string(out, results_[i]);
        }
        out += '}';
        out_.line_done();
    } else if (one_line_each()) {
        for (std::size_t i = 0; i < settings_.to.size(); ++i) {
            if (i != 0) out += '\t';
            put_one(i);
        }
        out_.line_done();
    } else {
        for (std::size_t i = 0; i < settings_.to.size(); ++i) {
            put_one(i);
            if (settings_.to[i]) {
                out += ' ';
                out += label_of(*settings_.to[i], settings_.steps);
            }
            out_.line_done();
        }
    }
    return true;
}

namespace {

// The characters of a UTF-8 text: its bytes that begin one.
std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A field that stood after `blanks` blanks, rewritten from `before` to what `out` holds from
// `start`, keeps its width, as numfmt does: a column aligned to the right stays aligned. A
// shorter text gets spaces before it; a longer one takes them from the blanks before it,
// leaving one.
void keep_width(std::string& out, std::size_t start, std::size_t blanks, std::string_view before) {
    if (blanks == 0) return;
    const std::size_t was = characters(before);
    const std::size_t now = out.size() - start;
    if (now < was) {
        out.insert(start, was - now, ' ');
        return;
    }
    std::size_t spaces = 0;
    while (spaces < blanks && out[start - spaces - 1] == ' ')
        ++spaces;
    const std::size_t spare = spaces == blanks ? spaces - 1 : spaces;
    out.erase(start - std::min(spare, now - was), std::min(spare, now - was));
}

} // namespace

bool ValueWriter::field(std::string_view text, Unit unit, Place place, unsigned number,
                        std::size_t blanks) {
    std::string& out = out_.buffer();
    const std::size_t start = out.size();
    const ReadValue read = reader_.read(text, true);
    std::optional<Unit> own;
    if (read.outcome == ScannedSize::Outcome::number && !read.suffix.empty()) {
        own = find_unit(read.suffix);
    }
    std::string why;
    if (read.outcome == ScannedSize::Outcome::number && (read.suffix.empty() || own)) {
        if (put(out, read.value, own.value_or(unit), settings_.to.front(), why)) {
            if (settings_.padding == 0) keep_width(out, start, blanks, text);
            return true;
        }
        why += ": " + quoted_as_typed(text);
    } else {
        why = not_a_number(text, read.outcome, own ? std::string_view() : read.suffix);
    }
    out.append(text); // a field that is no number is written back unchanged
    return refuse(place, number, text, why);
}

bool ValueWriter::line(std::string_view text, std::string_view unit_name, Unit unit, Place place) {
    if (settings_.fields.empty()) {
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        return value(text, unit_name, unit, place);
    }
    // The carriage return of a Windows line stays where it was, after the last field.
    const bool carriage_return = !text.empty() && text.back() == '\r';
    if (carriage_return) text.remove_suffix(1);
    std::string& out = out_.buffer();
    bool all_converted = true;
    // Under --invalid abort the line of the first refusal is not written at all.
    try {
        convert_fields(text, unit, place, all_converted);
    } catch (const Aborted&) {
        out_.discard_partial();
        throw;
    }
    if (carriage_return) out += '\r';
    out_.line_done();
    return all_converted;
}

void ValueWriter::convert_fields(std::string_view text, Unit unit, Place place,
                                 bool& all_converted) {
    std::string& out = out_.buffer();
    unsigned number = 0;
    std::size_t at = 0;
    const auto chosen = [&](unsigned n) {
        for (const FieldRange& range : settings_.fields) {
            if (n >= range.first && n <= range.last) return true;
        }
        return false;
    };
    while (at <= text.size()) {
        std::size_t begin = at, end;
        std::size_t blanks = 0; // before the field, when runs of blanks separate them
        if (settings_.delimiter) {
            end = text.find(*settings_.delimiter, at);
            if (end == std::string_view::npos) end = text.size();
            at = end + 1;
        } else {
            while (begin < text.size() && is_blank(text[begin]))
                ++begin;
            blanks = begin - at;
            out.append(text.substr(at, blanks));
            if (begin == text.size()) break;
            end = begin;
            while (end < text.size() && !is_blank(text[end]))
                ++end;
            at = end;
        }
        const std::string_view field_text = text.substr(begin, end - begin);
        if (chosen(++number)) {
            all_converted &= field(field_text, unit, place, number, blanks);
        } else {
            out.append(field_text);
        }
        if (settings_.delimiter) {
            if (end == text.size()) break;
            out += *settings_.delimiter;
        } else if (end == text.size()) {
            break;
        }
        out_.written();
    }
}

bool ValueWriter::hopeless_line(std::string_view beginning, Place place) {
    std::string shown(beginning);
    return refuse(place, 0, shown, "not a number: " + quoted_as_typed(shown), passes_through());
}

void ValueWriter::pass(std::string_view text) {
    out_.buffer().append(text);
    out_.line_done();
}

void ValueWriter::trace(const Value& value, Unit unit) {
    // The trace goes out with the rest, through the output's buffer: a long value as it comes.
    const TraceSink sink = [this](std::string_view piece) {
        out_.buffer().append(piece);
        out_.written();
    };
    const ConversionRule& rule = *conversion_from(unit, settings_.steps);
    parvix::trace(sink, rule.trace, texts_from(rule, as_whole(value.scaled)));
    out_.text_done();
}

} // namespace parvix::cli
