#include "vexo_calling/runtime/isolate_calling_runtime.h"

#include <variant>

#include "platform/async/future_utils.h"
#include "platform/errors/errors.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/runtime_protocol/calling_value_maps.h"
#include "vexo_calling/runtime_protocol/runtime_message_fields.h"
#include "vexo_calling/sip_engine/worker/sip_engine_worker.h"

namespace vexo {
namespace {

using value::Value;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

const QString disposedMessage = QStringLiteral("Calling runtime is disposed.");
const QString notRunningMessage = QStringLiteral("Calling runtime is not running.");
const QString stoppedMessage = QStringLiteral("Calling runtime stopped.");

worker::Worker spawnSipEngineWorker(Value startMessage, worker::SpawnOptions options) {
    return worker::Worker::spawn(QString::fromLatin1(sipEngineWorkerDebugName), sipEngineWorkerMain,
                                 std::move(startMessage), std::move(options));
}

// The keys of a command after its "type" and "requestId", as the protocol writes them.
CallingRuntimeCommandValues valuesOf(const RuntimeCommand &command) {
    const Value map = encodeRuntimeMessage(ApplicationToWorkerMessage{RuntimeCommandMessage{0, command}});
    CallingRuntimeCommandValues values;
    for (const auto &entry : map.asMap()) {
        if (entry.first != QLatin1String("type") && entry.first != QLatin1String("requestId"))
            values.push_back(entry);
    }
    return values;
}

// True once `reply` has completed, either way, within `limit`; false when the time ran out first.
async::Future<bool> completesWithin(const async::Future<void> &reply, Duration limit) {
    return async::timeout(reply.then([] { return true; }).catchError([](std::exception_ptr) { return true; }),
                          limit, [] { return false; });
}

template <class T>
async::Future<T> refused(const QString &message) {
    return async::Future<T>::failed(StateError(message));
}

// Takes the request out of `pending` and hands back its completion while it is still unsettled.
template <class T>
std::optional<async::Completer<T>> take(std::map<qint64, async::Completer<T>> &pending, qint64 requestId) {
    const auto it = pending.find(requestId);
    if (it == pending.end()) return std::nullopt;
    async::Completer<T> completer = std::move(it->second);
    pending.erase(it);
    if (completer.isCompleted()) return std::nullopt;
    return completer;
}

QString errorMessageOf(const std::optional<CallingFailure> &failure, const QString &otherwise) {
    return failure ? failure->message() : otherwise;
}

std::optional<QString> errorTextOf(const std::optional<CallingFailure> &failure) {
    if (!failure) return std::nullopt;
    return CallingException(*failure).toString();
}

}  // namespace

IsolateCallingRuntime::IsolateCallingRuntime(Options options)
    : startWorker_(options.startWorker ? std::move(options.startWorker) : spawnSipEngineWorker),
      scheduler_(options.scheduler ? *options.scheduler : SystemCallingScheduler::instance()) {}

IsolateCallingRuntime::~IsolateCallingRuntime() {
    if (worker_) worker_->kill();
}

// ---- diagnostics and state

void IsolateCallingRuntime::addDiagnostic(CallingDiagnostic diagnostic) {
    if (!diagnostics_.isClosed()) diagnostics_.add(std::move(diagnostic));
}

void IsolateCallingRuntime::reportError(const QString &message, const QString &error,
                                        std::optional<QString> stackTrace) {
    addDiagnostic(CallingDiagnostic{.occurredAt = scheduler_.now(),
                                    .severity = CallingDiagnosticSeverity::error,
                                    .category = CallingDiagnosticCategory::runtime,
                                    .message = message,
                                    .error = error,
                                    .stackTrace = std::move(stackTrace)});
}

void IsolateCallingRuntime::reportError(const QString &message, const std::exception_ptr &error) {
    const QString stack = async::stackTraceOf(error);
    reportError(message, async::errorText(error), stack.isEmpty() ? std::nullopt : std::optional(stack));
}

void IsolateCallingRuntime::setState(CallingRuntimeState next) {
    if (next == state_) return;
    state_ = next;
    addDiagnostic(CallingDiagnostic{
        .occurredAt = scheduler_.now(),
        .severity = CallingDiagnosticSeverity::info,
        .category = CallingDiagnosticCategory::lifecycle,
        .message = QStringLiteral("Calling runtime state changed to %1.").arg(wireName(next)),
        .runtimeState = next});
}

// ---- start

async::Future<void> IsolateCallingRuntime::start() {
    if (disposed_) return refused<void>(disposedMessage);
    switch (state_) {
        case CallingRuntimeState::running:
            return async::Future<void>::completed();
        case CallingRuntimeState::starting:
        case CallingRuntimeState::stopped:
            return starting_.run([this] { return runStart(); });
        case CallingRuntimeState::stopping:
        case CallingRuntimeState::failed:
            break;
    }
    return refused<void>(QStringLiteral("Cannot start calling runtime from %1.").arg(enumText(state_)));
}

void IsolateCallingRuntime::openPorts() {
    // The ports belong to this object, so their listeners may use it bare.
    messagePort_ = std::make_unique<worker::ReceivePort>(worker::ReceivePortBound{
        .capacity = maxWaitingWorkerMessages, .onOverflow = [this] { handleMessageOverflow(); }});
    errorPort_ = std::make_unique<worker::ReceivePort>();
    exitPort_ = std::make_unique<worker::ReceivePort>();
    messagePort_->listen([this](const Value &message) { handleMessage(message); });
    errorPort_->listen([this](const Value &report) { handleWorkerError(report); });
    exitPort_->listen([this](const Value &) { handleWorkerExit(); });
}

// Aggregates are built outside the coroutines: GCC 12 mishandles aggregate temporaries inside them.
void IsolateCallingRuntime::startWorker() {
    worker_ = startWorker_(messagePort_->sendPort(), worker::SpawnOptions{.onError = errorPort_->sendPort(),
                                                                          .onExit = exitPort_->sendPort()});
}

void IsolateCallingRuntime::announceRunning() {
    setState(CallingRuntimeState::running);
    addDiagnostic(
        CallingDiagnostic{.occurredAt = scheduler_.now(),
                          .severity = CallingDiagnosticSeverity::info,
                          .category = CallingDiagnosticCategory::runtime,
                          .message = QStringLiteral("Calling runtime started in a dedicated isolate.")});
}

async::Future<void> IsolateCallingRuntime::runStart() {
    const auto alive = alive_.token();
    ++generation_;
    setState(CallingRuntimeState::starting);
    stopRequested_ = false;
    readyCompleter_.emplace();
    const async::Future<void> ready = readyCompleter_->future();
    openPorts();
    std::exception_ptr failure;
    try {
        startWorker();
        const async::Future<void> readyInTime = async::timeout(ready, runtime_waits::ready);
        co_await readyInTime;
        if (!alive) throw StateError(disposedMessage);
        if (state_ == CallingRuntimeState::failed)
            throw StateError(QStringLiteral("Calling runtime isolate exited during startup."));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) throw StateError(disposedMessage);
    if (!failure) {
        announceRunning();
        co_return;
    }
    setState(CallingRuntimeState::failed);
    reportError(QStringLiteral("Failed to start calling runtime."), failure);
    shutdown(true);
    setState(CallingRuntimeState::stopped);
    std::rethrow_exception(failure);
}

// ---- commands

std::optional<QString> IsolateCallingRuntime::refusal() const {
    if (disposed_) return disposedMessage;
    if (state_ != CallingRuntimeState::running || !commandPort_) return notRunningMessage;
    return std::nullopt;
}

async::Future<void> IsolateCallingRuntime::sendCommand(QString type, std::chrono::microseconds timeout,
                                                       CallingRuntimeCommandValues values) {
    if (auto refusedWith = refusal()) return refused<void>(*refusedWith);
    const qint64 requestId = requests_.next();
    const async::Future<void> reply = pendingCommands_[requestId].future();
    std::vector<std::pair<QString, Value>> entries{{"type", type}, {"requestId", requestId}};
    for (auto &value : values) entries.push_back(std::move(value));
    commandPort_->send(Value::map(std::move(entries)));
    return async::timeout(
        reply, timeout, [this, alive = alive_.token(), requestId, type, timeout]() -> async::Future<void> {
            if (alive) pendingCommands_.erase(requestId);
            return async::Future<void>::failed(
                TimeoutError(QStringLiteral("Runtime command %1 timed out.").arg(type), timeout));
        });
}

async::Future<void> IsolateCallingRuntime::send(const RuntimeCommand &command) {
    return sendCommand(runtimeCommandType(command), runtimeCommandWait(command), valuesOf(command));
}

async::Future<void> IsolateCallingRuntime::registerWith(CallingConfiguration configuration) {
    if (auto refusedWith = refusal()) return refused<void>(*refusedWith);
    // This application has no source of dynamic tokens: every token request would fail.
    if (std::holds_alternative<CallingDynamicTokenCredentials>(configuration.authorization())) {
        return async::Future<void>::failed(CallingException::of(
            QStringLiteral("registration.dynamic_token_provider_missing"), CallingFailureKind::authentication,
            QStringLiteral("Dynamic SIP token authorization requires a host token provider.")));
    }
    return send(
        RegisterCommand{std::move(configuration), CallingSipAuthorizationDiagnosticMode::fullyRedacted});
}

async::Future<void> IsolateCallingRuntime::stopRegistration() {
    return send(StopRegistrationCommand{});
}

async::Future<void> IsolateCallingRuntime::setIncomingCallAdmissionPolicy(
    IncomingCallAdmissionPolicy policy) {
    return send(SetIncomingCallAdmissionPolicyCommand{std::move(policy)});
}

async::Future<void> IsolateCallingRuntime::startOutgoingCall(CallId callId, SessionDescription offer,
                                                             OutgoingCallOptions options, CallTarget target) {
    return send(
        StartOutgoingCallCommand{std::move(callId), std::move(target), std::move(offer), std::move(options)});
}

async::Future<void> IsolateCallingRuntime::answerIncomingCall(CallId callId, SessionDescription answer) {
    return send(AnswerIncomingCallCommand{std::move(callId), std::move(answer)});
}

async::Future<void> IsolateCallingRuntime::rejectIncomingCall(CallId callId, CallRejectReason reason) {
    return send(RejectIncomingCallCommand{std::move(callId), reason});
}

async::Future<void> IsolateCallingRuntime::cancelCall(CallId callId) {
    return send(CancelCallCommand{std::move(callId)});
}

async::Future<void> IsolateCallingRuntime::hangupCall(CallId callId) {
    return send(HangupCallCommand{std::move(callId)});
}

async::Future<void> IsolateCallingRuntime::sendDtmf(CallId callId, QString tone) {
    return send(SendDtmfCommand{std::move(callId), std::move(tone)});
}

async::Future<void> IsolateCallingRuntime::answerRemoteOffer(CallId callId, qint64 cseq,
                                                             SessionDescription answer) {
    return send(AnswerRemoteOfferCommand{std::move(callId), cseq, std::move(answer)});
}

async::Future<void> IsolateCallingRuntime::rejectRemoteOffer(CallId callId, qint64 cseq, QString reasonPhrase,
                                                             int statusCode) {
    return send(RejectRemoteOfferCommand{std::move(callId), cseq, statusCode, std::move(reasonPhrase)});
}

async::Future<void> IsolateCallingRuntime::attendedTransfer(CallId primary, CallId consultation) {
    return send(AttendedTransferCommand{std::move(primary), std::move(consultation)});
}

async::Future<void> IsolateCallingRuntime::setCallHeld(CallId callId, bool held, SessionDescription offer) {
    if (auto refusedWith = refusal()) return refused<void>(*refusedWith);
    const qint64 requestId = requests_.next();
    const async::Future<void> reply = pendingCommands_[requestId].future();
    const worker::SendPort port = *commandPort_;
    const DateTime deadline = scheduler_.now().add(runtime_waits::holdOperationDeadline).toUtc();
    port.send(encodeRuntimeMessage(ApplicationToWorkerMessage{RuntimeCommandMessage{
        requestId, SetCallHeldCommand{callId, std::move(offer), held, false, deadline}}}));
    return awaitHold(requestId, std::move(callId), reply, port);
}

namespace {

Value cancelHoldMessage(qint64 requestId, const CallId &callId) {
    return encodeRuntimeMessage(
        ApplicationToWorkerMessage{RuntimeCommandMessage{requestId, CancelCallHeldCommand{callId}}});
}

CallingException holdOutcomeUnknown() {
    return CallingException::of(
        QStringLiteral("call.hold_outcome_unknown"), CallingFailureKind::protocol,
        QStringLiteral("The SIP worker could not settle the canceled hold operation."));
}

}  // namespace

async::Future<void> IsolateCallingRuntime::awaitHold(qint64 requestId, CallId callId,
                                                     async::Future<void> reply, worker::SendPort port) {
    const auto alive = alive_.token();
    const async::Future<bool> answered = completesWithin(reply, runtime_waits::setCallHeld);
    if (!co_await answered) {
        if (!alive) throw StateError(disposedMessage);
        // The hold stays pending: the worker still answers it, now or once it has given up.
        port.send(cancelHoldMessage(requestId, callId));
        const async::Future<bool> settled = completesWithin(reply, runtime_waits::canceledHoldSettle);
        if (!co_await settled) {
            if (!alive) throw StateError(disposedMessage);
            pendingCommands_.erase(requestId);
            throw holdOutcomeUnknown();
        }
    }
    co_await reply;
}

async::Future<CallingMessageReceipt> IsolateCallingRuntime::sendMessage(CallingMessageRequest request) {
    if (auto refusedWith = refusal()) return refused<CallingMessageReceipt>(*refusedWith);
    const qint64 requestId = requests_.next();
    const auto reply = pendingMessages_[requestId].future();
    commandPort_->send(encodeRuntimeMessage(ApplicationToWorkerMessage{
        RuntimeCommandMessage{requestId, SendMessageCommand{std::move(request)}}}));
    const Duration limit = runtime_waits::sendMessage;
    return async::timeout(
        reply, limit,
        [this, alive = alive_.token(), requestId, limit]() -> async::Future<CallingMessageReceipt> {
            if (alive) pendingMessages_.erase(requestId);
            return async::Future<CallingMessageReceipt>::failed(
                TimeoutError(QStringLiteral("Runtime MESSAGE command timed out."), limit));
        });
}

async::Future<CallingRuntimePing> IsolateCallingRuntime::ping() {
    if (auto refusedWith = refusal()) return refused<CallingRuntimePing>(*refusedWith);
    const qint64 sequence = requests_.next();
    const DateTime sentAt = scheduler_.now();
    const auto reply = pendingPings_[sequence].future();
    commandPort_->send(encodeRuntimeMessage(ApplicationToWorkerMessage{PingMessage{sequence, sentAt}}));
    const Duration limit = runtime_waits::ping;
    return async::timeout(
        reply, limit, [this, alive = alive_.token(), sequence, limit]() -> async::Future<CallingRuntimePing> {
            const TimeoutError error(QStringLiteral("Runtime heartbeat %1 timed out.").arg(sequence), limit);
            if (alive) {
                pendingPings_.erase(sequence);
                reportError(error.message(), error.toString(), error.stackTrace());
            }
            return async::Future<CallingRuntimePing>::failed(error);
        });
}

// ---- what the worker sends

void IsolateCallingRuntime::handleMessage(const Value &message) {
    std::optional<WorkerToApplicationMessage> decoded;
    try {
        decoded = decodeWorkerToApplicationMessage(message);
    } catch (const RuntimeMessageFormatError &error) {
        // The worker did answer: leaving the request to its time-out would keep the caller waiting
        // for minutes (225 s for a hold) only to report an outcome that is already known to be a failure.
        if (error.messageType() == QLatin1String(CommandFailedMessage::type) && error.requestId()) {
            settleUndecodableFailure(*error.requestId(), std::current_exception());
            return;
        }
        throw;
    }
    if (decoded) handleEvent(*decoded);
}

void IsolateCallingRuntime::settleUndecodableFailure(qint64 requestId, std::exception_ptr decodingError) {
    const CallingFailure invalidReply(QStringLiteral("runtime.invalid_reply"), CallingFailureKind::protocol,
                                      QStringLiteral("The SIP runtime reply is invalid."));
    if (auto command = take(pendingCommands_, requestId))
        command->completeError(CallingException(invalidReply));
    if (auto message = take(pendingMessages_, requestId))
        message->completeError(CallingException(invalidReply));
    reportError(QStringLiteral("Runtime command failure could not be decoded."), decodingError);
}

void IsolateCallingRuntime::handleEvent(const WorkerToApplicationMessage &message) {
    std::visit(
        Overloaded{
            [this](const ReadyMessage &ready) {
                if (ready.protocolVersion == runtimeProtocolVersion) {
                    if (!ready.commandPort) return;
                    commandPort_ = *ready.commandPort;
                    if (readyCompleter_ && !readyCompleter_->isCompleted()) readyCompleter_->complete();
                } else if (readyCompleter_ && !readyCompleter_->isCompleted()) {
                    readyCompleter_->completeError(
                        StateError(QStringLiteral("Calling runtime protocol version mismatch.")));
                }
            },
            [this](const PongMessage &pong) {
                auto completer = take(pendingPings_, pong.sequence);
                if (!completer) return;
                const CallingRuntimePing result{.sequence = pong.sequence,
                                                .sentAt = pong.sentAt,
                                                .receivedAt = pong.receivedAt,
                                                .respondedAt = pong.respondedAt,
                                                .completedAt = scheduler_.now()};
                completer->complete(result);
                addDiagnostic(CallingDiagnostic{
                    .occurredAt = result.completedAt,
                    .severity = CallingDiagnosticSeverity::trace,
                    .category = CallingDiagnosticCategory::heartbeat,
                    .message = QStringLiteral("Runtime heartbeat %1 completed.").arg(pong.sequence),
                    .ping = result});
            },
            [this](const RegistrationSnapshotMessage &m) {
                const RegistrationSnapshot &snapshot = m.snapshot;
                registrationSnapshot_ = snapshot;
                registrationSnapshots_.add(snapshot);
                const auto severity =
                    snapshot.state == RegistrationState::failed       ? CallingDiagnosticSeverity::error
                    : snapshot.state == RegistrationState::recovering ? CallingDiagnosticSeverity::warning
                                                                      : CallingDiagnosticSeverity::info;
                addDiagnostic(CallingDiagnostic{
                    .occurredAt = snapshot.occurredAt.value_or(scheduler_.now()),
                    .severity = severity,
                    .category = CallingDiagnosticCategory::registration,
                    .message = errorMessageOf(
                        snapshot.failure,
                        QStringLiteral("Registration state changed to %1.").arg(wireName(snapshot.state))),
                    .error = errorTextOf(snapshot.failure)});
            },
            [this](const SignalingConnectionSnapshotMessage &m) {
                const SignalingConnectionSnapshot &snapshot = m.snapshot;
                signalingConnectionSnapshot_ = snapshot;
                signalingConnectionSnapshots_.add(snapshot);
                const auto state = snapshot.state;
                const auto severity = state == SignalingConnectionState::failed
                                          ? CallingDiagnosticSeverity::error
                                      : state == SignalingConnectionState::disconnected ||
                                              state == SignalingConnectionState::reconnecting
                                          ? CallingDiagnosticSeverity::warning
                                          : CallingDiagnosticSeverity::info;
                addDiagnostic(CallingDiagnostic{
                    .occurredAt = snapshot.occurredAt.value_or(scheduler_.now()),
                    .severity = severity,
                    .category = CallingDiagnosticCategory::transport,
                    .message = errorMessageOf(
                        snapshot.failure,
                        QStringLiteral("Signaling connection changed to %1.").arg(wireName(state))),
                    .error = errorTextOf(snapshot.failure)});
            },
            [this](const CallEventMessage &m) {
                const CallSignalingEvent &event = m.snapshot;
                callSignalingEvents_.add(event);
                addDiagnostic(CallingDiagnostic{
                    .occurredAt = event.occurredAt,
                    .severity =
                        event.failure ? CallingDiagnosticSeverity::error : CallingDiagnosticSeverity::info,
                    .category = CallingDiagnosticCategory::call,
                    .message =
                        errorMessageOf(event.failure, QStringLiteral("Call %1 signaling changed to %2.")
                                                          .arg(event.callId.value(), wireName(event.state))),
                    .error = errorTextOf(event.failure)});
            },
            [this](const IncomingApplicationMessage &m) {
                const IncomingCallingMessage &received = m.applicationMessage;
                incomingMessages_.add(received);
                addDiagnostic(
                    CallingDiagnostic{.occurredAt = received.receivedAt(),
                                      .severity = CallingDiagnosticSeverity::info,
                                      .category = CallingDiagnosticCategory::sip,
                                      .message = QStringLiteral("Incoming SIP MESSAGE received from %1.")
                                                     .arg(received.sender().value())});
            },
            [this](const MessageReceiptMessage &m) {
                if (auto completer = take(pendingMessages_, m.requestId)) completer->complete(m.receipt);
            },
            [this](const DiagnosticMessage &m) { addDiagnostic(m.diagnostic); },
            [this](const DiagnosticsMessage &m) {
                for (const CallingDiagnostic &diagnostic : m.diagnostics) addDiagnostic(diagnostic);
                // Like any event that fails to decode, once the rest of the batch is in.
                if (m.undecodable) std::rethrow_exception(m.undecodable);
            },
            [this](const CommandCompletedMessage &m) {
                if (auto completer = take(pendingCommands_, m.requestId)) completer->complete();
            },
            [this](const CommandFailedMessage &m) {
                if (auto completer = take(pendingCommands_, m.requestId))
                    completer->completeError(CallingException(m.failure));
                if (auto completer = take(pendingMessages_, m.requestId))
                    completer->completeError(CallingException(m.failure));
            },
            [this](const TokenRequestMessage &m) { answerTokenRequest(m); },
            [this](const StoppedMessage &) {
                if (stoppedCompleter_ && !stoppedCompleter_->isCompleted()) stoppedCompleter_->complete();
            },
        },
        message);
}

void IsolateCallingRuntime::answerTokenRequest(const TokenRequestMessage &request) {
    if (!commandPort_) return;
    const qint64 generation = generation_;
    const worker::SendPort port = *commandPort_;
    const QString code = request.tokenDeadline > scheduler_.now() ? QStringLiteral("provider_missing")
                                                                  : QStringLiteral("request_expired");
    if (generation != generation_ || !commandPort_ || !(*commandPort_ == port)) return;
    port.send(encodeRuntimeMessage(
        ApplicationToWorkerMessage{TokenFailureMessage{request.requestId, request.tokenGeneration, code}}));
}

void IsolateCallingRuntime::handleWorkerError(const Value &report) {
    const QString unknown = QStringLiteral("Unknown isolate error");
    const auto textOf = [&](const Value &value) {
        if (value.isNull()) return unknown;
        return value.isString() ? value.asString() : value.debugText();
    };
    QString text;
    std::optional<QString> stack;
    if (report.isList() && !report.asList().empty()) {
        const auto &parts = report.asList();
        text = textOf(parts[0]);
        if (parts.size() > 1 && parts[1].isString()) stack = parts[1].asString();
    } else {
        text = textOf(report);
    }
    reportError(QStringLiteral("Calling runtime isolate failed."), text, stack);
    failRuntime(std::make_exception_ptr(Error(text)), stack.value_or(QString()));
}

void IsolateCallingRuntime::handleWorkerExit() {
    // A worker that ends while it is being stopped has stopped.
    if (stopRequested_) {
        if (stoppedCompleter_ && !stoppedCompleter_->isCompleted()) stoppedCompleter_->complete();
        return;
    }
    if (state_ == CallingRuntimeState::stopped) return;
    const auto error = std::make_exception_ptr(StateError(QStringLiteral("Calling runtime isolate exited.")));
    reportError(QStringLiteral("Calling runtime isolate exited unexpectedly."), error);
    failRuntime(error, async::stackTraceOf(error));
}

// What the worker sent can no longer be followed in order (the port dropped it): the runtime fails
// as on a worker error, and the worker, still sending, is ended.
void IsolateCallingRuntime::handleMessageOverflow() {
    const auto error = std::make_exception_ptr(StateError(
        QStringLiteral("Calling runtime isolate sent more than %1 messages that were not handled yet.")
            .arg(maxWaitingWorkerMessages)));
    reportError(QStringLiteral("Calling runtime isolate overran its message port."), error);
    if (worker_) worker_->kill();
    failRuntime(error, async::stackTraceOf(error));
}

void IsolateCallingRuntime::failRuntime(std::exception_ptr error, QString stackTrace) {
    if (stopRequested_ || state_ == CallingRuntimeState::stopped) return;
    setState(CallingRuntimeState::failed);
    if (readyCompleter_ && !readyCompleter_->isCompleted())
        readyCompleter_->completeError(async::AsyncError{error, stackTrace});
    commandPort_.reset();
    worker_.reset();
    failPending([&] { return async::AsyncError{error, QString()}; });
    shutdown(false);
}

void IsolateCallingRuntime::failPending(const std::function<async::AsyncError()> &error) {
    // Taken out first: a failed request's continuation runs later, but nothing here must see it again.
    auto pings = std::exchange(pendingPings_, {});
    auto commands = std::exchange(pendingCommands_, {});
    auto messages = std::exchange(pendingMessages_, {});
    for (auto &[id, completer] : pings) {
        if (!completer.isCompleted()) completer.completeError(error());
    }
    for (auto &[id, completer] : commands) {
        if (!completer.isCompleted()) completer.completeError(error());
    }
    for (auto &[id, completer] : messages) {
        if (!completer.isCompleted()) completer.completeError(error());
    }
}

void IsolateCallingRuntime::shutdown(bool kill) {
    ++generation_;
    if (kill && worker_) worker_->kill();
    worker_.reset();
    commandPort_.reset();
    for (auto *port : {&messagePort_, &errorPort_, &exitPort_}) {
        if (*port) (*port)->close();
        port->reset();
    }
    readyCompleter_.reset();
    stoppedCompleter_.reset();
    if (registrationSnapshot_.state != RegistrationState::stopped) {
        registrationSnapshot_ = RegistrationSnapshot();
        if (!registrationSnapshots_.isClosed()) registrationSnapshots_.add(registrationSnapshot_);
    }
    if (signalingConnectionSnapshot_.state != SignalingConnectionState::stopped) {
        signalingConnectionSnapshot_ = SignalingConnectionSnapshot();
        if (!signalingConnectionSnapshots_.isClosed())
            signalingConnectionSnapshots_.add(signalingConnectionSnapshot_);
    }
}

// ---- stop and dispose

async::Future<void> IsolateCallingRuntime::stop() {
    switch (state_) {
        case CallingRuntimeState::stopped:
            return async::Future<void>::completed();
        case CallingRuntimeState::stopping:
        case CallingRuntimeState::running:
        case CallingRuntimeState::failed:
            return stopping_.run([this] { return runStop(); });
        case CallingRuntimeState::starting:
            break;
    }
    return refused<void>(QStringLiteral("Cannot stop calling runtime from CallingRuntimeState.starting."));
}

void IsolateCallingRuntime::sendStop() {
    commandPort_->send(encodeRuntimeMessage(ApplicationToWorkerMessage{StopMessage{}}));
}

async::Future<void> IsolateCallingRuntime::runStop() {
    const auto alive = alive_.token();
    const CallingRuntimeState previous = state_;
    setState(CallingRuntimeState::stopping);
    stopRequested_ = true;
    stoppedCompleter_.emplace();
    const async::Future<void> stopped = stoppedCompleter_->future();
    std::exception_ptr failure;
    if (previous == CallingRuntimeState::running && commandPort_) {
        sendStop();
        try {
            const async::Future<void> stoppedInTime = async::timeout(stopped, runtime_waits::stop);
            co_await stoppedInTime;
        } catch (const TimeoutError &) {
            if (alive)
                reportError(QStringLiteral("Calling runtime did not stop gracefully."),
                            std::current_exception());
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive) throw StateError(disposedMessage);
    }
    failPending([] {
        return async::AsyncError{std::make_exception_ptr(StateError(stoppedMessage)), QString()};
    });
    shutdown(true);
    setState(CallingRuntimeState::stopped);
    if (failure) std::rethrow_exception(failure);
}

async::Future<void> IsolateCallingRuntime::dispose() {
    if (disposed_) return async::Future<void>::completed();
    return disposing_.run([this] { return runDispose(); });
}

async::Future<void> IsolateCallingRuntime::runDispose() {
    const auto alive = alive_.token();
    const async::Future<void> stopped = stop();
    co_await stopped;
    if (!alive) co_return;
    disposed_ = true;
    // One after another, each once its listeners have had its end; named before the co_await, whose
    // operand temporaries GCC 12 mishandles.
    const std::vector<std::function<async::Future<void>()>> closes{
        [this] { return callSignalingEvents_.close(); }, [this] { return incomingMessages_.close(); },
        [this] { return signalingConnectionSnapshots_.close(); },
        [this] { return registrationSnapshots_.close(); }, [this] { return diagnostics_.close(); }};
    for (const auto &close : closes) {
        const async::Future<void> closed = close();
        co_await closed;
        if (!alive) co_return;
    }
}

}  // namespace vexo
