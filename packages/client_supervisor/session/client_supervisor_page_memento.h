#pragma once

// ClientSupervisorPageMemento: what a supervisor list or detail page keeps of itself between two
// visits: its search text, its sort as text ("<sort name>:asc" or "<sort name>:desc"; none where
// the page stores no sort) and its vertical scroll offset.
//
// The sort text is read back by readClientSupervisorSort against the page's table of sort names:
// the part before the first ":" chooses the sort (an unknown name chooses the page's default), and
// the order is descending only when the second part is exactly "desc".
//
//     const ClientSupervisorPageMemento memento(u"весна"_s, clientSupervisorSortText(u"title"_s, false),
//     120); auto [sort, ascending] = readClientSupervisorSort(memento.sort(), names, Sort::byDefault);
//
// Immutable values; pure functions.

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace vexo {

class ClientSupervisorPageMemento {
public:
    ClientSupervisorPageMemento() = default;
    ClientSupervisorPageMemento(QString query, std::optional<QString> sort, double scrollOffset)
        : query_(std::move(query)), sort_(std::move(sort)), scrollOffset_(scrollOffset) {}

    const QString &query() const { return query_; }
    const std::optional<QString> &sort() const { return sort_; }
    double scrollOffset() const { return scrollOffset_; }

    friend bool operator==(const ClientSupervisorPageMemento &,
                           const ClientSupervisorPageMemento &) = default;

private:
    QString query_;
    std::optional<QString> sort_;
    double scrollOffset_ = 0;
};

// "<name>:asc" or "<name>:desc".
QString clientSupervisorSortText(const QString &name, bool ascending);

// A scroll offset as a memento keeps it: one that is negative or not finite becomes 0.
double clientSupervisorScrollOffset(double offset);

template <class Sort>
struct ClientSupervisorSortChoice {
    Sort sort;
    bool ascending = true;
    friend bool operator==(const ClientSupervisorSortChoice &, const ClientSupervisorSortChoice &) = default;
};

// The parts of a sort text split at ":" (an absent text has none).
QStringList clientSupervisorSortTextParts(const std::optional<QString> &text);

// The general reading of a page's sort text. `names` is a range of {Sort, name} pairs in the
// sort's declaration order; the first whose name equals the first part wins.
template <class Sort, class Names>
ClientSupervisorSortChoice<Sort> readClientSupervisorSort(const std::optional<QString> &text,
                                                          const Names &names, Sort defaultSort) {
    const QStringList parts = clientSupervisorSortTextParts(text);
    ClientSupervisorSortChoice<Sort> choice{defaultSort, true};
    if (!parts.isEmpty()) {
        for (const auto &[value, name] : names) {
            if (parts[0] == name) {
                choice.sort = value;
                break;
            }
        }
    }
    choice.ascending = !(parts.size() >= 2 && parts[1] == QLatin1String("desc"));
    return choice;
}

}  // namespace vexo
