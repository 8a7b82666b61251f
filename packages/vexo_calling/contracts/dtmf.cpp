#include "vexo_calling/contracts/dtmf.h"

#include <algorithm>

namespace vexo {
namespace {

bool inAlphabet(QChar c) {
    return std::char_traits<char16_t>::find(dtmfAlphabet, 16, c.unicode()) != nullptr;
}

}  // namespace

bool isDtmfTone(const QString &text) {
    return text.size() == 1 && inAlphabet(text.front());
}

bool isDtmfSequence(const QString &text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), inAlphabet);
}

}  // namespace vexo
