#include "client_application/views/client_session_gate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// The sign-in state as the test sets it.
class SetCoordinator final : public ClientAuthCoordinator {
public:
    const ClientAuthSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<ClientAuthSnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<void> initialize() override { return async::Future<void>::completed(); }
    async::Future<void> signIn(std::shared_ptr<const ClientAuthInput>) override {
        return async::Future<void>::completed();
    }
    async::Future<void> signOut() override { return async::Future<void>::completed(); }
    async::Future<void> close() override { return async::Future<void>::completed(); }

    void set(ClientAuthSnapshot snapshot) {
        snapshot_ = std::move(snapshot);
        snapshots_.add(snapshot_);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    ClientAuthSnapshot snapshot_;
    async::StreamController<ClientAuthSnapshot> snapshots_{async::Delivery::synchronous};
};

ClientAuthSession session(const QString &id) {
    return {.principal = {.id = id, .login = id},
            .providerId = QStringLiteral("vexo-basic"),
            .idleTimeout = 14400s};
}

struct Fixture {
    async::FakeScheduler scheduler;
    SetCoordinator coordinator;
    VexoThemeScope scope{VexoThemeData::defaultLight(), nullptr};
    int signedOutBuilt = 0;
    ClientSessionGate *gate = new ClientSessionGate(
        coordinator,
        [](const ClientAuthSession &s, QWidget *parent) {
            auto *label = new QLabel(s.principal.id, parent);
            label->setObjectName(QStringLiteral("signed-in"));
            return label;
        },
        [this](QWidget *parent) {
            ++signedOutBuilt;
            auto *label = new QLabel(QStringLiteral("sign in"), parent);
            label->setObjectName(QStringLiteral("signed-out"));
            return label;
        },
        &scope);

    // The object name of the one shown child of the gate.
    QString shown() const {
        QStringList names;
        for (auto *child : gate->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!child->isHidden()) names.append(child->objectName());
        }
        if (names.size() != 1) return names.join(u',');
        const auto *content = gate->content();
        if (content->findChild<QWidget *>(ClientSessionGate::progressKey))
            return ClientSessionGate::progressKey;
        return names.front();
    }
};

TEST(ClientSessionGate, ShowsProgressThenTheSignInViewThenTheApplicationByPhase) {
    Fixture f;
    f.scope.show();
    EXPECT_EQ(f.shown(), ClientSessionGate::progressKey);
    f.coordinator.set(ClientAuthSnapshot::of(ClientAuthPhase::restoring));
    EXPECT_EQ(f.shown(), ClientSessionGate::progressKey);
    for (auto phase : {ClientAuthPhase::signedOut, ClientAuthPhase::authenticating}) {
        f.coordinator.set(ClientAuthSnapshot::of(phase));
        EXPECT_EQ(f.shown(), QStringLiteral("signed-out")) << wireName(phase).toStdString();
    }
    f.coordinator.set(
        ClientAuthSnapshot::failed(QStringLiteral("auth.sign_in_failed"), QStringLiteral("x"), {}));
    EXPECT_EQ(f.shown(), QStringLiteral("signed-out"));
    EXPECT_EQ(f.signedOutBuilt, 1);  // the sign-in view stays through its busy and failed states
    f.coordinator.set(ClientAuthSnapshot::authenticated(session(QStringLiteral("u1"))));
    EXPECT_EQ(f.shown(), QStringLiteral("signed-in"));
    EXPECT_EQ(static_cast<QLabel *>(f.gate->content())->text(), QStringLiteral("u1"));
    f.coordinator.set(ClientAuthSnapshot::of(ClientAuthPhase::signingOut));
    EXPECT_EQ(f.shown(), QStringLiteral("signed-out"));
}

}  // namespace
}  // namespace vexo
