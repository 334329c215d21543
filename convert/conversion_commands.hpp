// The commands of the conversion buttons and of "Clear". Each reads its source field, derives
// the other units and writes them into the size fields of the main window, with a trace of
// the conversion on standard output. Text that is no whole number ends the command before
// anything changes: it throws NotAWholeNumber.
#pragma once

namespace parvix {

void bit_to_byte(); // "Bits To Bytes"
void bytes_to_kb(); // "Bytes To KB"
void kb_to_mb();    // "Kb To MB"
void mb_to_gb();    // "Mb To Gb"
void _clear();      // "Clear"

} // namespace parvix
