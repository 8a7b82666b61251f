#pragma once

// VexoToolkitButton: the toolkit's standard button, the plain field-like button that pickers are
// made of: the toolkit's card fill with a 1 px `border` line, `surfaceHover` while hovered,
// `borderStrong` while pressed; the content widget inset by the padding. It activates on a release
// inside, or on Space, Enter or Return while focused.
//
//     auto *button = new VexoToolkitButton({.content = row, .onPressed = [this] { open(); },
//                                           .padding = {8, 0, 8, 0}, .height = 34});

#include <QAbstractButton>
#include <QMargins>
#include <functional>
#include <optional>

#include "vexo_ui/controls/vexo_toolkit_button_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoToolkitButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Props {
        QWidget *content = nullptr;  // the button takes it as a child
        std::function<void()> onPressed = {};
        QMargins padding = {};
        std::optional<int> height = {};
        QString key = {};
    };

    explicit VexoToolkitButton(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    QWidget *content() const { return props_.content; }

    QColor background() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Props props_;
    VexoToolkitButtonStyle style_;
    VexoThemeCache theme_{this};
    bool hovered_ = false;
};

}  // namespace vexo
