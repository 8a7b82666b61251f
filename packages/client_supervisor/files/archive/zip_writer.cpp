#include "client_supervisor/files/archive/zip_writer.h"

#include <zlib.h>

#include <limits>

#include "client_supervisor/files/archive/zip_archive.h"
#include "platform/errors/errors.h"

namespace vexo {
namespace {

constexpr quint16 versionNeeded = 20;                 // 2.0: deflate
constexpr quint16 dosTime = 0;                        // 00:00:00
constexpr quint16 dosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01

void u16(QByteArray &out, quint32 value) {
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void u32(QByteArray &out, quint32 value) {
    u16(out, value & 0xFFFF);
    u16(out, value >> 16);
}

quint32 checkedSize(qint64 value) {
    if (value < 0 || value > qint64(std::numeric_limits<quint32>::max()) - 1) {
        throw RangeError(QStringLiteral("ZIP package exceeds 4 GiB"));
    }
    return quint32(value);
}

void checkName(const QByteArray &name) {
    bool ascii = !name.isEmpty();
    for (const char c : name) ascii = ascii && uchar(c) >= 0x20 && uchar(c) < 0x7F;
    if (!ascii) {
        throw ArgumentError(QStringLiteral("Must be printable ASCII."), QStringLiteral("name"),
                            QString::fromLatin1(name));
    }
}

}  // namespace

QByteArray deflateRaw(const QByteArray &data) {
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw StateError(QStringLiteral("deflateInit2 failed"));
    }
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const auto written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw StateError(QStringLiteral("deflate failed"));
    out.resize(written);
    return out;
}

QByteArray writeZipArchive(const std::vector<ZipWriterEntry> &entries) {
    if (entries.size() > 0xFFFF) throw RangeError(QStringLiteral("ZIP package holds too many entries"));
    QByteArray out;
    QByteArray directory;
    for (const ZipWriterEntry &entry : entries) {
        checkName(entry.name);
        const QByteArray packed = deflateRaw(entry.data);
        const quint32 crc = zipCrc32(entry.data);
        const quint32 offset = checkedSize(out.size());
        const quint32 packedSize = checkedSize(packed.size());
        const quint32 size = checkedSize(entry.data.size());

        u32(out, 0x04034b50);
        u16(out, versionNeeded);
        u16(out, 0);  // flags
        u16(out, zipDeflated);
        u16(out, dosTime);
        u16(out, dosDate);
        u32(out, crc);
        u32(out, packedSize);
        u32(out, size);
        u16(out, quint32(entry.name.size()));
        u16(out, 0);
        out.append(entry.name);
        out.append(packed);

        u32(directory, 0x02014b50);
        u16(directory, versionNeeded);  // made by: MS-DOS, 2.0
        u16(directory, versionNeeded);
        u16(directory, 0);
        u16(directory, zipDeflated);
        u16(directory, dosTime);
        u16(directory, dosDate);
        u32(directory, crc);
        u32(directory, packedSize);
        u32(directory, size);
        u16(directory, quint32(entry.name.size()));
        u16(directory, 0);  // extra
        u16(directory, 0);  // comment
        u16(directory, 0);  // disk
        u16(directory, 0);  // internal attributes
        u32(directory, 0);  // external attributes
        u32(directory, offset);
        directory.append(entry.name);
    }
    const quint32 directoryOffset = checkedSize(out.size());
    const quint32 directorySize = checkedSize(directory.size());
    out.append(directory);
    checkedSize(out.size() + 22);
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, quint32(entries.size()));
    u16(out, quint32(entries.size()));
    u32(out, directorySize);
    u32(out, directoryOffset);
    u16(out, 0);
    return out;
}

}  // namespace vexo
