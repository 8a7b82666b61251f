#pragma once

// The customers of an outbound campaign as a table: phone (with a stripe in the colour of the
// customer's call status), client, change time and status, in the order the detail controller
// gives. A header click asks the controller for that column's sort; the controller decides the
// direction. The phone and name cells open a small copy menu through the page's flyout controller,
// which puts a phone or the name on the clipboard; a failed write is handed to the page as a notice.
// With no customers the table gives way to "В кампании нет абонентов".
//
//     auto *table = new ClientSupervisorOutboundCustomersTable(
//         {.rows = state.customerRows, .sort = state.customerSort, .ascending = state.customerAscending,
//          .onSort = [&](auto sort) { controller.setCustomerSort(sort); },
//          .page = page, .flyout = &page->flyout(), .onNotice = [&](QString text) { page->notice(text); }});
//
// Use on the UI thread; the flyout controller and the clipboard outlive the table.

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_customer_projection.h"
#include "platform/async/lifetime.h"
#include "vexo_ui/foundation/vexo_color_scheme.h"
#include "vexo_ui/table/vexo_data_table.h"

namespace vexo {

class VexoClipboard;
class VexoFlyoutController;

struct ClientSupervisorOutboundCustomersTableStyle {
    int rowHeight = 34;
    int headerHeight = 30;
    double minWidth = 580;
    int phoneCellHeight = 33;
    int stripeWidth = 4;
    int cellInset = 8;
    int menuGap = 4;
    int menuMaxWidth = 460;
    int menuMaxHeight = 400;
    int menuIconSize = 16;
    int textSize = 13;
};

// The status stripe's colour of the scheme.
QColor clientSupervisorOutboundCustomerStatusColor(SupervisorOutboundCustomerStatus status,
                                                   const VexoColorScheme &colors);
// "05.03.2025 09:07" in local time; "—" for none.
QString clientSupervisorOutboundCustomerTimeText(const std::optional<DateTime> &time);

class ClientSupervisorOutboundCustomersTable : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *tableKey = "client-supervisor-outbound-campaign-customers-table";
    static constexpr const char *emptyKey = "client-supervisor-outbound-customers-empty";
    static constexpr const char *rowKeyPrefix = "client-supervisor-outbound-customer-";
    static constexpr const char *statusKeyPrefix = "client-supervisor-outbound-customer-status-";
    static constexpr const char *phoneCopyKeyPrefix = "client-supervisor-outbound-customer-phone-";
    static constexpr const char *nameCopyKeyPrefix = "client-supervisor-outbound-customer-name-";
    static constexpr const char *menuKey = "client-supervisor-outbound-customer-copy-menu";
    static inline const QString copyFailedText =
        QStringLiteral("Не удалось скопировать значение в буфер обмена.");

    struct Props {
        QList<ClientSupervisorOutboundCustomerRow> rows = {};
        ClientSupervisorOutboundCustomerSort sort = ClientSupervisorOutboundCustomerSort::changedAt;
        bool ascending = false;
        std::function<void(ClientSupervisorOutboundCustomerSort)> onSort = {};
        // The detail page: the menu opens only while it exists.
        QPointer<QWidget> page = {};
        VexoFlyoutController *flyout = nullptr;
        VexoClipboard *clipboard = nullptr;  // none: the system clipboard
        std::function<void(const QString &)> onNotice = {};
        VexoScrollController *verticalController = nullptr;
        VexoScrollController *horizontalController = nullptr;
    };

    explicit ClientSupervisorOutboundCustomersTable(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorOutboundCustomersTable() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The table; none while there are no customers.
    VexoDataTable *table() const { return table_; }

    // Opens the copy menu of a phone or a name cell under `cell`; false when nothing opened.
    bool openCopyMenu(QWidget *cell, const QStringList &values, bool phone);

private:
    void rebuild();
    VexoDataTableRow row(int index) const;
    std::vector<VexoDataTableColumn> columns() const;
    void copy(const QString &value);

    Props props_;
    ClientSupervisorOutboundCustomersTableStyle style_;
    QPointer<VexoDataTable> table_;
    QPointer<QWidget> empty_;
    async::Alive alive_;
};

}  // namespace vexo
