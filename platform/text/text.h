#pragma once

// The string conventions the product relies on, over QString (UTF-16):
// - white space is Unicode White_Space plus the byte-order mark U+FEFF;
// - case mapping is per code point and one to one (simple case mapping), independent of locale,
//   so "ß" stays "ß" and lengths in code points never change;
// - comparison is by UTF-16 code units, without collation;
// - lengths and cut positions count UTF-16 code units; a cut may split a surrogate pair.
// Pure functions, safe from any thread.
//
//     text::trim(u"\u3000 Анна\n"_qs)         // "Анна"
//     text::trimToNull(u" \u00A0"_qs)          // none
//     text::toLowerCase("ПРИВЕТ")             // "привет"
//     text::readInteger(" -0x1F ")            // -31

#include <QString>
#include <optional>

namespace vexo::text {

bool isWhiteSpace(char32_t codePoint);

QString trim(const QString &text);
QString trimLeft(const QString &text);
QString trimRight(const QString &text);
// The trimmed text, or none when there is no text or nothing is left after trimming.
std::optional<QString> trimToNull(const std::optional<QString> &text);

QString toLowerCase(const QString &text);
QString toUpperCase(const QString &text);

// Negative, zero or positive as a sorts before, with or after b by UTF-16 code units.
int compareCodeUnits(const QString &a, const QString &b);

// Code points, counting a surrogate pair as one and a lone surrogate as one.
qsizetype codePointLength(const QString &text);

// The code units from start up to end (the end of the text when absent). Throws RangeError
// unless 0 <= start <= end <= length.
QString substring(const QString &text, qsizetype start, std::optional<qsizetype> end = {});

// The lenient integer reading: white space around, then an optional "+" or "-", then decimal
// digits or "0x"/"0X" and hexadecimal digits; the value must fit in signed 64 bits. Anything else
// (including digits of other scripts) is none.
std::optional<qint64> readInteger(const QString &text);

}  // namespace vexo::text
