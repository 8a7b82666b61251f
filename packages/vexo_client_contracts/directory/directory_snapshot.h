#pragma once

// DirectorySnapshot: the whole directory at one revision. Each collection (DirectoryEntries) is
// keyed by the entity id trimmed and keeps the order its entities were given in; that order is the
// one a phone look-up walks. A snapshot is immutable and holds its collections by shared pointer,
// so a snapshot that replaces one collection shares the other four with its predecessor.
//
//     auto snapshot = DirectorySnapshot::build({.users = {DirectoryUser{.id = "u1", .name = "Анна"}}}, 1);
//     snapshot.users().find("u1");                          // Анна
//     DirectorySnapshot next(snapshot.withUsers(newUsers), snapshot.revision() + 1);
//
// Building refuses a blank id ("Entity id must not be empty.") and a repeated one ("Duplicate
// entity id."), each as an ArgumentError naming the collection. Values, safe from any thread.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/directory/directory_models.h"

namespace vexo {

template <class T>
class DirectoryEntries {
public:
    DirectoryEntries() = default;

    // Keys each entity by its id trimmed, in list order.
    static DirectoryEntries fromList(QList<T> items, const QString &collection) {
        DirectoryEntries entries;
        entries.index_.reserve(items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            QString id = text::trim(items[i].id);
            if (id.isEmpty()) throw ArgumentError(QStringLiteral("Entity id must not be empty."), collection);
            if (entries.index_.contains(id))
                throw ArgumentError(QStringLiteral("Duplicate entity id."), collection);
            entries.index_.insert(std::move(id), i);
        }
        entries.items_ = std::move(items);
        return entries;
    }

    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    bool contains(const QString &id) const { return index_.contains(id); }
    // By the exact (trimmed) key; nullptr when absent.
    const T *find(const QString &id) const {
        const auto found = index_.constFind(id);
        return found == index_.constEnd() ? nullptr : &items_[*found];
    }
    const QList<T> &values() const { return items_; }

    friend bool operator==(const DirectoryEntries &left, const DirectoryEntries &right) {
        return left.items_ == right.items_;
    }

private:
    QList<T> items_;
    QHash<QString, qsizetype> index_;
};

struct DirectorySnapshotLists {
    QList<DirectoryUser> users = {};
    QList<DirectoryDepartment> departments = {};
    QList<DirectoryQueue> queues = {};
    QList<DirectoryInboundCampaign> inboundCampaigns = {};
    QList<DirectoryOutboundCampaign> outboundCampaigns = {};
};

// The five collections and the customers, each shared between the snapshots that did not change it.
struct DirectorySnapshotParts {
    std::shared_ptr<const DirectoryEntries<DirectoryUser>> users;
    std::shared_ptr<const DirectoryEntries<DirectoryDepartment>> departments;
    std::shared_ptr<const DirectoryEntries<DirectoryQueue>> queues;
    std::shared_ptr<const DirectoryEntries<DirectoryInboundCampaign>> inboundCampaigns;
    std::shared_ptr<const DirectoryEntries<DirectoryOutboundCampaign>> outboundCampaigns;
    std::shared_ptr<const QHash<DirectoryCustomerKey, DirectoryCustomer>> customers;
};

class DirectorySnapshot {
public:
    // The empty snapshot: every collection empty, revision 0.
    DirectorySnapshot();
    // Missing parts are taken as empty.
    DirectorySnapshot(DirectorySnapshotParts parts, qint64 revision);
    static DirectorySnapshot build(DirectorySnapshotLists lists, qint64 revision);

    const DirectoryEntries<DirectoryUser> &users() const { return *parts_.users; }
    const DirectoryEntries<DirectoryDepartment> &departments() const { return *parts_.departments; }
    const DirectoryEntries<DirectoryQueue> &queues() const { return *parts_.queues; }
    const DirectoryEntries<DirectoryInboundCampaign> &inboundCampaigns() const {
        return *parts_.inboundCampaigns;
    }
    const DirectoryEntries<DirectoryOutboundCampaign> &outboundCampaigns() const {
        return *parts_.outboundCampaigns;
    }
    const QHash<DirectoryCustomerKey, DirectoryCustomer> &customers() const { return *parts_.customers; }
    qint64 revision() const { return revision_; }
    const DirectorySnapshotParts &parts() const { return parts_; }

private:
    DirectorySnapshotParts parts_;
    qint64 revision_ = 0;
};

}  // namespace vexo
