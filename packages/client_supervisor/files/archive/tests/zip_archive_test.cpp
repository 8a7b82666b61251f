#include "client_supervisor/files/archive/zip_archive.h"

#include <gtest/gtest.h>

#include "client_supervisor/files/archive/testing/test_zip_writer.h"
#include "client_supervisor/files/archive/zip_exception.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using testing::makeTestZip;
using testing::TestZipEntry;

QByteArray pattern(qsizetype size) {
    QByteArray bytes(size, '\0');
    quint32 state = 12345;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char('a' + (state >> 16) % 7);  // compressible, yet not one repeated run
    }
    return bytes;
}

ZipFailure failureOf(const std::function<void()> &action) {
    try {
        action();
    } catch (const ZipException &error) {
        return error.kind();
    }
    ADD_FAILURE() << "no ZipException";
    return ZipFailure::malformedArchive;
}

TEST(ZipCrc32, GivesTheStandardCheckValue) {
    EXPECT_EQ(zipCrc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(zipCrc32(""), 0u);
}

TEST(ZipArchive, ListsTheCentralDirectoryInOrderWithEveryField) {
    const QByteArray zip = makeTestZip({
        {"b/second.xml", "two", zipStored, 0x0000, 0x81A40000u},
        {"a/\x80\x94.txt", "one", zipDeflated},          // code page 437: Ç, ö
        {"\xD1\x84.txt", "three", zipDeflated, 0x0800},  // UTF-8: ф
        {"link", "target", zipStored, 0, 0xA1FF0000u},
        {"secret", "x", zipStored, 0x0001},
        {"dir/", "", zipStored},
    });
    const ZipArchive archive = ZipArchive::read(zip);
    ASSERT_EQ(archive.entries().size(), 6u);
    const auto &e = archive.entries();
    EXPECT_EQ(e[0].name, "b/second.xml");
    EXPECT_EQ(e[0].method, zipStored);
    EXPECT_EQ(e[0].uncompressedSize, 3u);
    EXPECT_EQ(e[0].crc32, zipCrc32("two"));
    EXPECT_EQ(e[0].externalAttributes, 0x81A40000u);
    EXPECT_FALSE(e[0].isSymbolicLink());
    EXPECT_EQ(e[1].name, QString::fromUtf8("a/Çö.txt"));
    EXPECT_EQ(e[1].method, zipDeflated);
    EXPECT_EQ(e[2].name, QString::fromUtf8("ф.txt"));
    EXPECT_TRUE(e[3].isSymbolicLink());
    EXPECT_TRUE(e[4].isEncrypted());
    EXPECT_TRUE(e[5].isDirectory());
    for (const ZipEntry &entry : e) EXPECT_TRUE(entry.dataOffset.has_value()) << entry.name.toStdString();
}

TEST(ZipArchive, DecodesEachMethodInChunksIntoTheOutput) {
    const QByteArray data = pattern(200000);  // more than three chunks
    for (const quint16 method : {zipStored, zipDeflated, zipBzip2}) {
        SCOPED_TRACE(method);
        const QByteArray zip = makeTestZip({{"part", data, method}});
        const ZipArchive archive = ZipArchive::read(zip);
        BoundedOutput output(data.size());
        archive.decode(archive.entries()[0], output);
        EXPECT_EQ(output.length(), data.size());
        EXPECT_EQ(output.crc32(), zipCrc32(data));
        EXPECT_EQ(output.take(), data);

        std::vector<qsizetype> chunks;
        BoundedOutput forwarded(data.size(), [&](QByteArrayView chunk) { chunks.push_back(chunk.size()); });
        archive.decode(archive.entries()[0], forwarded);
        EXPECT_EQ(forwarded.take(), QByteArray());
        EXPECT_EQ(forwarded.crc32(), zipCrc32(data));
        for (const qsizetype chunk : chunks) EXPECT_LE(chunk, zipChunkBytes);
    }
}

TEST(ZipArchive, HonoursZip64Records) {
    const QByteArray zip = makeTestZip({{"a.xml", "alpha"}, {"b.xml", pattern(5000), zipStored}}, true);
    const ZipArchive archive = ZipArchive::read(zip);
    ASSERT_EQ(archive.entries().size(), 2u);
    EXPECT_EQ(archive.entries()[1].uncompressedSize, 5000u);
    BoundedOutput output(10000);
    archive.decode(archive.entries()[1], output);
    EXPECT_EQ(output.take(), pattern(5000));
}

TEST(ZipArchive, RefusesWhatItCannotDecode) {
    TestZipEntry missing{"gone", "x", zipStored};
    missing.localHeader = false;
    const struct {
        const char *name;
        TestZipEntry entry;
        ZipFailure failure;
    } cases[] = {
        {"missing local header", missing, ZipFailure::entryMissing},
        {"encrypted", {"secret", "x", zipStored, 0x0001}, ZipFailure::encrypted},
        {"method 14", {"lzma", "x", 14}, ZipFailure::unsupportedMethod},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray zip = makeTestZip({c.entry});
        const ZipArchive archive = ZipArchive::read(zip);
        BoundedOutput output(100);
        EXPECT_EQ(failureOf([&] { archive.decode(archive.entries()[0], output); }), c.failure);
    }
}

TEST(ZipArchive, RefusesMalformedArchivesAndStreams) {
    QByteArray truncatedStream = makeTestZip({{"part", pattern(3000)}});
    const ZipArchive whole = ZipArchive::read(truncatedStream);
    const qint64 start = *whole.entries()[0].dataOffset;
    truncatedStream[start + 1] = char(0xFF);  // a corrupt deflate block
    truncatedStream[start + 2] = char(0xFF);
    const ZipArchive corrupt = ZipArchive::read(truncatedStream);
    BoundedOutput output(1 << 20);
    EXPECT_EQ(failureOf([&] { corrupt.decode(corrupt.entries()[0], output); }), ZipFailure::malformedArchive);

    QByteArray shortCount = makeTestZip({{"a", "1"}, {"b", "2"}});
    shortCount[shortCount.size() - 12] = char(200);  // 200 entries in a directory of two
    QByteArray farDirectory = makeTestZip({{"a", "1"}});
    farDirectory[farDirectory.size() - 4] = char(0x7F);  // the directory offset past the end
    const QByteArray longComment = makeTestZip({{"a", "1"}}, false, QByteArray(65535, ' '));
    QByteArray commentTooLong = longComment + QByteArray(1, ' ');
    for (const QByteArray &bytes :
         {QByteArray("P"), QByteArray(100, 'x'), shortCount, farDirectory, commentTooLong}) {
        EXPECT_EQ(failureOf([&] { ZipArchive::read(bytes); }), ZipFailure::malformedArchive);
    }
    EXPECT_EQ(ZipArchive::read(longComment).entries().size(), 1u);  // the end record 64 KiB + 22 from the end
}

TEST(BoundedOutput, ChecksEveryWriteBeforeItHappens) {
    BoundedOutput output(10);
    output.write("123456");
    EXPECT_EQ(failureOf([&] { output.write("12345"); }), ZipFailure::budgetExceeded);
    EXPECT_EQ(output.length(), 6);
    output.write("1234");
    EXPECT_EQ(failureOf([&] { output.write('x'); }), ZipFailure::budgetExceeded);
    EXPECT_EQ(output.take(), "1234561234");
}

TEST(BoundedOutput, ADecodeWithoutTheChecksumStillKeepsToTheBudget) {
    QByteArray seen;
    BoundedOutput output(10, [&](QByteArrayView chunk) { seen.append(chunk); });
    output.skipChecksum();
    output.write("123456");
    EXPECT_EQ(failureOf([&] { output.write("12345"); }), ZipFailure::budgetExceeded);
    EXPECT_EQ(output.length(), 6);
    EXPECT_EQ(seen, "123456");
    EXPECT_EQ(output.crc32(), 0u);
}

TEST(BoundedOutput, StopsABombAtTheBudgetWhateverTheHeaderDeclares) {
    TestZipEntry bomb{"bomb", QByteArray(5 << 20, '\0')};
    bomb.declaredSize = 10;
    const QByteArray zip = makeTestZip({bomb});
    const ZipArchive archive = ZipArchive::read(zip);
    BoundedOutput output(1 << 20);
    output.keepAtMost(10);
    EXPECT_EQ(failureOf([&] { archive.decode(archive.entries()[0], output); }), ZipFailure::budgetExceeded);
    EXPECT_LE(output.length(), 1 << 20);
    EXPECT_EQ(output.take().size(), 10);
}

}  // namespace
}  // namespace vexo
