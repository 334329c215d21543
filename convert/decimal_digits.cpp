#include "convert/decimal_digits.hpp"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#define PARVIX_X86_64 1
#include <immintrin.h>
#endif

namespace parvix::decimal_digits {
namespace {

bool is_digit_char(char c) {
    return c >= '0' && c <= '9';
}

std::size_t digit_run_scalar(const char* text, std::size_t size) {
    std::size_t i = 0;
    while (i < size && is_digit_char(text[i]))
        ++i;
    return i;
}

// ---- Portable: eight digits in one 64-bit word ----------------------------------------------
// The word is read in little-endian order (the first character in the lowest byte); a
// processor of the other order takes the characters one by one. Limbs are written four digits
// at a time from a table.

constexpr bool little_endian = std::endian::native == std::endian::little;
constexpr std::uint64_t ones = 0x0101010101010101;

std::uint64_t load_word(const char* text) {
    std::uint64_t word;
    std::memcpy(&word, text, sizeof word);
    return word;
}

// A word with the top bit of each byte set where the byte is not a digit, exact up to the first
// such byte (a borrow or carry can only run upward from it).
std::uint64_t non_digit_bytes(std::uint64_t word) {
    return ((word + 0x46 * ones) | (word - 0x30 * ones)) & (0x80 * ones);
}

std::size_t digit_run_portable(const char* text, std::size_t size) {
    if constexpr (!little_endian) return digit_run_scalar(text, size);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const std::uint64_t bad = non_digit_bytes(load_word(text + i));
        if (bad != 0) return i + static_cast<std::size_t>(std::countr_zero(bad)) / 8;
    }
    return i + digit_run_scalar(text + i, size - i);
}

std::uint32_t read_eight_scalar(const char* text) {
    std::uint32_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    return value;
}

bool read_limbs_portable(const char* text, std::size_t count, std::uint32_t* limbs) {
    for (std::size_t k = 0; k < count; ++k, text += 8) {
        if constexpr (!little_endian) {
            if (digit_run_scalar(text, 8) != 8) return false;
            limbs[count - 1 - k] = read_eight_scalar(text);
            continue;
        }
        std::uint64_t word = load_word(text);
        if (non_digit_bytes(word) != 0) return false;
        word -= 0x30 * ones;
        // Neighbouring digits, then pairs, then fours: ten times the first plus the second,
        // each step in lanes twice as wide.
        word = (word * (10 * 256 + 1)) >> 8;
        word = ((word & 0x00FF00FF00FF00FF) * (100 * 65536 + 1)) >> 16;
        word = ((word & 0x0000FFFF0000FFFF) * (10000 * 0x100000000 + 1)) >> 32;
        limbs[count - 1 - k] = static_cast<std::uint32_t>(word);
    }
    return true;
}

// The four characters of every number below 10^4, zero-padded: 40 KB, made the first time the
// portable writer runs. One division by 10^4 and two look-ups write a limb's eight digits, where
// working out each digit in 64-bit lanes took three times as long.
using FourDigits = std::array<char, 4>;
const std::array<FourDigits, 10000>& four_digits() {
    static const std::array<FourDigits, 10000> table = [] {
        std::array<FourDigits, 10000> made{};
        for (unsigned n = 0; n < 10000; ++n) {
            made[n] = {static_cast<char>('0' + n / 1000), static_cast<char>('0' + n / 100 % 10),
                       static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
        }
        return made;
    }();
    return table;
}

void write_limbs_portable(const std::uint32_t* limbs, std::size_t count, char* text) {
    const FourDigits* table = four_digits().data();
    for (std::size_t k = 0; k < count; ++k, text += 8) {
        const std::uint32_t limb = limbs[count - 1 - k];
        const std::uint32_t high = limb / 10000;
        std::memcpy(text, &table[high], 4);
        std::memcpy(text + 4, &table[limb - high * 10000], 4);
    }
}

#ifdef PARVIX_X86_64

// ---- SSE2: sixteen digits, two limbs, at a time ------------------------------------------------

std::size_t digit_run_sse2(const char* text, std::size_t size) {
    const __m128i zero_char = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i values =
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), zero_char);
        const __m128i digit = _mm_cmpeq_epi8(_mm_max_epu8(values, nine), nine);
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(digit));
        if (mask != 0xFFFF) return i + static_cast<std::size_t>(std::countr_one(mask));
    }
    return i + digit_run_portable(text + i, size - i);
}

