#pragma once

// Strict UTF-8 decoding of a part that arrives in chunks: a sequence cut by a chunk boundary is
// completed by the next chunk, and overlong forms, encoded surrogates, code points past U+10FFFF and
// a sequence left unfinished at the end are errors. A byte-order mark at the very start is dropped.
//
//     Utf8StreamDecoder decoder;
//     QString text;
//     if (!decoder.decode(chunk, text)) ...   // false from the first bad byte on; text holds what came
//     before if (!decoder.finish()) ...              // a sequence cut at the end

#include <QByteArrayView>
#include <QString>

namespace vexo {

class Utf8StreamDecoder {
public:
    // Appends the chunk's text to `out`; false once the input is known to be malformed.
    bool decode(QByteArrayView chunk, QString &out);
    bool finish();
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
    bool started_ = false;
    char32_t pending_ = 0;  // the code point so far of a cut sequence
    int missing_ = 0;       // its extension bytes still to come
    char32_t lowest_ = 0;   // the least code point of its length, to refuse overlong forms
    int length_ = 0;        // its whole length, for the byte-order mark
};

}  // namespace vexo
