#pragma once

// VexoRadioButton: one choice of a group whose selection its owner holds. A click or Space on an
// unselected button asks for it through onSelected; the button shows `checked` until the owner sets
// new props, so the group's buttons never disagree with the owner and need no exclusive group. A
// click on the selected one asks nothing. Disabled, it is dimmed and takes neither clicks nor
// focus. Assistive technology reads it as a radio button with its text and checked state.
//
//     auto *remote = new VexoRadioButton({.text = "URL", .checked = !local,
//                                         .onSelected = [this] { selectRemote(); },
//                                         .key = "settings-source-remote"});

#include <QRadioButton>
#include <QString>
#include <functional>

#include "vexo_ui/controls/vexo_radio_button_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoRadioButton : public QRadioButton {
    Q_OBJECT
public:
    struct Props {
        QString text = {};
        bool checked = false;
        bool enabled = true;
        std::function<void()> onSelected = {};
        QString key = {};
    };

    explicit VexoRadioButton(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The whole button answers a press, the text as much as the circle.
    bool hitButton(const QPoint &position) const override { return rect().contains(position); }
    // The owner decides the selection: a click only asks.
    void nextCheckState() override {}
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyProps();
    QFont textFont() const;

    Props props_;
    VexoRadioButtonStyle style_;
    VexoThemeCache theme_{this};
    bool hovered_ = false;
};

}  // namespace vexo
