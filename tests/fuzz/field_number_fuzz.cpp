// libFuzzer target for the reading of field text and the conversion rules. Each input serves
// twice:
//  - as field text: parse_field_number must accept exactly what the table-driven rule below
//    accepts, give the value GMP reads from the same digits, and, when it refuses, say so in
//    one printable line;
//  - as digits (each byte modulo 10, the sign from the first byte's top bit): every value
//    that every rule derives must be GMP's, as decimal text;
//  - as raw text for the loops over digits, on every path the processor has (portable, SSE2,
//    AVX2): where a run of digits ends, and the limbs read from it, must be what a character-
//    by-character reading gives, and the field's value and every derived text the same on
//    every path.
// Any disagreement aborts, which libFuzzer records as a finding.
#include "convert/conversion_trace.hpp"
#include "convert/decimal_digits.hpp"
#include "convert/size_arithmetic.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gmp.h>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using parvix::WholeNumber;

[[noreturn]] void fail(const char* what, const std::string& ours, const std::string& expected) {
    std::fprintf(stderr, "MISMATCH in %s\n  ours:     %.200s\n  expected: %.200s\n", what,
                 ours.c_str(), expected.c_str());
    std::abort();
}

// The acceptance rule for field text, written as a state machine over character classes.
enum State { before_sign, after_sign, in_digits, after_digits, refused };
enum Class { comma, space, sign, digit, other };

constexpr State next_state[4][5] = {
    //            comma         space         sign        digit      other
    /* before */ {before_sign, before_sign, after_sign, in_digits, refused},
    /* sign   */ {after_sign, after_sign, refused, in_digits, refused},
    /* digits */ {in_digits, after_digits, refused, in_digits, refused},
    /* after  */ {after_digits, after_digits, refused, refused, refused},
};

Class class_of(unsigned char c) {
    switch (c) {
    case ',':
        return comma;
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return space;
    case '+':
    case '-':
        return sign;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return digit;
    default:
        return other;
    }
}

struct Accepted {
    bool negative = false;
    std::string digits;
};

// The character at the start of `text` as the ASCII one it counts as, and how many bytes it
// takes: what an input method types in full-width mode (digits, comma, plus, minus), and the
// no-break and ideographic spaces, stand for their ASCII forms; any other byte outside ASCII
// stands for itself, a character of class `other`.
std::pair<char, std::size_t> as_ascii(std::string_view text) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    if (text.size() >= 2 && byte(0) == 0xC2 && byte(1) == 0xA0) return {' ', 2};
    if (text.size() >= 3 && byte(0) == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return {' ', 3};
    if (text.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBC) {
        if (byte(2) >= 0x90 && byte(2) <= 0x99) return {static_cast<char>('0' + byte(2) - 0x90), 3};
        if (byte(2) == 0x8C) return {',', 3};
        if (byte(2) == 0x8B) return {'+', 3};
        if (byte(2) == 0x8D) return {'-', 3};
    }
    return {text[0], 1};
}

std::optional<Accepted> accepted(std::string_view text) {
    State state = before_sign;
    Accepted value;
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = as_ascii(text.substr(at));
        at += length;
        const auto byte = static_cast<unsigned char>(c);
        const Class kind = class_of(byte);
        state = next_state[state][kind];
        if (state == refused) return std::nullopt;
        if (kind == sign) value.negative = c == '-';
        if (kind == digit) value.digits += c;
    }
    if (state != in_digits && state != after_digits) return std::nullopt;
    return value;
}

