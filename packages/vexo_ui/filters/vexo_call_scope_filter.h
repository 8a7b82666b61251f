#pragma once

// The call scope of a call search: one kind (group numbers, inbound or outbound campaigns) and any
// number of entries of that kind, held by the filter's "callScopeType" and "callScopeIds" fields and
// edited together.
//   - CallScopeFilterControl is the 300 px picker button "Поиск по" that reads the kind's label and
//     how many of its entries are chosen ("Гр. номера 2/15"). Ids stored but no longer listed still
//     count. Its flyout reports only through "Не выбрано" or "Применить"; a dismissal reports nothing.
//   - CallScopeFlyout is that flyout's content: a combo box of the kinds, and for a chosen kind a
//     search and the kind's entries as ticked rows made only while shown. Changing the kind drops the
//     ticks and the search; the ticks survive a search.
//
//     auto *scope = new CallScopeFilterControl({.typeOptions = typeField.options(), .selectedType = "queue",
//                                               .selectedIds = {"q1"}, .options = runTimeOptions,
//                                               .onChanged = [this](const auto &type, const auto &ids) {
//                                                   store(type, ids); }});

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "vexo_client_contracts/filters/client_filter_option.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/filters/vexo_grouped_choice_model.h"
#include "vexo_ui/foundation/vexo_picker_flyout.h"

namespace vexo {

class PickerButton;
class VexoChoiceList;
class VexoChoiceText;
class VexoComboBox;
class VexoTextInput;

// Option lists known only at run time, by field id or by list name ("queues", "inboundCampaigns",
// "outboundCampaigns").
using VexoFilterOptions = QHash<QString, QList<ClientFilterOption>>;

// What an applied call-scope flyout gives.
struct CallScopeSelection {
    QStringList ids;
    std::optional<QString> type;
    friend bool operator==(const CallScopeSelection &, const CallScopeSelection &) = default;
};

// The entries a kind offers: "queue" the "queues" list, "inboundCampaign" "inboundCampaigns",
// "outboundCampaign" "outboundCampaigns"; any other kind, or a list missing, none.
QList<ClientFilterOption> callScopeEntries(const VexoFilterOptions &options,
                                           const std::optional<QString> &type);

class CallScopeFlyout : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QList<ClientFilterOption> typeOptions = {};
        std::optional<QString> selectedType = {};
        QStringList selectedIds = {};
        VexoFilterOptions options = {};
        std::function<void(const CallScopeSelection &)> onClose = {};
    };

    explicit CallScopeFlyout(Props props, QWidget *parent = nullptr);
    // The flyout in its untitled panel ("vexo-filter-scope-flyout"), sized for a window of `available`.
    static QWidget *inPanel(Props props, QSize available);

    const std::optional<QString> &type() const { return type_; }
    const VexoChoiceSelection &selection() const { return selected_; }
    // The values of the entries the query leaves, in their order.
    QStringList visibleEntries() const;
    VexoComboBox *kinds() const { return kinds_; }
    VexoTextInput *search() const { return search_; }

private:
    void chooseKind(const QString &value);
    void filter(const QString &query);
    void toggle(const QString &value);
    void refresh();
    QWidget *buildRow(int index);

    Props props_;
    std::optional<QString> type_;
    VexoChoiceSelection selected_;
    VexoTextController searchController_;
    QString query_;
    QList<ClientFilterOption> entries_;
    std::vector<int> shown_;  // into entries_
    VexoComboBox *kinds_ = nullptr;
    QWidget *searchGap_ = nullptr;
    VexoTextInput *search_ = nullptr;
    QWidget *listGap_ = nullptr;
    VexoChoiceList *list_ = nullptr;
    VexoChoiceText *empty_ = nullptr;
};

class CallScopeFilterControl : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QList<ClientFilterOption> typeOptions = {};
        std::optional<QString> selectedType = {};
        QStringList selectedIds = {};
        VexoFilterOptions options = {};
        std::function<void(const std::optional<QString> &, const QStringList &)> onChanged = {};
    };

    explicit CallScopeFilterControl(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    PickerButton *picker() const { return picker_; }
    VexoFlyoutController &flyout() { return flyout_.controller(); }
    void open();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::optional<QString> valueText() const;

    Props props_;
    PickerButton *picker_ = nullptr;
    VexoPickerFlyout<CallScopeSelection> flyout_;
};

}  // namespace vexo
