#pragma once

// A ZIP package built from named byte arrays: a local header and deflated data per entry, in the
// order given, then the central directory and the end record. Every entry carries the same fixed
// time (1980-01-01 00:00), so equal input gives equal bytes; sizes and CRC-32 sit in the headers
// (no data descriptors). Names are ASCII; a package above 4 GiB or 65535 entries is refused.
//
//     const QByteArray zip = writeZipArchive({{"[Content_Types].xml", types}, {"xl/workbook.xml", book}});
//
// Pure; safe from any thread.

#include <QByteArray>
#include <vector>

namespace vexo {

struct ZipWriterEntry {
    QByteArray name;  // ASCII, "/" between folders
    QByteArray data;
};

// ArgumentError naming "name" for an empty or non-ASCII name, RangeError for a package beyond the
// classic ZIP format's sizes.
QByteArray writeZipArchive(const std::vector<ZipWriterEntry> &entries);

// Raw deflate (no zlib header) at level 6, as the entries carry it.
QByteArray deflateRaw(const QByteArray &data);

}  // namespace vexo