bool read_limbs_sse2(const char* text, std::size_t count, std::uint32_t* limbs) {
    const __m128i zero_char = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    std::size_t k = 0;
    for (; k + 2 <= count; k += 2, text += 16) {
        const __m128i values =
            _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), zero_char);
        const __m128i digit = _mm_cmpeq_epi8(_mm_max_epu8(values, nine), nine);
        if (_mm_movemask_epi8(digit) != 0xFFFF) return false;
        // Pairs in 16-bit lanes, fours in 32-bit lanes, eights in 64-bit lanes.
        const __m128i pairs = _mm_add_epi16(
            _mm_mullo_epi16(_mm_and_si128(values, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)),
            _mm_srli_epi16(values, 8));
        const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
        const __m128i eights =
            _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi32(10000)), _mm_srli_epi64(fours, 32));
        // The first eight digits are the more significant limb, which goes above the other.
        const __m128i ordered = _mm_shuffle_epi32(eights, _MM_SHUFFLE(3, 1, 0, 2));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(limbs + count - 2 - k), ordered);
    }
    return read_limbs_portable(text, count - k, limbs);
}

// Eight digits from each 64-bit lane's value (below 10^8), as the portable form does in one
// word: the characters of the lane's value, in order, in the lane's eight bytes.
__m128i eight_digits_sse2(__m128i values) {
    const __m128i high =
        _mm_srli_epi64(_mm_mul_epu32(values, _mm_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
    const __m128i low = _mm_sub_epi32(values, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
    const __m128i fours = _mm_or_si128(high, _mm_slli_epi64(low, 32));
    const __m128i hundreds = _mm_srli_epi16(_mm_mulhi_epu16(fours, _mm_set1_epi16(5243)), 3);
    // The product by 100 as a multiply-add with a zero upper half, one instruction where the
    // compiler turns a plain product by a constant into shifts and additions.
    const __m128i twos = _mm_or_si128(
        hundreds,
        _mm_slli_epi32(_mm_sub_epi32(fours, _mm_madd_epi16(hundreds, _mm_set1_epi32(100))), 16));
    const __m128i tens = _mm_mulhi_epu16(twos, _mm_set1_epi16(6554));
    const __m128i digits = _mm_or_si128(
        tens, _mm_slli_epi16(_mm_sub_epi16(twos, _mm_mullo_epi16(tens, _mm_set1_epi16(10))), 8));
    return _mm_add_epi8(digits, _mm_set1_epi8('0'));
}

// The last limbs of the AVX2 and AVX-512 writers. The SSE2 path itself writes from the portable
// form's table, faster in bulk; these few limbs would seldom find the table in the cache.
void write_limbs_sse2(const std::uint32_t* limbs, std::size_t count, char* text) {
    std::size_t k = 0;
    for (; k + 2 <= count; k += 2, text += 16) {
        // limbs[count - 1 - k] then limbs[count - 2 - k], each in a 64-bit lane.
        const __m128i pair =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(limbs + count - 2 - k));
        const __m128i values = _mm_shuffle_epi32(pair, _MM_SHUFFLE(3, 0, 3, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text), eight_digits_sse2(values));
    }
    // An odd last limb in the low lane.
    if (k < count) {
        const __m128i value = _mm_cvtsi32_si128(static_cast<int>(limbs[0]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(text), eight_digits_sse2(value));
    }
}

// ---- AVX2: thirty-two digits, four limbs, at a time ------------------------------------------

// Before the SSE2 forms take the last few digits: while the upper halves of the vector
// registers hold anything, the SSE2 instructions that run after them wait to merge them, which
// made the SSE2 code five times slower here on an AMD EPYC. GCC 12 does not clear them itself
// before these calls.
__attribute__((target("avx2"))) inline void leave_avx() {
    _mm256_zeroupper();
}

__attribute__((target("avx2"))) std::size_t digit_run_avx2(const char* text, std::size_t size) {
    const __m256i zero_char = _mm256_set1_epi8('0');
    const __m256i nine = _mm256_set1_epi8(9);
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        const __m256i values = _mm256_sub_epi8(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i)), zero_char);
        const __m256i digit = _mm256_cmpeq_epi8(_mm256_max_epu8(values, nine), nine);
        const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(digit));
        if (mask != 0xFFFFFFFF) return i + static_cast<std::size_t>(std::countr_one(mask));
    }
    leave_avx();
    return i + digit_run_sse2(text + i, size - i);
}

