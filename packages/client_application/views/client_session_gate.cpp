#include "client_application/views/client_session_gate.h"

#include <QPainter>
#include <QVBoxLayout>

#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

ClientSessionGate::ClientSessionGate(ClientAuthCoordinator &coordinator, SignedInBuilder signedIn,
                                     SignedOutBuilder signedOut, QWidget *parent)
    : QWidget(parent), signedIn_(std::move(signedIn)), signedOut_(std::move(signedOut)) {
    setObjectName(QStringLiteral("client-session-gate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    show(coordinator.snapshot());
    coordinator.snapshots().listen(lifetime_, [this](const ClientAuthSnapshot &snapshot) { show(snapshot); });
}

void ClientSessionGate::show(const ClientAuthSnapshot &snapshot) {
    Shown next = Shown::signedOut;
    switch (snapshot.phase) {
        case ClientAuthPhase::authenticated:
            next = snapshot.session ? Shown::signedIn : Shown::signedOut;
            break;
        case ClientAuthPhase::initial:
        case ClientAuthPhase::restoring:
            next = Shown::progress;
            break;
        case ClientAuthPhase::signedOut:
        case ClientAuthPhase::authenticating:
        case ClientAuthPhase::signingOut:
        case ClientAuthPhase::failure:
            next = Shown::signedOut;
            break;
    }
    const auto session = next == Shown::signedIn ? snapshot.session : std::nullopt;
    if (next == shown_ && session == session_) return;
    shown_ = next;
    session_ = session;
    if (content_ != nullptr) {
        layout()->removeWidget(content_);
        content_->deleteLater();
        content_->hide();
        content_ = nullptr;
    }
    switch (next) {
        case Shown::progress: {
            auto *holder = new QWidget(this);
            auto *centred = new QVBoxLayout(holder);
            auto *ring = new VexoProgressRing({.size = 32, .stroke = 3, .key = progressKey}, holder);
            ring->setObjectName(progressKey);
            centred->addWidget(ring, 0, Qt::AlignCenter);
            content_ = holder;
            break;
        }
        case Shown::signedIn:
            content_ = signedIn_(*session, this);
            break;
        case Shown::signedOut:
            content_ = signedOut_(this);
            break;
        case Shown::none:
            break;
    }
    if (content_ != nullptr) {
        layout()->addWidget(content_);
        content_->show();
    }
}

void ClientSessionGate::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), VexoTheme::of(this).colorScheme().background);
}

}  // namespace vexo
