#include "client_supervisor/files/archive/zip_archive.h"

#include <bzlib.h>
#include <zlib.h>

#include <array>
#include <limits>

#include "client_supervisor/files/archive/zip_exception.h"
#include "platform/errors/errors.h"
#include "platform/text/utf8.h"

namespace vexo {
namespace {

constexpr quint32 localHeaderSignature = 0x04034b50;
constexpr quint32 centralHeaderSignature = 0x02014b50;
constexpr quint32 endRecordSignature = 0x06054b50;
constexpr quint32 zip64EndRecordSignature = 0x06064b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr qint64 endRecordBytes = 22;
constexpr qint64 centralHeaderBytes = 46;
constexpr qint64 localHeaderBytes = 30;

constexpr std::array<char16_t, 128> codePage437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Little-endian reads at offsets that the caller has checked against the input.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}
    qint64 size() const { return bytes_.size(); }
    bool fits(qint64 offset, qint64 length) const {
        return offset >= 0 && length >= 0 && offset <= size() && length <= size() - offset;
    }
    quint16 u16(qint64 at) const { return quint16(byte(at) | byte(at + 1) << 8); }
    quint32 u32(qint64 at) const { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; }
    quint64 u64(qint64 at) const { return quint64(u32(at)) | quint64(u32(at + 4)) << 32; }
    QByteArrayView slice(qint64 at, qint64 length) const { return bytes_.sliced(at, length); }

private:
    quint32 byte(qint64 at) const { return static_cast<unsigned char>(bytes_[at]); }
    QByteArrayView bytes_;
};

qint64 checkedOffset(quint64 value, const Reader &reader, const char *what) {
    if (value > quint64(reader.size()))
        throw malformedZip(QStringLiteral("%1 вне архива").arg(QLatin1String(what)));
    return qint64(value);
}

QString entryName(QByteArrayView raw, quint16 flags) {
    if (flags & 0x0800) {
        try {
            return text::decodeUtf8(raw);
        } catch (const FormatError &) {
            throw malformedZip(QStringLiteral("имя записи не в UTF-8"));
        }
    }
    QString name;
    name.reserve(raw.size());
    for (const char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        name.append(b < 0x80 ? QChar(b) : QChar(codePage437High[b - 0x80]));
    }
    return name;
}

struct EndRecord {
    quint64 entries = 0;
    quint64 directoryBytes = 0;
    quint64 directoryOffset = 0;
    qint64 position = 0;
};

EndRecord findEndRecord(const Reader &reader) {
    if (reader.size() < endRecordBytes) throw malformedZip(QStringLiteral("нет записи конца каталога"));
    const qint64 lowest = std::max<qint64>(0, reader.size() - endRecordBytes - 65535);
    for (qint64 at = reader.size() - endRecordBytes; at >= lowest; --at) {
        if (reader.u32(at) != endRecordSignature) continue;
        EndRecord record;
        record.position = at;
        record.entries = reader.u16(at + 10);
        record.directoryBytes = reader.u32(at + 12);
        record.directoryOffset = reader.u32(at + 16);
        const qint64 locator = at - 20;
        if (locator >= 0 && reader.u32(locator) == zip64LocatorSignature) {
            const qint64 zip64 = checkedOffset(reader.u64(locator + 8), reader, "запись ZIP64");
            if (!reader.fits(zip64, 56) || reader.u32(zip64) != zip64EndRecordSignature) {
                throw malformedZip(QStringLiteral("нет записи ZIP64 конца каталога"));
            }
            record.entries = reader.u64(zip64 + 32);
            record.directoryBytes = reader.u64(zip64 + 40);
            record.directoryOffset = reader.u64(zip64 + 48);
        }
        return record;
    }
    throw malformedZip(QStringLiteral("нет записи конца каталога"));
}

