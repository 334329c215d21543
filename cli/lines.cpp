#include "cli/lines.hpp"

#include "convert/characters.hpp"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace parvix::cli {
namespace {

// What is kept of a line that cannot be a number, for its message.
constexpr std::size_t kept_of_hopeless = 64;
// The longest unit name, with room to spare; a longer run of letters is no unit.
constexpr unsigned most_letters = 8;

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

namespace {

// Up to `size` bytes of what the descriptor has; 0 at its end.
std::size_t read_some(int descriptor, char* into, std::size_t size) {
    while (true) {
#ifdef _WIN32
        const int got = _read(descriptor, into, static_cast<unsigned>(size));
#else
        const ssize_t got = ::read(descriptor, into, size);
#endif
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw ReadFailed{std::strerror(errno)};
    }
}

// Whether a read now would return at once: more has come, or the end. When it is not known
// (a console), no.
bool more_ready(int descriptor) {
#ifdef _WIN32
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
        return true;
    case FILE_TYPE_PIPE: {
        DWORD available = 0;
        // When the pipe cannot tell (its writer has gone, or Wine's pipe of a Linux program),
        // the answers go out: a flush too many costs little, one too few keeps a person waiting.
        return PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) && available != 0;
    }
    default:
        return false;
    }
#else
    pollfd ready{descriptor, POLLIN, 0};
    return poll(&ready, 1, 0) > 0;
#endif
}

bool could_be_byte_order_mark(std::string_view start) {
    for (const std::string_view mark : {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"}) {
        if (mark.starts_with(start)) return true;
    }
    return false;
}

// Past the runs of 64 digits at the front of [at, end): a line of millions of digits is
// checked a block at a time, with no early exit inside one, so that the compiler compares
// many bytes at once.
const char* after_digits(const char* at, const char* end) {
    constexpr std::ptrdiff_t block = 64;
    while (end - at >= block) {
        unsigned not_digits = 0;
        for (std::ptrdiff_t i = 0; i < block; ++i)
            not_digits |= static_cast<unsigned>(static_cast<unsigned char>(at[i] - '0') > 9);
        if (not_digits != 0) break;
        at += block;
    }
    return at;
}

} // namespace

bool LineReader::read(int descriptor, const std::string& name) {
    name_ = name;
    number_ = 0;
    pending_.clear();
    hopeless_ = false;
    letters_ = 0;
    all_converted_ = true;
    encoding_ = Encoding::utf8;
    odd_byte_.clear();
    high_surrogate_ = 0;
    bool first = true;
    while (true) {
        std::size_t got = read_some(descriptor, block_.data(), block_.size());
        if (first) {
            // The byte-order mark may come in pieces through a pipe.
            while (got != 0 && got < 3 && could_be_byte_order_mark({block_.data(), got})) {
                const std::size_t more = read_some(descriptor, block_.data() + got, 3 - got);
                if (more == 0) break;
                got += more;
            }
        }
        if (got == 0) break;
        const char* at = block_.data();
        const char* const end = at + got;
        if (first) {
            first = false;
            const std::string_view start(at, got);
            if (start.starts_with("\xEF\xBB\xBF")) {
                at += 3;
            } else if (start.starts_with("\xFF\xFE")) {
                encoding_ = Encoding::utf16le;
                at += 2;
            } else if (start.starts_with("\xFE\xFF")) {
                encoding_ = Encoding::utf16be;
                at += 2;
            }
        }
        if (encoding_ == Encoding::utf8) {
            feed(at, end);
        } else {
            decode_utf16(at, end);
        }
        // A short read: the next may wait for a person or a slow program, who should see the
        // answers so far. A file or a full pipe has more at once and pays nothing for it.
        if (got < block_.size() && !more_ready(descriptor)) writer_.before_wait();
    }
    if (!odd_byte_.empty() || high_surrogate_ != 0) {
        utf8_.clear();
        append_utf8(utf8_, 0xFFFD);
        feed(utf8_.data(), utf8_.data() + utf8_.size());
    }
    if (!pending_.empty() || hopeless_) line(pending_);
    return all_converted_;
}

