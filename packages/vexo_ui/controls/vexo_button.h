#pragma once

// VexoButton: the program's push button in five variants, painted from its props and the theme,
// the colours chosen at draw time in the order disabled, pressed, hovered, rest. A button without
// onPressed is disabled. It activates on a release inside, or on Space, Enter or Return while
// focused; focus reached with the keyboard shows the theme's focus ring around it.
//
//     auto *save = new VexoButton({.text = "Сохранить", .onPressed = [this] { save(); },
//                                  .leadingGlyph = VexoIcon::download, .height = 32});

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <functional>
#include <optional>

class QKeyEvent;

#include "vexo_ui/controls/vexo_button_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

namespace detail {
// Shared by the kit's buttons: the theme's focus ring as a graphics effect around `button`, and the
// keys that activate a focused button.
void setFocusRing(QWidget *button, const VexoThemeData &theme, int radius, bool shown);
bool isActivationKey(const QKeyEvent *event);
}  // namespace detail

enum class VexoButtonVariant { primary, secondary, success, danger, ghost };
QString toString(VexoButtonVariant variant);  // "VexoButtonVariant.primary"

class VexoButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Props {
        QString text = {};           // the content, unless `content` is given
        QWidget *content = nullptr;  // a widget as content; the button takes it as a child
        std::function<void()> onPressed = {};
        VexoButtonVariant variant = VexoButtonVariant::primary;
        std::optional<char16_t> leadingGlyph = {};
        QWidget *leading = nullptr;  // a widget before the content, instead of a glyph
        bool expand = false;
        bool compact = false;
        std::optional<int> height = {};
        std::optional<QColor> color = {};
        QString key = {};
    };

    explicit VexoButton(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // What the current interaction state paints, for the owner of a custom content widget.
    QColor background() const;
    QColor contentColor() const;
    std::optional<QColor> outlineColor() const;
    bool isFilled() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Row {
        QRect leading;
        QRect content;
    };
    Row row() const;
    QSize contentSize() const;
    QSize leadingSize() const;
    void applyProps(const Props *previous);
    void pressed();
    void showFocusRing(bool shown);

    Props props_;
    VexoButtonStyle style_;
    VexoThemeCache theme_{this};
    bool hovered_ = false;
};

}  // namespace vexo
