#pragma once

// VexoGroupedChoicePicker: the two-pane flyout content of a choice field whose options sit in a
// hierarchy. In tree mode a group pane (every group, expanded, with three-state boxes) and an option
// pane (the current group's own options); in search mode one result list with each option's path.
// A tick-all box "Все (n/N)", "Сбросить" and "Применить" below. Every list makes only the rows it
// shows, and every box reads a count that the model keeps, so a large tree opens at once. The
// working selection lives in the model until "Применить".
//
//     auto *panel = VexoGroupedChoicePicker::inPanel({.options = options, .selected = chosen,
//         .onApply = [this](const QStringList &values) { apply(values); }, .title = "Сотрудники",
//         .groupsLabel = "Подразделения", .optionsLabel = "Сотрудники", .searchHint = "Поиск"});

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "vexo_client_contracts/filters/client_filter_option.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/filters/vexo_grouped_choice_model.h"

namespace vexo {

class VexoCheckBox;
class VexoChoiceList;
class VexoChoiceText;
class VexoIconButton;
class VexoTextInput;

class VexoGroupedChoicePicker : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QList<ClientFilterOption> options = {};
        QStringList selected = {};
        std::function<void(const QStringList &)> onApply = {};
        QString title = {};
        QString groupsLabel = QStringLiteral("Группы");
        QString optionsLabel = {};
        QString searchHint = QStringLiteral("Поиск");
        QSize available = {};  // the window's size; empty: no limit
    };

    explicit VexoGroupedChoicePicker(Props props, QWidget *parent = nullptr);
    ~VexoGroupedChoicePicker() override;
    // The picker in its panel ("vexo-grouped-choice-picker"), 600 × 480 or the available space less 24.
    static QWidget *inPanel(Props props);

    const Props &props() const { return props_; }
    // New options that differ from the current ones build a new model that keeps the selection, the
    // current group and the search; a new selection alone leaves the model alone.
    void setProps(Props props);

    VexoGroupedChoiceModel &model() { return *model_; }
    VexoTextController &searchController() { return search_; }

private:
    void subscribe();
    void refresh();
    void toggleSearch();
    QWidget *buildGroupRow(int index);
    QWidget *buildOptionRow(const VexoChoiceOption &option, bool withPath);

    Props props_;
    std::unique_ptr<VexoGroupedChoiceModel> model_;
    async::StreamSubscription subscription_;
    VexoTextController search_;
    VexoIconButton *toggle_ = nullptr;
    VexoChoiceText *title_ = nullptr;
    VexoTextInput *input_ = nullptr;
    VexoCheckBox *all_ = nullptr;
    QWidget *tree_ = nullptr;
    QWidget *results_ = nullptr;
    VexoChoiceList *groupList_ = nullptr;
    VexoChoiceList *optionList_ = nullptr;
    VexoChoiceText *chooseGroup_ = nullptr;
    VexoChoiceList *resultList_ = nullptr;
    VexoChoiceText *noMatch_ = nullptr;
};

}  // namespace vexo
