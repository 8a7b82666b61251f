#pragma once

// How GoogleTest shows Qt values in failure messages: a QString as its text in double quotes
// (otherwise it would be a dump of the object's bytes). Include it in a test that compares QStrings:
//
//     #include "testing/support/qt_printers.h"
//     EXPECT_EQ(trim(" a "), "a");  // on failure: Which is: "a "

#include <QString>
#include <ostream>

// In the global namespace, beside QString, so that GoogleTest finds it by argument-dependent lookup.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}
