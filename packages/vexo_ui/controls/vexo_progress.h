#pragma once

// VexoProgressRing and VexoProgressBar show progress as a fraction, or, without a value, that work
// is going on: the ring turns an arc, the bar sweeps a segment across. Both animate through a
// VexoAnimation on the current scheduler, and only while shown.
//
//     auto *ring = new VexoProgressRing({.size = 14, .stroke = 2});   // indeterminate
//     auto *bar = new VexoProgressBar({.value = 0.4});

#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "vexo_ui/controls/vexo_progress_style.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoProgressRing : public QWidget {
public:
    struct Props {
        int size = 16;
        double stroke = 2;
        std::optional<QColor> color = {};       // none: the theme's accent
        std::optional<QColor> trackColor = {};  // none: no track
        std::optional<double> value = {};       // none: indeterminate
        QString key = {};
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit VexoProgressRing(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);
    bool isAnimating() const { return animation_ && animation_->isRunning(); }

    QSize sizeHint() const override { return {props_.size, props_.size}; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncAnimation();

    Props props_;
    VexoProgressStyle style_;
    VexoThemeCache theme_{this};
    std::unique_ptr<VexoAnimation> animation_;
};

class VexoProgressBar : public QWidget {
public:
    struct Props {
        int height = 2;
        std::optional<QColor> color = {};       // none: the theme's accent
        std::optional<QColor> trackColor = {};  // none: the theme's border
        std::optional<double> value = {};       // none: indeterminate
        QString key = {};
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit VexoProgressBar(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);
    bool isAnimating() const { return animation_ && animation_->isRunning(); }

    QSize sizeHint() const override { return {120, props_.height}; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncAnimation();

    Props props_;
    VexoProgressStyle style_;
    VexoThemeCache theme_{this};
    std::unique_ptr<VexoAnimation> animation_;
};

}  // namespace vexo
