#include "convert/conversion_commands.hpp"

#include "app/main_window.hpp"
#include "convert/conversion_trace.hpp"
#include "convert/size_arithmetic.hpp"
#include "convert/working_storage.hpp"
#include "toolkit/standard_output.hpp"

#include <functional>
#include <initializer_list>
#include <string_view>

namespace parvix {

namespace {

WholeNumber read(const toolkit::Control* field) {
    keep_working_storage(); // from the first conversion on, not from start-up
    return parse_field_number(toolkit::text_of(*field));
}

void write(toolkit::Control* field, std::string_view decimal) {
    toolkit::empty(*field);
    toolkit::put_text(*field, decimal);
}

} // namespace

void bit_to_byte() {
    const UnitTexts t = texts_from_bits(read(BitsTextbox));
    const toolkit::LentOutput lent; // flushes before the texts go, whatever is thrown
    trace_from_bits(std::cref(lent), t);
    write(BytesTextbox, t.bytes);
    write(KbsTextbox, t.kb);
    write(BitsTextbox, t.bits);
}

void bytes_to_kb() {
    const UnitTexts t = texts_from_bytes(read(BytesTextbox));
    const toolkit::LentOutput lent; // flushes before the texts go, whatever is thrown
    write(BitsTextbox, t.bits);
    write(KbsTextbox, t.kb);
    write(mbTextbox, t.mb);
    write(gbTextbox, t.gb);
    trace_from_bytes(std::cref(lent), t);
}

void kb_to_mb() {
    const UnitTexts t = texts_from_kb(read(KbsTextbox));
    const toolkit::LentOutput lent; // flushes before the texts go, whatever is thrown
    write(BitsTextbox, t.bits);
    write(BytesTextbox, t.bytes);
    write(KbsTextbox, t.kb);
    write(mbTextbox, t.mb);
    write(gbTextbox, t.gb);
    trace_from_kb(std::cref(lent), t);
}

void mb_to_gb() {
    const UnitTexts t = texts_from_mb(read(mbTextbox));
    const toolkit::LentOutput lent; // flushes before the texts go, whatever is thrown
    trace_bits_of_mb(std::cref(lent), t);
    write(BitsTextbox, t.bits);
    write(BytesTextbox, t.bytes);
    write(KbsTextbox, t.kb);
    write(gbTextbox, t.gb);
    trace_from_mb(std::cref(lent), t);
}

void _clear() {
    for (toolkit::Control* field : {BitsTextbox, BytesTextbox, KbsTextbox, mbTextbox, gbTextbox}) {
        toolkit::empty(*field);
    }
}

} // namespace parvix
