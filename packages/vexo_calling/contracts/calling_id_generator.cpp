#include "vexo_calling/contracts/calling_id_generator.h"

namespace vexo {

QString secureRandomHex(int byteCount, QRandomGenerator &random) {
    static constexpr char digits[] = "0123456789abcdef";
    QString text;
    text.reserve(byteCount * 2);
    for (int i = 0; i < byteCount; ++i) {
        const auto byte = random.bounded(256u);
        text += QLatin1Char(digits[byte >> 4]);
        text += QLatin1Char(digits[byte & 0xF]);
    }
    return text;
}

}  // namespace vexo
