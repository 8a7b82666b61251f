#pragma once

// HoverZoomButton: the calling toolbar's wrapper around an icon. While enabled, the pointer over it
// grows the child to 1.05 over 120 ms (and back when it leaves), shows the click cursor, and a tap
// runs onTap; while disabled it neither grows nor reacts, and turning disabled drops the hover and
// the growth at once. The growth is drawn, not laid out: the child keeps its geometry and its input.
// To assistive technology it is a button named by its accessible name (else its tooltip) with a Press
// action.
//
//     auto *zoom = new HoverZoomButton({.child = face, .enabled = canToggle,
//                                       .onTap = [this] { toggle(); }});

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "vexo_calling_widget/vexo_calling_widget_style.h"
#include "vexo_ui/foundation/vexo_animation.h"

namespace vexo {

class HoverZoomButton : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QWidget *child = nullptr;  // the button takes it
        bool enabled = true;
        std::function<void()> onTap = {};
        QString key = {};
    };

    explicit HoverZoomButton(Props props, QWidget *parent = nullptr);
    ~HoverZoomButton() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    // Runs onTap as a click would, while enabled: the press of assistive technology.
    void tap();

    bool isHovered() const { return hovered_; }
    // The scale the child is drawn at now.
    double scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class ScaleEffect;
    void applyProps(const Props *previous);
    void setHovered(bool hovered, bool animated);
    void applyScale();

    Props props_;
    VexoHoverZoomStyle style_;
    QWidget *stage_;
    ScaleEffect *effect_ = nullptr;
    bool hovered_ = false;
    bool pressed_ = false;
    double from_ = 1.0;
    double to_ = 1.0;
    std::unique_ptr<VexoAnimation> zoom_;
};

}  // namespace vexo
