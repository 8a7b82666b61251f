#pragma once

// CallActionIconButton: a square action of the calling toolbar (transfer, hang up), enabled exactly
// when it has an action: filled with its colour and a white glyph while enabled, the inset surface
// and the disabled text colour while not, in a HoverZoomButton. The press itself belongs to the
// icon button inside, which carries the control's key.
//
//     auto *hangUp = new CallActionIconButton({.key = "vexo-calling-hangup", .glyph = VexoIcon::callEnd,
//                                              .fill = scheme.danger, .action = [this] { hangUp(); }});

#include <QColor>
#include <QWidget>
#include <functional>

#include "vexo_calling_widget/vexo_calling_widget_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class HoverZoomButton;
class VexoIconButton;

class CallActionIconButton : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString key = {};
        char16_t glyph = 0;
        QColor fill = {};
        std::function<void()> action = {};
        QString tooltip = {};
    };

    explicit CallActionIconButton(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    HoverZoomButton *zoom() const { return zoom_; }
    VexoIconButton *button() const { return button_; }
    QColor fillColor() const;
    QColor iconColor() const;

    QSize sizeHint() const override { return {style_.size, style_.size}; }

protected:
    bool event(QEvent *event) override;

private:
    class Square;
    void applyProps();

    Props props_;
    VexoCallActionButtonStyle style_;
    VexoThemeCache theme_{this};
    Square *square_;
    VexoIconButton *button_;
    HoverZoomButton *zoom_;
};

}  // namespace vexo
