#pragma once

// The workbook's own parts as both readers read them: the first sheet's relationship id and the
// date system from "xl/workbook.xml", the sheet's target from "xl/_rels/workbook.xml.rels", and the
// target resolved to a part name.
//
//     WorkbookDescription description;
//     if (auto failure = readWorkbookDescription(workbookBytes, description)) ...   // not well-formed
//     resolveWorkbookTarget(u"worksheets/sheet1.xml", ParentSteps::ignoredAtRoot)   //
//     "xl/worksheets/sheet1.xml"
//
// Pure functions, safe from any thread.

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace vexo {

struct WorkbookDescription {
    // The first attribute with local name "id" of the first sheet element.
    std::optional<QString> firstSheetId;
    // The first workbookPr's date1904 is "1" or "true".
    bool date1904 = false;
};

// A description of what is wrong with the part, or nothing.
std::optional<QString> readWorkbookDescription(QByteArrayView workbook, WorkbookDescription &description);

// The Target of the first Relationship whose Id is `id` and whose TargetMode is not "External".
std::optional<QString> findRelationshipTarget(QByteArrayView relationships, const QString &id,
                                              std::optional<QString> &target);

enum class ParentSteps { ignoredAtRoot, invalidAtRoot };
// "/..." from the package root, anything else from "xl"; backslashes become slashes, empty segments
// and "." are dropped, ".." removes the segment before it. Nothing when a ".." climbs above the root
// and `parents` says that is invalid.
std::optional<QString> resolveWorkbookTarget(QStringView target, ParentSteps parents);

// "xl/worksheets/" ... ".xml"
bool isWorksheetPartName(QStringView name);

}  // namespace vexo
