#include "platform/value/value_codec.h"

#include <QSet>
#include <algorithm>
#include <bit>
#include <limits>

#include "platform/errors/errors.h"
#include "platform/text/utf8.h"

namespace vexo::value {

namespace {

enum Tag : quint8 {
    kNull = 0x00,
    kFalse = 0x01,
    kTrue = 0x02,
    kInt32 = 0x03,
    kInt64 = 0x04,
    kDouble = 0x05,
    kString = 0x06,
    kBytes = 0x07,
    kList = 0x08,
    kMap = 0x09,
};

template <class T>
void appendLittleEndian(QByteArray &out, T value) {
    static_assert(std::is_unsigned_v<T>);
    for (std::size_t i = 0; i < sizeof(T); ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// What a list or map reserves up front. A declared count is only checked against the bytes left,
// and every level of a nest may declare as many as there are: reserving each in full would add up
// to depth x input size x element size before a single element is read. Beyond this, storage grows
// with the elements actually decoded.
constexpr qint64 kMaxReservedElements = 1024;

template <class T>
T readLittleEndian(QByteArrayView bytes) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<T>(static_cast<quint8>(bytes[static_cast<qsizetype>(i)])) << (8 * i);
    }
    return value;
}

}  // namespace

// --- writing ---------------------------------------------------------------------------------

QByteArray encodeValue(const Value &value, int maxDepth) {
    ValueWriter writer(maxDepth);
    writer.write(value);
    return writer.take();
}

void ValueWriter::write(const Value &value) {
    write(value, 1);
}

void ValueWriter::write(const Value &value, int depth) {
    switch (value.kind()) {
        case Value::Kind::null:
            writeByte(kNull);
            return;
        case Value::Kind::boolean:
            writeByte(value.asBool() ? kTrue : kFalse);
            return;
        case Value::Kind::integer: {
            const qint64 number = value.asInt();
            if (number >= std::numeric_limits<qint32>::min() &&
                number <= std::numeric_limits<qint32>::max()) {
                writeByte(kInt32);
                appendLittleEndian(bytes_, static_cast<quint32>(static_cast<qint32>(number)));
            } else {
                writeByte(kInt64);
                appendLittleEndian(bytes_, static_cast<quint64>(number));
            }
            return;
        }
        case Value::Kind::floating:
            writeByte(kDouble);
            appendLittleEndian(bytes_, std::bit_cast<quint64>(value.asDouble()));
            return;
        case Value::Kind::string:
            writeByte(kString);
            writeText(value.asString());
            return;
        case Value::Kind::bytes: {
            const QByteArray &bytes = value.asBytes();
            writeByte(kBytes);
            writeSize(static_cast<quint64>(bytes.size()));
            bytes_.append(bytes);
            return;
        }
        case Value::Kind::list:
        case Value::Kind::map:
            break;
        case Value::Kind::port:
            throw ArgumentError(QStringLiteral("A port cannot be encoded; it only travels between workers."));
    }
    if (depth > maxDepth_) {
        throw ArgumentError(QStringLiteral("The value nests deeper than %1 levels.").arg(maxDepth_));
    }
    if (value.isList()) {
        const auto &elements = value.asList();
        writeByte(kList);
        writeSize(elements.size());
        for (const Value &element : elements) write(element, depth + 1);
    } else {
        const ValueMap &map = value.asMap();
        writeByte(kMap);
        writeSize(static_cast<quint64>(map.size()));
        for (const auto &[key, element] : map) {
            writeText(key);
            write(element, depth + 1);
        }
    }
}

void ValueWriter::writeSize(quint64 size) {
    do {
        quint8 byte = size & 0x7f;
        size >>= 7;
        if (size != 0) byte |= 0x80;
        writeByte(byte);
    } while (size != 0);
}

void ValueWriter::writeText(const QString &text) {
    const QByteArray utf8 = text::encodeUtf8(text);
    writeSize(static_cast<quint64>(utf8.size()));
    bytes_.append(utf8);
}

// --- reading ---------------------------------------------------------------------------------

Value decodeValue(QByteArrayView bytes, DecodeLimits limits) {
    ValueReader reader(bytes, limits);
    Value value = reader.read();
    reader.expectEnd();
    return value;
}

void ValueReader::fail(const QString &message, qint64 offset) const {
    throw FormatError(message, offset);
}

void ValueReader::expectEnd() const {
    if (!atEnd()) fail(QStringLiteral("Unexpected bytes after the end of the message"), offset_);
}

quint8 ValueReader::readByte() {
    if (atEnd()) fail(QStringLiteral("Unexpected end of input"), offset_);
    return static_cast<quint8>(bytes_[offset_++]);
}

QByteArrayView ValueReader::take(qint64 count, qint64 start) {
    if (count > remaining()) {
        fail(QStringLiteral("Unexpected end of input: %1 bytes needed, %2 left").arg(count).arg(remaining()),
             start);
    }
    const QByteArrayView part = bytes_.sliced(offset_, count);
    offset_ += count;
    return part;
}

quint64 ValueReader::readSize() {
    const qint64 start = offset_;
    quint64 size = 0;
    for (int shift = 0;; shift += 7) {
        const quint8 byte = readByte();
        if (shift == 63 && byte > 1) fail(QStringLiteral("Varint does not fit in 64 bits"), start);
        size |= static_cast<quint64>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            if (byte == 0 && shift > 0) fail(QStringLiteral("Varint is not in its shortest form"), start);
            return size;
        }
    }
}

