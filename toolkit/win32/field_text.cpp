/*
 * Routes each operation to one of two text models, with in_ascii_ naming the one that counts. A
 * new text is scanned first; keep_ascii or keep_wide then empties the model being left and flips
 * the flag before the other is written. Edits switch only from bytes to UTF-16: erasing the last
 * non-ASCII character leaves the text wide until put or lend brings an ASCII one.
 */
#include "toolkit/win32/field_text.hpp"

#include "toolkit/win32/win32.hpp"

#include <algorithm>
#include <type_traits>

namespace parvix::toolkit::win32 {

namespace {

// Whether every unit is below 0x80. A loop of no early exit, which the compiler turns into
// vector instructions: millions of digits are checked at the speed of memory.
template <class Unit> bool all_ascii(std::basic_string_view<Unit> text) {
    using Bits = std::make_unsigned_t<Unit>;
    Bits all = 0;
    for (const Unit c : text)
        all |= static_cast<Bits>(c);
    // A unit of 0x80 or more leaves a bit above the low seven set: 0x41 | 0xE9 is 0xE9, while 0x41
    // | 0x7A is 0x7B. Empty text gives 0 and counts as ASCII.
    return all < 0x80;
}

} // namespace

std::wstring FieldText::units(std::size_t from, std::size_t to) const {
    // Clamping `to` first makes a reversed or overlong range empty: with size 5, (7, 9) becomes
    // (5, 5).
    to = std::min(to, size());
    from = std::min(from, to);
    if (!in_ascii_) return wide_.text().substr(from, to - from);
    const std::string& text = ascii_.text();
    return std::wstring(text.begin() + static_cast<std::ptrdiff_t>(from),
                        text.begin() + static_cast<std::ptrdiff_t>(to));
}

void FieldText::copy_units(std::size_t count, wchar_t* into) const {
    // No terminating NUL is written; a caller that needs one adds it.
    count = std::min(count, size());
    if (!in_ascii_) {
        std::copy(wide_.text().data(), wide_.text().data() + count, into);
        return;
    }
    const char* text = ascii_.text().data();
    for (std::size_t i = 0; i < count; ++i)
        into[i] = static_cast<wchar_t>(text[i]);
}

Changed FieldText::replace_selection(std::wstring_view with, bool undoable) {
    if (in_ascii_) {
        if (all_ascii(with)) return ascii_.replace_selection(narrow(with), undoable);
        widen_all();
    }
    return wide_.replace_selection(with, undoable);
}

void FieldText::put(std::string_view utf8) {
    if (all_ascii(utf8)) {
        keep_ascii();
        ascii_.put_written([utf8](std::string& storage) { storage.assign(utf8); });
        return;
    }
    keep_wide();
    wide_.put_written([utf8](std::wstring& storage) { widen_into(storage, utf8); });
}

void FieldText::put(std::wstring_view utf16) {
    if (!all_ascii(utf16)) {
        keep_wide();
        wide_.put_written([utf16](std::wstring& storage) { storage.assign(utf16); });
        return;
    }
    keep_ascii();
    ascii_.put_written([utf16](std::string& storage) { narrow_into(storage, utf16); });
}

void FieldText::lend(std::shared_ptr<const std::string> utf8, Characters characters) {
    if (utf8 == nullptr) return put(std::string_view());
    // A vouched text skips the scan, so a wrong Characters::ascii would put non-ASCII bytes in the
    // byte model.
    if (characters != Characters::ascii && !all_ascii(std::string_view(*utf8)))
        return put(std::string_view(*utf8));
    keep_ascii();
    ascii_.lend(std::move(utf8));
}

std::string FieldText::utf8() const {
    return in_ascii_ ? ascii_.text() : narrow(wide_.text());
}

void FieldText::widen_all() {
    // Must come before ascii_ is emptied, since it reads the text from there.
    wide_.take_ascii(ascii_);
    ascii_.put({});
    in_ascii_ = false;
}

void FieldText::keep_ascii() {
    if (in_ascii_) return;
    wide_.put({});
    in_ascii_ = true;
}

void FieldText::keep_wide() {
    if (!in_ascii_) return;
    ascii_.put({});
    in_ascii_ = false;
}

} // namespace parvix::toolkit::win32
