#pragma once

// The sink that one ZIP entry is decoded into. Every write is checked against the budget (the
// expanded bytes still allowed when the entry starts) before it happens, so no entry can expand past
// it whatever size its header declares. The CRC-32 and the length run over every byte written.
//
//     BoundedOutput output(remaining);              // keeps the bytes, storage min(budget, 32768) at first
//     archive.decode(entry, output);                // ZipException budgetExceeded past the budget
//     if (output.length() != entry.uncompressedSize || output.crc32() != entry.crc32) ...
//
// Two lighter forms serve readers that must not hold an entry: keepAtMost(n) keeps only the first n
// bytes (the rest are counted: an entry longer than it declares fails anyway), and a consumer takes
// each chunk as it is written and nothing is kept.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <functional>

namespace vexo {

class BoundedOutput {
public:
    using Consumer = std::function<void(QByteArrayView chunk)>;

    explicit BoundedOutput(qint64 budget);
    BoundedOutput(qint64 budget, Consumer consumer);

    // Bytes past `bytes` are counted and checked but not kept.
    void keepAtMost(qint64 bytes);
    // For an entry whose size and CRC-32 were already checked, decoded once more: the budget still
    // holds, the CRC-32 is not run again and crc32() stays 0.
    void skipChecksum() { checksum_ = false; }

    // ZipException budgetExceeded when length() + size would pass the budget; nothing is written then.
    void write(QByteArrayView bytes);
    void write(char byte) { write(QByteArrayView(&byte, 1)); }

    qint64 budget() const { return budget_; }
    qint64 length() const { return length_; }
    quint32 crc32() const { return crc_; }
    // The kept bytes; the output is empty afterwards.
    QByteArray take();

private:
    qint64 budget_;
    qint64 length_ = 0;
    qint64 keep_;
    quint32 crc_ = 0;
    bool checksum_ = true;
    QByteArray bytes_;
    Consumer consumer_;
};

}  // namespace vexo