void LineReader::decode_utf16(const char* at, const char* end) {
    utf8_.clear();
    const auto unit_at = [&](unsigned char a, unsigned char b) -> char32_t {
        return encoding_ == Encoding::utf16le ? static_cast<char32_t>(a | (b << 8))
                                              : static_cast<char32_t>((a << 8) | b);
    };
    const auto take = [&](char32_t unit) {
        if (high_surrogate_ != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                append_utf8(utf8_, 0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00));
                high_surrogate_ = 0;
                return;
            }
            append_utf8(utf8_, 0xFFFD);
            high_surrogate_ = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_surrogate_ = unit;
        } else {
            append_utf8(utf8_, unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
    };
    if (!odd_byte_.empty() && at != end) {
        take(unit_at(static_cast<unsigned char>(odd_byte_[0]), static_cast<unsigned char>(*at)));
        odd_byte_.clear();
        ++at;
    }
    for (; end - at >= 2; at += 2)
        take(unit_at(static_cast<unsigned char>(at[0]), static_cast<unsigned char>(at[1])));
    if (at != end) odd_byte_.assign(at, end);
    feed(utf8_.data(), utf8_.data() + utf8_.size());
}

void LineReader::feed(const char* at, const char* end) {
    while (at != end) {
        const auto* found = static_cast<const char*>(
            std::memchr(at, options_.line_end, static_cast<std::size_t>(end - at)));
        if (found == nullptr) {
            append_pending(at, end);
            return;
        }
        if (pending_.empty() && !hopeless_) {
            line(std::string_view(at, static_cast<std::size_t>(found - at)));
        } else {
            append_pending(at, found);
            line(pending_);
        }
        at = found + 1;
    }
}

void LineReader::append_pending(const char* at, const char* end) {
    const bool may_drop = options_.bounded && number_ >= options_.header;
    if (may_drop && !hopeless_) {
        for (const char* c = at; c != end && !hopeless_; ++c) {
            if (letters_ == 0) c = after_digits(c, end);
            if (c == end) break;
            const auto byte = static_cast<unsigned char>(*c);
            if (is_letter(*c)) {
                hopeless_ = ++letters_ > most_letters;
            } else if (letters_ != 0) {
                hopeless_ = !is_space(*c);
            } else {
                hopeless_ = !(is_digit(*c) || is_space(*c) || *c == ',' || *c == '.' || *c == '+' ||
                              *c == '-' || byte >= 0x80);
            }
        }
        if (hopeless_) {
            // A line written back goes out as it comes; keep the line's beginning for its
            // message and nothing more.
            if (writer_.passes_through()) {
                writer_.pass_piece(pending_);
                writer_.pass_piece({at, static_cast<std::size_t>(end - at)});
            }
            pending_.append(at, std::min(end, at + kept_of_hopeless));
            pending_.resize(std::min(pending_.size(), kept_of_hopeless));
            pending_.shrink_to_fit();
            return;
        }
    } else if (hopeless_ && writer_.passes_through()) {
        writer_.pass_piece({at, static_cast<std::size_t>(end - at)});
    }
    if (!hopeless_) pending_.append(at, end);
}

void LineReader::line(std::string_view text) {
    ++number_;
    const ValueWriter::Place place{name_, number_};
    if (hopeless_) {
        all_converted_ &= writer_.hopeless_line(text, place);
    } else if (number_ <= options_.header) {
        writer_.pass(text);
    } else {
        // A long line is the pending one, which the writer may let go once it is read.
        all_converted_ &= writer_.line(text, unit_name_, unit_, place,
                                       text.data() == pending_.data() ? &pending_ : nullptr);
    }
    pending_.clear();
    hopeless_ = false;
    letters_ = 0;
}

} // namespace parvix::cli
