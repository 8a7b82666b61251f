#pragma once

// ZIP packages built byte by byte for tests, with every field open to change: declared sizes and
// CRCs that lie, encrypted or link entries, missing local headers, ZIP64 records.
//
//     const QByteArray zip = makeTestZip({{"xl/workbook.xml", workbook}, {"a.bin", data, zipStored}});

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace vexo::testing {

struct TestZipEntry {
    TestZipEntry(QByteArray name, QByteArray data, quint16 method = 8, quint16 flags = 0,
                 quint32 externalAttributes = 0)
        : name(std::move(name)),
          data(std::move(data)),
          method(method),
          flags(flags),
          externalAttributes(externalAttributes) {}

    QByteArray name;
    QByteArray data;
    quint16 method = 8;  // 0 stored, 8 deflate, 12 bzip2; another number stores the data as it is
    quint16 flags = 0;
    quint32 externalAttributes = 0;
    std::optional<quint64> declaredSize;  // else the data's size
    std::optional<quint32> crc;           // else the data's CRC-32
    bool localHeader = true;              // false: the central directory points at nothing
};

// zip64: ZIP64 end records and extra fields for sizes and offsets.
QByteArray makeTestZip(const std::vector<TestZipEntry> &entries, bool zip64 = false,
                       const QByteArray &comment = {});

// Raw deflate and bzip2 streams of the data.
QByteArray testDeflate(const QByteArray &data);
QByteArray testBzip2(const QByteArray &data);

}  // namespace vexo::testing
