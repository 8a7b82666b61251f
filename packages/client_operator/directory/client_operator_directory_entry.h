#pragma once

// What the operator's directory pages show and hand on: one entry per user, group number or
// favourite the directory lacks (a placeholder), the target a row hands to the workspace host when
// the operator acts on it, and the rows of the department tree.
//
//     entry.canCall();                          // not blocked, no placeholder, a number
//     ClientOperatorDirectoryTarget::of(entry); // what a call or listen-in is asked for
//
// Values, safe from any thread.

#include <QString>
#include <memory>
#include <optional>
#include <variant>

namespace vexo {

enum class ClientOperatorDirectoryTargetKind { user, groupNumber };

struct ClientOperatorDirectoryEntry {
    ClientOperatorDirectoryTargetKind kind = ClientOperatorDirectoryTargetKind::user;
    // As the directory spells it, trimmed.
    QString id = {};
    QString title = {};
    std::optional<QString> number = {};
    // Users only: as the directory gives it, trimmed, also when it names no department.
    std::optional<QString> departmentId = {};
    // Users only: the titles from the root down, joined by " / "; none for an unknown department.
    std::optional<QString> departmentPath = {};
    bool blocked = false;
    bool placeholder = false;
    QString sortKey = {};
    QString searchText = {};

    bool canCall() const { return !blocked && !placeholder && number.has_value() && !number->isEmpty(); }

    friend bool operator==(const ClientOperatorDirectoryEntry &,
                           const ClientOperatorDirectoryEntry &) = default;
};

// Entries are shared by the index's lists, maps and search results rather than copied.
using ClientOperatorDirectoryEntryPointer = std::shared_ptr<const ClientOperatorDirectoryEntry>;

struct ClientOperatorDirectoryTarget {
    ClientOperatorDirectoryTargetKind kind = ClientOperatorDirectoryTargetKind::user;
    QString id = {};
    QString title = {};
    std::optional<QString> number = {};
    std::optional<QString> departmentId = {};

    static ClientOperatorDirectoryTarget of(const ClientOperatorDirectoryEntry &entry) {
        return {.kind = entry.kind,
                .id = entry.id,
                .title = entry.title,
                .number = entry.number,
                .departmentId = entry.departmentId};
    }

    friend bool operator==(const ClientOperatorDirectoryTarget &,
                           const ClientOperatorDirectoryTarget &) = default;
};

struct ClientOperatorDepartmentRow {
    // The canonical department id, or "__unassigned__".
    QString id = {};
    QString title = {};
    int depth = 0;
    int userCount = 0;
    bool expanded = false;
    friend bool operator==(const ClientOperatorDepartmentRow &,
                           const ClientOperatorDepartmentRow &) = default;
};

struct ClientOperatorContactUserRow {
    ClientOperatorDirectoryEntryPointer entry;
    int depth = 0;
};

struct ClientOperatorContactDepartmentRow {
    ClientOperatorDepartmentRow department;
};

struct ClientOperatorContactEntryRow {
    ClientOperatorContactUserRow user;
};

// A visible row of the department tree; a list view tells the two kinds apart by the alternative.
using ClientOperatorContactRow =
    std::variant<ClientOperatorContactDepartmentRow, ClientOperatorContactEntryRow>;

}  // namespace vexo
