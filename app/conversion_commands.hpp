// The commands of the conversion buttons and of "Clear". A conversion reads its source field,
// derives the other units and writes them into the size fields of the main window, with a
// trace of the conversion on standard output. Text that is no whole number ends the command
// before anything changes: it throws NotAWholeNumber.
#pragma once

#include "app/main_window.hpp"
#include "convert/conversion_trace.hpp"

#include <array>
#include <cstddef>
#include <string>

namespace parvix {

// A size field of the main window and the value of a conversion that it shows.
struct SizeField {
    MainWindowControl field = nullptr;
    std::string UnitTexts::*text = nullptr;
};

// One conversion button's command.
struct Conversion {
    SizeField source;                // the field read, the one a failure is about
    SourceUnit rule;                 // the source's unit: how the others follow, and the trace
    std::size_t trace_before;        // how many of the trace's lines go out before the writes;
                                     // the rest follow them
    std::array<SizeField, 5> writes; // the fields written, in order; the rest are empty
};

extern const Conversion bit_to_byte; // "Bits To Bytes"
extern const Conversion bytes_to_kb; // "Bytes To KB"
extern const Conversion kb_to_mb;    // "Kb To MB"
extern const Conversion mb_to_gb;    // "Mb To Gb"

// Runs the conversion on the window's fields.
void convert(MainWindow& window, const Conversion& conversion);

// "Clear": empties the five size fields.
void _clear(MainWindow& window);

} // namespace parvix
