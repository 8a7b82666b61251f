#pragma once

// What the window shows for the sign-in state: the signed-in application for an authenticated
// session, a centred progress ring on the window background while the state is initial or
// restoring, and the signed-out view in every other phase (signed out, authenticating, signing out,
// failure), so the signed-in application goes as soon as a sign-out starts. A shown widget is kept
// while what it shows stays the same (the signed-out view follows the coordinator on its own, and
// keeps what was typed); the gate's lifetime ends its binding to the coordinator. UI thread only.
//
//     auto *gate = new ClientSessionGate(coordinator,
//         [&](const ClientAuthSession &session, QWidget *parent) { return buildApplication(session, parent);
//         },
//         [&](QWidget *parent) { return new ClientAuthView(coordinator, ..., parent); }, window);

#include <QWidget>
#include <functional>
#include <optional>

#include "client_application/auth/client_auth_coordinator.h"
#include "platform/async/lifetime.h"

namespace vexo {

class ClientSessionGate : public QWidget {
public:
    using SignedInBuilder = std::function<QWidget *(const ClientAuthSession &, QWidget *)>;
    using SignedOutBuilder = std::function<QWidget *(QWidget *)>;

    static inline const QString progressKey = QStringLiteral("client-session-gate-progress");

    ClientSessionGate(ClientAuthCoordinator &coordinator, SignedInBuilder signedIn,
                      SignedOutBuilder signedOut, QWidget *parent = nullptr);

    // The widget shown now.
    QWidget *content() const { return content_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    enum class Shown { none, progress, signedIn, signedOut };

    void show(const ClientAuthSnapshot &snapshot);

    SignedInBuilder signedIn_;
    SignedOutBuilder signedOut_;
    Shown shown_ = Shown::none;
    std::optional<ClientAuthSession> session_;
    QWidget *content_ = nullptr;
    async::Lifetime lifetime_;
};

}  // namespace vexo
