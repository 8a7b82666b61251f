#pragma once

// What the workbook readers share of XML: names compare by their local name (x:row is a row, r:id an
// id), attributes are found by local name, and a cell reference's leading letters give its column.
//
//     findXmlAttribute(attributes, u"id")              // r:id="rId1" -> that attribute
//     findXmlAttribute(attributes, u"*")               // the first attribute, whatever its name
//     xmlAttributeValue(attributes, u"r")              // "B7", or nothing
//     columnIndexOfCellReference(u"AA10")              // 26; "7" gives nothing
//
// Pure functions, safe from any thread.

#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <optional>
#include <span>
#include <vector>

namespace vexo {

QStringView xmlLocalName(QStringView qualifiedName);

// Whether a name is the given one, compared in line: the readers ask this of every element.
template <std::size_t N>
bool xmlNameIs(QStringView name, const char16_t (&literal)[N]) {
    if (name.size() != qsizetype(N - 1)) return false;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (name[qsizetype(i)].unicode() != literal[i]) return false;
    }
    return true;
}

// An attribute as the scanner hands it on: views into its buffer, valid while the handler runs.
struct XmlAttributeView {
    QStringView qualifiedName;
    QStringView value;
};
using XmlAttributeViews = std::span<const XmlAttributeView>;

const XmlAttributeView *findXmlAttribute(XmlAttributeViews attributes, QStringView name);
std::optional<QString> xmlAttributeValue(XmlAttributeViews attributes, QStringView name);
// The views of attributes that Qt holds, for handlers that take both forms.
std::vector<XmlAttributeView> xmlAttributeViews(const QXmlStreamAttributes &attributes);

const QXmlStreamAttribute *findXmlAttribute(const QXmlStreamAttributes &attributes, QStringView name);
std::optional<QString> xmlAttributeValue(const QXmlStreamAttributes &attributes, QStringView name);

// The reader stands on a start element: every text and CDATA below it, at any depth, in document
// order; the reader is left on the element's end. An XML error leaves it where the error is.
QString xmlElementText(QXmlStreamReader &reader);

// The bijective base-26 number of the leading ASCII letters (a..z count as A..Z), minus one. Letters
// past any column a sheet can have saturate instead of wrapping, so they stay out of range.
std::optional<int> columnIndexOfCellReference(QStringView reference);

}  // namespace vexo
