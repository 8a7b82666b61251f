#pragma once

// One non-negative 32-bit integer from a spreadsheet cell's text, whatever written form of a whole
// number it has (5, 5.0, 0005, 5E0, 1.5E1), or nothing when the text does not denote a whole number
// in 0..2147483647. Digits only: no floating point, so nothing is ever approximated.
//
//     parseImportInteger(u"50e-1"_s)      // 5
//     parseImportInteger(u"5.5"_s)        // nothing
//
// The text is taken as it is (cell texts come trimmed). Pure; safe in any worker.

#include <QString>
#include <optional>

namespace vexo {

std::optional<int> parseImportInteger(const std::optional<QString> &text);

}  // namespace vexo