// A count of items that each take at least `minimumBytesEach` bytes cannot exceed what is left; checking
// that first keeps a forged huge count from reserving memory.
qint64 ValueReader::readCount(qint64 minimumBytesEach, const char *what, qint64 start) {
    const quint64 count = readSize();
    if (count > static_cast<quint64>(remaining() / minimumBytesEach)) {
        fail(QStringLiteral("%1 %2 does not fit in the %3 bytes left")
                 .arg(QLatin1String(what))
                 .arg(count)
                 .arg(remaining()),
             start);
    }
    return static_cast<qint64>(count);
}

QString ValueReader::readText(qint64 start) {
    const qint64 length = readCount(1, "Text length", start);
    const qint64 textStart = offset_;
    const QByteArrayView utf8 = take(length, start);
    // Most keys and many values are ASCII, which needs no decoding.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<quint8>(c) < 0x80; })) {
        return QString::fromLatin1(utf8);
    }
    QString text;
    try {
        text = text::decodeUtf8(utf8);
    } catch (const FormatError &error) {
        fail(error.message(), textStart + error.offset().value_or(0));
    }
    // The decoder drops a leading byte-order mark, as text files want; a value keeps every character.
    if (utf8.startsWith(QByteArrayView("\xEF\xBB\xBF", 3))) text.prepend(QChar(0xfeff));
    return text;
}

Value ValueReader::read() {
    return read(1);
}

Value ValueReader::read(int depth) {
    const qint64 start = offset_;
    const quint8 tag = readByte();
    switch (tag) {
        case kNull:
            return Value();
        case kFalse:
            return Value(false);
        case kTrue:
            return Value(true);
        case kInt32:
            return Value(qint64{static_cast<qint32>(readLittleEndian<quint32>(take(4, start)))});
        case kInt64:
            return Value(static_cast<qint64>(readLittleEndian<quint64>(take(8, start))));
        case kDouble:
            return Value(std::bit_cast<double>(readLittleEndian<quint64>(take(8, start))));
        case kString:
            return Value(readText(start));
        case kBytes: {
            const qint64 length = readCount(1, "Byte length", start);
            return Value(take(length, start).toByteArray());
        }
        case kList:
        case kMap:
            break;
        default:
            fail(QStringLiteral("Unknown value tag 0x%1").arg(tag, 2, 16, QLatin1Char('0')), start);
    }
    if (depth > limits_.maxDepth)
        fail(QStringLiteral("Nesting deeper than %1 levels").arg(limits_.maxDepth), start);
    if (tag == kList) {
        const qint64 count = readCount(1, "List count", start);
        std::vector<Value> elements;
        elements.reserve(static_cast<std::size_t>(std::min(count, kMaxReservedElements)));
        for (qint64 i = 0; i < count; ++i) elements.push_back(read(depth + 1));
        return Value::list(std::move(elements));
    }
    // An entry is at least a one-byte key length and a one-byte value.
    const qint64 count = readCount(2, "Map count", start);
    std::vector<std::pair<QString, Value>> entries;
    entries.reserve(static_cast<std::size_t>(std::min(count, kMaxReservedElements)));
    // Small maps are checked for a repeated key by a scan, larger ones through a set.
    constexpr qint64 kScannedKeys = 8;
    QSet<QString> keys;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 keyStart = offset_;
        QString key = readText(keyStart);
        const bool repeated =
            count <= kScannedKeys
                ? std::any_of(entries.begin(), entries.end(), [&](const auto &e) { return e.first == key; })
                : keys.contains(key);
        if (repeated) fail(QStringLiteral("Repeated map key %1").arg(ArgumentError::quoted(key)), keyStart);
        if (count > kScannedKeys) keys.insert(key);
        Value element = read(depth + 1);
        entries.emplace_back(std::move(key), std::move(element));
    }
    return Value(ValueMap(std::move(entries)));
}

}  // namespace vexo::value
