#include "cli/value.hpp"

#include "convert/characters.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace parvix::cli {
using u128 = Magnitude;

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
