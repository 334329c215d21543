// The main window's conversion button for each source field.
#pragma once

#include "tests/gui/scenario.hpp"
#include "tests/robustness/expected_conversion.hpp"

// A value outside the enumeration reaches the null return, and the tests dereference the result
// unchecked. A new Source therefore needs its case here; without a default label, compilers can
// warn when it is missing.
inline parvix::toolkit::Control* button_for(expected::Source source) {
    switch (source) {
    case expected::Source::bits:
        return scenario::main_window().bitstobytes_button;
    case expected::Source::bytes:
        return scenario::main_window().bytestokb_button;
    case expected::Source::kb:
        return scenario::main_window().kbtomb_button;
    case expected::Source::mb:
        return scenario::main_window().mbtogb_button;
    }
    return nullptr;
}
