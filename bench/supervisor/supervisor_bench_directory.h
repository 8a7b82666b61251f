#pragma once

// The directory the supervisor benchmarks share: departments in a tree of tens (department d's
// parent is d / 10) whose last three form a parent loop, and users spread over them by their
// number, with names that sort unlike their ids.
//
//     auto departments = benchDepartments(400);
//     auto users = benchUsers({.count = 5000, .departmentCount = 400});

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "vexo_client_contracts/directory/directory_snapshot.h"

namespace vexo::bench {

inline QList<DirectoryDepartment> benchDepartments(int count) {
    QList<DirectoryDepartment> departments;
    for (int d = 0; d < count; ++d) {
        std::optional<QString> parent;
        if (d >= count - 3)  // the last three form a loop
            parent = QStringLiteral("d-%1").arg(d == count - 3 ? count - 1 : d - 1);
        else if (d >= 10)
            parent = QStringLiteral("d-%1").arg(d / 10);
        departments.append({.id = QStringLiteral("d-%1").arg(d),
                            .title = QStringLiteral("Отдел %1").arg(d),
                            .parentId = parent});
    }
    return departments;
}

struct BenchUsers {
    int count = 0;
    int departmentCount = 1;
    QString idPrefix = QStringLiteral("u-");
    int blockedEvery = 0;  // 0: none blocked
};

inline QList<DirectoryUser> benchUsers(const BenchUsers &shape) {
    static const QStringList names{QStringLiteral("Анна"), QStringLiteral("Борис"), QStringLiteral("Вера"),
                                   QStringLiteral("Глеб"), QStringLiteral("Дарья"), QStringLiteral("Егор")};
    QList<DirectoryUser> users;
    for (int u = 0; u < shape.count; ++u)
        users.append({.id = shape.idPrefix + QString::number(u),
                      .name = names[u % names.size()] + QStringLiteral(" %1").arg(u),
                      .extension = QString::number(1000 + u),
                      .departmentId = QStringLiteral("d-%1").arg(u % shape.departmentCount),
                      .blocked = shape.blockedEvery > 0 && u % shape.blockedEvery == 0});
    return users;
}

}  // namespace vexo::bench
