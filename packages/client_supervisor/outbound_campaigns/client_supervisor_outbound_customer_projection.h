#pragma once

// The customer table of an outbound campaign, built away from the UI thread:
//   - ClientSupervisorOutboundCustomerRow: one customer with its tooltip, the keys it is sorted
//     and searched by, and its status label and rank;
//   - ClientSupervisorOutboundCustomerBreakdown: the customers counted by status;
//   - ClientSupervisorOutboundCustomerSort: the table's four orders;
//   - prepareCustomerProjection: the rows of a customers snapshot in the requested order, with the
//     breakdown. Pure: the request holds what it reads by shared immutable values, so it may run
//     on any thread while the UI thread keeps the same snapshots.
//
//     const auto projection = prepareCustomerProjection(
//         {.customers = snapshot, .directory = directory, .sort = Sort::changedAt, .ascending = false});
//     projection->rows.front().tooltip();   // "+7 900 000-00-01\nСтатус: Ожидание"
//
// Values are immutable and may be copied to any thread.

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/directory/directory_snapshot.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_campaigns.h"

namespace vexo {

enum class ClientSupervisorOutboundCustomerSort { phone, name, changedAt, status };

// "changedAt": the sort's name, which is also its column key.
QString clientSupervisorOutboundCustomerSortName(ClientSupervisorOutboundCustomerSort sort);
// None for a name of no sort.
std::optional<ClientSupervisorOutboundCustomerSort> clientSupervisorOutboundCustomerSortOfName(
    const QString &name);

// "Ожидание" 0, "Ошибка" 1, "Отменён/занят" 2, "Завершён" 3, "Не определён или в работе" 4.
QString clientSupervisorOutboundCustomerStatusLabel(SupervisorOutboundCustomerStatus status);
int clientSupervisorOutboundCustomerStatusRank(SupervisorOutboundCustomerStatus status);

class ClientSupervisorOutboundCustomerRow {
public:
    explicit ClientSupervisorOutboundCustomerRow(SupervisorOutboundCustomer customer);

    const SupervisorOutboundCustomer &customer() const { return customer_; }
    const QString &phone() const { return customer_.phone(); }
    const QString &name() const { return customer_.name(); }
    // The phones, then the name, comment and status, one per line.
    const QString &tooltip() const { return tooltip_; }
    // The changed time, else the created time.
    const std::optional<DateTime> &changedAt() const { return changedAt_; }
    const QString &phoneKey() const { return phoneKey_; }
    const QString &nameKey() const { return nameKey_; }
    // Id, phone, all phones, name and comment, lower-cased, separated by U+0000.
    const QString &searchKey() const { return searchKey_; }
    const QString &statusLabel() const { return statusLabel_; }
    int statusRank() const { return statusRank_; }

private:
    SupervisorOutboundCustomer customer_;
    QString tooltip_;
    std::optional<DateTime> changedAt_;
    QString phoneKey_;
    QString nameKey_;
    QString searchKey_;
    QString statusLabel_;
    int statusRank_;
};

struct ClientSupervisorOutboundCustomerBreakdown {
    int waiting = 0;
    int failed = 0;
    int canceled = 0;
    int completed = 0;
    int unspecified = 0;
    friend bool operator==(const ClientSupervisorOutboundCustomerBreakdown &,
                           const ClientSupervisorOutboundCustomerBreakdown &) = default;
};

// Negative when `a` comes first: by the sort's value (times absent first), reversed when
// descending, then by the exact customer id, always ascending.
int compareCustomerRows(const ClientSupervisorOutboundCustomerRow &a,
                        const ClientSupervisorOutboundCustomerRow &b,
                        ClientSupervisorOutboundCustomerSort sort, bool ascending);

struct CustomerProjectionRequest {
    QString outboundId = {};
    std::shared_ptr<const SupervisorOutboundCustomersSnapshot> customers = {};
    std::shared_ptr<const DirectorySnapshot> directory = {};
    ClientSupervisorOutboundCustomerSort sort = ClientSupervisorOutboundCustomerSort::changedAt;
    bool ascending = false;
};

struct CustomerProjection {
    QList<ClientSupervisorOutboundCustomerRow> rows = {};
    ClientSupervisorOutboundCustomerBreakdown breakdown = {};
};

// Every customer of the snapshot as a row, sorted; none filtered. No customers: no rows.
std::shared_ptr<const CustomerProjection> prepareCustomerProjection(const CustomerProjectionRequest &request);

// The worker thread's name while a projection runs.
inline const QString clientSupervisorCustomerProjectionThreadName =
    QStringLiteral("supervisor-outbound-customers-projection");

}  // namespace vexo
