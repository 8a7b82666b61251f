#include "platform/text/utf8.h"

#include "platform/errors/errors.h"
#include "platform/text/ascii.h"

namespace vexo::text {
namespace {

constexpr char16_t replacement = 0xFFFD;

// Walks the bytes once; on the first ill-formed sequence it either stops with the reason and the
// offset of the byte that revealed it, or writes U+FFFD and resumes at that byte (so a good byte
// that cuts a sequence short is not lost). Without `Build` it only checks, writing nothing.
template <bool Build>
struct Decoder {
    QByteArrayView bytes;
    bool replacing;
    QString out;
    // Each byte yields at most one UTF-16 unit (a four-byte sequence yields two), so the text is
    // written in place into `out` sized to the input and cut to length at the end.
    char16_t *cursor = nullptr;
    const char *error = nullptr;
    qsizetype errorOffset = 0;

    bool fail(const char *reason, qsizetype offset) {
        if (!replacing) {
            error = reason;
            errorOffset = offset;
            return false;
        }
        if constexpr (Build) *cursor++ = replacement;
        return true;
    }

    void run() {
        const qsizetype size = bytes.size();
        char16_t *begin = nullptr;
        if constexpr (Build) {
            out.resize(size);
            begin = cursor = reinterpret_cast<char16_t *>(out.data());
        }
        qsizetype i = bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3)) ? 3 : 0;
        while (i < size) {
            const qsizetype ascii = takeAscii(bytes.data() + i, size - i, cursor);
            i += ascii;
            if constexpr (Build) cursor += ascii;
            if (i >= size) break;
            const quint8 lead = quint8(bytes[i]);
            int more = 0;
            quint8 low = 0x80;  // the allowed range of the second byte
            quint8 high = 0xBF;
            const char *secondError = nullptr;
            char32_t codePoint = 0;
            if (lead >= 0xC2 && lead <= 0xDF) {
                more = 1;
                codePoint = lead & 0x1F;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                more = 2;
                codePoint = lead & 0x0F;
                if (lead == 0xE0) {
                    low = 0xA0;
                    secondError = "Overlong encoding";
                } else if (lead == 0xED) {
                    high = 0x9F;
                    secondError = "Encoded surrogate";
                }
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                more = 3;
                codePoint = lead & 0x07;
                if (lead == 0xF0) {
                    low = 0x90;
                    secondError = "Overlong encoding";
                } else if (lead == 0xF4) {
                    high = 0x8F;
                    secondError = "Out of unicode range";
                }
            } else {
                if (!fail(lead <= 0xBF ? "Unexpected extension byte" : "Invalid UTF-8 byte", i)) return;
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            bool broken = false;
            for (int k = 0; k < more; ++k, ++j) {
                if (j >= size) {
                    if (!fail("Unfinished UTF-8 octet sequence", size)) return;
                    broken = true;
                    break;
                }
                const quint8 next = quint8(bytes[j]);
                if (next < 0x80 || next > 0xBF) {
                    if (!fail("Missing extension byte", j)) return;
                    broken = true;
                    break;
                }
                if (k == 0 && (next < low || next > high)) {
                    if (!fail(secondError, j)) return;
                    broken = true;
                    break;
                }
                codePoint = (codePoint << 6) | (next & 0x3F);
            }
            i = j;
            if (broken) continue;
            if constexpr (Build) {
                if (QChar::requiresSurrogates(codePoint)) {
                    *cursor++ = QChar::highSurrogate(codePoint);
                    *cursor++ = QChar::lowSurrogate(codePoint);
                } else {
                    *cursor++ = char16_t(codePoint);
                }
            }
        }
        if constexpr (Build) out.truncate(cursor - begin);
    }
};

}  // namespace

QString decodeUtf8(QByteArrayView bytes) {
    Decoder<true> decoder{bytes, false, {}};
    decoder.run();
    if (decoder.error) throw FormatError(QString::fromLatin1(decoder.error), decoder.errorOffset);
    return decoder.out;
}

void validateUtf8(QByteArrayView bytes) {
    Decoder<false> decoder{bytes, false, {}};
    decoder.run();
    if (decoder.error) throw FormatError(QString::fromLatin1(decoder.error), decoder.errorOffset);
}

QString decodeUtf8Replacing(QByteArrayView bytes) {
    Decoder<true> decoder{bytes, true, {}};
    decoder.run();
    return decoder.out;
}

QByteArray encodeUtf8(const QString &text) {
    // Qt writes '?' for a lone surrogate; make it U+FFFD first. The copy is shared until written.
    QString repaired = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (unit.isSurrogate()) {
            repaired[i] = QChar(replacement);
        }
    }
    return repaired.toUtf8();
}

}  // namespace vexo::text
