#include "streams/text_mode.hpp"

#include <algorithm>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace parvix::streams {
namespace {

// Where the first "\n" of the text is, or its size. A block at a time, with no early exit
// inside one, so that the compiler compares many bytes at once: a C runtime's memchr may look
// at one byte at a time (Wine's does), and the text may be megabytes of digits.
std::size_t find_line_break(std::string_view text) {
    constexpr std::size_t block = 64;
    std::size_t at = 0;
    for (; at + block <= text.size(); at += block) {
        unsigned char found = 0;
        for (std::size_t i = 0; i < block; ++i)
            found |= static_cast<unsigned char>(text[at + i] == '\n');
        if (found != 0) break;
    }
    while (at < text.size() && text[at] != '\n')
        ++at;
    return at;
}

} // namespace

#ifdef _WIN32
bool in_text_mode(int descriptor) {
    const int mode = _setmode(descriptor, _O_BINARY);
    if (mode == -1) return false;
    _setmode(descriptor, mode);
    return (mode & _O_TEXT) != 0;
}
#else
bool in_text_mode(int) {
    return false;
}
#endif

std::size_t append_text(std::string& out, std::string_view text, std::size_t room, bool crlf) {
    if (!crlf) {
        const std::size_t take = std::min(text.size(), room);
        out.append(text.substr(0, take));
        return take;
    }
    std::size_t taken = 0;
    while (taken < text.size() && room > 0) {
        const std::string_view ahead = text.substr(taken, room); // no further than fits
        const std::size_t run = find_line_break(ahead);
        out.append(ahead.substr(0, run));
        taken += run;
        room -= run;
        if (run < ahead.size()) { // a line break
            if (room < 2) break;
            out.append("\r\n");
            room -= 2;
            ++taken;
        }
    }
    return taken;
}

bool write_text(std::FILE* stream, std::string_view text) {
#ifdef _WIN32
    const int descriptor = _fileno(stream);
    if (in_text_mode(descriptor)) {
        constexpr std::size_t piece = std::size_t{64} << 10;
        std::string turned;
        turned.reserve(piece);
        std::fflush(stream);
        const int mode = _setmode(descriptor, _O_BINARY);
        bool written = true;
        while (!text.empty() && written) {
            turned.clear();
            text.remove_prefix(append_text(turned, text, piece, true));
            written = std::fwrite(turned.data(), 1, turned.size(), stream) == turned.size();
        }
        written = std::fflush(stream) == 0 && written;
        _setmode(descriptor, mode);
        return written;
    }
#endif
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

} // namespace parvix::streams
