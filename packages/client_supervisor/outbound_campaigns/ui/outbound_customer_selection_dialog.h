#pragma once

// OutboundCustomerSelectionDialog: picks the customers of an outbound campaign to remove. The
// search (phone, name or id) filters the loaded rows 120 ms after the last keystroke, over their
// precomputed search keys; "Выбрать все найденные" ticks or clears the rows found, and rows hidden
// by the search stay selected. "Удалить (n)" answers the selected ids in the order they were
// picked; "Отмена", Escape and closing answer none. The page confirms and removes.
//
//     auto ids = co_await OutboundCustomerSelectionDialog::ask(page, state.customerRows);
//
// Use on the UI thread with a current scheduler.

#include <QList>
#include <QSet>
#include <QStringList>
#include <optional>
#include <vector>

#include "client_supervisor/outbound_campaigns/client_supervisor_outbound_customer_projection.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_dialog_frame.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/timer.h"
#include "vexo_ui/controls/vexo_text_controller.h"

class QLabel;

namespace vexo {

class ClientSupervisorLazyList;
class VexoButton;
class VexoCheckBox;
class VexoTextInput;

struct OutboundCustomerSelectionDialogStyle {
    QSize content = {620, 440};
    int searchHeight = 34;
    int rowHeight = 36;
    int gap = 10;
    int textSize = 13;
    int captionSize = 12;
};

class OutboundCustomerSelectionDialog : public ClientSupervisorOutboundDialogFrame {
    Q_OBJECT
public:
    static constexpr const char *key = "client-supervisor-outbound-customer-remove-dialog";
    static constexpr const char *searchKey = "client-supervisor-outbound-customer-remove-search";
    static constexpr const char *selectAllKey = "client-supervisor-outbound-customer-remove-all";
    static constexpr const char *countKey = "client-supervisor-outbound-customer-remove-count";
    static constexpr const char *listKey = "client-supervisor-outbound-customer-remove-list";
    static constexpr const char *removeKey = "client-supervisor-outbound-customer-remove-confirm";
    static constexpr const char *cancelKey = "client-supervisor-outbound-customer-remove-cancel";

    // Opens the dialog over `parent`'s window.
    static async::Future<std::optional<QStringList>> ask(QWidget *parent,
                                                         QList<ClientSupervisorOutboundCustomerRow> rows);

    OutboundCustomerSelectionDialog(QWidget *parent, QList<ClientSupervisorOutboundCustomerRow> rows);
    ~OutboundCustomerSelectionDialog() override;

    async::Future<std::optional<QStringList>> answer() const { return answer_; }
    // Every change of the search text.
    void setSearch(const QString &text);
    void toggle(const QString &customerId);
    void toggleAllFound();

    const QStringList &selected() const { return selectedOrder_; }
    int filteredCount() const { return int(filtered_.size()); }
    int selectedFilteredCount() const { return selectedFiltered_; }
    // How many times the filter has run.
    int filterPasses() const { return filterPasses_; }
    ClientSupervisorLazyList *list() const { return list_; }

protected:
    void escape() override;

private:
    void applyFilter();
    void refresh();
    void finish(std::optional<QStringList> result);

    OutboundCustomerSelectionDialogStyle dialogStyle_;
    QList<ClientSupervisorOutboundCustomerRow> rows_;
    QList<int> filtered_;               // indexes into rows_
    QString keys_;                      // the rows' search keys, each followed by a separator
    std::vector<qsizetype> keyStarts_;  // where each row's key starts in keys_, then keys_'s size
    QSet<QString> selectedSet_;
    QStringList selectedOrder_;
    int selectedFiltered_ = 0;
    int filterPasses_ = 0;
    VexoTextController search_;
    async::Timer searchTimer_;
    VexoTextInput *searchInput_ = nullptr;
    VexoCheckBox *selectAll_ = nullptr;
    QLabel *count_ = nullptr;
    ClientSupervisorLazyList *list_ = nullptr;
    VexoButton *cancel_ = nullptr;
    VexoButton *remove_ = nullptr;
    async::Completer<std::optional<QStringList>> completer_;
    async::Future<std::optional<QStringList>> answer_;
    async::Alive alive_;
};

}  // namespace vexo
