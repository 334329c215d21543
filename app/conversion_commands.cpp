#include "app/conversion_commands.hpp"

#include "convert/size_arithmetic.hpp"
#include "convert/working_storage.hpp"
#include "streams/standard_output.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string_view>

namespace parvix {

namespace {

constexpr SizeField bits{&MainWindow::BitsTextbox, &UnitTexts::bits};
constexpr SizeField bytes{&MainWindow::BytesTextbox, &UnitTexts::bytes};
constexpr SizeField kb{&MainWindow::KbsTextbox, &UnitTexts::kb};
constexpr SizeField mb{&MainWindow::mbTextbox, &UnitTexts::mb};
constexpr SizeField gb{&MainWindow::gbTextbox, &UnitTexts::gb};

constexpr std::size_t every_line = std::numeric_limits<std::size_t>::max();

void write(toolkit::Control& field, std::string_view decimal) {
    toolkit::empty(field);
    toolkit::put_text(field, decimal);
}

} // namespace

// The program has always written these traces and fields in this order: the conversion from
// bits traces first, those from bytes and KB write first, and the one from MB traces its bits
// alone before the writes and the rest after them.
constinit const Conversion bit_to_byte{bits, SourceUnit::bits, every_line, {bytes, kb, bits}};
constinit const Conversion bytes_to_kb{bytes, SourceUnit::bytes, 0, {bits, kb, mb, gb}};
constinit const Conversion kb_to_mb{kb, SourceUnit::kb, 0, {bits, bytes, kb, mb, gb}};
constinit const Conversion mb_to_gb{mb, SourceUnit::mb, 1, {bits, bytes, kb, gb}};

void convert(MainWindow& window, const Conversion& conversion) {
    keep_working_storage(); // from the first conversion on, not from start-up
    const auto kept = std::make_shared<const UnitTexts>(texts_from(
        conversion.rule, parse_field_number(toolkit::text_of(*(window.*conversion.source.field)))));
    const UnitTexts& texts = *kept;
    // The trace is lent, not copied: the writer's queue keeps the texts for as long as it holds
    // them, and the whole trace is handed over when the command ends, also when writing a
    // field throws. Nothing here waits for standard output.
    streams::LentTrace lent(kept);
    const TraceSink out = std::ref(lent);
    const std::span<const TraceLine> lines = trace_lines(conversion.rule);
    const std::size_t before = std::min(conversion.trace_before, lines.size());
    trace(out, lines.first(before), texts);
    for (const SizeField& written : conversion.writes) {
        if (written.field == nullptr) break;
        write(*(window.*written.field), texts.*written.text);
    }
    trace(out, lines.subspan(before), texts);
}

void _clear(MainWindow& window) {
    for (const SizeField& field : {bits, bytes, kb, mb, gb})
        toolkit::empty(*(window.*field.field));
}

} // namespace parvix
