#include "cli/value_writer.hpp"

#include "cli/text.hpp"
#include "convert/characters.hpp"
#include "convert/conversion_trace.hpp"
#include "convert/size_arithmetic.hpp"
#include "streams/text_mode.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#ifdef _WIN32
#include "platform/windows/unicode.hpp"

#include <io.h>
#include <windows.h>
#endif

namespace parvix::cli {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Where the first blank at or after `at` is, or the text's size: sixteen or eight bytes at a
// time, a field of an ls -l line in one step.
std::size_t next_blank(std::string_view text, std::size_t at) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const auto zero_bytes = [](std::uint64_t word) { // 0x80 in each byte that is 0, exactly
        return ~(((word & ~highs) + ~highs) | word) & highs;
    };
#ifdef __SSE2__
    // Sixteen bytes at a time where the processor has SSE2 (every x86-64 one).
    const __m128i spaces = _mm_set1_epi8(' '), tabs = _mm_set1_epi8('\t');
    for (; at + 16 <= text.size(); at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, spaces), _mm_cmpeq_epi8(bytes, tabs))));
        if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found));
    }
#endif
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        const std::uint64_t found =
            zero_bytes(word ^ (ones * ' ')) | zero_bytes(word ^ (ones * '\t'));
        if (found != 0) {
            const int bits = std::endian::native == std::endian::little ? std::countr_zero(found)
                                                                        : std::countl_zero(found);
            return at + static_cast<std::size_t>(bits) / 8;
        }
    }
    while (at < text.size() && !is_blank(text[at]))
        ++at;
    return at;
}

#ifdef __SSE2__
// Bit i set where byte i of the sixteen at `at` is a blank.
unsigned blanks_of_sixteen(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')))));
}
#endif

// Bit i set where byte i of the text's first 64 is a blank, and for every i past its end.
std::uint64_t blanks_of_first_64(std::string_view text) {
    const std::size_t size = std::min<std::size_t>(text.size(), 64);
    std::uint64_t bits = 0;
#ifdef __SSE2__
    if (size >= 16) {
        for (std::size_t i = 0; i < size; i += 16) {
            if (i + 16 <= size) {
                bits |= std::uint64_t{blanks_of_sixteen(text.data() + i)} << i;
            } else { // the sixteen bytes that end the text, those before i left out
                bits |=
                    std::uint64_t{blanks_of_sixteen(text.data() + size - 16) >> (16 - (size - i))}
                    << i;
            }
        }
    } else
#endif
    {
        for (std::size_t i = 0; i < size; ++i)
            bits |= std::uint64_t{is_blank(text[i])} << i;
    }
    if (size < 64) bits |= ~std::uint64_t{0} << size;
    return bits;
}

} // namespace

ValueWriter::ValueWriter(const Settings& settings, Output& out) : settings_(settings), out_(out) {
    for (const FieldRange& range : settings_.fields) {
        last_chosen_ = std::max(last_chosen_, range.last);
        for (unsigned n = range.first; n <= std::min(range.last, 64u); ++n)
            chosen_fields_ |= std::uint64_t{1} << (n - 1);
    }
}

bool ValueWriter::chosen_beyond(unsigned field) const {
    return std::any_of(
        settings_.fields.begin(), settings_.fields.end(),
        [&](const FieldRange& range) { return field >= range.first && field <= range.last; });
}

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

#ifdef _WIN32
bool write_text_to(std::FILE* stream, std::string_view text) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        return parvix::streams::write_text(stream, text);
    }
    // A console shows UTF-16 as it is, whatever its code page; a console takes "\n" as a line
    // break by itself.
    std::fflush(stream);
    const std::wstring wide = parvix::windows::widen(text);
    constexpr std::size_t piece = 8192;
    for (std::size_t at = 0; at < wide.size();) {
        std::size_t count = std::min(piece, wide.size() - at);
        // Never half a surrogate pair in one piece.
        if (count == piece && wide[at + count - 1] >= 0xD800 && wide[at + count - 1] <= 0xDBFF) {
            --count;
        }
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(count), &written,
                           nullptr) ||
            written == 0) {
            return false;
        }
        at += written;
    }
    return true;
}
#else
bool write_text_to(std::FILE* stream, std::string_view text) {
    return parvix::streams::write_text(stream, text);
}
#endif

void Output::flush() {
    errno = 0;
    if (!buffer_.empty() && !write_text_to(stream_, buffer_)) throw write_failure();
    buffer_.clear();
    complete_ = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) throw write_failure();
}

