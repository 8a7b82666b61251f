#pragma once

// The pieces every filter control of the filter panel is made of.
//   - FilterFieldFrame sets a small caption into the top edge of a field: 10 px text in `textMuted`
//     on the panel's `surfaceSunken` fill, 5 px in from the field's left edge and 5 px above its top
//     edge, so that it interrupts the field's border line. The frame reserves those 5 px above the
//     field (a Qt widget cannot paint outside itself); the caption lets presses through.
//   - PickerButton is the field-shaped button that opens a picker: an optional icon, then the value's
//     text ("Не выбрано" in `textMuted` when there is none), on a 34 px toolkit button inside a
//     frame, with the label as its tooltip.
//
//     auto *period = new PickerButton({.label = "Период", .valueText = "05.03.2025",
//                                      .onPressed = [this] { openCalendar(); }, .icon = VexoIcon::calendar});

#include <QWidget>
#include <functional>
#include <optional>

#include "vexo_ui/controls/vexo_toolkit_button.h"
#include "vexo_ui/filters/vexo_filter_field_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class FilterFieldFrame : public QWidget {
    Q_OBJECT
public:
    FilterFieldFrame(QString label, QWidget *child, QWidget *parent = nullptr);

    const QString &label() const { return label_; }
    QWidget *child() const { return child_; }
    QWidget *caption() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Caption;

    QString label_;
    QWidget *child_;
    Caption *caption_;
    VexoFilterFieldStyle style_;
};

class PickerButton : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString label;
        std::optional<QString> valueText = {};
        std::function<void()> onPressed = {};
        std::optional<char16_t> icon = {};
    };

    explicit PickerButton(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The button that opens the picker: the anchor of its flyout.
    VexoToolkitButton *button() const { return button_; }
    // The text shown: the value, or "Не выбрано".
    QString shownText() const;

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Content;
    void build();

    Props props_;
    VexoFilterFieldStyle style_;
    Content *content_ = nullptr;
    VexoToolkitButton *button_ = nullptr;
    FilterFieldFrame *frame_ = nullptr;
};

}  // namespace vexo
