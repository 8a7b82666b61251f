#include "client_supervisor/files/utf8_stream_decoder.h"

namespace vexo {
namespace {

void append(QString &out, char32_t code) {
    if (code < 0x10000) {
        out.append(QChar(char16_t(code)));
    } else {
        out.append(QChar::highSurrogate(code));
        out.append(QChar::lowSurrogate(code));
    }
}

}  // namespace

bool Utf8StreamDecoder::decode(QByteArrayView chunk, QString &out) {
    if (failed_) return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(chunk.data());
    const qsizetype size = chunk.size();
    qsizetype i = 0;
    while (i < size) {
        if (missing_ == 0) {
            // Runs of ASCII, the bulk of every spreadsheet part, go through in one append.
            qsizetype run = i;
            while (run < size && bytes[run] < 0x80) ++run;
            if (run > i) {
                out.append(QLatin1StringView(reinterpret_cast<const char *>(bytes + i), run - i));
                started_ = true;
                i = run;
                continue;
            }
            const unsigned char lead = bytes[i++];
            if (lead >= 0xC2 && lead <= 0xDF) {
                pending_ = lead & 0x1F, missing_ = 1, lowest_ = 0x80, length_ = 2;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                pending_ = lead & 0x0F, missing_ = 2, lowest_ = 0x800, length_ = 3;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                pending_ = lead & 0x07, missing_ = 3, lowest_ = 0x10000, length_ = 4;
            } else {
                failed_ = true;  // an extension byte without a lead, C0, C1 or F5..FF
                return false;
            }
            continue;
        }
        const unsigned char next = bytes[i++];
        if ((next & 0xC0) != 0x80) {
            failed_ = true;
            return false;
        }
        pending_ = pending_ << 6 | (next & 0x3F);
        if (--missing_ > 0) continue;
        if (pending_ < lowest_ || pending_ > 0x10FFFF || (pending_ >= 0xD800 && pending_ <= 0xDFFF)) {
            failed_ = true;
            return false;
        }
        if (!(started_ == false && pending_ == 0xFEFF && length_ == 3)) append(out, pending_);
        started_ = true;
    }
    return true;
}

bool Utf8StreamDecoder::finish() {
    if (missing_ > 0) failed_ = true;
    return !failed_;
}

}  // namespace vexo