bool Output::written_but(std::size_t kept) {
    if (buffer_.size() < flush_size + kept) return false;
    const std::size_t sent = buffer_.size() - kept;
    errno = 0;
    if (!write_text_to(stream_, std::string_view(buffer_).substr(0, sent))) throw write_failure();
    buffer_.erase(0, sent);
    complete_ = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) throw write_failure();
    return true;
}

void Output::flush_lines() {
    errno = 0;
    if (complete_ != 0 && !write_text_to(stream_, std::string_view(buffer_).substr(0, complete_))) {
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
    write_text_to(stderr, line);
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

namespace {

// Why --round exact refuses a value: it is no whole number of the unit, or has more
// decimals in it than asked.
std::string not_exact(std::string_view label, std::size_t decimals) {
    if (decimals == 0) return "not a whole number of " + std::string(label);
    return "not exact to " + std::to_string(decimals) +
           (decimals == 1 ? " decimal in " : " decimals in ") + std::string(label);
}

// A value of at most 64 bits, not negative, whose digits after the point are no more than
// the decimals asked, between units whose sizes differ by a power of two: most values of
// most streams. Its conversion is one multiplication and one shift in 128 bits, exactly as
// convert() would do it. No value when the case is another.
std::optional<std::optional<Exact>> convert_by_shift(const Value& value, int twos, int fives,
                                                     Rounding rounding, std::size_t decimals) {
    constexpr std::size_t most_decimals = 19; // 10^19 < 2^64: the product fits 128 bits
    const Exact& scaled = value.scaled;
    if (fives != 0 || !scaled.small || scaled.negative || scaled.magnitude >> 64 != 0 ||
        value.fraction_digits > decimals || decimals - value.fraction_digits > most_decimals) {
        return std::nullopt;
    }
    Magnitude numerator = scaled.magnitude;
    for (std::size_t i = value.fraction_digits; i < decimals; ++i)
        numerator *= 10;
    Exact result;
    if (twos >= 0) {
        const auto high = static_cast<std::uint64_t>(numerator >> 64);
        const int bits =
            static_cast<int>(high != 0 ? 64 + std::bit_width(high)
                                       : std::bit_width(static_cast<std::uint64_t>(numerator)));
        if (bits + twos > 127) {
            return std::nullopt;
        }
        result.magnitude = numerator << twos;
        return std::optional<Exact>(result);
    }
    const int shift = -twos;
    if (shift > 126) return std::nullopt;
    const Magnitude one = 1;
    const Magnitude remainder = numerator & ((one << shift) - 1);
    result.magnitude = numerator >> shift;
    switch (rounding) {
    case Rounding::floor:
    case Rounding::toward_zero:
        break;
    case Rounding::ceil:
    case Rounding::from_zero: // the same for a value that is not negative
        if (remainder != 0) ++result.magnitude;
        break;
    case Rounding::nearest:
        if (remainder >= one << (shift - 1)) ++result.magnitude; // ties away from zero
        break;
    case Rounding::exact:
        if (remainder != 0) return std::optional<Exact>();
        break;
    }
    return std::optional<Exact>(result);
}

} // namespace

namespace {

bool as_whole_is_zero(const Exact& number) {
    return number.small ? number.magnitude == 0 : number.big.is_zero();
}

} // namespace

constexpr int no_shift = INT_MIN; // units whose sizes differ by more than a power of two

std::optional<Exact> ValueWriter::converted(const Value& value, Unit from, Unit to,
                                            std::size_t decimals) {
    const UnitSize& size = ratio(from, to);
    if (auto shifted =
            convert_by_shift(value, size.twos, size.fives, settings_.rounding, decimals)) {
        return *shifted;
    }
    return convert(value, from, to, settings_.steps, settings_.rounding, decimals);
}

Unit ValueWriter::readable(const Value& value, Unit from) {
    // A value in bits stays in bits; a block of another size takes the general way.
    if (counts_bits(from) || size_of(from).other != 1) {
        return readable_unit(value, from, settings_.steps, true);
    }
    // Whole bytes of at most 64 bits, at 1024 to the step: the level is a count of ten bits.
    const Unit byte{Unit::Family::byte};
    if (!settings_.steps.si && value.fraction_digits == 0) {
        const UnitSize& to_bytes = ratio(from, byte);
        if (auto bytes =
                convert_by_shift(value, to_bytes.twos, to_bytes.fives, Rounding::toward_zero, 0);
            bytes && *bytes && bytes->value().magnitude >> 64 == 0) {
            const auto count = static_cast<std::uint64_t>(bytes->value().magnitude);
            const int level =
                count == 0 ? 0 : std::min((static_cast<int>(std::bit_width(count)) - 1) / 10, 8);
            return level == 0 ? byte : Unit{Unit::Family::kb, level};
        }
    }
    // A value of millions of digits is at least 1 of the largest unit: one division shows it,
    // where dividing step by step would hold two more numbers as large as it.
    if (!value.scaled.small) {
        const Unit largest{Unit::Family::kb, 8};
        const std::optional<Exact> count =
            convert(value, from, largest, settings_.steps, Rounding::toward_zero);
        if (count && !as_whole_is_zero(*count)) return largest;
    }
    return readable_unit(value, from, settings_.steps);
}

std::string_view ValueWriter::unit_separator() const {
    if (settings_.unit_separator) return *settings_.unit_separator;
    return settings_.fields.empty() ? " " : "";
}

const std::string& ValueWriter::label_of_level(int level) {
    if (labels_.empty()) {
        labels_.push_back("B");
        for (int i = 1; i <= 8; ++i)
            labels_.push_back(label_of({Unit::Family::kb, i}, settings_.steps));
    }
    return labels_[static_cast<std::size_t>(level)];
}

const std::string& ValueWriter::separated_label_of_level(int level) {
    if (separated_labels_.empty()) {
        for (int i = 0; i <= 8; ++i)
            separated_labels_.push_back(std::string(unit_separator()) + label_of_level(i));
    }
    return separated_labels_[static_cast<std::size_t>(level)];
}

void ValueWriter::append_result(std::string& out, const Exact& result, std::size_t decimals) {
    // The digits of a long value go out a piece at a time as they are written, and before
    // what follows them (a label, a tab): a value of 10^8 digits is never held as text whole.
    // Not when the line is still to be worked on: its fields, its padding, a format's text
    // before it, or its grouping.
    const bool in_pieces = !result.small && &out == &out_.buffer() && settings_.fields.empty() &&
                           settings_.padding == 0 && settings_.before.empty();
    if (!in_pieces || settings_.grouping) {
        append_fixed(out, result, decimals, settings_.grouping);
        if (in_pieces) out_.written();
        return;
    }
    const std::size_t first = out.size() + (result.big.is_negative() ? 1 : 0);
    bool sent = false;
    // Pieces that stay in the first-level cache while their digits are written; the last
    // `decimals` digits stay in the buffer for the point that goes before them.
    constexpr std::size_t piece = 4096;
    result.big.append_decimal_in_pieces(out, piece,
                                        [&](std::string&) { sent |= out_.written_but(decimals); });
    if (decimals != 0) {
        // Once some digits were sent there are more than `decimals` of them.
        const std::size_t digits = out.size() - first;
        if (!sent && digits <= decimals) out.insert(first, decimals - digits + 1, '0');
        out.insert(out.size() - decimals, 1, '.');
    }
    out_.written();
}

namespace {

constexpr std::uint64_t ascii_zeros = 0x3030303030303030u;

constexpr std::array<std::uint64_t, 20> powers_of_ten = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// Whether the eight bytes of `word` are all digits: the high half of each is 3, and adding 6
// keeps it so.
bool eight_are_digits(std::uint64_t word) {
    return (word & 0xF0F0F0F0F0F0F0F0u) == ascii_zeros &&
           ((word + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) == ascii_zeros;
}

// The number that eight digit bytes stand for, the first digit in the low byte: pairs, then
// fours, then the eight, in a few multiplications.
std::uint64_t eight_digits_value(std::uint64_t word) {
    word -= ascii_zeros;
    word = word * 10 + (word >> 8); // pairs in the even bytes
    return (((word & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
            (((word >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
           32;
}

// The value of 1 to 19 digits, and true; false when a byte is no digit. Eight digits at a
// time where the processor is little-endian, and the last of them read as the eight bytes
// that end the text, those already read counted as zeros.
[[gnu::always_inline]] inline bool read_digits(std::string_view text, std::uint64_t& value) {
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= text.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            if (!eight_are_digits(word)) return false;
            value = value * 100000000 + eight_digits_value(word);
        }
        const std::size_t left = text.size() - at;
        if (left != 0 && at != 0) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + text.size() - 8, 8);
            const std::uint64_t unread = ~std::uint64_t{0} << (8 * (8 - left));
            word = (word & unread) | (ascii_zeros & ~unread);
            if (!eight_are_digits(word)) return false;
            value = value * powers_of_ten[left] + eight_digits_value(word);
            return true;
        }
    }
    for (; at < text.size(); ++at) {
        const auto digit = static_cast<unsigned char>(text[at] - '0');
        if (digit > 9) return false;
        value = value * 10 + digit;
    }
    return true;
}

// The digits of `value` < 10^8 as eight bytes 0 to 9, leading zeros included, the first in
// the low byte: the two halves of four digits split into pairs and the pairs into digits,
// each step for all lanes in one multiplication by a reciprocal.
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint64_t value) {
    std::uint64_t lanes = (value / 10000) | ((value % 10000) << 32);
    const std::uint64_t hundreds = ((lanes * 10486) >> 20) & 0x0000007F0000007Fu;
    lanes = hundreds | ((lanes - hundreds * 100) << 16);
    const std::uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000Fu;
    return tens | ((lanes - tens * 10) << 8);
}

[[gnu::always_inline]] inline void put_eight_digits(char* at, std::uint64_t value) {
    const std::uint64_t text = eight_digits(value) + ascii_zeros;
    std::memcpy(at, &text, 8);
}

// The hundred pairs of digits, "00" to "99".
constexpr char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233"
                         "34353637383940414243444546474849505152535455565758596061626364656667"
                         "6869707172737475767778798081828384858687888990919293949596979899";

// Writes the decimal digits of `value` ("0" for 0) to end just before `end`, and returns
// where they begin; bytes before that are written over too, none further than 24 before
// `end`. Eight digits at a time where the processor is little-endian, two from a table of
// pairs elsewhere.
char* whole_digits_before(char* end, std::uint64_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        if (value < 10000) { // --to auto's whole part: two pairs from the table
            end -= 4;
            std::memcpy(end, pairs + 2 * (value / 100), 2);
            std::memcpy(end + 2, pairs + 2 * (value % 100), 2);
            return end + (value < 10 ? 1 : 0) + (value < 100 ? 1 : 0) + (value < 1000 ? 1 : 0);
        }
        // The first digit that is no leading zero is found in the words, not in a loop.
        if (value < 100000000) {
            const std::uint64_t digits = eight_digits(value), text = digits + ascii_zeros;
            std::memcpy(end - 8, &text, 8);
            return end - 8 + std::countr_zero(digits | 1ull << 56) / 8;
        }
        // Up to 16 digits as two independent halves, which the processor works on at once.
        const std::uint64_t high = value / 100000000, low = value % 100000000;
        if (high >= 100000000) { // 17 to 20 digits
            put_eight_digits(end - 8, low);
            return whole_digits_before(end - 8, high);
        }
        if (high < 100) { // 9 or 10 digits: the first one or two from the table of pairs
            put_eight_digits(end - 8, low);
            std::memcpy(end - 10, pairs + 2 * high, 2);
            return end - 10 + (high < 10 ? 1 : 0);
        }
        const std::uint64_t high_digits = eight_digits(high), low_digits = eight_digits(low);
        const std::uint64_t high_text = high_digits + ascii_zeros,
                            low_text = low_digits + ascii_zeros;
        std::memcpy(end - 16, &high_text, 8);
        std::memcpy(end - 8, &low_text, 8);
        return end - 16 + std::countr_zero(high_digits) / 8;
    } else {
        while (value >= 100) {
            end -= 2;
            std::memcpy(end, pairs + 2 * (value % 100), 2);
            value /= 100;
        }
        if (value >= 10) {
            end -= 2;
            std::memcpy(end, pairs + 2 * value, 2);
        } else {
            *--end = static_cast<char>('0' + value);
        }
        return end;
    }
}

// Writes `count` digits of `value` < 10^count, leading zeros included, to end just before
// `end`; up to seven bytes before them are written over too.
void fixed_digits_before(char* end, std::uint64_t value, std::size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        for (std::size_t written = 0; written < count; written += 8) {
            end -= 8;
            put_eight_digits(end, value % 100000000);
            value /= 100000000;
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            *--end = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    }
}

// numerator / 2^shift, rounded as asked for a value that is not negative; false when not
// exact under Rounding::exact.
template <typename Number>
[[gnu::always_inline]] inline bool shifted_right(Number numerator, int shift, Rounding rounding,
                                                 Number& result) {
    const Number one = 1;
    const Number remainder = numerator & ((one << shift) - 1);
    result = numerator >> shift;
    switch (rounding) {
    case Rounding::floor:
    case Rounding::toward_zero:
        return true;
    case Rounding::ceil:
    case Rounding::from_zero: // the same for a value that is not negative
        if (remainder != 0) ++result;
        return true;
    case Rounding::nearest: // ties away from zero
        if (shift != 0 && remainder >= one << (shift - 1)) ++result;
        return true;
    case Rounding::exact:
        return remainder == 0;
    }
    return false;
}

// The largest count whose product with 10^decimals fits 64 bits, by decimals.
constexpr std::array<std::uint64_t, 20> fits_with_decimals = [] {
    std::array<std::uint64_t, 20> largest{};
    for (std::size_t i = 0; i < largest.size(); ++i)
        largest[i] = UINT64_MAX / powers_of_ten[i];
    return largest;
}();

// count × 10^decimals / 2^shift, rounded as asked, when it fits 64 bits: in 64 bits while the
// product fits them, else in 128 (count < 10^19 and 10^decimals ≤ 10^18 fit those).
[[gnu::always_inline]] inline bool scaled(std::uint64_t count, std::size_t decimals, int shift,
                                          Rounding rounding, std::uint64_t& result) {
    if (shift < 64 && count <= fits_with_decimals[decimals]) {
        return shifted_right(count * powers_of_ten[decimals], shift, rounding, result);
    }
    Magnitude wide;
    if (!shifted_right(Magnitude{count} * powers_of_ten[decimals], shift, rounding, wide) ||
        wide >> 64 != 0) {
        return false;
    }
    result = static_cast<std::uint64_t>(wide);
    return true;
}

} // namespace

const UnitSize& ValueWriter::ratio(Unit from, Unit to) {
    if (!(ratio_.from == from && ratio_.to == to)) {
        const UnitSize a = size_of(from, settings_.steps), b = size_of(to, settings_.steps);
        // A block whose count is no power of 2 or 5 is no shift: the fives say so.
        const bool shift = a.other == 1 && b.other == 1;
        ratio_ = {from, to, {a.twos - b.twos, shift ? a.fives - b.fives : INT_MAX}};
    }
    return ratio_.size;
}

void ValueWriter::plan_digits(Unit from) {
    DigitsPlan& plan = digits_plan_;
    if (!plan.settings_known) {
        plan.settings_known = true;
        plan.apart = settings_.format == Format::plain && !settings_.grouping &&
                     settings_.padding == 0 && !settings_.steps.si && settings_.to.size() == 1 &&
                     settings_.decimals.value_or(0) <= 18 && settings_.from_unit == 1 &&
                     !settings_.like_ls && settings_.suffix.empty() && settings_.before.empty() &&
                     settings_.after.empty() &&
                     (!settings_.to.front() || settings_.to.front()->count == 1);
        plan.automatic = !settings_.to.front();
        plan.decimals = settings_.decimals.value_or(0);
        plan.unit_decimals = settings_.decimals.value_or(plan.automatic ? 1 : 0);
        for (int level = 0; level <= 8 && plan.automatic; ++level) {
            plan.labels[static_cast<std::size_t>(level)] = separated_label_of_level(level);
        }
    }
    plan.from = from;
    plan.usable = false;
    if (!plan.apart || from.per_second) return;
    const UnitSize a = size_of(from, settings_.steps);
    const UnitSize b =
        size_of(settings_.to.front().value_or(Unit{Unit::Family::byte}), settings_.steps);
    if (a.other != 1 || b.other != 1 || a.fives != b.fives) return;
    plan.shift = b.twos - a.twos;
    // --to auto takes bytes alone (its levels are counts of ten bits above them; bits and
    // larger units have labels or magnitudes of their own).
    plan.usable = plan.automatic ? plan.shift == 0 && !counts_bits(from)
                                 : plan.shift >= 0 && plan.shift <= 120;
}

// Most lines of most streams: up to 19 plain digits, in the stream's unit, written in one
// unit or --to auto at 1024 to the step, without grouping or padding. Their conversion is a
// shift in 64 bits, or one multiplication and a shift in 128 with decimals, written straight
// into the buffer, with none of the general path's steps. False, with nothing written, when
// the case is another.
bool ValueWriter::put_digits(std::string& out, std::string_view text, Unit from,
                             std::size_t width) {
    Digits digits;
    if (!digits_of(digits, text, from, width)) return false;
    if (digits.spaces != 0) out.append(digits.spaces, ' ');
    out.append(digits.text);
    if (digits.label != nullptr) out += *digits.label;
    return true;
}

// Inlined in both its callers, with the steps it calls: left to itself the compiler makes calls of
// some of them, a few instructions each on every line.
[[gnu::always_inline]] inline bool ValueWriter::digits_of(Digits& digits_out, std::string_view text,
                                                          Unit from, std::size_t width) {
    DigitsPlan& plan = digits_plan_;
    if (!plan.settings_known || !(plan.from == from)) plan_digits(from);
    if (!plan.usable || text.empty() || text.size() > 19) return false;
    std::uint64_t count = 0;
    if (!read_digits(text, count)) return false;
    std::uint64_t result;
    int level = 0;
    std::size_t decimals = plan.decimals;
    if (plan.automatic) {
        // The largest unit of the KB family that the value makes at least 1 of: its level is
        // a count of ten bits.
        level = count < 1024 ? 0 : std::min((static_cast<int>(std::bit_width(count)) - 1) / 10, 8);
        if (level != 0) decimals = plan.unit_decimals;
        if (!scaled(count, decimals, 10 * level, settings_.rounding, result)) return false;
        // Rounded up to 1024 of a unit, it is 1 of the next.
        if (level < 8 && result >> 10 >= powers_of_ten[decimals]) { // 1024 × 10^decimals
            ++level;
            decimals = plan.unit_decimals;
            if (!scaled(count, decimals, 10 * level, settings_.rounding, result)) return false;
        }
    } else if (!scaled(count, decimals, plan.shift, settings_.rounding, result)) {
        return false;
    }
    // The digits after the point, then the point and the whole part, written from the end of
    // a buffer on the stack, to be appended in one piece; under --to auto the separator and
    // label follow in the same buffer when they fit.
    char* const end = digits_out.bytes + 80;
    char* first;
    if (decimals == 0) {
        first = whole_digits_before(end, result);
    } else {
        std::uint64_t whole;
        if (decimals == 1) { // --to auto's own: a division by a constant is a multiplication
            whole = result / 10;
            end[-1] = static_cast<char>('0' + result % 10);
        } else {
            whole = result / powers_of_ten[decimals];
            fixed_digits_before(end, result % powers_of_ten[decimals], decimals);
        }
        end[-static_cast<std::ptrdiff_t>(decimals) - 1] = '.';
        first = whole_digits_before(end - decimals - 1, whole);
    }
    std::size_t size = static_cast<std::size_t>(end - first);
    if (plan.automatic) {
        const std::string& label = plan.labels[static_cast<std::size_t>(level)];
        if (label.size() > 16) {
            if (size + label.size() < width) digits_out.spaces = width - size - label.size();
            digits_out.text = {first, size};
            digits_out.label = &label;
            return true;
        }
        std::memcpy(end, label.data(), label.size());
        size += label.size();
    }
    // The spaces before a shorter result go into the same buffer: 18 at most, with room
    // for them before the longest number; 24 of them in a few stores, not a loop or a call.
    if (size < width) {
        std::memset(first - 24, ' ', 24);
        first -= width - size;
        size = width;
    }
    digits_out.text = {first, size};
    return true;
}

bool ValueWriter::put(std::string& out, const Value& value, Unit from,
                      const std::optional<Unit>& to, std::string& why) {
    const std::size_t begin = out.size();
    from.count = settings_.from_unit;
    if (to) {
        const std::size_t decimals = settings_.decimals.value_or(0);
        const std::optional<Exact> result = converted(value, from, *to, decimals);
        if (!result) {
            why = not_exact(label_of(*to, settings_.steps), decimals);
            return false;
        }
        append_result(out, *result, decimals);
    } else if (settings_.like_ls) {
        if (!put_like_ls(out, value, from, why)) return false;
    } else {
        // A value in bits stays in bits, and a rate stays a rate.
        Unit unit = readable(value, from);
        const auto decimals_for = [&](Unit u) {
            return settings_.decimals.value_or(u.level == 0 ? 0 : 1);
        };
        std::optional<Exact> result = converted(value, from, unit, decimals_for(unit));
        if (result && unit.level < 8 &&
            reaches_next_unit(*result, decimals_for(unit), unit, settings_.steps)) {
            unit = next_unit(unit);
            result = converted(value, from, unit, decimals_for(unit));
        }
        std::string other_label; // bits and rates; the KB family's labels are kept
        const bool kept = !counts_bits(unit) && !from.per_second;
        if (!kept) {
            Unit shown = unit;
            shown.per_second = from.per_second;
            other_label = unit.level != 0 ? label_of(shown, settings_.steps) : "bit";
            if (unit.level == 0 && !counts_bits(unit)) other_label = "B";
            if (unit.level == 0 && shown.per_second) other_label += "/s";
        }
        const std::string& label = kept ? label_of_level(unit.level) : other_label;
        if (!result) {
            why = not_exact(label, decimals_for(unit));
            return false;
        }
        append_result(out, *result, decimals_for(unit));
        out += unit_separator();
        out += label;
    }
    out += settings_.suffix;
    const auto width =
        static_cast<std::size_t>(settings_.padding < 0 ? -settings_.padding : settings_.padding);
    const std::size_t written = out.size() - begin;
    if (written < width) {
        if (settings_.padding > 0 && settings_.zero_padding) {
            out.insert(begin + (out[begin] == '-' ? 1 : 0), width - written, '0');
        } else if (settings_.padding > 0) {
            out.insert(begin, width - written, ' ');
        } else {
            out.append(width - written, ' ');
        }
    }
    if (!settings_.before.empty()) out.insert(begin, settings_.before);
    out += settings_.after;
    return true;
}

std::string ValueWriter::label_for(Unit to, Unit from) const {
    to.per_second = from.per_second; // a rate stays a rate
    return label_of(to, settings_.steps);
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
    if (result && unit.level < 8 && reaches_next_unit(*result, decimals, unit, steps)) {
        unit = next_unit(unit); // 1023.1K is 1.0M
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
        const std::string hint = unit_hint(unknown_suffix, false);
        what += " (unknown unit \"" + std::string(unknown_suffix) + "\"" +
                (hint.empty() ? "" : "; " + hint) + ")";
    }
    return what;
}

} // namespace

bool ValueWriter::value(std::string_view text, std::string_view unit_name, Unit unit,
                        const Place& place, std::string* owner) {
    if (one_line_each() && put_digits(out_.buffer(), text, unit)) {
        out_.line_done();
        return true;
    }
    ReadValue read = reader_.read(text, true);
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
    // Only a refusal after the value is read (--round exact) and the other formats need the
    // whole text; a message needs its beginning.
    constexpr std::size_t long_line = std::size_t{1} << 20;
    if (owner != nullptr && owner->size() >= long_line && settings_.format == Format::plain &&
        settings_.rounding != Rounding::exact) {
        constexpr std::size_t beginning = 256; // more than a message shows
        kept_.assign(text.substr(0, beginning));
        suffix_.assign(unit_name);
        text = kept_;
        unit_name = suffix_;
        std::string().swap(*owner);
    }
    if (settings_.format == Format::trace) {
        if (value.fraction_digits != 0) {
            return refuse(place, 0, text, "not a whole number: " + quoted_as_typed(text));
        }
        if (!traceable(unit, settings_.steps)) {
            return refuse(place, 0, text, untraceable);
        }
        trace(read.value, unit);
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
            append_json_string(out, to ? label_for(*to, unit) : "auto");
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
                out += label_for(*settings_.to[i], unit);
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

// A field that stood after `blanks` blanks, `was` characters wide, rewritten to what `out`
// holds from `start`, keeps its width, as numfmt does: a column aligned to the right stays aligned.
// A shorter text gets spaces before it; a longer one takes them from the blanks before it, leaving
// one.
void keep_width(std::string& out, std::size_t start, std::size_t blanks, std::size_t was) {
    if (blanks == 0) return;
    const std::size_t now = out.size() - start;
    if (now == was) return;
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

bool ValueWriter::field(std::string_view text, Unit unit, const Place& place, unsigned number,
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
            if (settings_.padding == 0) keep_width(out, start, blanks, characters(text));
            return true;
        }
        why += ": " + quoted_as_typed(text);
    } else {
        why = not_a_number(text, read.outcome, own ? std::string_view() : read.suffix);
    }
    out.append(text); // a field that is no number is written back unchanged
    return refuse(place, number, text, why);
}

bool ValueWriter::line(std::string_view text, std::string_view unit_name, Unit unit,
                       const Place& place, std::string* owner) {
    if (settings_.fields.empty()) {
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // The commonest line is taken before value() sets up for every other.
        if (one_line_each() && put_digits(out_.buffer(), text, unit)) {
            out_.line_done();
            return true;
        }
        return value(text, unit_name, unit, place, owner);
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

void ValueWriter::convert_fields(std::string_view text, Unit unit, const Place& place,
                                 bool& all_converted) {
    std::string& out = out_.buffer();
    // The text between the chosen fields goes into the buffer in one piece, up to the end of
    // the line once the last of them is done.
    std::size_t copied = 0;
    std::size_t at = 0;
    // With blanks between the fields, a result of digits keeps its field's width, and the
    // commonest line is then its own text with each chosen field written over in place: the
    // line is copied whole first, and cut back to where it changes size if it does. Nothing
    // goes out while the line is so copied, as the fields' places in the buffer must hold.
    const std::size_t line_start = out.size();
    bool in_place = !settings_.delimiter;
    if (in_place) {
        out.append(text);
        copied = text.size();
    }
    const auto take = [&](unsigned number, std::size_t begin, std::size_t end) {
        if (!chosen(number)) return;
        // Runs of blanks separate the fields: those before this one set its width.
        const std::size_t blanks = settings_.delimiter ? 0 : begin - at;
        const std::string_view value = text.substr(begin, end - begin);
        Digits digits;
        const bool plain = digits_of(digits, value, unit, blanks != 0 ? value.size() : 0);
        if (in_place) {
            if (plain && digits.label == nullptr && digits.spaces == 0 &&
                digits.text.size() == value.size()) {
                std::memcpy(out.data() + line_start + begin, digits.text.data(), value.size());
                return;
            }
            in_place = false;
            out.resize(line_start + begin);
        } else {
            out.append(text.substr(copied, begin - copied));
        }
        const std::size_t start = out.size();
        // A shorter result gets the spaces before it that keep its width as it is written;
        // the rest take field()'s general way.
        if (plain) {
            if (digits.spaces != 0) out.append(digits.spaces, ' ');
            out.append(digits.text);
            if (digits.label != nullptr) out += *digits.label;
            keep_width(out, start, blanks, value.size()); // digits only
        } else {
            all_converted &= field(value, unit, place, number, blanks);
        }
        copied = end;
        out_.written();
    };
    if (!settings_.delimiter) {
        // From one word of where the first 64 bytes are blanks: a field begins at a byte that
        // is no blank after one that is (or at the start), and ends at the next blank. When
        // every field up to the last chosen ends within them, the chosen ones are reached by
        // dropping the beginnings of those before, a step each.
        const std::uint64_t blanks = blanks_of_first_64(text);
        std::uint64_t begins = ~blanks & ((blanks << 1) | 1);
        const std::uint64_t ends = blanks & ~((blanks << 1) | 1);
        if (text.size() < 64 || static_cast<unsigned>(std::popcount(ends)) >= last_chosen_) {
            unsigned number = 1; // the field that begins at the lowest bit of begins
            for (std::uint64_t later = chosen_fields_; later != 0 && begins != 0;) {
                const auto passed = static_cast<unsigned>(std::countr_zero(later));
                for (unsigned i = 0; i < passed && begins != 0; ++i)
                    begins &= begins - 1;
                if (begins == 0) break;
                number += passed;
                const auto begin = static_cast<std::size_t>(std::countr_zero(begins));
                const std::uint64_t ends_before = ends & ((std::uint64_t{1} << begin) - 1);
                at = ends_before == 0
                         ? 0
                         : 63 - static_cast<std::size_t>(std::countl_zero(ends_before));
                const std::size_t end = std::min(
                    begin + static_cast<std::size_t>(std::countr_zero(ends >> begin)), text.size());
                take(number, begin, end);
                begins &= begins - 1;
                ++number;
                later = passed + 1 < 64 ? later >> (passed + 1) : 0;
            }
            if (!in_place) out.append(text.substr(copied));
            return;
        }
    }
    for (unsigned number = 1; number <= last_chosen_; ++number) {
        std::size_t begin = at, end;
        if (settings_.delimiter) {
            end = text.find(*settings_.delimiter, at);
            if (end == std::string_view::npos) end = text.size();
        } else {
            while (begin < text.size() && is_blank(text[begin]))
                ++begin;
            if (begin == text.size()) break;
            end = next_blank(text, begin);
        }
        take(number, begin, end);
        if (end == text.size()) break;
        at = settings_.delimiter ? end + 1 : end;
    }
    if (!in_place) out.append(text.substr(copied));
}

bool ValueWriter::hopeless_line(std::string_view beginning, Place place) {
    std::string shown(beginning);
    return refuse(place, 0, shown, "not a number: " + quoted_as_typed(shown), passes_through());
}

void ValueWriter::pass(std::string_view text) {
    out_.buffer().append(text);
    out_.line_done();
}

void ValueWriter::trace(Value& value, Unit unit) {
    // The trace goes out with the rest, through the output's buffer: a long value as it comes.
    const TraceSink sink = [this](std::string_view piece) {
        out_.buffer().append(piece);
        out_.written();
    };
    const ConversionRule& rule = *conversion_from(unit, settings_.steps);
    Exact& scaled = value.scaled;
    parvix::trace(sink, rule.trace,
                  texts_from(rule, scaled.small ? as_whole(scaled) : std::move(scaled.big)));
    out_.text_done();
}

} // namespace parvix::cli
