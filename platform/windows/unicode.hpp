// UTF-8, the program's encoding, and UTF-16, the Windows API's. Every text that crosses to the
// Windows API is converted here, on its way in and on its way out: by the toolkit layer's
// windows, its diagnostics and its reading of icon files, and by parvix-cli's arguments and
// file names.
#pragma once

#include <string>
#include <string_view>

namespace parvix::windows {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring widen(std::string_view text);
// The same into storage that the caller keeps from one text to the next: a field's text of
// millions of characters then needs no fresh block of memory at every change.
void widen_into(std::wstring& into, std::string_view text);

// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view text);
// The same into storage that the caller keeps, as widen_into().
void narrow_into(std::string& into, std::wstring_view text);

} // namespace parvix::windows
