// The exact conversion of a size from any unit to any other (convert/units.hpp), with a
// number of decimals, rounded as asked, and the text it is written as: the window's fields
// and parvix-cli's results alike.
#pragma once

#include "convert/units.hpp"
#include "convert/whole_number.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parvix {

// 128 bits, a compiler extension of GCC and Clang on 64-bit targets.
__extension__ typedef unsigned __int128 Magnitude;

// A signed number: a magnitude that fits 128 bits, for the values of every day, or a whole
// number of any size. Either way exact.
struct Exact {
    bool small = true;
    bool negative = false; // small only; zero is never negative
    Magnitude magnitude{}; // small only
    WholeNumber big;       // signed, when not small
};

WholeNumber as_whole(const Exact& number);

// The value read: scaled / 10^fraction_digits, exactly.
struct Value {
    Exact scaled;
    std::size_t fraction_digits = 0;
};

// The roundings of parvix-cli's --round: down (floor), up (ceil), toward zero, away from
// zero, to the nearest with ties away from zero, or none at all (exact). --to auto picks its
// unit toward zero.
enum class Rounding { floor, ceil, nearest, exact, toward_zero, from_zero };

// The value in `from` expressed in `to` and multiplied by 10^decimals, rounded as asked;
// for Rounding::exact no value when that is not whole. Nearest rounds ties away from zero.
std::optional<Exact> convert(const Value& value, Unit from, Unit to, Steps steps, Rounding rounding,
                             std::size_t decimals = 0);

// The unit --to auto writes the value in: the largest of the KB family whose size is at
// least 1 (bytes below 1 KB), bits counted as bytes first; with `bits_as_bits`, a value in
// bits stays in bits: the largest of kbit, Mbit ... (Kibit, Mibit ... for a value in those),
// bits below 1 kbit.
Unit readable_unit(const Value& value, Unit from, Steps steps, bool bits_as_bits = false);

// Whether `rounded` (a value times 10^decimals) reached the next unit of the KB family,
// as 1023.96 KB does at one decimal: --to auto then writes 1.0 MB.
bool reaches_next_unit(const Exact& rounded, std::size_t decimals, Unit unit, Steps steps);

// Whether `rounded` (a value times 10^decimals) is at least `units` from zero.
bool at_least(const Exact& rounded, std::size_t decimals, std::uint32_t units);

// Appends `number` / 10^decimals with exactly `decimals` digits after the point and, with
// `grouping`, commas between the thousands of the whole part.
void append_fixed(std::string& out, const Exact& number, std::size_t decimals, bool grouping);

} // namespace parvix
