#include "convert/conversion_trace.hpp"

#include "convert/size_arithmetic.hpp"

#include <initializer_list>
#include <string_view>

namespace parvix {
namespace {

// Writes one trace line: the format with each "%s" replaced in turn by the next value, then
// a line break. The pieces go out one by one: a value may have millions of digits, and a line
// put together first would copy them all once more.
void trace(const TraceSink& out, std::string_view format,
           std::initializer_list<std::string_view> values) {
    auto value = values.begin();
    std::size_t from = 0; // the first character of the format not yet written
    for (std::size_t at = format.find("%s"); at != std::string_view::npos && value != values.end();
         at = format.find("%s", from)) {
        out(format.substr(from, at - from));
        out(*value++);
        from = at + 2;
    }
    out(format.substr(from));
    out("\n");
}

} // namespace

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

void trace_from_bits(const TraceSink& out, const UnitTexts& t) {
    trace(out, "\n%s Bits, = %s Bytes. ", {t.bits, t.bytes});
    trace(out, "\n%s Bytes, = %s KB. ", {t.bytes, t.kb});
    trace(out, "\n%s KB, = %s MB. ", {t.kb, t.mb});
    trace(out, "\n%s MB, = %s GB. ", {t.mb, t.gb});
}

void trace_from_bytes(const TraceSink& out, const UnitTexts& t) {
    trace(out, "\n%s Bytes, = %s Bits. ", {t.bytes, t.bits});
    trace(out, "\n%s Bytes, = %s Bytes. [Duh!] ", {t.bytes, t.bytes});
    trace(out, "\n%s Bytes, = %s KB. ", {t.bytes, t.kb});
    trace(out, "\n%s Bytes, = %s MB. ", {t.bytes, t.mb});
    trace(out, "\n%s Bytes, = %s GB. ", {t.bytes, t.gb});
}

void trace_from_kb(const TraceSink& out, const UnitTexts& t) {
    trace(out, "\n%s KB, = %s Bits. ", {t.kb, t.bits});
    trace(out, "\n%s KB, = %s Bytes. ", {t.kb, t.bytes});
    trace(out, "\n%s KB, = %s KB. [Duh!]", {t.kb, t.kb});
    trace(out, "\n%s KB, = %s MB. ", {t.kb, t.mb});
    trace(out, "\n%s KB, = %s GB. ", {t.kb, t.gb});
}

void trace_bits_of_mb(const TraceSink& out, const UnitTexts& t) {
    trace(out, "\nBits: %s\n", {t.bits});
}

void trace_from_mb(const TraceSink& out, const UnitTexts& t) {
    trace(out, "\n%s MB, = %s Bits. ", {t.mb, t.bits});
    trace(out, "\n%s MB, = %s Bytes. ", {t.mb, t.bytes});
    trace(out, "\n%s MB, = %s KB. ", {t.mb, t.kb});
    trace(out, "\n%s MB, = %s MB. [Duh!]", {t.mb, t.mb});
    trace(out, "\n%s MB, = %s GB. ", {t.mb, t.gb});
}

} // namespace parvix