// The ZIP64 extended information of a central header: the fields whose 32-bit value is all ones,
// in the order uncompressed size, compressed size, local header offset.
void applyZip64Extra(const Reader &reader, qint64 extra, qint64 extraBytes, ZipEntry &entry,
                     quint64 &localOffset) {
    const bool wantsUncompressed = entry.uncompressedSize == 0xFFFFFFFFu;
    const bool wantsCompressed = entry.compressedSize == 0xFFFFFFFFu;
    const bool wantsOffset = localOffset == 0xFFFFFFFFu;
    if (!wantsUncompressed && !wantsCompressed && !wantsOffset) return;
    for (qint64 at = extra; at + 4 <= extra + extraBytes;) {
        const quint16 id = reader.u16(at);
        const qint64 length = reader.u16(at + 2);
        if (at + 4 + length > extra + extraBytes) break;
        if (id == 0x0001) {
            qint64 field = at + 4;
            auto next = [&](quint64 &target) {
                if (field + 8 > at + 4 + length) throw malformedZip(QStringLiteral("неполная запись ZIP64"));
                target = reader.u64(field);
                field += 8;
            };
            if (wantsUncompressed) next(entry.uncompressedSize);
            if (wantsCompressed) next(entry.compressedSize);
            if (wantsOffset) next(localOffset);
            return;
        }
        at += 4 + length;
    }
    throw malformedZip(QStringLiteral("нет записи ZIP64 для размеров"));
}

void decodeStored(QByteArrayView data, BoundedOutput &output) {
    for (qint64 at = 0; at < data.size(); at += zipChunkBytes) {
        output.write(data.sliced(at, std::min<qint64>(zipChunkBytes, data.size() - at)));
    }
}

void decodeDeflated(QByteArrayView data, BoundedOutput &output) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) throw malformedZip(QStringLiteral("zlib не запускается"));
    struct End {
        z_stream *stream;
        ~End() { inflateEnd(stream); }
    } end{&stream};
    std::array<unsigned char, zipChunkBytes> chunk;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    for (;;) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        const uInt before = stream.avail_in;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(chunk.size()) - qsizetype(stream.avail_out);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            throw malformedZip(QStringLiteral("повреждённые данные deflate"));
        }
        output.write(QByteArrayView(reinterpret_cast<const char *>(chunk.data()), produced));
        if (status == Z_STREAM_END) return;
        if (produced == 0 && stream.avail_in == 0)
            throw malformedZip(QStringLiteral("данные deflate оборваны"));
        if (produced == 0 && stream.avail_in == before)
            throw malformedZip(QStringLiteral("повреждённые данные deflate"));
    }
}

void decodeBzip2(QByteArrayView data, BoundedOutput &output) {
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        throw malformedZip(QStringLiteral("bzip2 не запускается"));
    struct End {
        bz_stream *stream;
        ~End() { BZ2_bzDecompressEnd(stream); }
    } end{&stream};
    std::array<char, zipChunkBytes> chunk;
    stream.next_in = const_cast<char *>(data.data());
    stream.avail_in = static_cast<unsigned>(data.size());
    for (;;) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<unsigned>(chunk.size());
        const unsigned before = stream.avail_in;
        const int status = BZ2_bzDecompress(&stream);
        const qsizetype produced = qsizetype(chunk.size()) - qsizetype(stream.avail_out);
        if (status != BZ_OK && status != BZ_STREAM_END)
            throw malformedZip(QStringLiteral("повреждённые данные bzip2"));
        output.write(QByteArrayView(chunk.data(), produced));
        if (status == BZ_STREAM_END) return;
        if (produced == 0 && stream.avail_in == 0)
            throw malformedZip(QStringLiteral("данные bzip2 оборваны"));
        if (produced == 0 && stream.avail_in == before)
            throw malformedZip(QStringLiteral("повреждённые данные bzip2"));
    }
}

}  // namespace