__attribute__((target("avx2"))) bool read_limbs_avx2(const char* text, std::size_t count,
                                                     std::uint32_t* limbs) {
    const __m256i zero_char = _mm256_set1_epi8('0');
    const __m256i nine = _mm256_set1_epi8(9);
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4, text += 32) {
        const __m256i values =
            _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text)), zero_char);
        const __m256i digit = _mm256_cmpeq_epi8(_mm256_max_epu8(values, nine), nine);
        if (static_cast<std::uint32_t>(_mm256_movemask_epi8(digit)) != 0xFFFFFFFF) return false;
        const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi16(0x010A));
        const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
        const __m256i eights = _mm256_add_epi64(_mm256_mul_epu32(fours, _mm256_set1_epi32(10000)),
                                                _mm256_srli_epi64(fours, 32));
        // Lanes in text order, most significant first; the limbs go the other way.
        const __m256i ordered =
            _mm256_permutevar8x32_epi32(eights, _mm256_setr_epi32(6, 4, 2, 0, 6, 4, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(limbs + count - 4 - k),
                         _mm256_castsi256_si128(ordered));
    }
    leave_avx();
    return read_limbs_sse2(text, count - k, limbs);
}

__attribute__((target("avx2"))) void write_limbs_avx2(const std::uint32_t* limbs, std::size_t count,
                                                      char* text) {
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4, text += 32) {
        const __m128i four =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(limbs + count - 4 - k));
        const __m256i values =
            _mm256_cvtepu32_epi64(_mm_shuffle_epi32(four, _MM_SHUFFLE(0, 1, 2, 3)));
        const __m256i high = _mm256_srli_epi64(
            _mm256_mul_epu32(values, _mm256_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
        const __m256i low =
            _mm256_sub_epi32(values, _mm256_mul_epu32(high, _mm256_set1_epi32(10000)));
        const __m256i fours = _mm256_or_si256(high, _mm256_slli_epi64(low, 32));
        // As eight_digits_sse2() does, and the product by 10 too as a multiply-add.
        const __m256i hundreds =
            _mm256_srli_epi16(_mm256_mulhi_epu16(fours, _mm256_set1_epi16(5243)), 3);
        const __m256i twos = _mm256_or_si256(
            hundreds,
            _mm256_slli_epi32(
                _mm256_sub_epi32(fours, _mm256_madd_epi16(hundreds, _mm256_set1_epi32(100))), 16));
        const __m256i tens = _mm256_mulhi_epu16(twos, _mm256_set1_epi16(6554));
        const __m256i digits = _mm256_or_si256(
            tens,
            _mm256_slli_epi16(
                _mm256_sub_epi16(twos, _mm256_maddubs_epi16(tens, _mm256_set1_epi16(10))), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(text),
                            _mm256_add_epi8(digits, _mm256_set1_epi8('0')));
    }
    leave_avx();
    write_limbs_sse2(limbs, count - k, text);
}

// ---- AVX-512: sixty-four digits, eight limbs, at a time --------------------------------------
// Writing only, the steps of the AVX2 writer in lanes twice as many; reading stays with AVX2,
// which already goes as fast as the text comes from memory.

// GCC 12 warns, wrongly, of the undefined vectors its own AVX-512 intrinsics start from.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
__attribute__((target("avx512f,avx512bw"))) void write_limbs_avx512(const std::uint32_t* limbs,
                                                                    std::size_t count, char* text) {
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8, text += 64) {
        const __m256i eight =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(limbs + count - 8 - k));
        const __m512i values = _mm512_cvtepu32_epi64(
            _mm256_permutevar8x32_epi32(eight, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)));
        const __m512i high = _mm512_srli_epi64(
            _mm512_mul_epu32(values, _mm512_set1_epi32(static_cast<int>(0xD1B71759u))), 45);
        const __m512i low =
            _mm512_sub_epi32(values, _mm512_mul_epu32(high, _mm512_set1_epi32(10000)));
        const __m512i fours = _mm512_or_si512(high, _mm512_slli_epi64(low, 32));
        const __m512i hundreds =
            _mm512_srli_epi16(_mm512_mulhi_epu16(fours, _mm512_set1_epi16(5243)), 3);
        const __m512i twos = _mm512_or_si512(
            hundreds,
            _mm512_slli_epi32(
                _mm512_sub_epi32(fours, _mm512_madd_epi16(hundreds, _mm512_set1_epi32(100))), 16));
        const __m512i tens = _mm512_mulhi_epu16(twos, _mm512_set1_epi16(6554));
        const __m512i digits = _mm512_or_si512(
            tens,
            _mm512_slli_epi16(
                _mm512_sub_epi16(twos, _mm512_maddubs_epi16(tens, _mm512_set1_epi16(10))), 8));
        _mm512_storeu_si512(text, _mm512_add_epi8(digits, _mm512_set1_epi8('0')));
    }
    write_limbs_avx2(limbs, count - k, text);
}
#pragma GCC diagnostic pop

