#pragma once

// VexoIconButton: a square button around one glyph (or a widget), transparent at rest, with a
// tooltip; VexoCloseButton is the 28 px one with the cross. Disabled without onPressed; activation,
// pointer and focus ring as for VexoButton.
//
//     auto *copy = new VexoIconButton({.glyph = VexoIcon::copy, .iconSize = 14,
//                                      .tooltip = "Скопировать информацию", .onPressed = ..., .size = 28});

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

#include "vexo_ui/controls/vexo_button_style.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoIconButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Props {
        char16_t glyph = VexoIcon::close;
        QWidget *icon = nullptr;  // a widget instead of the glyph; the button takes it as a child
        int iconSize = 16;
        QString tooltip = {};
        std::function<void()> onPressed = {};
        std::optional<QColor> color = {};
        std::optional<int> size = {};  // none: 32
        bool selected = false;
        QString key = {};
    };

    explicit VexoIconButton(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    QColor background() const;
    QColor iconColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyProps(const Props *previous);
    void pressed();
    void showFocusRing(bool shown);

    Props props_;
    VexoIconButtonStyle style_;
    VexoThemeCache theme_{this};
    bool hovered_ = false;
};

class VexoCloseButton : public VexoIconButton {
    Q_OBJECT
public:
    struct Props {
        std::function<void()> onPressed = {};
        QString tooltip = {};
        std::optional<QColor> color = {};
        QString key = {};
    };

    explicit VexoCloseButton(Props props, QWidget *parent = nullptr);
    void setProps(Props props);

private:
    static VexoIconButton::Props iconProps(Props props);
};

}  // namespace vexo
