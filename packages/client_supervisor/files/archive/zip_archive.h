#pragma once

// A ZIP archive read from bytes in memory: its central-directory entries in order, and decoders that
// write an entry's data into a BoundedOutput in chunks of 64 KiB. The end record is sought in the
// last 64 KiB + 22 bytes; ZIP64 records are honoured when present; every offset and size is checked
// against the input's length before it is used. The archive keeps a view of the bytes: they must
// outlive it.
//
//     const ZipArchive archive = ZipArchive::read(bytes);   // ZipException malformedArchive
//     for (const ZipEntry &entry : archive.entries()) {
//         BoundedOutput output(budget);
//         archive.decode(entry, output);                     // stored, deflate and bzip2
//     }
//
// Pure; an archive may be read from any thread, one decode at a time per output.

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "client_supervisor/files/archive/bounded_output.h"

namespace vexo {

struct ZipEntry {
    // UTF-8 when flag bit 11 is set, else code page 437.
    QString name;
    quint16 flags = 0;
    quint16 method = 0;
    quint64 compressedSize = 0;
    quint64 uncompressedSize = 0;  // as declared
    quint32 crc32 = 0;
    quint32 externalAttributes = 0;
    // Where the entry's data starts; none when its local header is missing.
    std::optional<qint64> dataOffset;

    bool isDirectory() const { return name.endsWith(QLatin1Char('/')); }
    bool isEncrypted() const { return flags & 0x0001; }
    // The upper half of the attributes read as a Unix mode whose file type is a symbolic link.
    bool isSymbolicLink() const { return ((externalAttributes >> 16) & 0xF000) == 0xA000; }
};

inline constexpr quint16 zipStored = 0;
inline constexpr quint16 zipDeflated = 8;
inline constexpr quint16 zipBzip2 = 12;
inline constexpr qsizetype zipChunkBytes = 64 * 1024;

class ZipArchive {
public:
    static ZipArchive read(QByteArrayView bytes);

    const std::vector<ZipEntry> &entries() const { return entries_; }

    // Writes the entry's decoded data into `output`. ZipException entryMissing, encrypted,
    // unsupportedMethod, malformedArchive (data outside the input, a corrupt stream) or the output's
    // budgetExceeded. Size and CRC are the caller's to compare: output.length(), output.crc32().
    void decode(const ZipEntry &entry, BoundedOutput &output) const;

private:
    QByteArrayView bytes_;
    std::vector<ZipEntry> entries_;
};

// The standard CRC-32 of ZIP (zlib's).
quint32 zipCrc32(QByteArrayView bytes);

}  // namespace vexo
