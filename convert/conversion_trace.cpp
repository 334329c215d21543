#include "convert/conversion_trace.hpp"

#include "convert/size_arithmetic.hpp"

#include <array>
#include <stdexcept>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace parvix {
namespace {

// Writes the text as fwrite does. On Windows, in text mode, the C runtime writes a long text a
// couple of kilobytes at a time, with a system call for each piece, as it turns "\n" into
// "\r\n"; a long run without a line break needs no turning, so it goes out in one piece in
// binary mode, the stream flushed on either side of the switch.
void write_text(std::FILE* out, std::string_view text) {
#ifdef _WIN32
    constexpr std::size_t long_run = 4096;
    if (text.size() >= long_run && text.find('\n') == std::string_view::npos) {
        std::fflush(out);
        const int mode = _setmode(_fileno(out), _O_BINARY);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fflush(out);
        if (mode != -1) _setmode(_fileno(out), mode);
        return;
    }
#endif
    std::fwrite(text.data(), 1, text.size(), out);
}

// Writes one trace line: the format with each "%s" replaced in turn by the next value, then
// a line break. The pieces go out one by one: a value may have millions of digits, and a line
// put together first would copy them all once more.
void trace_line(const TraceSink& out, const TraceLine& line, const UnitTexts& texts) {
    const std::string_view format = line.format;
    const std::array<const std::string*, 2> values = {
        &(texts.*line.first), line.second == nullptr ? nullptr : &(texts.*line.second)};
    auto value = values.begin();
    std::size_t from = 0; // the first character of the format not yet written
    for (std::size_t at = format.find("%s");
         at != std::string_view::npos && value != values.end() && *value != nullptr;
         at = format.find("%s", from)) {
        out(format.substr(from, at - from));
        out(**value++);
        from = at + 2;
    }
    out(format.substr(from));
    out("\n");
}

using T = UnitTexts;

constexpr TraceLine from_bits_trace[] = {
    {"\n%s Bits, = %s Bytes. ", &T::bits, &T::bytes},
    {"\n%s Bytes, = %s KB. ", &T::bytes, &T::kb},
    {"\n%s KB, = %s MB. ", &T::kb, &T::mb},
    {"\n%s MB, = %s GB. ", &T::mb, &T::gb},
};

constexpr TraceLine from_bytes_trace[] = {
    {"\n%s Bytes, = %s Bits. ", &T::bytes, &T::bits},
    {"\n%s Bytes, = %s Bytes. [Duh!] ", &T::bytes, &T::bytes},
    {"\n%s Bytes, = %s KB. ", &T::bytes, &T::kb},
    {"\n%s Bytes, = %s MB. ", &T::bytes, &T::mb},
    {"\n%s Bytes, = %s GB. ", &T::bytes, &T::gb},
};

constexpr TraceLine from_kb_trace[] = {
    {"\n%s KB, = %s Bits. ", &T::kb, &T::bits},   {"\n%s KB, = %s Bytes. ", &T::kb, &T::bytes},
    {"\n%s KB, = %s KB. [Duh!]", &T::kb, &T::kb}, {"\n%s KB, = %s MB. ", &T::kb, &T::mb},
    {"\n%s KB, = %s GB. ", &T::kb, &T::gb},
};

constexpr TraceLine from_mb_trace[] = {
    {"\nBits: %s\n", &T::bits, nullptr},          {"\n%s MB, = %s Bits. ", &T::mb, &T::bits},
    {"\n%s MB, = %s Bytes. ", &T::mb, &T::bytes}, {"\n%s MB, = %s KB. ", &T::mb, &T::kb},
    {"\n%s MB, = %s MB. [Duh!]", &T::mb, &T::mb}, {"\n%s MB, = %s GB. ", &T::mb, &T::gb},
};

} // namespace

TraceSink stream_sink(std::FILE* out) {
    return [out](std::string_view piece) { write_text(out, piece); };
}

UnitTexts texts_from_bits(const WholeNumber& bits) {
    const FromBits derived = from_bits(bits);
    return {bits.to_decimal(), derived.bytes.to_decimal(), derived.kb.to_decimal(),
            derived.mb.to_decimal(), derived.gb.to_decimal()};
}

UnitTexts texts_from_bytes(const WholeNumber& bytes) {
    const FromBytes derived = from_bytes(bytes);
    return {derived.bits.to_decimal(), bytes.to_decimal(), derived.kb.to_decimal(),
            derived.mb.to_decimal(), derived.gb.to_decimal()};
}

UnitTexts texts_from_kb(const WholeNumber& kb) {
    const FromKb derived = from_kb(kb);
    return {derived.bits.to_decimal(), derived.bytes.to_decimal(), derived.kb.to_decimal(),
            derived.mb.to_decimal(), derived.gb.to_decimal()};
}

UnitTexts texts_from_mb(const WholeNumber& mb) {
    const FromMb derived = from_mb(mb);
    return {derived.bits.to_decimal(), derived.bytes.to_decimal(), derived.kb.to_decimal(),
            mb.to_decimal(), derived.gb.to_decimal()};
}

UnitTexts texts_from(SourceUnit source, const WholeNumber& value) {
    switch (source) {
    case SourceUnit::bits:
        return texts_from_bits(value);
    case SourceUnit::bytes:
        return texts_from_bytes(value);
    case SourceUnit::kb:
        return texts_from_kb(value);
    case SourceUnit::mb:
        return texts_from_mb(value);
    }
    throw std::invalid_argument("no such source unit");
}

std::span<const TraceLine> trace_lines(SourceUnit source) {
    switch (source) {
    case SourceUnit::bits:
        return from_bits_trace;
    case SourceUnit::bytes:
        return from_bytes_trace;
    case SourceUnit::kb:
        return from_kb_trace;
    case SourceUnit::mb:
        return from_mb_trace;
    }
    throw std::invalid_argument("no such source unit");
}

void trace(const TraceSink& out, std::span<const TraceLine> lines, const UnitTexts& texts) {
    for (const TraceLine& line : lines)
        trace_line(out, line, texts);
}

} // namespace parvix
