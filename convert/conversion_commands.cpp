#include "convert/conversion_commands.hpp"

#include "app/main_window.hpp"
#include "convert/size_arithmetic.hpp"
#include "toolkit/standard_output.hpp"

#include <initializer_list>
#include <string>
#include <string_view>

namespace parvix {

namespace {

WholeNumber read(const toolkit::Control* field) {
    return parse_field_number(toolkit::text_of(*field));
}

void write(toolkit::Control* field, std::string_view decimal) {
    toolkit::empty(*field);
    toolkit::put_text(*field, decimal);
}

// Writes one trace line: the format with each "%s" replaced in turn by the next value, then
// a line break.
void trace(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string line;
    std::size_t size = format.size() + 1;
    for (std::string_view v : values) size += v.size();
    line.reserve(size);
    auto value = values.begin();
    for (std::size_t at = 0; at < format.size(); ++at) {
        if (format.compare(at, 2, "%s") == 0 && value != values.end()) {
            line += *value++;
            ++at;
        } else {
            line += format[at];
        }
    }
    line += '\n';
    toolkit::write_output(line);
}

} // namespace

void bit_to_byte() {
    const WholeNumber bits = read(BitsTextbox);
    const FromBits derived = from_bits(bits);
    // Each value's text is made once: a value may have millions of digits.
    const std::string b = bits.to_decimal();
    const std::string bytes = derived.bytes.to_decimal();
    const std::string kb = derived.kb.to_decimal();
    const std::string mb = derived.mb.to_decimal();
    const std::string gb = derived.gb.to_decimal();

    trace("\n%s Bits, = %s Bytes. ", {b, bytes});
    trace("\n%s Bytes, = %s KB. ", {bytes, kb});
    trace("\n%s KB, = %s MB. ", {kb, mb});
    trace("\n%s MB, = %s GB. ", {mb, gb});
    write(BytesTextbox, bytes);
    write(KbsTextbox, kb);
    write(BitsTextbox, b);
    toolkit::flush_output();
}

void bytes_to_kb() {
    const WholeNumber bytes = read(BytesTextbox);
    const FromBytes derived = from_bytes(bytes);
    const std::string y = bytes.to_decimal();
    const std::string bits = derived.bits.to_decimal();
    const std::string kb = derived.kb.to_decimal();
    const std::string mb = derived.mb.to_decimal();
    const std::string gb = derived.gb.to_decimal();

    write(BitsTextbox, bits);
    write(KbsTextbox, kb);
    write(mbTextbox, mb);
    write(gbTextbox, gb);
    trace("\n%s Bytes, = %s Bits. ", {y, bits});
    trace("\n%s Bytes, = %s Bytes. [Duh!] ", {y, y});
    trace("\n%s Bytes, = %s KB. ", {y, kb});
    trace("\n%s Bytes, = %s MB. ", {y, mb});
    trace("\n%s Bytes, = %s GB. ", {y, gb});
    toolkit::flush_output();
}

void kb_to_mb() {
    const FromKb derived = from_kb(read(KbsTextbox));
    const std::string bytes = derived.bytes.to_decimal();
    const std::string bits = derived.bits.to_decimal();
    const std::string kb = derived.kb.to_decimal();
    const std::string mb = derived.mb.to_decimal();
    const std::string gb = derived.gb.to_decimal();

    write(BitsTextbox, bits);
    write(BytesTextbox, bytes);
    write(KbsTextbox, kb);
    write(mbTextbox, mb);
    write(gbTextbox, gb);
    trace("\n%s KB, = %s Bits. ", {kb, bits});
    trace("\n%s KB, = %s Bytes. ", {kb, bytes});
    trace("\n%s KB, = %s KB. [Duh!]", {kb, kb});
    trace("\n%s KB, = %s MB. ", {kb, mb});
    trace("\n%s KB, = %s GB. ", {kb, gb});
    toolkit::flush_output();
}

void mb_to_gb() {
    const WholeNumber megabytes = read(mbTextbox);
    const FromMb derived = from_mb(megabytes);
    const std::string m = megabytes.to_decimal();
    const std::string kb = derived.kb.to_decimal();
    const std::string bytes = derived.bytes.to_decimal();
    const std::string gb = derived.gb.to_decimal();
    const std::string bits = derived.bits.to_decimal();

    trace("\nBits: %s\n", {bits});
    write(BitsTextbox, bits);
    write(BytesTextbox, bytes);
    write(KbsTextbox, kb);
    write(gbTextbox, gb);
    trace("\n%s MB, = %s Bits. ", {m, bits});
    trace("\n%s MB, = %s Bytes. ", {m, bytes});
    trace("\n%s MB, = %s KB. ", {m, kb});
    trace("\n%s MB, = %s MB. [Duh!]", {m, m});
    trace("\n%s MB, = %s GB. ", {m, gb});
    toolkit::flush_output();
}

void _clear() {
    for (toolkit::Control* field : {BitsTextbox, BytesTextbox, KbsTextbox, mbTextbox, gbTextbox}) {
        toolkit::empty(*field);
    }
}

} // namespace parvix