ZipArchive ZipArchive::read(QByteArrayView bytes) {
    const Reader reader(bytes);
    const EndRecord end = findEndRecord(reader);
    const qint64 directory = checkedOffset(end.directoryOffset, reader, "каталог");
    const qint64 directoryBytes = checkedOffset(end.directoryBytes, reader, "каталог");
    if (!reader.fits(directory, directoryBytes)) throw malformedZip(QStringLiteral("каталог вне архива"));
    // Every header takes at least 46 bytes, so the count is checked before anything is allocated.
    if (end.entries > quint64(directoryBytes / centralHeaderBytes)) {
        throw malformedZip(QStringLiteral("каталог короче числа записей"));
    }
    ZipArchive archive;
    archive.bytes_ = bytes;
    archive.entries_.reserve(end.entries);
    qint64 at = directory;
    const qint64 directoryEnd = directory + directoryBytes;
    for (quint64 i = 0; i < end.entries; ++i) {
        if (at + centralHeaderBytes > directoryEnd || reader.u32(at) != centralHeaderSignature) {
            throw malformedZip(QStringLiteral("повреждён центральный каталог"));
        }
        ZipEntry entry;
        entry.flags = reader.u16(at + 8);
        entry.method = reader.u16(at + 10);
        entry.crc32 = reader.u32(at + 16);
        entry.compressedSize = reader.u32(at + 20);
        entry.uncompressedSize = reader.u32(at + 24);
        const qint64 nameBytes = reader.u16(at + 28);
        const qint64 extraBytes = reader.u16(at + 30);
        const qint64 commentBytes = reader.u16(at + 32);
        entry.externalAttributes = reader.u32(at + 38);
        quint64 localOffset = reader.u32(at + 42);
        const qint64 next = at + centralHeaderBytes + nameBytes + extraBytes + commentBytes;
        if (next > directoryEnd) throw malformedZip(QStringLiteral("повреждён центральный каталог"));
        entry.name = entryName(reader.slice(at + centralHeaderBytes, nameBytes), entry.flags);
        applyZip64Extra(reader, at + centralHeaderBytes + nameBytes, extraBytes, entry, localOffset);
        if (localOffset <= quint64(reader.size()) && reader.fits(qint64(localOffset), localHeaderBytes) &&
            reader.u32(qint64(localOffset)) == localHeaderSignature) {
            const qint64 local = qint64(localOffset);
            entry.dataOffset = local + localHeaderBytes + reader.u16(local + 26) + reader.u16(local + 28);
        }
        archive.entries_.push_back(std::move(entry));
        at = next;
    }
    return archive;
}

void ZipArchive::decode(const ZipEntry &entry, BoundedOutput &output) const {
    if (!entry.dataOffset) throw zipFailure(ZipFailure::entryMissing);
    if (entry.isEncrypted()) throw zipFailure(ZipFailure::encrypted);
    const Reader reader(bytes_);
    if (entry.compressedSize > quint64(reader.size()) ||
        !reader.fits(*entry.dataOffset, qint64(entry.compressedSize))) {
        throw malformedZip(QStringLiteral("данные записи вне архива"));
    }
    const QByteArrayView data = reader.slice(*entry.dataOffset, qint64(entry.compressedSize));
    switch (entry.method) {
        case zipStored:
            decodeStored(data, output);
            return;
        case zipDeflated:
            decodeDeflated(data, output);
            return;
        case zipBzip2:
            decodeBzip2(data, output);
            return;
        default:
            throw zipFailure(ZipFailure::unsupportedMethod);
    }
}

quint32 zipCrc32(QByteArrayView bytes) {
    uLong crc = ::crc32(0, nullptr, 0);
    for (qint64 at = 0; at < bytes.size(); at += zipChunkBytes) {
        const qint64 n = std::min<qint64>(zipChunkBytes, bytes.size() - at);
        crc = ::crc32(crc, reinterpret_cast<const Bytef *>(bytes.data() + at), static_cast<uInt>(n));
    }
    return static_cast<quint32>(crc);
}

}  // namespace vexo
