#pragma once

// UTF-8 to and from text. Strict decoding throws FormatError naming the first bad byte;
// replacing decoding turns each maximal ill-formed subsequence into one U+FFFD (as web browsers
// do). A byte-order mark at the very start is dropped; one further on is kept as U+FEFF.
// Pure functions, safe from any thread.
//
//     text::decodeUtf8("\xC3\xA9")             // "é"
//     text::decodeUtf8("\xC3(")                // FormatError "Missing extension byte" at offset 1
//     text::decodeUtf8Replacing("a\xFF")       // "a\uFFFD"
//     text::validateUtf8(head)                 // throws as decodeUtf8 would; builds nothing

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vexo::text {

// Messages: "Invalid UTF-8 byte", "Unexpected extension byte", "Missing extension byte",
// "Overlong encoding", "Encoded surrogate", "Out of unicode range", "Unfinished UTF-8 octet sequence".
QString decodeUtf8(QByteArrayView bytes);
// Throws what decodeUtf8 would throw, without building the text.
void validateUtf8(QByteArrayView bytes);
QString decodeUtf8Replacing(QByteArrayView bytes);

// A lone surrogate is written as U+FFFD (EF BF BD).
QByteArray encodeUtf8(const QString &text);

}  // namespace vexo::text