#endif // PARVIX_X86_64

struct Kernels {
    Path path;
    std::size_t (*digit_run)(const char*, std::size_t);
    bool (*read_limbs)(const char*, std::size_t, std::uint32_t*);
    void (*write_limbs)(const std::uint32_t*, std::size_t, char*);
};

constexpr Kernels portable_kernels{Path::portable, digit_run_portable, read_limbs_portable,
                                   write_limbs_portable};
#ifdef PARVIX_X86_64
constexpr Kernels sse2_kernels{Path::sse2, digit_run_sse2, read_limbs_sse2, write_limbs_portable};
constexpr Kernels avx2_kernels{Path::avx2, digit_run_avx2, read_limbs_avx2, write_limbs_avx2};
constexpr Kernels avx512_kernels{Path::avx512, digit_run_avx2, read_limbs_avx2, write_limbs_avx512};
#endif

const Kernels* kernels_for(Path path) {
    switch (path) {
    case Path::portable:
        return &portable_kernels;
#ifdef PARVIX_X86_64
    case Path::sse2:
        return &sse2_kernels;
    case Path::avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? &avx2_kernels : nullptr;
    case Path::avx512:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                       __builtin_cpu_supports("avx512bw")
                   ? &avx512_kernels
                   : nullptr;
#else
    default:
        return nullptr;
#endif
    }
    return nullptr;
}

// The kernels in use, chosen on first use: the fastest the processor has.
const Kernels*& active() {
    static const Kernels* kernels = [] {
        for (const Path path : {Path::avx512, Path::avx2, Path::sse2}) {
            if (const Kernels* fast = kernels_for(path)) return fast;
        }
        return &portable_kernels;
    }();
    return kernels;
}

} // namespace

std::string_view path_name(Path path) {
    switch (path) {
    case Path::portable:
        return "portable";
    case Path::sse2:
        return "sse2";
    case Path::avx2:
        return "avx2";
    case Path::avx512:
        return "avx512";
    }
    return "portable";
}

std::optional<Path> path_named(std::string_view name) {
    for (const Path path : all_paths) {
        if (path_name(path) == name) return path;
    }
    return std::nullopt;
}

bool path_available(Path path) {
    return kernels_for(path) != nullptr;
}

Path current_path() {
    return active()->path;
}

bool use_path(Path path) {
    const Kernels* kernels = kernels_for(path);
    if (kernels == nullptr) return false;
    active() = kernels;
    return true;
}

std::size_t digit_run(const char* text, std::size_t size) {
    return active()->digit_run(text, size);
}

bool read_limbs(const char* text, std::size_t count, std::uint32_t* limbs) {
    return active()->read_limbs(text, count, limbs);
}

void write_limbs(const std::uint32_t* limbs, std::size_t count, char* text) {
    active()->write_limbs(limbs, count, text);
}

} // namespace parvix::decimal_digits
