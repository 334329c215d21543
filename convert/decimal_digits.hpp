// The loops over decimal text that the whole numbers spend their time in: finding where a run
// of digits ends, reading digits eight at a time into limbs of base 10^8, and writing limbs
// back as text. Each has a portable form (eight digits read in one 64-bit word, written four
// at a time from a table). On x86-64, digits are also found and read 16 at a time (SSE2, which
// every x86-64 processor has) or 32 (AVX2), and written 32 (AVX2) or 64 (AVX-512) at a time;
// the SSE2 path writes from the table.
// The fastest one that the processor runs is chosen once, at run time, so that one build serves
// every machine; the tests force each in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace parvix::decimal_digits {

enum class Path { portable, sse2, avx2, avx512 };

// Every path, slowest first, whether this processor has it or not.
inline constexpr Path all_paths[] = {Path::portable, Path::sse2, Path::avx2, Path::avx512};

// "portable", "sse2", "avx2" or "avx512", and back; no value for any other name.
std::string_view path_name(Path path);
std::optional<Path> path_named(std::string_view name);

// Whether this processor (and its system) can take the path.
bool path_available(Path path);

// The path in use: the fastest available one, unless use_path() chose another.
Path current_path();

// For the tests and the benchmark: takes `path` from now on. False, and nothing changes, when
// the processor cannot take it. Not to be called while another thread converts.
bool use_path(Path path);

// How many of the `size` characters at `text` are '0'..'9' before the first that is not.
std::size_t digit_run(const char* text, std::size_t size);

// Reads 8 * `count` digits at `text`, most significant first, into limbs[count - 1] (the
// first eight) down to limbs[0] (the last eight). False when any character is not a digit;
// the limbs are then left in no particular state.
bool read_limbs(const char* text, std::size_t count, std::uint32_t* limbs);

// Writes limbs[count - 1] down to limbs[0], each below 10^8, as 8 * `count` digits at `text`,
// each limb zero-padded to eight.
void write_limbs(const std::uint32_t* limbs, std::size_t count, char* text);

} // namespace parvix::decimal_digits
