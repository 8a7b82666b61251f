#pragma once

// VexoToggleSwitch: an on/off switch whose state its owner holds. A click or Space asks for the
// other state through onChanged; the switch shows `checked` until the owner sets new props, so a
// refused change needs nothing undone. Disabled, it is dimmed and takes neither clicks nor focus.
// Assistive technology reads it as a checkable button with its checked state and accessibleName.
//
//     auto *toggle = new VexoToggleSwitch({.checked = row.active,
//                                          .onChanged = [this](bool on) { setActive(on); },
//                                          .accessibleName = "Активность в очереди",
//                                          .key = "queue-q1-switch"});

#include <QAbstractButton>
#include <QString>
#include <functional>

#include "vexo_ui/controls/vexo_toggle_switch_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    struct Props {
        bool checked = false;
        bool enabled = true;
        std::function<void(bool)> onChanged = {};
        QString accessibleName = {};
        QString tooltip = {};
        QString key = {};
    };

    explicit VexoToggleSwitch(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The owner decides the state: a click only asks.
    void nextCheckState() override {}
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyProps();

    Props props_;
    VexoToggleSwitchStyle style_;
    VexoThemeCache theme_{this};
    bool hovered_ = false;
};

}  // namespace vexo
