/*
 * Computes what a conversion should produce, using digit-by-digit arithmetic on strings so that
 * length is limited only by memory. A caller turns digits into a Decimal with decimal(),
 * values_from() derives the five unit texts from it by times() and floor_div(), and outcome()
 * arranges those texts into field writes and a trace. Because outcome() takes finished texts,
 * values computed in another way can be passed to it as well. The functions share no state.
 */
#include "tests/robustness/expected_conversion.hpp"

#include <algorithm>
#include <stdexcept>

namespace expected {
namespace {

// Needs at least one digit, since size() - 1 would wrap on an empty string. Text made only of
// zeros keeps its last one: "000" becomes "0", "0070" becomes "70".
std::string without_leading_zeros(std::string digits) {
    const auto first = digits.find_first_not_of('0');
    digits.erase(0, first == std::string::npos ? digits.size() - 1 : first);
    return digits;
}

// Every Decimal computed here is built by this function, so the arithmetic may leave leading zeros
// or a negative zero for it to tidy.
Decimal make(bool negative, std::string digits) {
    Decimal value{negative, without_leading_zeros(std::move(digits))};
    if (value.digits == "0") value.negative = false;
    return value;
}

// Long division as on paper, from the most significant digit.
std::string divide(const std::string& digits, std::uint32_t divisor, std::uint32_t& remainder) {
    std::string quotient(digits.size(), '0');
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // The carry is below the divisor before each step, so the quotient digit is at most 9. For
        // 25 / 8 the digits are 0 and then 3, giving "03" with remainder 1.
        carry = carry * 10 + static_cast<std::uint64_t>(digits[i] - '0');
        quotient[i] = static_cast<char>('0' + carry / divisor);
        carry %= divisor;
    }
    remainder = static_cast<std::uint32_t>(carry);
    return quotient;
}

// Trailing nines turn to zeros until a smaller digit can take the one: "199" becomes "200". If all
// are nines the number grows by a digit, "99" to "100".
std::string add_one(std::string digits) {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9')
        digits[--i] = '0';
    if (i == 0) return "1" + digits;
    ++digits[i - 1];
    return digits;
}

} // namespace

Decimal decimal(bool negative, std::string_view digits) {
    // The empty case needs its own test, because all_of is true for an empty range.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw std::invalid_argument("not decimal digits");
    }
    return make(negative, std::string(digits));
}

// Multiplies from the last digit, keeping one digit per step and carrying the rest. For 25 * 8, 40
// leaves 0 and carries 4, then 20 leaves 0 and carries 2; that 2 goes in front, giving "200".
Decimal times(const Decimal& value, std::uint32_t factor) {
    std::string product(value.digits.size(), '0');
    std::uint64_t carry = 0;
    for (std::size_t i = value.digits.size(); i-- > 0;) {
        carry += static_cast<std::uint64_t>(value.digits[i] - '0') * factor;
        product[i] = static_cast<char>('0' + carry % 10);
        carry /= 10;
    }
    std::string high;
    for (; carry > 0; carry /= 10)
        high.insert(high.begin(), static_cast<char>('0' + carry % 10));
    return make(value.negative, high + product);
}

// The division works on the magnitude alone. For -1 / 8 it gives 0 remainder 1, which is corrected
// to -1, while -16 / 8 is exact and stays -2.
Decimal floor_div(const Decimal& value, std::uint32_t divisor) {
    std::uint32_t remainder = 0;
    std::string quotient = divide(value.digits, divisor, remainder);
    // Below zero, a quotient with a remainder lies one further from zero.
    if (value.negative && remainder != 0) quotient = add_one(quotient);
    return make(value.negative, std::move(quotient));
}

