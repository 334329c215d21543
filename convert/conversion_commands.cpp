#include "convert/conversion_commands.hpp"

#include "app/main_window.hpp"
#include "convert/conversion_trace.hpp"
#include "convert/size_arithmetic.hpp"
#include "toolkit/standard_output.hpp"

#include <initializer_list>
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

} // namespace

void bit_to_byte() {
    const UnitTexts t = texts_from_bits(read(BitsTextbox));
    trace_from_bits(toolkit::lend_output, t);
    write(BytesTextbox, t.bytes);
    write(KbsTextbox, t.kb);
    write(BitsTextbox, t.bits);
    toolkit::flush_output();
}

void bytes_to_kb() {
    const UnitTexts t = texts_from_bytes(read(BytesTextbox));
    write(BitsTextbox, t.bits);
    write(KbsTextbox, t.kb);
    write(mbTextbox, t.mb);
    write(gbTextbox, t.gb);
    trace_from_bytes(toolkit::lend_output, t);
    toolkit::flush_output();
}

void kb_to_mb() {
    const UnitTexts t = texts_from_kb(read(KbsTextbox));
    write(BitsTextbox, t.bits);
    write(BytesTextbox, t.bytes);
    write(KbsTextbox, t.kb);
    write(mbTextbox, t.mb);
    write(gbTextbox, t.gb);
    trace_from_kb(toolkit::lend_output, t);
    toolkit::flush_output();
}

void mb_to_gb() {
    const UnitTexts t = texts_from_mb(read(mbTextbox));
    trace_bits_of_mb(toolkit::lend_output, t);
    write(BitsTextbox, t.bits);
    write(BytesTextbox, t.bytes);
    write(KbsTextbox, t.kb);
    write(gbTextbox, t.gb);
    trace_from_mb(toolkit::lend_output, t);
    toolkit::flush_output();
}

void _clear() {
    for (toolkit::Control* field : {BitsTextbox, BytesTextbox, KbsTextbox, mbTextbox, gbTextbox}) {
        toolkit::empty(*field);
    }
}

} // namespace parvix
