#include "platform/windows/unicode.hpp"

#include "platform/windows/api.hpp"

#include <array>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace parvix::windows {

namespace {

int length_of(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::length_error("a text of more than 2^31 characters");
    }
    return static_cast<int>(size);
}

// ASCII is the same in both encodings, one unit for one byte; the fields' digits are ASCII,
// and millions of them convert far faster without the system's two passes. The text is copied
// a block at a time through a small buffer that stays in the cache, checked on the way, and
// appended: one walk over the text, and no write to the result's memory but the one of its
// final value. Each full block is copied by a loop of fixed length with no early exit, which
// the compiler turns into vector instructions. False, with `into` holding part of the text,
// at the first block that is not ASCII.
constexpr std::size_t block = 4096;

template <typename From, typename To>
bool copy_ascii(std::basic_string<To>& into, std::basic_string_view<From> text) {
    using Bits = std::make_unsigned_t<From>;
    std::array<To, block> copied;
    std::size_t at = 0;
    for (; text.size() - at >= block; at += block) {
        Bits all = 0;
        for (std::size_t i = 0; i < block; ++i) {
            const auto c = static_cast<Bits>(text[at + i]);
            all |= c;
            copied[i] = static_cast<To>(c);
        }
        if (all >= 0x80) return false;
        into.append(copied.data(), block);
    }
    Bits all = 0;
    for (std::size_t i = 0; at + i < text.size(); ++i) {
        const auto c = static_cast<Bits>(text[at + i]);
        all |= c;
        copied[i] = static_cast<To>(c);
    }
    if (all >= 0x80) return false;
    into.append(copied.data(), text.size() - at);
    return true;
}

} // namespace

std::wstring widen(std::string_view text) {
    std::wstring result;
    widen_into(result, text);
    return result;
}

void widen_into(std::wstring& into, std::string_view text) {
    // Emptied first, so that storage too small is replaced without copying what it held.
    into.clear();
    into.reserve(text.size());
    if (copy_ascii(into, text)) return;
    const int size = length_of(text.size());
    const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    into.resize(static_cast<std::size_t>(wide));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, into.data(), wide);
}

std::string narrow(std::wstring_view text) {
    std::string result;
    narrow_into(result, text);
    return result;
}

void narrow_into(std::string& into, std::wstring_view text) {
    into.clear();
    into.reserve(text.size());
    if (copy_ascii(into, text)) return;
    const int size = length_of(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    into.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, into.data(), bytes, nullptr, nullptr);
}

} // namespace parvix::windows