std::string gmp_text(mpz_srcptr value) {
    std::string text(mpz_sizeinbase(value, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, value);
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Compares ours with x × 2^shift (shift >= 0) or x ÷ 2^-shift rounded down (shift < 0).
void expect_scaled(const char* what, const std::string& got, mpz_srcptr x, int shift) {
    mpz_t expected;
    mpz_init(expected);
    if (shift >= 0) {
        mpz_mul_2exp(expected, x, static_cast<mp_bitcnt_t>(shift));
    } else {
        mpz_fdiv_q_2exp(expected, x, static_cast<mp_bitcnt_t>(-shift));
    }
    const std::string want = gmp_text(expected);
    mpz_clear(expected);
    if (got != want) fail(what, got, want);
}

void check_rules(const WholeNumber& ours, mpz_srcptr x) {
    expect_scaled("value", ours.to_decimal(), x, 0);

    const parvix::UnitTexts bits = parvix::texts_from(parvix::SourceUnit::bits, ours);
    expect_scaled("bits: bytes", bits.bytes, x, -3);
    expect_scaled("bits: KB", bits.kb, x, -13);
    expect_scaled("bits: MB", bits.mb, x, -23);
    expect_scaled("bits: GB", bits.gb, x, -33);

    const parvix::UnitTexts bytes = parvix::texts_from(parvix::SourceUnit::bytes, ours);
    expect_scaled("bytes: bits", bytes.bits, x, 3);
    expect_scaled("bytes: KB", bytes.kb, x, -10);
    expect_scaled("bytes: MB", bytes.mb, x, -20);
    expect_scaled("bytes: GB", bytes.gb, x, -30);

    const parvix::UnitTexts kb = parvix::texts_from(parvix::SourceUnit::kb, ours);
    expect_scaled("KB: bytes", kb.bytes, x, 10);
    expect_scaled("KB: bits", kb.bits, x, 13);
    expect_scaled("KB: KB", kb.kb, x, 0);
    expect_scaled("KB: MB", kb.mb, x, -10);
    expect_scaled("KB: GB", kb.gb, x, -20);

    const parvix::UnitTexts mb = parvix::texts_from(parvix::SourceUnit::mb, ours);
    expect_scaled("MB: KB", mb.kb, x, 10);
    expect_scaled("MB: bytes", mb.bytes, x, 20);
    expect_scaled("MB: GB", mb.gb, x, -10);
    expect_scaled("MB: bits", mb.bits, x, 23);
}

void check_field_text(std::string_view text) {
    const std::optional<Accepted> expected = accepted(text);
    std::optional<WholeNumber> parsed;
    try {
        parsed = parvix::parse_field_number(text);
    } catch (const parvix::NotAWholeNumber& failure) {
        const std::string message = failure.what();
        if (message.rfind("not a whole number: \"", 0) != 0 || message.size() > 200) {
            fail("message", message, "not a whole number: \"...\", at most 200 characters");
        }
        for (const char c : message) {
            if (c < 0x20 || c > 0x7e) fail("message is not one printable line", message, "");
        }
    }
    if (parsed.has_value() != expected.has_value()) {
        fail("acceptance", parsed ? "accepted" : "refused", expected ? "accepted" : "refused");
    }
    if (parsed != parvix::try_parse_field_number(text)) fail("try_parse_field_number", "", "");
    if (!parsed) return;

    mpz_t x;
    mpz_init_set_str(x, expected->digits.c_str(), 10);
    if (expected->negative) mpz_neg(x, x);
    check_rules(*parsed, x);
    mpz_clear(x);
}

void check_bytes_as_digits(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    std::string digits(size, '0');
    for (std::size_t i = 0; i < size; ++i)
        digits[i] = static_cast<char>('0' + data[i] % 10);
    const bool negative = (data[0] & 0x80) != 0;

    const std::optional<WholeNumber> number = WholeNumber::from_decimal(digits, negative);
    if (!number) fail("from_decimal refused digits", "", digits);
    mpz_t x;
    mpz_init_set_str(x, digits.c_str(), 10);
    if (negative) mpz_neg(x, x);
    check_rules(*number, x);
    mpz_clear(x);
}

namespace digits = parvix::decimal_digits;

const std::vector<digits::Path>& available_paths() {
    static const std::vector<digits::Path> paths = [] {
        std::vector<digits::Path> found;
        for (const auto path : digits::all_paths) {
            if (digits::path_available(path)) found.push_back(path);
        }
        return found;
    }();
    return paths;
}

void check_readers(std::string_view text) {
    std::size_t run = 0;
    while (run < text.size() && text[run] >= '0' && text[run] <= '9')
        ++run;
    const std::size_t count = text.size() / 8;
    std::vector<std::uint32_t> expected(count);
    bool all_digits = run >= 8 * count;
    for (std::size_t k = 0; k < count && all_digits; ++k) {
        std::uint32_t limb = 0;
        for (std::size_t i = 0; i < 8; ++i)
            limb = limb * 10 + static_cast<std::uint32_t>(text[8 * k + i] - '0');
        expected[count - 1 - k] = limb;
    }

    std::optional<std::string> first_texts;
    for (const digits::Path path : available_paths()) {
        digits::use_path(path);
        const std::string name(digits::path_name(path));
        if (digits::digit_run(text.data(), text.size()) != run) {
            fail(("digit_run on " + name).c_str(),
                 std::to_string(digits::digit_run(text.data(), text.size())), std::to_string(run));
        }
        std::vector<std::uint32_t> limbs(count);
        const bool read = digits::read_limbs(text.data(), count, limbs.data());
        if (read != all_digits)
            fail(("read_limbs on " + name).c_str(), read ? "read" : "refused", "");
        if (read && limbs != expected) fail(("read_limbs on " + name).c_str(), "other limbs", "");
        std::vector<char> written(8 * count);
        digits::write_limbs(expected.data(), count, written.data());
        if (all_digits &&
            std::string_view(written.data(), written.size()) != text.substr(0, 8 * count)) {
            fail(("write_limbs on " + name).c_str(), std::string(written.data(), written.size()),
                 std::string(text.substr(0, 8 * count)));
        }

        std::string texts;
        if (const auto number = parvix::try_parse_field_number(text)) {
            for (const auto source : {parvix::SourceUnit::bits, parvix::SourceUnit::mb}) {
                const parvix::UnitTexts derived = parvix::texts_from(source, *number);
                texts += derived.bits + " " + derived.bytes + " " + derived.kb + " " + derived.mb +
                         " " + derived.gb + " ";
            }
        }
        if (!first_texts) {
            first_texts = texts;
        } else if (texts != *first_texts) {
            fail(("conversion on " + name).c_str(), texts, *first_texts);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_readers(text);
    check_field_text(text);
    check_bytes_as_digits(data, size);
    return 0;
}
