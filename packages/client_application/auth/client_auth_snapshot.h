#pragma once

// The sign-in state of the application, one immutable snapshot at a time. A session is present
// only in phase authenticated; the failure code and message only in phase failure, where the
// details may still be absent.
//
//     if (snapshot.phase == ClientAuthPhase::authenticated) open(*snapshot.session);
//     else if (isBusy(snapshot.phase)) showBusy();

#include <QString>
#include <optional>

#include "client_application/auth/client_auth_session.h"

namespace vexo {

enum class ClientAuthPhase { initial, restoring, signedOut, authenticating, authenticated, signingOut, failure };

// restoring, authenticating and signingOut: an operation is running.
bool isBusy(ClientAuthPhase phase);
QString wireName(ClientAuthPhase phase);

struct ClientAuthSnapshot {
    ClientAuthPhase phase = ClientAuthPhase::initial;
    std::optional<ClientAuthSession> session = {};
    std::optional<QString> failureCode = {};
    std::optional<QString> failureMessage = {};
    std::optional<QString> failureDetails = {};

    static ClientAuthSnapshot of(ClientAuthPhase phase) { return {.phase = phase}; }
    static ClientAuthSnapshot authenticated(ClientAuthSession session) {
        return {.phase = ClientAuthPhase::authenticated, .session = std::move(session)};
    }
    static ClientAuthSnapshot failed(QString code, QString message, std::optional<QString> details) {
        return {.phase = ClientAuthPhase::failure,
                .failureCode = std::move(code),
                .failureMessage = std::move(message),
                .failureDetails = std::move(details)};
    }

    friend bool operator==(const ClientAuthSnapshot &, const ClientAuthSnapshot &) = default;
};

// What the sign-in view shows of a failure: the message, and technical details when they may be shown.
struct ClientAuthFailurePresentation {
    QString message = {};
    std::optional<QString> details = {};

    friend bool operator==(const ClientAuthFailurePresentation &, const ClientAuthFailurePresentation &) = default;
};

// A notice shown above the sign-in form; its id is that of the notification it comes from.
struct ClientAuthNotice {
    QString id = {};
    QString title = {};
    QString message = {};

    friend bool operator==(const ClientAuthNotice &, const ClientAuthNotice &) = default;
};

}  // namespace vexo
