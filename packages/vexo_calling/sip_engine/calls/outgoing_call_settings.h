#pragma once

// What every request of one call session is built with: the Via transport token, Max-Forwards, the
// User-Agent, and the time budgets of a transfer's NOTIFY wait and of each re-INVITE attempt. The
// call runtime controller builds one per call; the outgoing and the incoming session read it alike.
//
//     SipOutgoingCallSettings settings({.transport = "WSS", .userAgent = "Vexo/1.0"});
//     settings.maxForwards();   // 69
//
// An immutable value; usable from any thread.

#include <QString>
#include <chrono>

#include "platform/time/date_time.h"
#include "vexo_calling/sip_engine/transaction/timers.h"

namespace vexo {

class SipOutgoingCallSettings {
public:
    struct Fields {
        QString transport;  // the signalling URI's scheme in upper case: "WS" or "WSS"
        QString userAgent;  // User-Agent of every request and response the session builds
        // How long an accepted REFER waits for the NOTIFY that ends it.
        Duration transactionTimeout = sip_timers::transactionTimeout;
        int maxForwards = 69;
        int maxGlareRetries = 4;
        // Reserved for each re-INVITE attempt, and its final-response deadline after a provisional.
        Duration operationTimeout = sip_timers::operationReserve;
        friend bool operator==(const Fields &, const Fields &) = default;
    };

    explicit SipOutgoingCallSettings(Fields fields) : f_(std::move(fields)) {}

    const QString &transport() const { return f_.transport; }
    Duration transactionTimeout() const { return f_.transactionTimeout; }
    int maxForwards() const { return f_.maxForwards; }
    const QString &userAgent() const { return f_.userAgent; }
    int maxGlareRetries() const { return f_.maxGlareRetries; }
    Duration operationTimeout() const { return f_.operationTimeout; }
    const Fields &fields() const { return f_; }

    friend bool operator==(const SipOutgoingCallSettings &, const SipOutgoingCallSettings &) = default;

private:
    Fields f_;
};

}  // namespace vexo
