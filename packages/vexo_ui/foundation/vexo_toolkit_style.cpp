#include "vexo_ui/foundation/vexo_toolkit_style.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>

#include "vexo_ui/foundation/vexo_tokens.h"

namespace vexo {

namespace {

void drawRoundedPanel(QPainter *painter, const QRectF &rect, const QBrush &fill, const QColor &border,
                      qreal radius) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(border, 1));
    painter->setBrush(fill);
    painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->restore();
}

}  // namespace

VexoToolkitStyle::VexoToolkitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void VexoToolkitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const {
    const QPalette &palette = option->palette;
    const VexoRadii radii;
    switch (element) {
        case PE_PanelLineEdit: {
            const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
            if (frame && frame->lineWidth <= 0) {
                painter->fillRect(option->rect, palette.brush(QPalette::Base));
                return;
            }
            const bool enabled = option->state & State_Enabled;
            const bool focused = enabled && (option->state & State_HasFocus);
            const bool hovered = enabled && (option->state & State_MouseOver);
            const QColor border = focused   ? palette.color(QPalette::Highlight)
                                  : hovered ? palette.color(QPalette::Dark)
                                            : palette.color(QPalette::Mid);
            drawRoundedPanel(painter, option->rect, palette.brush(QPalette::Base), border, radii.control);
            return;
        }
        case PE_FrameLineEdit:
            return;  // PE_PanelLineEdit draws the border with the fill
        case PE_PanelTipLabel:
            drawRoundedPanel(painter, option->rect, palette.brush(QPalette::ToolTipBase),
                             palette.color(QPalette::Mid), radii.small);
            return;
        case PE_FrameFocusRect:
            return;  // focus shows in the frame colour, not as a dotted rectangle
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

int VexoToolkitStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                  const QWidget *widget) const {
    switch (metric) {
        case PM_ToolTipLabelFrameWidth:
            return VexoSpacing().xxs;
        case PM_TextCursorWidth: {
            // A line edit asks without naming itself; its option does.
            const QObject *asking = widget != nullptr   ? widget
                                    : option != nullptr ? option->styleObject
                                                        : nullptr;
            if (asking != nullptr && asking->property(ownCaretProperty).toBool()) return 0;
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int VexoToolkitStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                QStyleHintReturn *returnData) const {
    if (hint == SH_LineEdit_PasswordCharacter) return passwordCharacter;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QStyle *vexoToolkitStyle() {
    if (auto *style = qobject_cast<VexoToolkitStyle *>(QApplication::style())) return style;
    static QPointer<VexoToolkitStyle> shared;
    if (shared.isNull()) {
        shared = new VexoToolkitStyle;
        shared->setParent(qApp);
    }
    return shared.data();
}

}  // namespace vexo
