#pragma once

// The prepared, immutable view of the call-centre directory that the operator's directory pages
// read: built once per directory revision from a DirectorySnapshot and the operator's own user id,
// then asked for search results, the visible department tree and the favourites list. Ids are
// taken in any case and with blanks around and compared in canonical form; text is compared by
// UTF-16 code units, never collated.
//
//     auto index = ClientOperatorDirectoryIndex::fromSnapshot(snapshot, profile.userId);
//     index.searchUsers("ива 12");                       // every word, any order, inside words
//     auto open = index.toggleDepartment({}, "sales");   // {"sales"}
//     index.contactRows(open);                           // sales expanded, the other roots closed
//
// Copies share one built state. A search scans the prepared search texts in one contiguous list
// and makes no entry. Pure computation, safe from any thread.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "client_operator/directory/client_operator_directory_entry.h"
#include "vexo_client_contracts/directory/directory_models.h"
#include "vexo_client_contracts/directory/directory_snapshot.h"
#include "vexo_client_contracts/operator/operator_favorites.h"

namespace vexo {

using ClientOperatorDirectoryEntries = QList<ClientOperatorDirectoryEntryPointer>;

class ClientOperatorDirectoryIndex {
public:
    static inline const QString unassignedDepartmentId = QStringLiteral("__unassigned__");

    // The index of the empty directory at revision 0.
    ClientOperatorDirectoryIndex();
    static ClientOperatorDirectoryIndex fromSnapshot(const DirectorySnapshot &snapshot,
                                                     const QString &ownUserId);

    qint64 revision() const;
    // Every user but the operator, one per canonical id, in entry order.
    const ClientOperatorDirectoryEntries &users() const;
    // The group numbers that have a number, in entry order.
    const ClientOperatorDirectoryEntries &groupNumbers() const;
    const QHash<QString, ClientOperatorDirectoryEntryPointer> &usersById() const;
    // Every queue, with or without a number.
    const QHash<QString, ClientOperatorDirectoryEntryPointer> &groupNumbersById() const;
    const QHash<QString, DirectoryDepartment> &departmentsById() const;
    // After validation and cycle breaking; an empty text is no parent.
    const QHash<QString, QString> &parentDepartmentIds() const;
    const QStringList &rootDepartmentIds() const;
    const QHash<QString, QStringList> &childDepartmentIds() const;
    const QHash<QString, ClientOperatorDirectoryEntries> &usersByDepartment() const;
    const QHash<QString, int> &userCounts() const;
    const QSet<QString> &nonEmptyDepartmentIds() const;

    ClientOperatorDirectoryEntries searchUsers(const QString &query) const;
    ClientOperatorDirectoryEntries searchGroupNumbers(const QString &query) const;
    // Users first, then group numbers, each in entry order; a favourite the directory lacks (or the
    // operator's own user) is a placeholder.
    ClientOperatorDirectoryEntries favoriteEntries(const OperatorFavoriteIds &favoriteIds) const;
    QList<ClientOperatorContactRow> contactRows(const QSet<QString> &expandedDepartmentIds) const;
    // At most one root's subtree open, and no department that is hidden or gone.
    QSet<QString> normalizeExpandedDepartments(const QSet<QString> &ids) const;
    QSet<QString> toggleDepartment(const QSet<QString> &currentExpanded, const QString &departmentId) const;
    std::optional<QString> rootDepartmentOf(const QString &departmentId) const;
    // Strictly below; the ancestor is expected in canonical form.
    bool isDescendantOf(const QString &departmentId, const QString &ancestorId) const;
    // Negative, zero or positive; by natural sort key of the titles, then by canonical id.
    int compareDepartments(const QString &left, const QString &right) const;

    struct Data;

private:
    explicit ClientOperatorDirectoryIndex(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
    std::shared_ptr<const Data> data_;
};

// The text rules of the directory, exposed for the pages and the tests.
namespace client_operator_directory_text {
// Trimmed, lower-cased, every run of white space one space.
QString normalizeText(const QString &text);
// normalizeText, then every run of ASCII digits left-padded with "0" to 16.
QString naturalSortKey(const QString &text);
}  // namespace client_operator_directory_text

}  // namespace vexo
