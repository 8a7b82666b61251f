#include "client_application/views/application_auth_update_action.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "client_application/update/client_update_download_launcher.h"
#include "client_application/update/client_update_prompt.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"

namespace vexo {

namespace {

QWidget *dialogContent(const ClientUpdateDecision &decision) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    QStringList lines;
    const QString explanation = clientUpdateReasonExplanation(decision.reason);
    if (!explanation.isEmpty()) lines << explanation;
    if (decision.targetVersion)
        lines << decision.currentVersion + QStringLiteral(" → ") + *decision.targetVersion;
    auto *text = new QLabel(lines.join(QLatin1Char('\n')), content);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    column->addWidget(text);
    if (decision.releaseNotes && !decision.releaseNotes->trimmed().isEmpty()) {
        auto *notes = new QLabel(*decision.releaseNotes, content);
        notes->setObjectName(QStringLiteral("client-auth-update-notes"));
        notes->setTextFormat(Qt::PlainText);
        notes->setWordWrap(true);
        notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(notes);
    }
    return content;
}

}  // namespace

ApplicationAuthUpdateAction::ApplicationAuthUpdateAction(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new QLabel(QStringLiteral("·"), this));
    link_ = new VexoButton(
        {.variant = VexoButtonVariant::ghost, .compact = true, .key = "client-auth-update-action"}, this);
    row->addWidget(link_);
    hide();
    if (props_.configuration != nullptr) {
        refresh(props_.configuration->value());
        subscription_ = props_.configuration->changes().listen(
            [this](const ClientUpdateConfiguration &configuration) { refresh(configuration); });
    }
}

void ApplicationAuthUpdateAction::refresh(const ClientUpdateConfiguration &configuration) {
    decision_ = signInUpdateDecision(configuration, props_.installedVersion);
    setVisible(decision_.has_value());
    if (!decision_) return;
    const QString text = decision_->targetVersion ? QStringLiteral("Доступна ") + *decision_->targetVersion
                                                  : clientUpdateReasonTitle(decision_->reason);
    link_->setProps({.text = text,
                     .onPressed = [this] { static_cast<void>(open()); },
                     .variant = VexoButtonVariant::ghost,
                     .compact = true,
                     .key = "client-auth-update-action"});
}

async::Future<void> ApplicationAuthUpdateAction::open() {
    if (!decision_) co_return;
    const ClientUpdateDecision shown = *decision_;
    QPointer<ApplicationAuthUpdateAction> self(this);
    const bool confirmed =
        co_await VexoContentDialog::ask(this, {.title = clientUpdateReasonTitle(shown.reason),
                                               .content = dialogContent(shown),
                                               .cancelText = QStringLiteral("Закрыть"),
                                               .confirmText = clientUpdateActionWord(shown),
                                               .key = QStringLiteral("client-auth-update-dialog")});
    if (!confirmed || !self) co_return;
    co_await launchConfirmed(shown);
}

async::Future<void> ApplicationAuthUpdateAction::launchConfirmed(ClientUpdateDecision shown) {
    const auto warn = props_.onDownloadUnavailable;
    const std::optional<ClientUpdateDecision> now =
        props_.configuration != nullptr
            ? signInUpdateDecision(props_.configuration->value(), props_.installedVersion)
            : std::nullopt;
    const std::optional<QUrl> link = now ? clientUpdateLink(*now) : std::nullopt;
    bool started = false;
    if (now && link && now->targetVersion == shown.targetVersion && link == clientUpdateLink(shown) &&
        props_.launcher != nullptr) {
        started = co_await props_.launcher->launch(*link, now->targetVersion);
    }
    if (!started && warn) warn();
}

}  // namespace vexo
