#pragma once

// VexoComboBox: the toolkit's combo box, a QComboBox whose popup VexoToolkitStyle draws. The closed
// box is 34 px high and shows the selected item's label left-aligned in at most two lines, the last
// one cut with an ellipsis, beside a chevron. Each item carries a value and a label; the box shows
// the item whose value is `selected` (with its leading widget, when the owner gives one) and reports a value
// only when the user picks an item (from the popup, with the keyboard or the wheel), never for the owner's
// own changes.
//
//     auto *kind = new VexoComboBox({.items = {{"__none__", "Не выбрано"}, {"queue", "Гр. номера"}},
//                                    .selected = "queue",
//                                    .onChanged = [this](const QString &value) { setKind(value); }});

#include <QComboBox>
#include <QIcon>
#include <QList>
#include <functional>

#include "vexo_ui/filters/vexo_filter_panel_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoComboBox : public QComboBox {
    Q_OBJECT
public:
    struct Item {
        QString value;
        QString label;
        friend bool operator==(const Item &, const Item &) = default;
    };
    struct Props {
        QList<Item> items = {};
        QString selected = {};     // no item of that value: the first item shows, or the placeholder
        QString placeholder = {};  // shown, muted, while no item is selected
        // A widget drawn before an item's label (a status dot); none: the label alone.
        std::function<QWidget *(const Item &)> leading = {};
        std::function<void(const QString &)> onChanged = {};
        QString accessibleName = {};
        QString key = {};
    };

    explicit VexoComboBox(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The value of the item shown.
    QString currentValue() const;
    // What picking the item of `value` from the popup does: it shows and is reported. Nothing for a
    // value no item has.
    void choose(const QString &value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;
    void hidePopup() override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fill();
    QIcon leadingIcon(const Item &item);
    void report(int index);

    Props props_;
    VexoFilterPanelStyle style_;
    VexoThemeCache theme_{this};
    bool popupOpen_ = false;
    int leadingWidth_ = 0;
};

}  // namespace vexo
