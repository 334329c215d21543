// The main window's size fields, each with its caption and the button that converts from it,
// and the commands of those buttons and of "Clear". A conversion reads its source field,
// derives the other units and writes them into the size fields, with a trace of the
// conversion on standard output. Text that is no whole number ends the command before
// anything changes: it throws NotAWholeNumber.
#pragma once

#include "app/main_window.hpp"
#include "convert/conversion_trace.hpp"

#include <span>
#include <string>
#include <string_view>

namespace parvix {

// The button under the fields that converts from one of them.
struct ConversionButton {
    MainWindowControl control;
    std::string_view text;
    parvix::toolkit::Colour face;
    int x, y;
};

// A size field of the main window: everything about it said once. What it shows comes from
// the conversion table's field of the same unit.
struct SizeField {
    std::string UnitTexts::*text;
    std::string_view caption; // above the field, and its name for screen readers
    MainWindowControl label;
    int label_y;
    MainWindowControl field;
    int field_y;
    const ConversionRule* conversion = nullptr; // the conversion from this field, if any
    ConversionButton button = {};               // its button, when it has a conversion
};

// The five size fields, top to bottom.
std::span<const SizeField> size_fields();

// Runs the conversion from the size field on the window's fields.
void convert(MainWindow& window, const SizeField& source);

// "Clear": empties the five size fields.
void _clear(MainWindow& window);

} // namespace parvix
