#include "client_supervisor/group_numbers/ui/client_supervisor_group_numbers_views.h"

#include <QVBoxLayout>
#include <utility>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {
namespace {

constexpr int errorIconSize = 32;

}  // namespace

void styleGroupNumbersLabel(QLabel *label, const VexoTextStyle &style) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

QLabel *groupNumbersTextLabel(const QString &text, const QString &key, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(key);
    return label;
}

GroupNumbersErrorState::GroupNumbersErrorState(Props props, QWidget *parent) : QWidget(parent) {
    setObjectName(props.key);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignCenter);
    message_ = groupNumbersTextLabel(props.message, props.key + QStringLiteral("-message"), this);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    auto *retry = new VexoButton({.text = QStringLiteral("Повторить"),
                                  .onPressed = std::move(props.onRetry),
                                  .variant = VexoButtonVariant::secondary,
                                  .key = props.key + QStringLiteral("-retry")},
                                 this);
    column_ = new QVBoxLayout(this);
    column_->addStretch(1);
    column_->addWidget(icon_, 0, Qt::AlignHCenter);
    column_->addWidget(message_, 0, Qt::AlignHCenter);
    column_->addWidget(retry, 0, Qt::AlignHCenter);
    column_->addStretch(1);
    applyTheme();
}

bool GroupNumbersErrorState::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void GroupNumbersErrorState::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    column_->setSpacing(theme.spacing().xs);
    icon_->setPixmap(VexoIcon::pixmap(VexoIcon::errorBadge, errorIconSize, theme.colorScheme().danger,
                                      devicePixelRatioF()));
    styleGroupNumbersLabel(message_,
                           theme.toolkitTheme().typography().body.withColor(theme.colorScheme().textPrimary));
}

}  // namespace vexo
