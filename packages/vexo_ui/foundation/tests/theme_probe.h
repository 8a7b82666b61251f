#pragma once

#include <QPainter>
#include <QWidget>
#include <functional>

#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

// A kit widget in miniature: it caches its theme, fills itself with the theme's surface, and counts
// the theme change events it receives.
class ThemeProbe : public QWidget {
public:
    explicit ThemeProbe(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(20, 20); }
    const VexoThemeData &theme() const { return theme_.data(); }
    int changeEvents = 0;
    int refreshes = 0;               // times its cached theme moved to another one
    std::function<void()> onChange;  // run on each theme change event

protected:
    bool event(QEvent *event) override {
        if (event->type() == VexoThemeChangeEvent::eventType()) {
            ++changeEvents;
            if (onChange) onChange();
        }
        if (theme_.refreshOn(event)) {
            ++refreshes;
            update();
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().surface);
    }

private:
    VexoThemeCache theme_{this};
};

}  // namespace vexo
