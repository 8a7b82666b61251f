#pragma once

// The standard binary encoding of a Value, used by the engine's channels. Decoding is meant for
// untrusted bytes: any malformed input throws vexo::FormatError naming the byte offset of the fault,
// never reads past the end, and allocates no more than a small multiple of the input size (every
// declared count or length is checked against the bytes left, and lists and maps grow with what is
// decoded rather than reserving what they declare).
// Nesting is bounded (64 levels by default) on both sides, so neither recursion can overflow the stack.
// Pure functions: safe on any thread.
//
//     QByteArray bytes = encodeValue(Value::map({{"requestId", 7}}));
//     Value back = decodeValue(bytes);              // == the map
//     decodeValue(bytes.left(3));                   // FormatError "... (at offset 3)"
//
// Format. A value is one tag byte followed by its payload; numbers are little-endian, counts and
// lengths are unsigned LEB128 varints in their shortest form (at most 10 bytes).
//
//     0x00 null
//     0x01 false
//     0x02 true
//     0x03 int32    4 bytes, two's complement: every integer that fits in 32 bits
//     0x04 int64    8 bytes, two's complement: every other integer (decoding accepts any)
//     0x05 double   8 bytes, IEEE 754 binary64
//     0x06 string   varint byte length, then that many bytes of UTF-8 (checked)
//     0x07 bytes    varint length, then the bytes
//     0x08 list     varint element count, then the elements
//     0x09 map      varint entry count, then per entry: key (varint byte length and UTF-8, no tag),
//                   then the value; keys are unique, entries keep their order
//
// Ports have no encoding: they only cross between workers, as values. A string's unpaired UTF-16
// surrogates are written as U+FFFD, the way UTF-8 encoders everywhere do.

#include <QByteArray>
#include <QByteArrayView>

#include "platform/value/value.h"

namespace vexo::value {

inline constexpr int kDefaultMaxDepth = 64;

struct DecodeLimits {
    // How many lists and maps may enclose one another.
    int maxDepth = kDefaultMaxDepth;
};

// ArgumentError for a port or for more than maxDepth lists and maps inside one another.
QByteArray encodeValue(const Value &value, int maxDepth = kDefaultMaxDepth);
// The bytes must hold exactly one value.
Value decodeValue(QByteArrayView bytes, DecodeLimits limits = {});

// Appends encoded values (and raw bytes, for envelopes) to one buffer.
class ValueWriter {
public:
    explicit ValueWriter(int maxDepth = kDefaultMaxDepth) : maxDepth_(maxDepth) {}

    void writeByte(quint8 byte) { bytes_.append(static_cast<char>(byte)); }
    void write(const Value &value);
    QByteArray take() { return std::move(bytes_); }

private:
    void write(const Value &value, int depth);
    void writeSize(quint64 size);
    void writeText(const QString &text);

    QByteArray bytes_;
    int maxDepth_;
};

// Reads encoded values (and raw bytes) one after another from a buffer it does not own.
class ValueReader {
public:
    explicit ValueReader(QByteArrayView bytes, DecodeLimits limits = {}) : bytes_(bytes), limits_(limits) {}

    quint8 readByte();
    Value read();
    bool atEnd() const { return offset_ == bytes_.size(); }
    qint64 offset() const { return offset_; }
    // FormatError "Unexpected bytes after the end of the message" unless everything was read.
    void expectEnd() const;

    [[noreturn]] void fail(const QString &message, qint64 offset) const;

private:
    Value read(int depth);
    quint64 readSize();
    QString readText(qint64 start);
    QByteArrayView take(qint64 count, qint64 start);
    qint64 remaining() const { return bytes_.size() - offset_; }
    qint64 readCount(qint64 minimumBytesEach, const char *what, qint64 start);

    QByteArrayView bytes_;
    DecodeLimits limits_;
    qint64 offset_ = 0;
};

}  // namespace vexo::value
