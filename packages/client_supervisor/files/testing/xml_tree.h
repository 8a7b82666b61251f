#pragma once

// A workbook part read into a small tree, for the tests' oracles: elements with local names and
// attributes, text and CDATA nodes. The part is decoded and checked exactly as the readers decode
// it, so a part that fails fails with the same description.
//
//     XmlNode document;
//     if (auto failure = parseXmlTree(bytes, document)) ...
//     for (const XmlNode *row : descendants(document, u"row")) elementText(*row);

#include <QByteArrayView>
#include <QString>
#include <QXmlStreamAttributes>
#include <memory>
#include <optional>
#include <vector>

namespace vexo::testing {

struct XmlNode {
    XmlNode() = default;
    XmlNode(const XmlNode &) = delete;
    XmlNode &operator=(const XmlNode &) = delete;
    ~XmlNode();  // without recursion: a hostile part may nest deeply

    bool isElement = true;
    QString name;  // local name
    QXmlStreamAttributes attributes;
    QString text;  // of a text node
    std::vector<std::unique_ptr<XmlNode>> children;

    std::optional<QString> attribute(QStringView localName) const;
};

std::optional<QString> parseXmlTree(QByteArrayView bytes, XmlNode &document);

// Every element below `node` with the local name, in document order.
std::vector<const XmlNode *> descendants(const XmlNode &node, QStringView name);
// The element children of `node` with the local name, in order.
std::vector<const XmlNode *> children(const XmlNode &node, QStringView name);
// Every text below the element, at any depth, in document order.
QString elementText(const XmlNode &node);

}  // namespace vexo::testing
