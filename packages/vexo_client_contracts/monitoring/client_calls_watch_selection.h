#pragma once

// ClientCallsWatchSelection: the users a client calls lease watches, in the form the server is
// asked for (canonicalIdList: trimmed, blanks dropped, the first spelling of ids equal in
// canonical form kept, sorted by canonical form), with the set of their canonical forms for the
// membership test. Two selections are equal when their sets are.
//
//     ClientCallsWatchSelection selection({" U2", "u1", "u2"});
//     selection.userIds();              // {"u1", "U2"}
//     selection.contains(" u2 ");       // true
//
// Immutable; copies share the list and the set and may be read from any thread.

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace vexo {

class ClientCallsWatchSelection {
public:
    // The empty selection.
    ClientCallsWatchSelection();
    explicit ClientCallsWatchSelection(const QStringList &userIds);

    static const ClientCallsWatchSelection &empty();

    const QStringList &userIds() const { return data_->userIds; }
    const QSet<QString> &canonicalUserIds() const { return data_->canonical; }
    bool isEmpty() const { return data_->userIds.isEmpty(); }
    // Canonicalises the id first.
    bool contains(const QString &userId) const;

    friend bool operator==(const ClientCallsWatchSelection &left, const ClientCallsWatchSelection &right);

private:
    struct Data {
        QStringList userIds;
        QSet<QString> canonical;
    };
    std::shared_ptr<const Data> data_;
};

}  // namespace vexo
