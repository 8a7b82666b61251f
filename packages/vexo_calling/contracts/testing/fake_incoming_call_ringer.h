#pragma once

// An incoming-call ringer for calling-client tests: keeps the set of ringing calls as the real one
// does (the sound "plays" while any call rings), records every command, and can fail the next start
// or stop. A failed start leaves the call not ringing.
//
//     FakeIncomingCallRinger ringer;
//     ringer.failNextStart(StateError("no sound"));
//     ringer.commands();   // {"start call-1", "stop call-1"}

#include <QStringList>
#include <exception>
#include <vector>

#include "vexo_calling/contracts/incoming_call_ringer.h"

namespace vexo {

class FakeIncomingCallRinger : public IncomingCallRinger {
public:
    const QStringList &commands() const { return commands_; }
    const std::vector<CallId> &ringingCalls() const { return ringing_; }
    bool isRinging(const CallId &callId) const;
    bool isSoundPlaying() const { return !ringing_.empty(); }
    bool isDisposed() const { return disposed_; }

    template <class E>
    void failNextStart(E error) {
        startError_ = std::make_exception_ptr(std::move(error));
    }
    template <class E>
    void failNextStop(E error) {
        stopError_ = std::make_exception_ptr(std::move(error));
    }

    async::Future<void> startIncomingCallRing(IncomingCallRingRequest request) override;
    async::Future<void> stopIncomingCallRing(CallId callId) override;
    async::Future<void> dispose() override;

private:
    QStringList commands_;
    std::vector<CallId> ringing_;
    std::exception_ptr startError_;
    std::exception_ptr stopError_;
    bool disposed_ = false;
};

}  // namespace vexo
