#pragma once

// A bound that a peer can fill (incoming calls, rejected INVITEs, received MESSAGEs, the responses
// kept for its re-INVITEs), reported as a warning once each time it is reached: a flood past the
// bound makes one record, not one for each refused request (which would fill the diagnostics in
// turn), and the next record comes only after the bound freed a place and was reached again.
//
//     SipPeerBoundReport bound(QStringLiteral("Incoming calls reached their bound of 64: ..."));
//     if (full) bound.reached(onDiagnostic, scheduler.now()); else bound.freed();

#include <QString>
#include <functional>
#include <utility>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_diagnostic.h"

namespace vexo {

class SipPeerBoundReport {
public:
    explicit SipPeerBoundReport(QString message) : message_(std::move(message)) {}

    void reached(const std::function<void(const CallingDiagnostic &)> &sink, DateTime now) {
        if (reported_) return;
        reported_ = true;
        if (!sink) return;
        sink(CallingDiagnostic{.occurredAt = now,
                               .severity = CallingDiagnosticSeverity::warning,
                               .category = CallingDiagnosticCategory::sip,
                               .message = message_});
    }
    void freed() { reported_ = false; }

private:
    QString message_;
    bool reported_ = false;
};

}  // namespace vexo
