#include "vexo_calling/sip_engine/controllers/call_runtime_controller.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "platform/text/utf8.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/sip_engine/calls/remote_reinvite.h"
#include "vexo_calling/sip_engine/calls/sip_dialog.h"
#include "vexo_calling/sip_engine/message/header_values.h"
#include "vexo_calling/sip_engine/message/signaling_metadata.h"
#include "vexo_calling/sip_engine/transaction/timers.h"

namespace vexo {

namespace {

const QString disposedMessage = QStringLiteral("SIP call runtime is disposed.");
const QString dtmfRelayType = QStringLiteral("application/dtmf-relay");

}  // namespace

SipCallRuntimeController::SipCallRuntimeController(Arguments arguments)
    : transport_(arguments.transport),
      identity_(std::move(arguments.identity)),
      authorizationStrategy_(arguments.authorizationStrategy),
      viaTransport_(std::move(arguments.viaTransport)),
      userAgent_(std::move(arguments.userAgent)),
      isRegistered_(std::move(arguments.isRegistered)),
      onCallEvent_(std::move(arguments.onCallEvent)),
      random_(arguments.random),
      scheduler_(arguments.scheduler),
      admissionPolicy_(arguments.admissionPolicy),
      onDiagnostic_(std::move(arguments.onDiagnostic)),
      incomingCallsBound_(
          QStringLiteral("Incoming calls reached their bound of %1: new INVITEs are refused 503 "
                         "until older calls are forgotten.")
              .arg(maxIncomingCalls)),
      rejectedInvitesBound_(
          QStringLiteral("Rejected INVITEs kept for their retransmissions reached their bound "
                         "of %1: new INVITEs are refused 503 until older ones are forgotten.")
              .arg(maxRejectedInvites)) {
    transportSubscription_ = transport_.events().listen(
        alive_.guard([this](const SipTransportEvent &event) { handleTransportEvent(event); }));
}

SipCallRuntimeController::~SipCallRuntimeController() = default;

void SipCallRuntimeController::ensureNotDisposed() const {
    if (disposed_) throw StateError(disposedMessage);
}

QString SipCallRuntimeController::randomHex(int byteCount) {
    return secureRandomHex(byteCount, random_);
}

CallId SipCallRuntimeController::newIncomingCallId() {
    return CallId(QStringLiteral("incoming-") + randomHex(12));
}

SipOutgoingCallSettings SipCallRuntimeController::sessionSettings() const {
    return SipOutgoingCallSettings({.transport = viaTransport_,
                                    .userAgent = userAgent_,
                                    .transactionTimeout = sip_timers::transactionTimeout,
                                    .maxForwards = 69,
                                    .maxGlareRetries = 4,
                                    .operationTimeout = sip_timers::operationReserve});
}

QString SipCallRuntimeController::rejectionKey(const SipTransactionKey &key) {
    return key.branch() + u'\n' + key.method();
}

// ---- transport events

void SipCallRuntimeController::handleTransportEvent(const SipTransportEvent &event) {
    if (disposed_) return;
    if (const auto *changed = std::get_if<SipTransportStateChangedEvent>(&event)) {
        if (changed->state != SipTransportState::disconnected) return;
        // Collected first: a session's reaction may retire calls, which takes them out of the maps
        // while their sessions live on until their disposal has run.
        std::vector<SipOutgoingCallSession *> outgoing;
        for (const auto &[id, call] : outgoingCalls_) outgoing.push_back(call->session.get());
        std::vector<SipIncomingCallSession *> incoming;
        for (const auto &[id, call] : incomingCalls_) incoming.push_back(call->session.get());
        for (SipOutgoingCallSession *session : outgoing) session->handleTransportLost();
        for (SipIncomingCallSession *session : incoming) session->handleTransportLost();
        return;
    }
    const auto *data = std::get_if<SipTransportDataEvent>(&event);
    if (!data) return;
    SipDecodeResult result = decoder_.decodeMessage(data->bytes);
    const auto alive = alive_.token();
    try {
        for (const SipMessage &message : result.messages) {
            routeMessage(message);
            if (!alive || disposed_) return;
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        failEverySession(error, presentStackTrace(async::stackTraceOf(error)));
        return;
    }
    // A frame that cannot be decoded is one message over WebSocket, and cannot hide another call's:
    // the registration runtime controller drops it with a diagnostic and answers it; calls go on.
}

// Over a reliable transport a lost final response never comes again: whatever waits for one is
// failed rather than left waiting for its time-out.
void SipCallRuntimeController::failEverySession(const std::exception_ptr &cause,
                                                const std::optional<QString> &stackTrace) {
    const SipOutgoingCallException failure(SipOutgoingCallFailureKind::protocol,
                                           QStringLiteral("Unable to decode SIP call response."),
                                           std::nullopt, {}, cause, stackTrace);
    std::vector<SipOutgoingCallSession *> outgoing;
    for (const auto &[id, call] : outgoingCalls_) outgoing.push_back(call->session.get());
    std::vector<SipIncomingCallSession *> incoming;
    for (const auto &[id, call] : incomingCalls_) incoming.push_back(call->session.get());
    for (SipOutgoingCallSession *session : outgoing) session->failInviteTransaction(failure);
    for (SipIncomingCallSession *session : incoming) session->handleTransportLost();
}

// ---- routing

namespace {

// The From tag, none when it is missing, empty or unreadable.
std::optional<QString> fromTagOf(const SipMessage &message) {
    try {
        std::optional<QString> tag = message.from().tag();
        if (tag && !tag->isEmpty()) return tag;
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

}  // namespace

void SipCallRuntimeController::routeMessage(const SipMessage &message) {
    QString callId;
    try {
        callId = message.callId();
    } catch (const std::exception &) {
        return;
    }
    if (message.isResponse()) {
        routeResponse(message, callId);
        return;
    }
    const QString method = text::toUpperCase(message.requestLine()->method());
    if (method == u"ACK" && forgetAckedRejection(message)) return;
    if (const std::optional<SipDialogId> id = SipDialogId::ofReceivedRequest(message)) {
        routeInDialog(message, method, *id);
        return;
    }
    // Outside any dialog: a new INVITE, a retransmission of one, its CANCEL.
    if (ManagedIncomingCall *call = findIncomingByInvite(callId, fromTagOf(message))) {
        if (call->session->handleMessage(message)) return;
        if (method == u"INVITE") return;  // the same request by another path: its first copy decides
    }
    if (method == u"INVITE") {
        handleNewInvite(message).ignore();
    } else if (method == u"CANCEL") {
        // No INVITE of this side's matches it (RFC 3261 §9.2).
        answerNoDialog(message);
    } else if (method == u"NOTIFY") {
        handleUnmatchedNotify(message);
    } else if (method == u"BYE") {
        handleUnmatchedBye(message);
    }
}

// A response answers a request of this side's: its From tag is the local tag of the call that sent it.
void SipCallRuntimeController::routeResponse(const SipMessage &response, const QString &callId) {
    const std::optional<QString> localTag = fromTagOf(response);
    if (!localTag) return;
    for (const auto &[id, call] : outgoingCalls_) {
        const SipDialog &dialog = call->session->dialog();
        if (dialog.callId() == callId && dialog.localTag() == *localTag) {
            if (call->session->handleMessage(response)) return;
        }
    }
    for (const auto &[id, call] : incomingCalls_) {
        const SipDialog &dialog = call->session->dialog();
        if (dialog.callId() == callId && dialog.localTag() == *localTag) {
            if (call->session->handleMessage(response)) return;
        }
    }
}

void SipCallRuntimeController::routeInDialog(const SipMessage &request, const QString &method,
                                             const SipDialogId &id) {
    // ACK takes no response; MESSAGE and OPTIONS are answered by their own controllers.
    const bool answeredElsewhere = method == u"ACK" || method == u"MESSAGE" || method == u"OPTIONS";
    const auto found = dialogs_.constFind(id);
    if (found == dialogs_.constEnd()) {
        if (method == u"NOTIFY") {
            handleUnmatchedNotify(request);
        } else if (method == u"BYE") {
            handleUnmatchedBye(request);
        } else if (!answeredElsewhere) {
            answerNoDialog(request);
        }
        return;
    }
    const CallId callId = found->callId;
    bool live = false;
    if (found->outgoing) {
        ManagedOutgoingCall *call = findOutgoing(callId);
        if (call && call->session->handleMessage(request)) return;
        live = call && !isTerminal(call->session->snapshot().state());
    } else {
        ManagedIncomingCall *call = findIncoming(callId);
        if (call && call->session->handleMessage(request)) return;
        live = call && !isTerminal(call->session->snapshot().state());
    }
    if (answeredElsewhere) return;
    if (method == u"NOTIFY") {
        handleUnmatchedNotify(request);
    } else if (method == u"BYE" || method == u"INVITE" || !live) {
        // The dialog is ending or has ended here: nothing in it is opened any more.
        answerNoDialog(request);
    } else {
        answerUnclaimedInDialog(request, method);
    }
}

// Deliberate: unclaimed requests of a live dialog are answered, never left to the peer's time-out.
// Every INVITE and 200 of ours advertises INFO, UPDATE and REFER in its Allow: a peer that uses one
// inside the dialog and gets no final response would time out and tear a working call down. What
// this side cannot act on is refused in the terms the peer can act on.
void SipCallRuntimeController::answerUnclaimedInDialog(const SipMessage &request, const QString &method) {
    const bool bodiless = request.body().isEmpty();
    const QString contentType = text::toLowerCase(
        text::trim(request.headerValue(u"Content-Type").value_or(QString()).section(u';', 0, 0)));
    try {
        if (method == u"INFO" && (bodiless || contentType == dtmfRelayType)) {
            sendQuietly(buildResponse(request, 200, QStringLiteral("OK")));
        } else if (method == u"INFO") {
            // DTMF relay is the one INFO body taken here: Accept names it for the peer.
            SipMessage refusal = buildResponse(request, 415, QStringLiteral("Unsupported Media Type"));
            refusal = SipMessage(
                *refusal.statusLine(),
                refusal.headers() + QList<SipHeader>{SipHeader(QStringLiteral("Accept"), dtmfRelayType)});
            sendQuietly(refusal);
        } else if (method == u"UPDATE" && bodiless) {
            sendQuietly(buildResponse(request, 200, QStringLiteral("OK")));
        } else if (method == u"UPDATE") {
            // Media changes only by re-INVITE here.
            sendQuietly(buildResponse(request, 488, QStringLiteral("Not Acceptable Here")));
        } else if (method == u"CANCEL") {
            sendQuietly(buildResponse(request, 481, QStringLiteral("Call/Transaction Does Not Exist")));
        } else if (method == u"REFER") {
            // REFER is in our Allow for the transfers this side sends; being transferred by the peer
            // is something this side refuses, not something it does not know.
            sendQuietly(buildResponse(request, 403, QStringLiteral("Forbidden")));
        } else {
            sendQuietly(buildResponse(request, 501, QStringLiteral("Not Implemented")));
        }
    } catch (const std::exception &) {
    }
}

void SipCallRuntimeController::answerNoDialog(const SipMessage &request) {
    try {
        if (request.headersNamed(u"via").isEmpty()) return;
        sendQuietly(buildResponse(request, 481, QStringLiteral("Call/Transaction Does Not Exist")));
    } catch (const std::exception &) {
    }
}

void SipCallRuntimeController::addDialog(const SipDialog &dialog, const CallId &callId, bool outgoing) {
    const std::optional<QString> remoteTag = dialog.remoteTag();
    if (!remoteTag) return;
    dialogs_.insert(
        SipDialogId{.callId = dialog.callId(), .localTag = dialog.localTag(), .remoteTag = *remoteTag},
        DialogEntry{.callId = callId, .outgoing = outgoing});
}

void SipCallRuntimeController::forgetDialogs(const CallId &callId) {
    for (auto entry = dialogs_.begin(); entry != dialogs_.end();) {
        entry = entry->callId == callId ? dialogs_.erase(entry) : std::next(entry);
    }
}

SipMessage SipCallRuntimeController::buildResponse(const SipMessage &request, int statusCode,
                                                   const QString &reasonPhrase,
                                                   const std::optional<QString> &toTag) const {
    const auto required = [&request](QStringView name) {
        std::optional<QString> value = request.headerValue(name);
        if (!value) throw FormatError(QStringLiteral("The request has no %1 header.").arg(name));
        return *value;
    };
    QList<SipHeader> headers = request.headersNamed(u"via").toList();
    headers << SipHeader(QStringLiteral("From"), required(u"From"));
    QString to = required(u"To");
    if (toTag && statusCode != 100) to += QStringLiteral(";tag=") + *toTag;
    headers << SipHeader(QStringLiteral("To"), to);
    headers << SipHeader(QStringLiteral("Call-ID"), required(u"Call-ID"));
    headers << SipHeader(QStringLiteral("CSeq"), required(u"CSeq"));
    headers << SipHeader(QStringLiteral("User-Agent"), userAgent_);
    return SipMessage(SipStatusLine(statusCode, reasonPhrase), std::move(headers));
}

void SipCallRuntimeController::sendQuietly(const SipMessage &response) {
    transport_.send(encoder_.encode(response)).ignore();
}

void SipCallRuntimeController::handleUnmatchedBye(const SipMessage &request) {
    try {
        const SipCSeqValue cseq = request.cseq();
        (void)request.to();
        (void)request.from();
        (void)request.callId();
        if (cseq.method() != u"BYE" || request.headersNamed(u"via").isEmpty()) return;
        sendQuietly(buildResponse(request, 481, QStringLiteral("Call/Transaction Does Not Exist")));
    } catch (const std::exception &) {
    }
}

void SipCallRuntimeController::handleUnmatchedNotify(const SipMessage &request) {
    try {
        const SipCSeqValue cseq = request.cseq();
        const SipNameAddressValue to = request.to();
        (void)request.from();
        (void)request.callId();
        if (request.headersNamed(u"via").isEmpty() || cseq.method() != u"NOTIFY") return;
        QString package;
        if (std::optional<QString> event = request.headerValue(u"Event")) {
            const qsizetype semicolon = event->indexOf(u';');
            package = text::toLowerCase(text::trim(semicolon < 0 ? *event : event->left(semicolon)));
        }
        bool subscriptionState = false;
        for (const SipHeader &header : request.headersNamed(u"subscription-state")) {
            subscriptionState = !text::trim(header.value()).isEmpty();
            break;
        }
        int code = 489;
        QString reason = QStringLiteral("Bad Event");
        if (package.isEmpty()) {
            code = 400;
        } else if (package == u"message-summary") {
            code = subscriptionState ? 200 : 400;
        } else if (package == u"refer") {
            code = subscriptionState ? 481 : 400;
        }
        if (code == 400) reason = QStringLiteral("Bad Request");
        if (code == 200) reason = QStringLiteral("OK");
        if (code == 481) reason = QStringLiteral("Subscription Does Not Exist");
        const std::optional<QString> toTag = to.tag() ? std::nullopt : std::optional<QString>(randomHex(10));
        sendQuietly(buildResponse(request, code, reason, toTag));
    } catch (const std::exception &) {
    }
}

// ---- new INVITEs

async::Future<void> SipCallRuntimeController::handleNewInvite(SipMessage request) {
    const auto alive = alive_.token();
    try {
        std::optional<SipTransactionKey> key;
        std::optional<SipNameAddressValue> from;
        QString callId;
        try {
            key = SipTransactionKey::fromMessage(request);
            from.emplace(request.from());
            if (request.to().tag() || request.cseq().method() != u"INVITE") co_return;
            callId = request.callId();
        } catch (const std::exception &) {
            co_return;
        }
        if (auto known = rejectedInvites_.find(rejectionKey(*key)); known != rejectedInvites_.end()) {
            const QList<QByteArray> responses = known->second.responses;
            for (const QByteArray &response : responses) {
                co_await transport_.send(response);
                if (!alive) co_return;
            }
            co_return;
        }
        const bool callsFull = incomingCalls_.size() >= maxIncomingCalls;
        const bool rejectionsFull = rejectedInvites_.size() >= maxRejectedInvites;
        for (auto [bound, full] : {std::pair{&incomingCallsBound_, callsFull},
                                   std::pair{&rejectedInvitesBound_, rejectionsFull}}) {
            if (full)
                bound->reached(onDiagnostic_, scheduler_.now());
            else
                bound->freed();
        }
        if (callsFull || rejectionsFull) {
            // Nothing of it is kept: the peer is asked to come back once the older ones are gone.
            SipMessage refusal =
                buildResponse(request, 503, QStringLiteral("Service Unavailable"), randomHex(10));
            refusal = SipMessage(
                *refusal.statusLine(),
                refusal.headers() +
                    QList<SipHeader>{SipHeader(
                        QStringLiteral("Retry-After"),
                        QString::number(
                            std::chrono::duration_cast<std::chrono::seconds>(rejectionMemory).count()))});
            co_await transport_.send(encoder_.encode(refusal));
            co_return;
        }
        const QString contentType =
            text::toLowerCase(request.headerValue(u"Content-Type").value_or(QString()));
        if (!contentType.startsWith(u"application/sdp")) {
            co_await rejectInvite(request, *key, 415, QStringLiteral("Unsupported Media Type"), std::nullopt);
            co_return;
        }
        QString sdp;
        try {
            sdp = text::decodeUtf8(request.body());
        } catch (const std::exception &) {
            co_return;
        }
        // Refused as a re-INVITE without audio is: nothing could be answered to it.
        if (text::trim(sdp).isEmpty() || !sdp.startsWith(u"v=") || !sdpOffersAudio(sdp)) {
            co_await rejectInvite(request, *key, 488, QStringLiteral("Not Acceptable Here"), std::nullopt);
            co_return;
        }
        const SessionDescription offer(SessionDescriptionType::offer, sdp);

        // Made before anything of the call exists, so that a caller they cannot describe leaves
        // nothing behind: such an INVITE is dropped.
        const CallId id = newIncomingCallId();
        const QString localTag = randomHex(10);
        std::optional<CallTarget> caller;
        std::optional<CallSignalingMetadata> metadata;
        try {
            caller.emplace(from->uri(), from->displayName());
            metadata = callSignalingMetadataFromSipMessage(request, localTag, from->tag(), callId);
        } catch (const std::exception &) {
            co_return;
        }

        const std::optional<Admission> decision = admissionDecision();
        if (!decision) {
            co_await admit(std::move(request), offer, *caller, *metadata, id, localTag);
            co_return;
        }
        co_await rejectInvite(request, *key, decision->statusCode, decision->reasonPhrase, localTag);
        if (!alive || disposed_) co_return;
        const CallEndReason endReason = decision->statusCode == 480   ? CallEndReason::unavailable
                                        : decision->statusCode == 486 ? CallEndReason::busy
                                                                      : CallEndReason::rejected;
        publish({.sequence = 0,
                 .occurredAt = scheduler_.now(),
                 .callId = id,
                 .state = CallSignalingState::rejected,
                 .remoteDescription = offer,
                 .statusCode = decision->statusCode,
                 .reason = decision->reasonPhrase,
                 .endReason = endReason,
                 .signalingMetadata = *metadata,
                 .remoteTarget = *caller});
    } catch (...) {
        // One INVITE's trouble ends its own handling and nothing else.
    }
}

std::optional<SipCallRuntimeController::Admission> SipCallRuntimeController::admissionDecision() const {
    if (!isRegistered_ || !isRegistered_()) return Admission{480, QStringLiteral("Temporarily Unavailable")};
    if (admissionPolicy_.enabled) {
        qint64 liveIncoming = 0;
        for (const auto &[id, call] : incomingCalls_) {
            if (!isTerminal(call->session->snapshot().state())) ++liveIncoming;
        }
        qint64 liveOutgoing = 0;
        for (const auto &[id, call] : outgoingCalls_) {
            if (!isTerminal(call->session->snapshot().state())) ++liveOutgoing;
        }
        if (liveIncoming < admissionPolicy_.maxConcurrentIncomingCalls &&
            (!admissionPolicy_.rejectWhenAnyLiveCallExists || liveIncoming + liveOutgoing == 0)) {
            return std::nullopt;
        }
        return Admission{486, QStringLiteral("Busy Here")};
    }
    switch (admissionPolicy_.disabledReason) {
        case IncomingCallRejectionReason::busy:
            return Admission{486, QStringLiteral("Busy Here")};
        case IncomingCallRejectionReason::temporarilyUnavailable:
            return Admission{480, QStringLiteral("Temporarily Unavailable")};
        case IncomingCallRejectionReason::declined:
            break;
    }
    return Admission{603, QStringLiteral("Decline")};
}

async::Future<void> SipCallRuntimeController::rejectInvite(const SipMessage &request, SipTransactionKey key,
                                                           int statusCode, QString reasonPhrase,
                                                           std::optional<QString> toTag) {
    const auto alive = alive_.token();
    const QByteArray trying = encoder_.encode(buildResponse(request, 100, QStringLiteral("Trying")));
    const QString tag = toTag ? *toTag : randomHex(10);
    const QByteArray final = encoder_.encode(buildResponse(request, statusCode, reasonPhrase, tag));
    co_await transport_.send(trying);
    if (!alive) co_return;
    co_await transport_.send(final);
    if (!alive || disposed_) co_return;
    const QString name = rejectionKey(key);
    auto timer =
        scheduler_.schedule(rejectionMemory, alive_.guard([this, name] { rejectedInvites_.erase(name); }));
    RejectedInvite &entry = rejectedInvites_[name];
    if (entry.cleanupTimer) entry.cleanupTimer->cancel();
    entry.responses = {final};
    entry.toTag = tag;
    entry.cleanupTimer = std::move(timer);
}

// The ACK of a non-2xx final response belongs to the INVITE's transaction: same top Via branch, and
// the To tag of that response (RFC 3261 section 17.2.3). Over a reliable transport it ends the
// transaction at once (section 17.2.1, timer I is 0), so nothing is kept for retransmissions.
bool SipCallRuntimeController::forgetAckedRejection(const SipMessage &ack) {
    try {
        const SipTransactionKey key = SipTransactionKey::fromMessage(ack);
        const auto found =
            rejectedInvites_.find(rejectionKey(SipTransactionKey(key.branch(), QStringLiteral("INVITE"))));
        if (found == rejectedInvites_.end() || ack.to().tag() != found->second.toTag) return false;
        if (found->second.cleanupTimer) found->second.cleanupTimer->cancel();
        rejectedInvites_.erase(found);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

async::Future<void> SipCallRuntimeController::admit(SipMessage request, SessionDescription offer,
                                                    CallTarget caller, CallSignalingMetadata metadata,
                                                    CallId callId, QString localTag) {
    const auto alive = alive_.token();
    auto session = std::make_unique<SipIncomingCallSession>(SipIncomingCallSession::Arguments{
        .authorizationStrategy = authorizationStrategy_,
        .branchGenerator = RandomBranchGenerator(random_),
        .callId = callId,
        .identity = identity_,
        .invite = request,
        .localTag = localTag,
        .onDiagnostic = onDiagnostic_,
        .onRemoteOffer = alive_.guard(
            [this, callId](const SipRemoteReinviteOffer &offer) { publishRemoteOffer(callId, offer); }),
        .onRemoteOfferApplied = alive_.guard([this, callId](const SipRemoteReinviteOffer &offer) {
            publishRemoteOfferApplied(callId, offer);
        }),
        .onRemoteOfferFailed = alive_.guard(
            [this, callId](const SipRemoteReinviteOffer &offer, const QString &message, bool answerApplied) {
                publishRemoteOfferFailed(callId, offer, message, answerApplied);
            }),
        .random = random_,
        .remoteOffer = offer,
        .scheduler = scheduler_,
        .settings = sessionSettings(),
        .transport = transport_,
    });
    SipIncomingCallSession &started = *session;
    auto call = std::make_unique<ManagedIncomingCall>(ManagedIncomingCall{
        .session = std::move(session),
        .subscription = started.snapshots().listen(alive_.guard(
            [this, callId](const SipIncomingCallSnapshot &snapshot) { publishIncoming(callId, snapshot); })),
        .remoteTarget = caller,
        .metadata = metadata,
        .retireTimer = nullptr,
    });
    incomingCalls_.emplace_back(callId, std::move(call));
    addDialog(started.dialog(), callId, false);
    publish({.sequence = 0,
             .occurredAt = scheduler_.now(),
             .callId = callId,
             .state = CallSignalingState::incoming,
             .remoteDescription = offer,
             .signalingMetadata = metadata,
             .remoteTarget = caller});
    try {
        co_await started.start();
    } catch (...) {
        if (!alive) co_return;
        // The call never rang: it goes at once, and nothing more is told of it.
        removeIncoming(callId).ignore();
    }
}

SipCallRuntimeController::ManagedOutgoingCall *SipCallRuntimeController::findOutgoing(
    const CallId &callId) const {
    for (const auto &[id, call] : outgoingCalls_) {
        if (id == callId) return call.get();
    }
    return nullptr;
}

SipCallRuntimeController::ManagedIncomingCall *SipCallRuntimeController::findIncomingByInvite(
    const QString &sipCallId, const std::optional<QString> &fromTag) const {
    for (const auto &[id, call] : incomingCalls_) {
        const SipDialog &dialog = call->session->dialog();
        if (dialog.callId() == sipCallId && dialog.remoteTag() == fromTag) return call.get();
    }
    return nullptr;
}

SipCallRuntimeController::ManagedIncomingCall *SipCallRuntimeController::findIncoming(
    const CallId &callId) const {
    for (const auto &[id, call] : incomingCalls_) {
        if (id == callId) return call.get();
    }
    return nullptr;
}

}  // namespace vexo
