#include "client_application/auth/client_auth_snapshot.h"

namespace vexo {

bool isBusy(ClientAuthPhase phase) {
    switch (phase) {
    case ClientAuthPhase::restoring:
    case ClientAuthPhase::authenticating:
    case ClientAuthPhase::signingOut: return true;
    case ClientAuthPhase::initial:
    case ClientAuthPhase::signedOut:
    case ClientAuthPhase::authenticated:
    case ClientAuthPhase::failure: return false;
    }
    return false;
}

QString wireName(ClientAuthPhase phase) {
    switch (phase) {
    case ClientAuthPhase::initial: return QStringLiteral("initial");
    case ClientAuthPhase::restoring: return QStringLiteral("restoring");
    case ClientAuthPhase::signedOut: return QStringLiteral("signedOut");
    case ClientAuthPhase::authenticating: return QStringLiteral("authenticating");
    case ClientAuthPhase::authenticated: return QStringLiteral("authenticated");
    case ClientAuthPhase::signingOut: return QStringLiteral("signingOut");
    case ClientAuthPhase::failure: return QStringLiteral("failure");
    }
    return {};
}

}  // namespace vexo
