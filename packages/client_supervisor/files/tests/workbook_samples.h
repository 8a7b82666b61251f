#pragma once

// Small workbooks for the reader tests: a worksheet's rows and the shared strings as XML, packed
// with the workbook and its relationships; and the committed fixtures by name.

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <stdexcept>
#include <vector>

#include "client_supervisor/files/archive/testing/test_zip_writer.h"

namespace vexo::testing {

inline QByteArray fixture(const char *name) {
    QFile file(QStringLiteral(VEXO_TEST_FILES_DIR "/data/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("no fixture ") + name);
    return file.readAll();
}

inline QByteArray sheetXml(const QByteArray &rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           rows + "</sheetData></worksheet>";
}

inline QByteArray sharedStringsXml(const QStringList &strings) {
    QByteArray xml = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (const QString &s : strings)
        xml += "<si><t xml:space=\"preserve\">" + s.toHtmlEscaped().toUtf8() + "</t></si>";
    return xml + "</sst>";
}

inline QByteArray workbookXml(const QByteArray &properties = {}) {
    return "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
           properties + "<sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
}

inline QByteArray relationshipsXml(const QByteArray &target = "worksheets/sheet1.xml") {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
           "Target=\"" +
           target + "\"/></Relationships>";
}

// The workbook, its relationships, the sheet and (when given) the shared strings, then `extra`.
inline QByteArray workbookWith(const QByteArray &sheetRows, const std::optional<QStringList> &strings = {},
                               std::vector<TestZipEntry> extra = {}) {
    std::vector<TestZipEntry> entries{{"xl/workbook.xml", workbookXml()},
                                      {"xl/_rels/workbook.xml.rels", relationshipsXml()},
                                      {"xl/worksheets/sheet1.xml", sheetXml(sheetRows)}};
    if (strings) entries.push_back({"xl/sharedStrings.xml", sharedStringsXml(*strings)});
    for (auto &entry : extra) entries.push_back(std::move(entry));
    return makeTestZip(entries);
}

inline QByteArray rows(int count, const QByteArray &cells = "<c t=\"inlineStr\"><is><t>x</t></is></c>") {
    QByteArray xml;
    xml.reserve(count * (cells.size() + 10));
    for (int i = 0; i < count; ++i) xml += "<row>" + cells + "</row>";
    return xml;
}

}  // namespace vexo::testing
