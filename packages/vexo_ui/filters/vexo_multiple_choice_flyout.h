#pragma once

// MultipleChoiceFlyout: the flat flyout of a multiple-choice field. Options are grouped by their
// group label (headers for non-empty labels, groups in order of first appearance), listed as fixed
// 34 px rows that are made only while shown. A search input and a tick-all box "Все" appear when an
// option has a search text or a group label, or more than eight options are given. The working
// selection stays here until "Применить" hands it over (values no option offers included, unless
// "Сбросить" / "Не выбрано" cleared them).
//
//     auto *flyout = new MultipleChoiceFlyout({.label = "Очереди", .options = options, .selected = chosen,
//                                              .onApply = [this](const QStringList &values) { apply(values);
//                                              }});

#include <QHash>
#include <QList>
#include <QWidget>
#include <functional>
#include <vector>

#include "vexo_client_contracts/filters/client_filter_option.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/filters/vexo_grouped_choice_model.h"

namespace vexo {

class VexoCheckBox;
class VexoChoiceList;
class VexoChoiceText;
class VexoTextInput;

class MultipleChoiceFlyout : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString label;
        bool allowEmpty = true;
        QList<ClientFilterOption> options = {};
        QStringList selected = {};
        std::function<void(const QStringList &)> onApply = {};
        bool showOperatorStatus = false;
        QSize available = {};  // the window's size; empty: no limit
    };

    explicit MultipleChoiceFlyout(Props props, QWidget *parent = nullptr);
    // The flyout in its panel ("vexo-filter-multiple-flyout"), sized to the available space.
    static QWidget *inPanel(Props props);

    const VexoChoiceSelection &selection() const { return selected_; }
    bool showsSearch() const { return showSearch_; }
    // The visible rows: a header's group label, or an option's value.
    QStringList visibleRows() const;
    VexoTextController &searchController() { return search_; }

private:
    struct Row {
        bool header = false;
        QString group;
        int option = -1;  // into options_
    };

    void filter(const QString &query);
    void toggleOption(int option, bool on);
    void toggleGroup(const QString &group);
    void toggleAll();
    void clear();
    void refresh();
    QWidget *buildRow(int index);
    Qt::CheckState groupState(const QString &group) const;

    Props props_;
    VexoChoiceSelection selected_;
    VexoTextController search_;
    std::vector<const ClientFilterOption *> options_;  // the distinct options
    QStringList groupOrder_;
    QHash<QString, std::vector<int>> optionsByGroup_;
    QHash<QString, int> selectedByGroup_;
    std::vector<QString> searchKeys_;
    std::vector<Row> rows_;
    int selectedCount_ = 0;
    bool showSearch_ = false;
    VexoCheckBox *all_ = nullptr;
    VexoChoiceList *list_ = nullptr;
    VexoChoiceText *empty_ = nullptr;
};

}  // namespace vexo
