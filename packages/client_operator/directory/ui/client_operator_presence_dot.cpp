#include "client_operator/directory/ui/client_operator_presence_dot.h"

#include "vexo_ui/controls/vexo_status_indicators.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

ClientOperatorPresenceLook clientOperatorPresenceLook(VexoPresenceValue value, bool groupNumber, bool blocked,
                                                      const VexoColorScheme &colors) {
    if (blocked) value = VexoPresenceValue::offline;
    switch (value) {
        case VexoPresenceValue::available:
            return {colors.statusAvailable, groupNumber ? QStringLiteral("Доступны два или более оператора")
                                                        : QStringLiteral("Готов")};
        case VexoPresenceValue::away:
            return {colors.statusBreak,
                    groupNumber ? QStringLiteral("Доступен один оператор") : QStringLiteral("Перерыв")};
        case VexoPresenceValue::busy:
            return {colors.statusOnCall,
                    groupNumber ? QStringLiteral("Нет свободных операторов") : QStringLiteral("Вызов")};
        case VexoPresenceValue::unavailable:
            return {colors.statusDoNotDisturb, QStringLiteral("Занят")};
        case VexoPresenceValue::offline:
        case VexoPresenceValue::unspecified:
            break;
    }
    return {colors.statusOffline, blocked ? QStringLiteral("Недоступен") : QStringLiteral("Офлайн")};
}

ClientOperatorPresenceDot::ClientOperatorPresenceDot(Props props, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("client-operator-presence-dot"));
    dot_ = new VexoStatusDot({}, this);
    dot_->setGeometry(0, 0, style_.dotSize, style_.dotSize);
    dot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(style_.dotSize, style_.dotSize);
    props_.blocked = !props.blocked;  // so that the first setProps applies
    setProps(std::move(props));
}

ClientOperatorPresenceDot::~ClientOperatorPresenceDot() = default;

QSize ClientOperatorPresenceDot::sizeHint() const {
    return {style_.dotSize, style_.dotSize};
}

void ClientOperatorPresenceDot::setProps(Props props) {
    if (props == props_) return;
    const bool sameHolder = props.presence == props_.presence;
    props_ = std::move(props);
    if (!sameHolder) {
        subscription_ = {};
        // The holder's later values arrive synchronously; the one it holds is read now rather than
        // in the replay, so that a freshly bound row never shows the previous entry's colour.
        if (props_.presence) {
            subscription_ =
                props_.presence->changes().listen([this](const VexoPresenceValue &value) { show(value); });
        }
    }
    show(props_.presence ? props_.presence->value() : VexoPresenceValue::unspecified);
}

void ClientOperatorPresenceDot::show(VexoPresenceValue value) {
    look_ = clientOperatorPresenceLook(value, props_.groupNumber, props_.blocked,
                                       VexoTheme::of(this).colorScheme());
    dot_->setProps({.color = look_.color, .tooltip = look_.label});
    setToolTip(look_.label);
}

}  // namespace vexo
