#include "client_operator/directory/ui/client_operator_directory_empty_state.h"

#include <QLabel>
#include <QVBoxLayout>

#include "vexo_ui/controls/vexo_glyph.h"

namespace vexo {

ClientOperatorDirectoryEmptyState::ClientOperatorDirectoryEmptyState(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key.isEmpty() ? QStringLiteral("client-operator-directory-empty-state")
                                       : props_.key);
    auto *column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(8);
    if (props_.icon) {
        icon_ = new VexoGlyph({.glyph = *props_.icon, .size = style_.iconSize}, this);
        icon_->setFixedSize(style_.iconSize, style_.iconSize);
        column->addWidget(icon_, 0, Qt::AlignHCenter);
    }
    title_ = new QLabel(props_.title, this);
    title_->setObjectName(QStringLiteral("client-operator-directory-empty-title"));
    title_->setAlignment(Qt::AlignCenter);
    // A title is a few words: unwrapped it reads whole. A word-wrapped label takes the width of its
    // hint in this centred column, which broke the title into lines it had no height for.
    column->addWidget(title_, 0, Qt::AlignHCenter);
    if (props_.message) {
        message_ = new QLabel(*props_.message, this);
        message_->setObjectName(QStringLiteral("client-operator-directory-empty-message"));
        message_->setAlignment(Qt::AlignCenter);
        message_->setWordWrap(true);
        column->addWidget(message_, 0, Qt::AlignHCenter);
    }
    if (props_.action) {
        column->addSpacing(4);
        column->addWidget(props_.action, 0, Qt::AlignHCenter);
    }
    applyTheme();
}

QString ClientOperatorDirectoryEmptyState::title() const {
    return title_->text();
}

std::optional<QString> ClientOperatorDirectoryEmptyState::message() const {
    return message_ ? std::optional<QString>(message_->text()) : std::nullopt;
}

bool ClientOperatorDirectoryEmptyState::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void ClientOperatorDirectoryEmptyState::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    const auto &type = theme.toolkitTheme().typography();
    const VexoColorScheme &colors = theme.colorScheme();
    if (icon_) icon_->setProps({.glyph = *props_.icon, .size = style_.iconSize, .color = colors.textMuted});
    auto paint = [](QLabel *label, const VexoTextStyle &style, const QColor &color) {
        label->setFont(style.font());
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    };
    paint(title_, type.subtitle, colors.textPrimary);
    if (message_) paint(message_, type.body, colors.textMuted);
}

}  // namespace vexo
