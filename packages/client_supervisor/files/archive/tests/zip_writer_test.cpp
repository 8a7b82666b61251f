#include "client_supervisor/files/archive/zip_writer.h"

#include <gtest/gtest.h>

#include "client_supervisor/files/archive/zip_archive.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

quint16 u16At(const QByteArray &bytes, qsizetype at) {
    return quint16(uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8));
}

TEST(ZipWriter, PackagesReadBackByOurReaderWithFixedTimesAndNoDescriptors) {
    QByteArray large;
    for (int i = 0; i < 50000; ++i) large += QByteArray::number(i % 977) + ',';
    const std::vector<ZipWriterEntry> entries = {
        {"[Content_Types].xml", "<Types/>"}, {"xl/worksheets/sheet1.xml", large}, {"empty", {}}};
    const QByteArray zip = writeZipArchive(entries);

    const ZipArchive archive = ZipArchive::read(zip);
    ASSERT_EQ(archive.entries().size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry &entry = archive.entries()[i];
        SCOPED_TRACE(entry.name.toStdString());
        EXPECT_EQ(entry.name.toLatin1(), entries[i].name);
        EXPECT_EQ(entry.method, zipDeflated);
        EXPECT_EQ(entry.flags, 0);  // no data descriptor, no UTF-8 flag
        EXPECT_EQ(entry.uncompressedSize, quint64(entries[i].data.size()));
        EXPECT_EQ(entry.crc32, zipCrc32(entries[i].data));
        BoundedOutput output(1 << 24);
        archive.decode(entry, output);
        EXPECT_EQ(output.take(), entries[i].data);
        ASSERT_TRUE(entry.dataOffset);
        const qsizetype header = qsizetype(*entry.dataOffset) - 30 - entries[i].name.size();
        EXPECT_EQ(u16At(zip, header + 10), 0);             // 00:00
        EXPECT_EQ(u16At(zip, header + 12), (1 << 5) | 1);  // 1980-01-01
    }
    EXPECT_LT(archive.entries()[1].compressedSize, quint64(large.size() / 3));

    EXPECT_EQ(writeZipArchive(entries), zip);
    EXPECT_EQ(writeZipArchive({}).size(), 22);
}

TEST(ZipWriter, RefusesNamesThatAreNotPlainAscii) {
    for (const QByteArray &name : {QByteArray(), QByteArray("лист.xml"), QByteArray("a\nb")}) {
        EXPECT_THROW(writeZipArchive({{name, "x"}}), ArgumentError) << name.toStdString();
    }
}

}  // namespace
}  // namespace vexo
