#pragma once

// The typed failures of the ZIP layer. Each reader of a package maps them to its own kind and text;
// the messages of the first kinds are the texts that a workbook reader quotes.
//
//     try { archive.decode(entry, output); }
//     catch (const ZipException &error) { if (error.kind() == ZipFailure::budgetExceeded) ...; }

#include <QString>
#include <exception>

namespace vexo {

enum class ZipFailure {
    entryMissing,       // the entry's local header is not where the central directory says
    encrypted,          // general-purpose flag bit 0: no password is ever supplied
    symbolicLink,       // a Unix file type 0xA000 in the external attributes
    unsupportedMethod,  // a compression method this layer has no decoder for
    sizeOrCrcMismatch,  // the decoded bytes differ from the entry's declared size or CRC-32
    budgetExceeded,     // a write that would take the output past its budget
    malformedArchive,   // anything else: no end record, offsets outside the input, corrupt data
};

class ZipException : public std::exception {
public:
    ZipException(ZipFailure kind, QString message);
    ZipFailure kind() const { return kind_; }
    const QString &message() const { return message_; }
    const char *what() const noexcept override { return what_.constData(); }

private:
    ZipFailure kind_;
    QString message_;
    QByteArray what_;
};

// "Отсутствует ZIP entry", "Неподдерживаемое сжатие ZIP", "Неверный размер или CRC ZIP entry", ...
ZipException zipFailure(ZipFailure kind);
// A malformed archive, with what was wrong.
ZipException malformedZip(const QString &detail);

}  // namespace vexo
