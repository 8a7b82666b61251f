#pragma once

// The outgoing call session inside its confirmed dialog: the fixture's call is answered, and the
// peer's requests are built as the peer would send them.

#include "vexo_calling/sip_engine/calls/tests/outgoing_call_fixture.h"

namespace vexo::outgoing_call_testing {

inline const QString remoteTo = QStringLiteral("<sip:bob@example.org>;tag=b0b7a9");
inline const QString remoteTarget = QStringLiteral("sip:bob@10.0.0.2:5070");

// The other dialog of a transfer.
inline SipDialogReference consultation(const QString &uri = QStringLiteral("sip:carol@example.org")) {
    return {.remoteUri = uri, .callId = "c-1@host", .localTag = "lt1", .remoteTag = "rt1"};
}

// The SipOutgoingCallException a future failed with, if it did.
template <class F>
std::optional<SipOutgoingCallException> callFailureOf(const F &future) {
    if (!future.hasError()) return std::nullopt;
    try {
        std::rethrow_exception(future.error().exception);
    } catch (const SipOutgoingCallException &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

class SipOutgoingCallDialogTest : public SipOutgoingCallSessionTest {
public:
    // A fresh session for the next row of a table.
    void renew() {
        if (session_) {
            session_->dispose().ignore();
            scheduler_.runUntilIdle();
            session_.reset();
        }
        snapshots_.clear();
        transport_.takeSent();
        authorization_ = testing::ScriptedCallAuthorization();
    }

    // An answered call; the messages and snapshots of its INVITE are forgotten.
    void confirmed(QList<SipHeader> extra = {}) {
        start();
        confirm(std::move(extra));
        transport_.takeSent();
        snapshots_.clear();
    }

    SipMessage peerRequest(const QString &method, qint64 cseq, QList<SipHeader> extra = {},
                           QByteArray body = {},
                           const QString &branch = QStringLiteral("z9hG4bKpeer1")) const {
        QList<SipHeader> headers{
            SipHeader("Via", "SIP/2.0/WS 10.0.0.2:5070;branch=" + branch),
            SipHeader("Max-Forwards", "70"),
            SipHeader("From", remoteTo),
            SipHeader("To", "<sip:alice@example.org>;tag=" + localTag),
            SipHeader("Call-ID", sipCallId),
            SipHeader("CSeq", QString::number(cseq) + u' ' + method),
        };
        headers += extra;
        return SipMessage(SipRequestLine(method, contactUri), headers, std::move(body));
    }

    // The responses the session sent to the peer's requests, as "<status> <CSeq method>".
    std::vector<QString> sentResponses() const {
        std::vector<QString> result;
        for (const SipMessage &message : sentMessages()) {
            if (!message.statusLine()) continue;
            result.push_back(QString::number(message.statusLine()->statusCode()) + u' ' +
                             message.cseq().method());
        }
        return result;
    }
    std::vector<QString> sentRequests() const {
        std::vector<QString> result;
        for (const QString &method : sentMethods()) {
            if (!method.isEmpty()) result.push_back(method);
        }
        return result;
    }
};

}  // namespace vexo::outgoing_call_testing
