#include "client_supervisor/files/xml_utilities.h"

#include <algorithm>
#include <limits>

namespace vexo {

QStringView xmlLocalName(QStringView qualifiedName) {
    for (qsizetype i = qualifiedName.size(); i-- > 0;) {
        if (qualifiedName[i] == u':') return qualifiedName.sliced(i + 1);
    }
    return qualifiedName;
}

const QXmlStreamAttribute *findXmlAttribute(const QXmlStreamAttributes &attributes, QStringView name) {
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (name == u"*" || xmlLocalName(attribute.qualifiedName()) == name) return &attribute;
    }
    return nullptr;
}

std::optional<QString> xmlAttributeValue(const QXmlStreamAttributes &attributes, QStringView name) {
    const QXmlStreamAttribute *attribute = findXmlAttribute(attributes, name);
    if (!attribute) return std::nullopt;
    return attribute->value().toString();
}

const XmlAttributeView *findXmlAttribute(XmlAttributeViews attributes, QStringView name) {
    const bool any = name == u"*";
    for (const XmlAttributeView &attribute : attributes) {
        if (any) return &attribute;
        const QStringView local = xmlLocalName(attribute.qualifiedName);
        if (local.size() == name.size() && std::equal(local.begin(), local.end(), name.begin()))
            return &attribute;
    }
    return nullptr;
}

std::optional<QString> xmlAttributeValue(XmlAttributeViews attributes, QStringView name) {
    const XmlAttributeView *attribute = findXmlAttribute(attributes, name);
    if (!attribute) return std::nullopt;
    return attribute->value.toString();
}

std::vector<XmlAttributeView> xmlAttributeViews(const QXmlStreamAttributes &attributes) {
    std::vector<XmlAttributeView> views;
    views.reserve(std::size_t(attributes.size()));
    for (const QXmlStreamAttribute &attribute : attributes)
        views.push_back({attribute.qualifiedName(), attribute.value()});
    return views;
}

QString xmlElementText(QXmlStreamReader &reader) {
    QString text;
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
                text.append(reader.text());
                break;
            default:
                break;
        }
    }
    return text;
}

std::optional<int> columnIndexOfCellReference(QStringView reference) {
    constexpr qint64 saturated = qint64(1) << 40;
    qint64 value = 0;
    qsizetype letters = 0;
    for (const QChar c : reference) {
        const char16_t u = c.unicode();
        int letter;
        if (u >= 'A' && u <= 'Z') {
            letter = u - 'A' + 1;
        } else if (u >= 'a' && u <= 'z') {
            letter = u - 'a' + 1;
        } else {
            break;
        }
        ++letters;
        value = value >= saturated ? saturated : value * 26 + letter;
    }
    if (letters == 0) return std::nullopt;
    return int(std::min<qint64>(value - 1, std::numeric_limits<int>::max()));
}

}  // namespace vexo
