#include "cli/value.hpp"

#include "convert/characters.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace parvix::cli {
using u128 = Magnitude;

namespace {

// The full-width forms an input method types, as the ASCII they stand for: digits, comma,
// point, plus and minus (U+FF10-U+FF19, U+FF0C, U+FF0E, U+FF0B, U+FF0D), and the no-break
// and ideographic spaces (U+00A0, U+3000) as a space. False for any other byte outside ASCII,
// which no value holds.
bool full_width_as_ascii(std::string_view text, std::string& ascii) {
    ascii.clear();
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        if (static_cast<unsigned char>(rest[0]) < 0x80) {
            ascii += rest[0];
            ++i;
        } else if (rest.starts_with("\xC2\xA0")) {
            ascii += ' ';
            i += 2;
        } else if (rest.starts_with("\xE3\x80\x80")) {
            ascii += ' ';
            i += 3;
        } else if (rest.size() >= 3 && rest.starts_with("\xEF\xBC")) {
            const auto third = static_cast<unsigned char>(rest[2]);
            if (third >= 0x90 && third <= 0x99) {
                ascii += static_cast<char>('0' + (third - 0x90));
            } else if (third >= 0x8B && third <= 0x8E) { // + , - .
                ascii += "+,-."[third - 0x8B];
            } else {
                return false;
            }
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// Whether every byte is ASCII; a block of 64 at a time, with no early exit inside one, so
// that the compiler looks at many bytes at once.
bool is_ascii(std::string_view text) {
    constexpr std::size_t block = 64;
    std::size_t at = 0;
    for (; at + block <= text.size(); at += block) {
        unsigned char high = 0;
        for (std::size_t i = 0; i < block; ++i)
            high |= static_cast<unsigned char>(text[at + i]);
        if (high >= 0x80) return false;
    }
    for (; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) >= 0x80) return false;
    }
    return true;
}

// What this program refuses beyond the field grammar, which would otherwise read a value it
// cannot be sure of: a blank between the sign and the digits ("- 512", a Markdown bullet),
// and commas after a first group that is 0 or begins with 0 ("0,500", a decimal comma that
// would be read as 500).
ScannedSize::Outcome refused_shape(std::string_view ascii) {
    std::size_t i = 0;
    while (i < ascii.size() && is_space(ascii[i]))
        ++i;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) {
        ++i;
        if (i == ascii.size() || !is_digit(ascii[i])) return ScannedSize::Outcome::not_a_number;
    }
    if (i == ascii.size() || ascii[i] != '0') return ScannedSize::Outcome::number;
    std::size_t end = i;
    while (end < ascii.size() && is_digit(ascii[end]))
        ++end;
    if (end < ascii.size() && ascii[end] == ',') return ScannedSize::Outcome::comma_not_grouping;
    return ScannedSize::Outcome::number;
}

} // namespace

bool looks_like_value(std::string_view text) {
    // The front as ASCII, a character longer each time, until its first character that is no
    // blank; a character cut short, or one that is no part of a value, reads as nothing.
    constexpr std::size_t looked_at = 64;
    for (std::size_t length = 1; length <= std::min(text.size(), looked_at); ++length) {
        std::string front;
        if (!full_width_as_ascii(text.substr(0, length), front)) continue;
        std::size_t i = 0;
        while (i < front.size() && is_space(front[i]))
            ++i;
        if (i < front.size() && (front[i] == '+' || front[i] == '-')) ++i;
        if (i < front.size()) return is_digit(front[i]);
    }
    return false;
}

ReadValue ValueReader::read(std::string_view text, bool suffix_allowed) {
    // Most lines of a stream are a few plain digits: those need none of the grammar's turns.
    if (!text.empty() && text.size() <= 19 && std::all_of(text.begin(), text.end(), is_digit)) {
        std::uint64_t word = 0;
        for (const char digit : text)
            word = word * 10 + static_cast<unsigned>(digit - '0');
        ReadValue read;
        read.outcome = ScannedSize::Outcome::number;
        read.value.scaled.magnitude = word;
        return read;
    }
    if (!is_ascii(text)) {
        if (!full_width_as_ascii(text, ascii_)) return {};
        text = ascii_;
    }
    if (const ScannedSize::Outcome shape = refused_shape(text);
        shape != ScannedSize::Outcome::number) {
        ReadValue refused;
        refused.outcome = shape;
        return refused;
    }
    const ScannedSize scanned =
        scan_size_text(text, {SizeGrammar::Commas::thousands, true, suffix_allowed}, scratch_);
    ReadValue read;
    read.outcome = scanned.outcome;
    if (scanned.outcome != ScannedSize::Outcome::number) return read;
    read.suffix = scanned.suffix;
    read.value.fraction_digits = scanned.fraction_digits;
    Exact& scaled = read.value.scaled;
    // 38 digits always fit 128 bits.
    if (scanned.digits.size() <= 38) {
        // Nineteen digits always fit one word, whose arithmetic is the cheaper.
        const std::size_t head = std::min<std::size_t>(scanned.digits.size(), 19);
        std::uint64_t word = 0;
        for (const char digit : scanned.digits.substr(0, head))
            word = word * 10 + static_cast<unsigned>(digit - '0');
        u128 magnitude = word;
        for (const char digit : scanned.digits.substr(head))
            magnitude = magnitude * 10 + static_cast<unsigned>(digit - '0');
        scaled.magnitude = magnitude;
        scaled.negative = scanned.negative && magnitude != 0;
    } else {
        scaled.small = false;
        scaled.big = *WholeNumber::from_decimal(scanned.digits, scanned.negative);
    }
    return read;
}

} // namespace parvix::cli
