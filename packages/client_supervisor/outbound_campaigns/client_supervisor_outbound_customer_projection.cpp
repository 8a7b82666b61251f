#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_customer_projection.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <utility>

namespace vexo {
namespace {

using Sort = ClientSupervisorOutboundCustomerSort;
using Status = SupervisorOutboundCustomerStatus;

constexpr std::array<QLatin1StringView, 4> sortNames{QLatin1StringView("phone"), QLatin1StringView("name"),
                                                     QLatin1StringView("changedAt"),
                                                     QLatin1StringView("status")};

int sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int compareTimes(const std::optional<DateTime> &a, const std::optional<DateTime> &b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return *a < *b ? -1 : (*b < *a ? 1 : 0);
}

QString tooltipOf(const SupervisorOutboundCustomer &customer, const QString &phonesText,
                  const QString &label) {
    QString first;
    if (customer.phones().size() >= 2) {
        first = QStringLiteral("Текущий телефон: ") +
                (customer.phone().isEmpty() ? QStringLiteral("—") : customer.phone()) +
                QStringLiteral("\nВсе телефоны: ") + phonesText;
    } else {
        first = phonesText;
    }
    QStringList lines{first.isEmpty() ? QStringLiteral("Телефон не указан") : first};
    if (!customer.name().isEmpty()) lines.append(QStringLiteral("Абонент: ") + customer.name());
    if (!customer.comment().isEmpty()) lines.append(QStringLiteral("Комментарий: ") + customer.comment());
    lines.append(QStringLiteral("Статус: ") + label);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QString clientSupervisorOutboundCustomerSortName(ClientSupervisorOutboundCustomerSort sort) {
    return sortNames[static_cast<std::size_t>(sort)].toString();
}

std::optional<ClientSupervisorOutboundCustomerSort> clientSupervisorOutboundCustomerSortOfName(
    const QString &name) {
    for (std::size_t i = 0; i < sortNames.size(); ++i) {
        if (name == sortNames[i]) return static_cast<Sort>(i);
    }
    return std::nullopt;
}

QString clientSupervisorOutboundCustomerStatusLabel(SupervisorOutboundCustomerStatus status) {
    switch (status) {
        case Status::waiting:
            return QStringLiteral("Ожидание");
        case Status::failed:
            return QStringLiteral("Ошибка");
        case Status::canceled:
            return QStringLiteral("Отменён/занят");
        case Status::completed:
            return QStringLiteral("Завершён");
        case Status::unspecified:
            break;
    }
    return QStringLiteral("Не определён или в работе");
}

int clientSupervisorOutboundCustomerStatusRank(SupervisorOutboundCustomerStatus status) {
    switch (status) {
        case Status::waiting:
            return 0;
        case Status::failed:
            return 1;
        case Status::canceled:
            return 2;
        case Status::completed:
            return 3;
        case Status::unspecified:
            break;
    }
    return 4;
}

ClientSupervisorOutboundCustomerRow::ClientSupervisorOutboundCustomerRow(SupervisorOutboundCustomer customer)
    : customer_(std::move(customer)),
      changedAt_(customer_.changedAt() ? customer_.changedAt() : customer_.createdAt()),
      phoneKey_(customer_.phone().toLower()),
      nameKey_(customer_.name().toLower()),
      statusLabel_(clientSupervisorOutboundCustomerStatusLabel(customer_.status())),
      statusRank_(clientSupervisorOutboundCustomerStatusRank(customer_.status())) {
    const QString phonesText =
        customer_.phones().isEmpty() ? customer_.phone() : customer_.phones().join(QStringLiteral(", "));
    tooltip_ = tooltipOf(customer_, phonesText, statusLabel_);
    const QChar separator(u'\0');
    searchKey_ = (customer_.customerId() + separator + customer_.phone() + separator + phonesText +
                  separator + customer_.name() + separator + customer_.comment())
                     .toLower();
}

int compareCustomerRows(const ClientSupervisorOutboundCustomerRow &a,
                        const ClientSupervisorOutboundCustomerRow &b,
                        ClientSupervisorOutboundCustomerSort sort, bool ascending) {
    int byValue = 0;
    switch (sort) {
        case Sort::phone:
            byValue = sign(QString::compare(a.phoneKey(), b.phoneKey(), Qt::CaseSensitive));
            break;
        case Sort::name:
            byValue = sign(QString::compare(a.nameKey(), b.nameKey(), Qt::CaseSensitive));
            break;
        case Sort::changedAt:
            byValue = compareTimes(a.changedAt(), b.changedAt());
            break;
        case Sort::status:
            byValue = a.statusRank() < b.statusRank() ? -1 : (a.statusRank() > b.statusRank() ? 1 : 0);
            break;
    }
    if (byValue != 0) return ascending ? byValue : -byValue;
    return sign(QString::compare(a.customer().customerId(), b.customer().customerId(), Qt::CaseSensitive));
}

std::shared_ptr<const CustomerProjection> prepareCustomerProjection(
    const CustomerProjectionRequest &request) {
    auto projection = std::make_shared<CustomerProjection>();
    if (!request.customers) return projection;

    // The directory's customer entries of this campaign, by lower-cased customer id. Rows take
    // nothing from them yet; the look-up is what a richer directory would feed.
    QHash<QString, const DirectoryCustomer *> directoryCustomers;
    if (request.directory) {
        const QString campaignKey = request.outboundId.toLower();
        for (auto it = request.directory->customers().cbegin(); it != request.directory->customers().cend();
             ++it) {
            if (it.value().outboundCampaignId.toLower() == campaignKey)
                directoryCustomers.insert(it.value().id.toLower(), &it.value());
        }
    }

    const QList<SupervisorOutboundCustomer> &customers = request.customers->customers();
    QList<ClientSupervisorOutboundCustomerRow> rows;
    rows.reserve(customers.size());
    ClientSupervisorOutboundCustomerBreakdown &breakdown = projection->breakdown;
    for (const SupervisorOutboundCustomer &customer : customers) {
        if (!directoryCustomers.isEmpty()) directoryCustomers.value(customer.customerId().toLower());
        switch (customer.status()) {
            case Status::waiting:
                ++breakdown.waiting;
                break;
            case Status::failed:
                ++breakdown.failed;
                break;
            case Status::canceled:
                ++breakdown.canceled;
                break;
            case Status::completed:
                ++breakdown.completed;
                break;
            case Status::unspecified:
                ++breakdown.unspecified;
                break;
        }
        rows.append(ClientSupervisorOutboundCustomerRow(customer));
    }
    const Sort sort = request.sort;
    const bool ascending = request.ascending;
    std::sort(rows.begin(), rows.end(),
              [sort, ascending](const ClientSupervisorOutboundCustomerRow &a,
                                const ClientSupervisorOutboundCustomerRow &b) {
                  return compareCustomerRows(a, b, sort, ascending) < 0;
              });
    projection->rows = std::move(rows);
    return projection;
}

}  // namespace vexo
