#pragma once

// MultipleChoiceButton: the filter control of a choice field that takes several values. A picker
// button reads how many values are selected of how many options are given ("3/12"); its press opens,
// chosen from the options of the moment, the grouped picker when any option has a group path, else
// the flat MultipleChoiceFlyout. Only "Применить" reports, with the applied values in ticking order.
//
//     auto *queues = new MultipleChoiceButton({.label = "Очереди", .options = options, .selected = chosen,
//                                              .onChanged = [this](const QStringList &values) { set(values);
//                                              }});

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "vexo_client_contracts/filters/client_filter_option.h"
#include "vexo_ui/foundation/vexo_picker_flyout.h"

namespace vexo {

class PickerButton;

class MultipleChoiceButton : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString label;
        QString groupsLabel = QStringLiteral("Группы");
        QString searchHint = QStringLiteral("Поиск");
        bool allowEmpty = true;
        QList<ClientFilterOption> options = {};
        QStringList selected = {};
        std::function<void(const QStringList &)> onChanged = {};
        bool showOperatorStatus = false;
    };

    explicit MultipleChoiceButton(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    PickerButton *picker() const { return picker_; }
    VexoFlyoutController &flyout() { return flyout_.controller(); }
    // Whether the options of the moment open the grouped picker.
    bool opensGrouped() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString valueText() const;
    void open();
    QWidget *buildFlyout();

    Props props_;
    PickerButton *picker_ = nullptr;
    VexoPickerFlyout<QStringList> flyout_;
};

}  // namespace vexo
