#pragma once

// Makes sure that a logout the workspace host asks for (presence watching gave up, a mandatory
// operator status could not be kept) really ends the session. Calling ends a session by itself only
// when it holds a calling session that has a logout action: a session made for the signed-in user
// alone has none and merely re-arms its policy, and without a calling session the request goes
// nowhere. In those cases the host signs out itself: at once when no call is live, otherwise as soon
// as its live-call tracking sees the last call end, and only once.
//
//     WorkspaceHostSessionEnd end({.signOut = signOut, .requestCallingLogout = requestLogout});
//     end.request(u"presence recovery exhausted"_s, {.exists = true, .hasLogoutAction = false}, true);
//     end.setCallsLive(false);   // the deferred sign-out runs now
//
// UI thread only.

#include <QString>
#include <functional>

namespace vexo {

class WorkspaceHostSessionEnd {
public:
    struct Ports {
        std::function<void()> signOut = {};
        // Hands the request to the calling session controller, which defers it past live calls.
        std::function<void(const QString &reason)> requestCallingLogout = {};
    };
    // What the host knows of the calling session at the time of the request.
    struct CallingSessionFacts {
        bool exists = false;
        bool hasLogoutAction = false;
    };

    explicit WorkspaceHostSessionEnd(Ports ports);

    void request(const QString &reason, CallingSessionFacts session, bool callsLive);
    // Every change seen by the host's live-call tracking.
    void setCallsLive(bool live);
    // Nothing runs afterwards.
    void dispose();

    bool signOutPending() const { return pending_; }
    bool signedOut() const { return signedOut_; }

private:
    void signOutOnce();

    Ports ports_;
    bool pending_ = false;
    bool signedOut_ = false;
    bool disposed_ = false;
};

}  // namespace vexo
