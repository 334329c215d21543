#include "platform/windows/unicode.hpp"

#include "platform/windows/api.hpp"

#include <algorithm>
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
// and millions of them convert far faster without the system's two passes. The loop looks at
// every unit, with no early exit, so that the compiler can take many units at a time.
template <typename Unit> bool is_ascii(std::basic_string_view<Unit> text) {
    std::make_unsigned_t<Unit> all = 0;
    for (const Unit c : text)
        all |= static_cast<std::make_unsigned_t<Unit>>(c);
    return all < 0x80;
}

} // namespace

std::wstring widen(std::string_view text) {
    std::wstring result;
    widen_into(result, text);
    return result;
}

void widen_into(std::wstring& into, std::string_view text) {
    if (is_ascii(text)) {
        into.resize(text.size());
        std::copy(text.begin(), text.end(), into.begin());
        return;
    }
    const int size = length_of(text.size());
    const int wide = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    into.resize(static_cast<std::size_t>(wide));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, into.data(), wide);
}

std::string narrow(std::wstring_view text) {
    if (is_ascii(text)) return std::string(text.begin(), text.end());
    const int size = length_of(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), bytes, nullptr, nullptr);
    return result;
}

} // namespace parvix::windows
