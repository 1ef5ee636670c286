#pragma once

// The one reading of a number typed into a field, for every number field of the editor and of the
// plug-ins it ships, so that a text is a number in all of them or in none. The text is UTF-8, as
// a Qt field's text becomes with toStdString.
#include <string_view>

#include "platform/export.h"

// The number the whole text gives: false, value untouched, unless the text is one decimal number
// with spaces around it allowed (ASCII white space and the Unicode spaces, the no-break spaces
// among them) and one leading sign ("+", "-" or the typographic minus U+2212). "", "-", "abc",
// "0,5", "2.5x", "0x10" and "+-3" give none. Every value the fields edit is kept in a float, so a
// number a float cannot hold gives none either: beyond its range ("1e39", "inf", "nan"), or
// other than 0 yet too small to be anything but 0 in it ("1e-50").
ZN_API bool ZnReadNumber(std::string_view text, double *value);
