#pragma once

// How the workbook fuzzers read their input: a first byte 'X' makes the rest up to four XML parts,
// split at two zero bytes (worksheet, shared strings, workbook, relationships), packed stored with
// correct CRCs, so that mutations reach the XML walk instead of breaking the archive; anything else
// is taken as the file itself.

#include <QByteArray>

#include "client_supervisor/files/archive/testing/test_zip_writer.h"

namespace vexo::testing {

inline QByteArray workbookFromFuzzInput(const QByteArray &input) {
    if (!input.startsWith('X')) return input;
    static const char *const names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/workbook.xml",
                                        "xl/_rels/workbook.xml.rels"};
    std::vector<TestZipEntry> entries;
    QByteArray rest = input.mid(1);
    for (const char *name : names) {
        const qsizetype end = rest.indexOf(QByteArrayView("\0\0", 2));
        entries.emplace_back(name, end < 0 ? rest : rest.first(end), quint16(0));
        if (end < 0) break;
        rest = rest.mid(end + 2);
    }
    return makeTestZip(entries);
}

}  // namespace vexo::testing
