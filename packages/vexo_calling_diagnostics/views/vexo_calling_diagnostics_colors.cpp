#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_colors.h"

#include <QEvent>
#include <vector>

#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

class SchemeColorFollower : public QObject {
public:
    SchemeColorFollower(QWidget *widget, VexoSchemeColor color, std::vector<QPalette::ColorRole> roles)
        : QObject(widget), widget_(widget), color_(color), roles_(std::move(roles)) {
        widget->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == widget_ &&
            (event->type() == QEvent::Show || event->type() == VexoThemeChangeEvent::eventType())) {
            apply();
        }
        return false;
    }

private:
    void apply() {
        const QColor color = schemeColor(widget_, color_);
        QPalette palette = widget_->palette();
        bool changed = false;
        for (QPalette::ColorRole role : roles_) {
            if (palette.color(role) == color) continue;
            palette.setColor(role, color);
            changed = true;
        }
        if (changed) widget_->setPalette(palette);
    }

    QWidget *widget_;
    VexoSchemeColor color_;
    std::vector<QPalette::ColorRole> roles_;
};

}  // namespace

QColor schemeColor(const QWidget *widget, VexoSchemeColor color) {
    return VexoTheme::of(widget).colorScheme().*color;
}

void followSchemeColor(QWidget *widget, VexoSchemeColor color,
                       std::initializer_list<QPalette::ColorRole> roles) {
    new SchemeColorFollower(widget, color, std::vector<QPalette::ColorRole>(roles));
}

}  // namespace vexo
