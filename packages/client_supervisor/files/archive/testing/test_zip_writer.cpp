#include "client_supervisor/files/archive/testing/test_zip_writer.h"

#include <bzlib.h>
#include <zlib.h>

#include <stdexcept>

namespace vexo::testing {
namespace {

void u16(QByteArray &out, quint32 v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
void u32(QByteArray &out, quint32 v) {
    u16(out, v & 0xFFFF);
    u16(out, v >> 16);
}
void u64(QByteArray &out, quint64 v) {
    u32(out, quint32(v));
    u32(out, quint32(v >> 32));
}

}  // namespace

QByteArray testDeflate(const QByteArray &data) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

QByteArray testBzip2(const QByteArray &data) {
    QByteArray out(data.size() + data.size() / 100 + 700, '\0');
    auto length = unsigned(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char *>(data.data()), unsigned(data.size()),
                                 9, 0, 0) != BZ_OK) {
        throw std::runtime_error("bzip2");
    }
    out.resize(length);
    return out;
}

QByteArray makeTestZip(const std::vector<TestZipEntry> &entries, bool zip64, const QByteArray &comment) {
    QByteArray out;
    QByteArray directory;
    for (const TestZipEntry &entry : entries) {
        const QByteArray packed = entry.method == 8    ? testDeflate(entry.data)
                                  : entry.method == 12 ? testBzip2(entry.data)
                                                       : entry.data;
        const quint32 crc = entry.crc.value_or(
            quint32(::crc32(0, reinterpret_cast<const Bytef *>(entry.data.data()), uInt(entry.data.size()))));
        const quint64 size = entry.declaredSize.value_or(quint64(entry.data.size()));
        const quint64 offset = quint64(out.size());
        QByteArray zip64Extra;
        if (zip64) {
            u16(zip64Extra, 0x0001);
            u16(zip64Extra, 24);
            u64(zip64Extra, size);
            u64(zip64Extra, quint64(packed.size()));
            u64(zip64Extra, offset);
        }
        if (entry.localHeader) {
            u32(out, 0x04034b50);
            u16(out, 20);
            u16(out, entry.flags);
            u16(out, entry.method);
            u32(out, 0);
            u32(out, crc);
            u32(out, quint32(packed.size()));
            u32(out, quint32(size));
            u16(out, quint32(entry.name.size()));
            u16(out, 0);
            out.append(entry.name);
            out.append(packed);
        }
        u32(directory, 0x02014b50);
        u16(directory, 0x031E);
        u16(directory, zip64 ? 45 : 20);
        u16(directory, entry.flags);
        u16(directory, entry.method);
        u32(directory, 0);
        u32(directory, crc);
        u32(directory, zip64 ? 0xFFFFFFFFu : quint32(packed.size()));
        u32(directory, zip64 ? 0xFFFFFFFFu : quint32(size));
        u16(directory, quint32(entry.name.size()));
        u16(directory, quint32(zip64Extra.size()));
        u16(directory, 0);
        u16(directory, 0);
        u16(directory, 0);
        u32(directory, entry.externalAttributes);
        u32(directory, zip64 ? 0xFFFFFFFFu : quint32(entry.localHeader ? offset : 0x7FFFFFF0u));
        directory.append(entry.name);
        directory.append(zip64Extra);
    }
    const quint64 directoryOffset = quint64(out.size());
    out.append(directory);
    if (zip64) {
        const quint64 record = quint64(out.size());
        u32(out, 0x06064b50);
        u64(out, 44);
        u16(out, 45);
        u16(out, 45);
        u32(out, 0);
        u32(out, 0);
        u64(out, entries.size());
        u64(out, entries.size());
        u64(out, quint64(directory.size()));
        u64(out, directoryOffset);
        u32(out, 0x07064b50);
        u32(out, 0);
        u64(out, record);
        u32(out, 1);
    }
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, zip64 ? 0xFFFF : quint32(entries.size()));
    u16(out, zip64 ? 0xFFFF : quint32(entries.size()));
    u32(out, zip64 ? 0xFFFFFFFFu : quint32(directory.size()));
    u32(out, zip64 ? 0xFFFFFFFFu : quint32(directoryOffset));
    u16(out, quint32(comment.size()));
    out.append(comment);
    return out;
}

}  // namespace vexo::testing
