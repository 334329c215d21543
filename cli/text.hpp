// Text as parvix-cli shows it to a person or another program: the UTF-8 sequences of a text
// told from bytes that are no UTF-8, a text quoted for a one-line message, and a JSON string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace parvix::cli {

// The character at the front of `text`: how many bytes it takes and whether they are UTF-8.
// Bytes that are no UTF-8 are taken as the longest start of a sequence they make, one byte at
// least, so that each stands for one U+FFFD, as Unicode recommends.
struct Utf8Step {
    std::size_t length = 1;
    bool valid = false;
};
Utf8Step next_utf8(std::string_view text);

// A text as it goes into a one-line message: quoted, cut after its first 40 characters, shown
// as it was typed, with only control characters, quotes, backslashes and bytes that are no
// UTF-8 written as escapes, so that nothing in it can end the line or garble the terminal.
std::string quoted_as_typed(std::string_view text);

// Appends the text as a JSON string: valid UTF-8 whatever the text holds, with U+FFFD for
// each sequence that is no UTF-8.
void append_json_string(std::string& out, std::string_view text);

} // namespace parvix::cli
