#include "apps/vexo/host/workspace_host_session_end.h"

#include <utility>

namespace vexo {

WorkspaceHostSessionEnd::WorkspaceHostSessionEnd(Ports ports) : ports_(std::move(ports)) {}

void WorkspaceHostSessionEnd::request(const QString &reason, CallingSessionFacts session, bool callsLive) {
    if (disposed_ || signedOut_) return;
    if (!session.exists) {
        signOutOnce();
        return;
    }
    if (ports_.requestCallingLogout) ports_.requestCallingLogout(reason);
    // With a logout action calling ends the session itself once no call is live.
    if (session.hasLogoutAction) return;
    if (callsLive)
        pending_ = true;
    else
        signOutOnce();
}

void WorkspaceHostSessionEnd::setCallsLive(bool live) {
    if (disposed_ || !pending_ || live) return;
    signOutOnce();
}

void WorkspaceHostSessionEnd::dispose() {
    disposed_ = true;
    pending_ = false;
}

void WorkspaceHostSessionEnd::signOutOnce() {
    pending_ = false;
    if (signedOut_) return;
    signedOut_ = true;
    if (ports_.signOut) ports_.signOut();
}

}  // namespace vexo
