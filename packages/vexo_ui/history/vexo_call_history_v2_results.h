#pragma once

// The results area of the supervisor's call history.
//   - VexoCallHistoryV2Chains keeps what the view knows of the found rows: the chain index of the
//     records seen, the rows by record id in the order they first came, the picked record and the
//     rows of its chain, oldest first. Rows that arrive while a load streams join the chains built
//     so far; a result set that drops a row it had seen starts over.
//   - VexoCallHistoryV2Results shows the count ("Найдено: 12", and for a picked call "Цепочка: 3
//     записи в выборке") with "Остановить" while loading, a 2 px progress strip, the call table, the
//     status line and, for a picked call, its chain. Picking a row writes its record id into the
//     shared selection; the owner's own changes of that value pick the row here. Each row has a
//     menu (right click at the pointer, the menu button or Shift+F10 at the row's bottom-left), one
//     at a time, dismissed when the result set is replaced or the view goes; its entries act only
//     while the view exists.
//
//     auto *results = new VexoCallHistoryV2Results({.resultsRevision = revision, .selection = &picked,
//                                                   .rows = rows, .loading = true,
//                                                   .onStop = [this] { stop(); }});

#include <QHash>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "vexo_client_contracts/reports/call_history_v2_chain_index.h"
#include "vexo_ui/foundation/vexo_flyout.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_value_notifier.h"
#include "vexo_ui/history/presentation/vexo_call_history_presentation.h"
#include "vexo_ui/history/vexo_call_history_v2_results_style.h"

namespace vexo {

class VexoButton;
class VexoCallHistoryChainPanel;
class VexoCallHistoryResultTable;
class VexoProgressBar;
class VexoScrollController;

using VexoCallHistoryV2RowPtr = std::shared_ptr<const VexoCallHistoryV2Row>;

// The word after a chain's count: "запись" (1, 21, 101), "записи" (2 to 4, 22) or "записей" (5 to
// 20, 111).
QString vexoChainRecordWord(int count);

struct VexoCallHistoryV2Status {
    QString text;
    bool danger = false;
    friend bool operator==(const VexoCallHistoryV2Status &, const VexoCallHistoryV2Status &) = default;
};

// The status line: the first of the error, stopped, limit, loading and completed that holds.
VexoCallHistoryV2Status vexoCallHistoryV2Status(const std::optional<QString> &errorText, bool stopped,
                                                bool limitReached, bool loading, bool completed);

class VexoCallHistoryV2Chains {
public:
    // Indexes `rows` in order: new records join the chains, a later row of an id replaces the
    // earlier one; when a kept id is missing from `rows`, everything starts over first. The chain is
    // recomputed afterwards.
    void index(const std::vector<VexoCallHistoryV2RowPtr> &rows);
    // Forgets every record and the pick.
    void reset();
    // Picks the record (none clears) and recomputes its chain; a record not among the rows drops the pick.
    void pick(const std::optional<QString> &recordId);

    const std::optional<QString> &selected() const { return selected_; }
    const QSet<QString> &chainIds() const { return chainIds_; }
    // Oldest first.
    const std::vector<VexoCallHistoryV2RowPtr> &chainRows() const { return chainRows_; }
    // The record ids in the order they first came.
    const QStringList &order() const { return order_; }
    VexoCallHistoryV2RowPtr row(const QString &recordId) const { return rows_.value(recordId); }

private:
    void recompute();

    // Forgets the records indexed, keeping the pick.
    void forget();

    CallHistoryV2ChainIndex index_;
    QStringList order_;
    QHash<QString, VexoCallHistoryV2RowPtr> rows_;
    // Each indexed row's place in `order_`, and for each place the last call of index() that saw
    // it: a row kept from one call to the next costs one lookup of its address.
    QHash<const VexoCallHistoryV2Row *, qsizetype> placeOf_;
    QHash<QString, qsizetype> placeOfId_;
    std::vector<quint64> seenIn_;
    quint64 round_ = 0;
    std::optional<QString> selected_;
    QSet<QString> chainIds_;
    std::vector<VexoCallHistoryV2RowPtr> chainRows_;
};

class VexoCallHistoryV2Results : public QWidget {
    Q_OBJECT
public:
    struct Props {
        int resultsRevision = 0;
        VexoValueNotifier<std::optional<QString>> *selection = nullptr;
        std::vector<VexoCallHistoryV2RowPtr> rows = {};
        bool loading = false;
        bool completed = false;
        bool limitReached = false;
        bool stopped = false;
        bool ascending = false;
        std::optional<QString> errorText = {};
        std::function<void()> onStop = {};
        std::function<void()> onSortTap = {};
        std::function<void(const VexoCallHistoryV2RowPtr &)> onOpenDetails = {};
        std::function<async::Future<void>(const VexoCallHistoryV2RowPtr &)> onDownloadRecording = {};
        VexoScrollController *verticalController = nullptr;
        VexoScrollController *horizontalController = nullptr;
    };

    explicit VexoCallHistoryV2Results(Props props, QWidget *parent = nullptr);
    ~VexoCallHistoryV2Results() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    const VexoCallHistoryV2Chains &chains() const { return chains_; }
    VexoCallHistoryResultTable *table() const { return table_; }
    VexoCallHistoryChainPanel *chainPanel() const { return chainPanel_; }
    // The texts as shown.
    QString countText() const;
    QString chainText() const;
    VexoCallHistoryV2Status status() const;
    // The status line's colour in the current theme: `danger` for an error, else `textMuted`.
    QColor statusColor() const;
    // The row menu's flyout; its content is the open menu.
    VexoFlyoutController &menu() { return menu_; }
    // Where the open menu was asked to open, in global coordinates.
    std::optional<QPoint> menuPoint() const { return menuPoint_; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Text;

    void listen();
    void pickRow(const QString &recordId);
    void clearPick();
    void follow(const std::optional<QString> &value);
    void openMenu(QWidget *context, const VexoCallHistoryV2RowPtr &row, std::optional<QPoint> globalPosition);
    void dismissMenu();
    void copyId(const QString &recordId);
    void refresh();
    void refreshChain();

    Props props_;
    VexoCallHistoryV2ResultsStyle style_;
    VexoThemeCache theme_{this};
    VexoCallHistoryV2Chains chains_;
    VexoFlyoutController menu_;
    QWidget *menuAnchor_ = nullptr;
    std::optional<QPoint> menuPoint_;
    Text *count_ = nullptr;
    Text *chain_ = nullptr;
    VexoButton *stop_ = nullptr;
    VexoProgressBar *progress_ = nullptr;
    VexoCallHistoryResultTable *table_ = nullptr;
    Text *status_ = nullptr;
    VexoCallHistoryChainPanel *chainPanel_ = nullptr;
    async::Lifetime selectionLifetime_;
    async::Alive alive_;
};

}  // namespace vexo
