#pragma once

// The DTMF alphabet "0123456789*#ABCD" (letters upper-case only). A tone is one character of it, a
// sequence one or more.
//
//     isDtmfTone("#");        // true
//     isDtmfTone("a");        // false
//     isDtmfSequence("*#5D"); // true

#include <QString>

namespace vexo {

inline constexpr char16_t dtmfAlphabet[] = u"0123456789*#ABCD";

bool isDtmfTone(const QString &text);
bool isDtmfSequence(const QString &text);

}  // namespace vexo
