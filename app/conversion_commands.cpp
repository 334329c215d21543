#include "app/conversion_commands.hpp"

#include "convert/size_arithmetic.hpp"
#include "platform/working_storage.hpp"
#include "streams/standard_output.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace parvix {

namespace {

using parvix::toolkit::colour;
using W = MainWindow;
using T = UnitTexts;

const ConversionRule* from(SourceUnit source) {
    return &conversion_rule(source);
}

const std::array<SizeField, 5> fields = {{
    {&T::bits,
     "Bits",
     &W::BitsLabel,
     10,
     &W::BitsTextbox,
     36,
     from(SourceUnit::bits),
     {&W::bitstobytes_button, "Bits To Bytes", colour("#FFF633"), 43, 305}},
    {&T::bytes,
     "Bytes",
     &W::BytesLabel,
     70,
     &W::BytesTextbox,
     96,
     from(SourceUnit::bytes),
     {&W::bytestokb_button, "Bytes To KB", colour("#ff0000"), 46, 334}},
    {&T::kb,
     "KB's",
     &W::KbsLabel,
     130,
     &W::KbsTextbox,
     156,
     from(SourceUnit::kb),
     {&W::kbtomb_button, "Kb To MB", colour("#57d61c"), 51, 363}},
    {&T::mb,
     "MB's",
     &W::mbLabel,
     190,
     &W::mbTextbox,
     215,
     from(SourceUnit::mb),
     {&W::mbtogb_button, "Mb To Gb", colour("#9900cc"), 50, 393}},
    {&T::gb, "GB's", &W::gbLabel, 250, &W::gbTextbox, 270},
}};

parvix::toolkit::Control& field_showing(MainWindow& window, std::string UnitTexts::*text) {
    for (const SizeField& field : fields) {
        if (field.text == text) return *(window.*field.field);
    }
    throw std::invalid_argument("no field shows this value");
}

// The field shows the text that the trace holds too, shared: neither copies it, and the text
// it showed before goes as this one comes. The texts are the program's own digits: plain ASCII.
void write(parvix::toolkit::Control& field, std::shared_ptr<const std::string> decimal) {
    parvix::toolkit::lend_text(field, std::move(decimal), parvix::toolkit::Characters::ascii);
}

} // namespace

std::span<const SizeField> size_fields() {
    return fields;
}

void convert(MainWindow& window, const SizeField& source) {
    keep_working_storage(); // from the first conversion on, not from start-up
    const ConversionRule& rule = *source.conversion;
    // The source field's text is read where it lies, not copied; every text is made before any
    // field changes.
    auto made = std::make_shared<UnitTexts>();
    parvix::toolkit::read_text(*(window.*source.field),
                               [&](std::string_view value) { *made = field_texts(rule, value); });
    const std::shared_ptr<const UnitTexts> kept = std::move(made);
    const UnitTexts& texts = *kept;
    // The texts are lent, not copied, to the trace and to the fields: the writer's queue and
    // each field keep them for as long as they hold them. The whole trace is handed over when
    // the command ends, also when writing a field throws. Nothing here waits for standard output.
    parvix::streams::LentTrace lent(kept);
    const TraceSink out = std::ref(lent);
    const std::size_t before = std::min(rule.trace_before, rule.trace.size());
    trace(out, rule.trace.first(before), texts);
    for (std::string UnitTexts::*written : rule.writes) {
        if (written == nullptr) break;
        write(field_showing(window, written),
              std::shared_ptr<const std::string>(kept, &(texts.*written)));
    }
    trace(out, rule.trace.subspan(before), texts);
}

void _clear(MainWindow& window) {
    for (const SizeField& field : fields)
        parvix::toolkit::empty(*(window.*field.field));
}

} // namespace parvix
