#pragma once

// SingleChoiceButton: the filter control that picks one option, or none, from a menu. A picker
// button reads the chosen option's label ("Не выбрано" while none is chosen or the chosen value is no
// longer offered); its press opens the toolkit menu below it: "Не выбрано" first when the field may
// stay empty, then one entry per option. Choosing an entry reports its value, also when it was the
// chosen one already; "Не выбрано" reports none; dismissing the menu reports nothing.
//
//     auto *campaign = new SingleChoiceButton({.label = "Кампания", .allowEmpty = true, .options = options,
//                                              .selected = draft.campaign,
//                                              .onChanged = [this](const auto &value) { setCampaign(value);
//                                              }});

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "vexo_client_contracts/filters/client_filter_option.h"
#include "vexo_ui/foundation/vexo_picker_flyout.h"

namespace vexo {

class PickerButton;

// What a text-valued picker hands back for the empty choice; its owner turns it into none.
inline const QString vexoFilterUnselected = QStringLiteral("__vexo_filter_unselected__");

class SingleChoiceButton : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString label;
        bool allowEmpty = true;
        QList<ClientFilterOption> options = {};
        std::optional<QString> selected = {};
        std::function<void(const std::optional<QString> &)> onChanged = {};
    };

    explicit SingleChoiceButton(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    PickerButton *picker() const { return picker_; }
    VexoFlyoutController &flyout() { return flyout_.controller(); }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::optional<QString> valueText() const;
    void open();
    QWidget *buildMenu();

    Props props_;
    PickerButton *picker_ = nullptr;
    VexoPickerFlyout<QString> flyout_;
};

}  // namespace vexo
