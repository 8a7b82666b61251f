#include "client_supervisor/files/workbook_parts.h"

#include "client_supervisor/files/xml_part_stream.h"
#include "client_supervisor/files/xml_utilities.h"

namespace vexo {
namespace {

class DescriptionReader : public XmlPartHandler {
public:
    explicit DescriptionReader(WorkbookDescription &description) : description_(description) {}
    void startElement(QStringView name, const QXmlStreamAttributes &attributes) override {
        if (!sheetSeen_ && name == u"sheet") {
            sheetSeen_ = true;
            description_.firstSheetId = xmlAttributeValue(attributes, u"id");
        } else if (!propertiesSeen_ && name == u"workbookPr") {
            propertiesSeen_ = true;
            const auto value = xmlAttributeValue(attributes, u"date1904");
            description_.date1904 = value && (*value == u"1" || *value == u"true");
        }
    }
    void endElement() override {}
    void characters(QStringView) override {}

private:
    WorkbookDescription &description_;
    bool sheetSeen_ = false;
    bool propertiesSeen_ = false;
};

class RelationshipReader : public XmlPartHandler {
public:
    RelationshipReader(const QString &id, std::optional<QString> &target) : id_(id), target_(target) {}
    void startElement(QStringView name, const QXmlStreamAttributes &attributes) override {
        if (found_ || name != u"Relationship") return;
        if (xmlAttributeValue(attributes, u"Id") != id_) return;
        if (xmlAttributeValue(attributes, u"TargetMode") == QStringLiteral("External")) return;
        found_ = true;
        target_ = xmlAttributeValue(attributes, u"Target");
    }
    void endElement() override {}
    void characters(QStringView) override {}

private:
    const QString &id_;
    std::optional<QString> &target_;
    bool found_ = false;
};

}  // namespace

std::optional<QString> readWorkbookDescription(QByteArrayView workbook, WorkbookDescription &description) {
    description = {};
    DescriptionReader reader(description);
    return parseXmlPart(workbook, reader);
}

std::optional<QString> findRelationshipTarget(QByteArrayView relationships, const QString &id,
                                              std::optional<QString> &target) {
    target.reset();
    RelationshipReader reader(id, target);
    return parseXmlPart(relationships, reader);
}

std::optional<QString> resolveWorkbookTarget(QStringView target, ParentSteps parents) {
    QString path = target.toString();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList kept;
    if (!path.startsWith(QLatin1Char('/'))) kept.append(QStringLiteral("xl"));
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == u".") continue;
        if (segment == u"..") {
            if (!kept.isEmpty()) {
                kept.removeLast();
            } else if (parents == ParentSteps::invalidAtRoot) {
                return std::nullopt;
            }
            continue;
        }
        kept.append(segment);
    }
    return kept.join(QLatin1Char('/'));
}

bool isWorksheetPartName(QStringView name) {
    return name.startsWith(u"xl/worksheets/") && name.endsWith(u".xml");
}

}  // namespace vexo