Values values_from(Source source, const Decimal& value) {
    switch (source) {
    case Source::bits: {
        // Dividing in steps gives the same result as one division by the product, because every
        // step rounds toward minus infinity. So -1 bit is -1 in each larger unit.
        const Decimal bytes = floor_div(value, 8);
        const Decimal kb = floor_div(bytes, 1024);
        const Decimal mb = floor_div(kb, 1024);
        return {value.text(), bytes.text(), kb.text(), mb.text(), floor_div(mb, 1024).text()};
    }
    case Source::bytes: {
        const Decimal mb = floor_div(floor_div(value, 1024), 1024);
        return {times(value, 8).text(), value.text(), floor_div(value, 1024).text(), mb.text(),
                floor_div(mb, 1024).text()};
    }
    case Source::kb: {
        const Decimal mb = floor_div(value, 1024);
        return {times(value, 8192).text(), times(value, 1024).text(), value.text(), mb.text(),
                floor_div(mb, 1024).text()};
    }
    case Source::mb:
        return {times(value, 8388608).text(), times(value, 1048576).text(),
                times(value, 1024).text(), value.text(), floor_div(value, 1024).text()};
    }
    throw std::logic_error("no such source");
}

// Writes are in field order: bits, bytes, KB, MB, GB. A value can be traced without being written,
// as MB and GB are for a bits source.
Outcome outcome(Source source, const Values& v) {
    Outcome out;
    // One trace line: a line break, the two values with the words between and after them,
    // and the line break that ends every line.
    auto line = [&out](const std::string& a, std::string_view middle, const std::string& b,
                       std::string_view tail) {
        out.trace.append("\n").append(a).append(middle).append(b).append(tail).append("\n");
    };
    switch (source) {
    case Source::bits:
        out.writes = {v.bits, v.bytes, v.kb, std::nullopt, std::nullopt};
        line(v.bits, " Bits, = ", v.bytes, " Bytes. ");
        line(v.bytes, " Bytes, = ", v.kb, " KB. ");
        line(v.kb, " KB, = ", v.mb, " MB. ");
        line(v.mb, " MB, = ", v.gb, " GB. ");
        break;
    case Source::bytes:
        out.writes = {v.bits, std::nullopt, v.kb, v.mb, v.gb};
        line(v.bytes, " Bytes, = ", v.bits, " Bits. ");
        line(v.bytes, " Bytes, = ", v.bytes, " Bytes. [Duh!] ");
        line(v.bytes, " Bytes, = ", v.kb, " KB. ");
        line(v.bytes, " Bytes, = ", v.mb, " MB. ");
        line(v.bytes, " Bytes, = ", v.gb, " GB. ");
        break;
    case Source::kb:
        out.writes = {v.bits, v.bytes, v.kb, v.mb, v.gb};
        line(v.kb, " KB, = ", v.bits, " Bits. ");
        line(v.kb, " KB, = ", v.bytes, " Bytes. ");
        // This tail has no space after the bracket, unlike the one for bytes; traces are compared
        // exactly, so the difference matters.
        line(v.kb, " KB, = ", v.kb, " KB. [Duh!]");
        line(v.kb, " KB, = ", v.mb, " MB. ");
        line(v.kb, " KB, = ", v.gb, " GB. ");
        break;
    case Source::mb:
        out.writes = {v.bits, v.bytes, v.kb, std::nullopt, v.gb};
        // This assigns rather than appends, so it must come before the calls to line().
        out.trace = "\nBits: " + v.bits + "\n\n";
        line(v.mb, " MB, = ", v.bits, " Bits. ");
        line(v.mb, " MB, = ", v.bytes, " Bytes. ");
        line(v.mb, " MB, = ", v.kb, " KB. ");
        line(v.mb, " MB, = ", v.mb, " MB. [Duh!]");
        line(v.mb, " MB, = ", v.gb, " GB. ");
        break;
    }
    return out;
}

std::string_view caption(Source source) {
    switch (source) {
    case Source::bits:
        return "Bits To Bytes";
    case Source::bytes:
        return "Bytes To KB";
    case Source::kb:
        return "Kb To MB";
    case Source::mb:
        return "Mb To Gb";
    }
    return "";
}

} // namespace expected
