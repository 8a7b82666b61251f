#pragma once

// One choice a choice field offers, and the groups it sits in. Every text is trimmed; a blank label
// shows the value (or the group's id) instead, and a blank group label or search text is absent.
//
//     ClientFilterOption("", " q1 ", {.groupLabel = "Очереди"});   // value and label "q1"
//     ClientFilterOption("Анна", " ");    // ArgumentError (value): "Must not be empty."
//
// Immutable values, safe from any thread.

#include <QList>
#include <QString>
#include <optional>

namespace vexo {

class ClientFilterOptionGroup {
public:
    // ArgumentError("Must not be empty.") naming "id" when the id is blank.
    explicit ClientFilterOptionGroup(const QString &id, const QString &label = {});

    const QString &id() const { return id_; }
    const QString &label() const { return label_; }
    friend bool operator==(const ClientFilterOptionGroup &, const ClientFilterOptionGroup &) = default;

private:
    QString id_;
    QString label_;
};

// The named arguments of an option beyond its label and value.
struct ClientFilterOptionExtras {
    QString groupLabel = {};
    QList<ClientFilterOptionGroup> groupPath = {};
    QString searchText = {};
};

class ClientFilterOption {
public:
    using Extras = ClientFilterOptionExtras;

    // ArgumentError("Must not be empty.") naming "value" when the value is blank.
    ClientFilterOption(const QString &label, const QString &value, const Extras &extras = {});

    const QString &value() const { return value_; }
    const QString &label() const { return label_; }
    const std::optional<QString> &groupLabel() const { return groupLabel_; }
    const std::optional<QString> &searchText() const { return searchText_; }
    const QList<ClientFilterOptionGroup> &groupPath() const { return groupPath_; }
    friend bool operator==(const ClientFilterOption &, const ClientFilterOption &) = default;

private:
    QString value_;
    QString label_;
    std::optional<QString> groupLabel_;
    std::optional<QString> searchText_;
    QList<ClientFilterOptionGroup> groupPath_;
};

}  // namespace vexo
