#include "client_supervisor/files/utf8_stream_decoder.h"

#include "platform/text/ascii.h"

namespace vexo {

bool Utf8StreamDecoder::decode(QByteArrayView chunk, QString &out) {
    if (failed_) return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(chunk.data());
    const qsizetype size = chunk.size();
    if (size == 0) return true;
    // A byte gives at most one UTF-16 unit, and the sequence that the chunk before cut gives at
    // most two for its last byte: room for all of it at once, and the rest cut off at the end.
    const qsizetype base = out.size();
    out.resize(base + size + 1);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *written = begin + base;
    const auto put = [&](char32_t code) {
        if (code < 0x10000) {
            *written++ = char16_t(code);
        } else {
            *written++ = QChar::highSurrogate(code);
            *written++ = QChar::lowSurrogate(code);
        }
    };
    const auto stop = [&](bool failed) {
        out.resize(written - begin);
        if (failed) failed_ = true;
        return !failed;
    };
    qsizetype i = 0;
    while (i < size) {
        if (missing_ == 0) {
            // Runs of ASCII, the bulk of every spreadsheet part, in one step.
            const qsizetype ascii = text::takeAscii(chunk.data() + i, size - i, written);
            if (ascii > 0) {
                written += ascii;
                i += ascii;
                started_ = true;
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
                return stop(true);  // an extension byte without a lead, C0, C1 or F5..FF
            }
            continue;
        }
        const unsigned char next = bytes[i++];
        if ((next & 0xC0) != 0x80) return stop(true);
        pending_ = pending_ << 6 | (next & 0x3F);
        if (--missing_ > 0) continue;
        if (pending_ < lowest_ || pending_ > 0x10FFFF || (pending_ >= 0xD800 && pending_ <= 0xDFFF))
            return stop(true);
        if (!(started_ == false && pending_ == 0xFEFF && length_ == 3)) put(pending_);
        started_ = true;
    }
    return stop(false);
}

bool Utf8StreamDecoder::finish() {
    if (missing_ > 0) failed_ = true;
    return !failed_;
}

}  // namespace vexo
