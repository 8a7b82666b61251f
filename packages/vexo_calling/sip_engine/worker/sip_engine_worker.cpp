#include "vexo_calling/sip_engine/worker/sip_engine_worker.h"

#include <deque>
#include <limits>
#include <variant>

#include "platform/async/asio_scheduler.h"
#include "platform/errors/errors.h"
#include "platform/worker/receive_port.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/runtime_protocol/calling_value_maps.h"
#include "vexo_calling/runtime_protocol/runtime_message_fields.h"
#include "vexo_calling/runtime_protocol/runtime_messages.h"
#include "vexo_calling/runtime_protocol/runtime_protocol.h"
#include "vexo_calling/sip_engine/controllers/registration_runtime_controller.h"
#include "vexo_calling/sip_engine/transport/beast/websocket_connector.h"
#include "vexo_calling/sip_engine/transport/websocket_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using value::Value;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

constexpr std::size_t maxQueuedDiagnostics = 100;
constexpr Duration diagnosticsDelay = 20ms;

// An operation that may also throw before it returns its future: both ways fail the future.
template <class F>
auto attempt(F operation) -> decltype(operation()) {
    using Result = decltype(operation());
    try {
        return operation();
    } catch (...) {
        return Result::failed(std::current_exception());
    }
}

bool isTokenAnswer(const QString &type) {
    return type == QLatin1String(TokenResponseMessage::type) ||
           type == QLatin1String(TokenFailureMessage::type);
}

// The SipRegistrationRuntimeController of the real worker, with the WebSocket client its
// transports connect through; the client outlives the controller.
class RegistrationWorkerController final : public SipEngineWorkerController {
public:
    RegistrationWorkerController(boost::asio::io_context &context, SipEngineWorkerCallbacks callbacks,
                                 WorkerCallingTokenProvider &tokenProvider)
        : connector_(context),
          controller_(SipRegistrationRuntimeController::Arguments{
              .onRegistrationSnapshot = std::move(callbacks.onRegistrationSnapshot),
              .onSignalingConnectionSnapshot = std::move(callbacks.onSignalingConnectionSnapshot),
              .onCallEvent = std::move(callbacks.onCallEvent),
              .onIncomingMessage = std::move(callbacks.onIncomingMessage),
              .onDiagnostic = std::move(callbacks.onDiagnostic),
              .tokenProvider = &tokenProvider,
              .transportFactory = [this]() -> std::unique_ptr<SipTransport> {
                  WebSocketSipTransport::Options options;
                  options.scheduler = &SystemCallingScheduler::instance();
                  return std::make_unique<WebSocketSipTransport>(connector_, std::move(options));
              },
          }) {}

    async::Future<void> registerWith(CallingConfiguration configuration,
                                     CallingSipAuthorizationDiagnosticMode mode) override {
        return controller_.registerWith(std::move(configuration), mode);
    }
    async::Future<void> stop() override { return controller_.stop(); }
    void setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy) override {
        controller_.setIncomingCallAdmissionPolicy(std::move(policy));
    }
    async::Future<void> startOutgoingCall(CallId callId, CallTarget target, SessionDescription offer,
                                          OutgoingCallOptions options) override {
        return controller_.startOutgoingCall(std::move(callId), std::move(target), std::move(offer),
                                             std::move(options));
    }
    async::Future<void> answerIncomingCall(CallId callId, SessionDescription answer) override {
        return controller_.answerIncomingCall(std::move(callId), std::move(answer));
    }
    async::Future<void> rejectIncomingCall(CallId callId, CallRejectReason reason) override {
        return controller_.rejectIncomingCall(std::move(callId), reason);
    }
    async::Future<void> cancelCall(CallId callId) override {
        return controller_.cancelCall(std::move(callId));
    }
    async::Future<void> hangupCall(CallId callId) override {
        return controller_.hangupCall(std::move(callId));
    }
    async::Future<void> setCallHeld(CallId callId, bool held, SessionDescription offer, DateTime deadline,
                                    qint64 operationId, bool refresh) override {
        return controller_.setCallHeld(std::move(callId), held, std::move(offer), deadline, operationId,
                                       refresh);
    }
    void cancelCallHeld(const CallId &callId, qint64 operationId) override {
        controller_.cancelCallHeld(callId, operationId);
    }
    async::Future<void> sendDtmf(CallId callId, QString tone) override {
        return controller_.sendDtmf(std::move(callId), std::move(tone));
    }
    async::Future<void> answerRemoteOffer(CallId callId, qint64 cseq, SessionDescription answer) override {
        return controller_.answerRemoteOffer(std::move(callId), cseq, std::move(answer));
    }
    async::Future<void> rejectRemoteOffer(CallId callId, qint64 cseq, QString reasonPhrase,
                                          int statusCode) override {
        return controller_.rejectRemoteOffer(std::move(callId), cseq, std::move(reasonPhrase), statusCode);
    }
    async::Future<void> attendedTransfer(CallId primary, CallId consultation) override {
        return controller_.attendedTransfer(std::move(primary), std::move(consultation));
    }
    async::Future<CallingMessageReceipt> sendMessage(CallingMessageRequest request) override {
        return controller_.sendMessage(std::move(request));
    }
    async::Future<void> dispose() override { return controller_.dispose(); }

private:
    BeastSipWebSocketConnector connector_;
    SipRegistrationRuntimeController controller_;
};

class SipEngineWorker : public std::enable_shared_from_this<SipEngineWorker> {
public:
    SipEngineWorker(worker::SendPort hostPort, const SipEngineWorkerControllerFactory &makeController)
        : hostPort_(std::move(hostPort)),
          loop_(async::Scheduler::current()),
          scheduler_(SystemCallingScheduler::instance()),
          tokenProvider_(hostPort_, scheduler_) {
        controller_ = makeController(
            SipEngineWorkerCallbacks{
                .onRegistrationSnapshot =
                    [this](const RegistrationSnapshot &snapshot) {
                        send(RegistrationSnapshotMessage{snapshot});
                    },
                .onSignalingConnectionSnapshot =
                    [this](const SignalingConnectionSnapshot &snapshot) {
                        send(SignalingConnectionSnapshotMessage{snapshot});
                    },
                .onCallEvent = [this](const CallSignalingEvent &event) { send(CallEventMessage{event}); },
                .onIncomingMessage =
                    [this](const IncomingCallingMessage &message) {
                        send(IncomingApplicationMessage{message});
                    },
                .onDiagnostic = [this](const CallingDiagnostic &diagnostic) { queueDiagnostic(diagnostic); },
            },
            tokenProvider_);
        VEXO_ASSERT(controller_,
                    throw StateError(QStringLiteral("The SIP engine worker has no controller.")));
    }

    ~SipEngineWorker() {
        // A killed worker is let go after its loop has stopped, when no scheduler is current on its
        // thread any more; the SIP stack's teardown (subscriptions, timers) still needs its own.
        std::optional<async::Scheduler::CurrentScope> scope;
        if (!async::Scheduler::currentOrNull()) scope.emplace(loop_);
        controller_.reset();
        flushTimer_.reset();
    }
    SipEngineWorker(const SipEngineWorker &) = delete;
    SipEngineWorker &operator=(const SipEngineWorker &) = delete;

    void announceReady() {
        hostPort_.send(encodeRuntimeMessage(
            WorkerToApplicationMessage{ReadyMessage{runtimeProtocolVersion, commandPort_.sendPort()}}));
        // The listener keeps the worker: it lives while its command port is open.
        commandPort_.listen(
            [self = shared_from_this()](const Value &message) { self->handleMessage(message); });
        faultPort_.listen([this](const Value &) {
            if (fatal_) std::rethrow_exception(std::exchange(fatal_, nullptr));
        });
    }

private:
    void send(const WorkerToApplicationMessage &message) { hostPort_.send(encodeRuntimeMessage(message)); }

    void handleMessage(const Value &message) {
        if (!message.isMap()) return;
        const Value *typeField = message.find("type");
        if (!typeField || !typeField->isString()) return;
        const QString type = typeField->asString();
        if (stopping_) {
            if (isTokenAnswer(type)) tokenProvider_.handleHostMessage(message);
            return;
        }
        if (type == QLatin1String(PingMessage::type)) return answerPing(message);
        if (type == QLatin1String(StopMessage::type)) return startStop();
        if (isTokenAnswer(type)) return tokenProvider_.handleHostMessage(message);

        std::optional<ApplicationToWorkerMessage> decoded;
        try {
            decoded = decodeApplicationToWorkerMessage(message);
        } catch (const RuntimeMessageFormatError &error) {
            // A malformed command is answered like any failed one, under its own request identifier.
            if (!error.requestId()) return;
            if (type == QLatin1String(SendMessageCommand::type)) {
                runMessage(*error.requestId(),
                           async::Future<CallingMessageReceipt>::failed(std::current_exception()));
            } else {
                runCommand(*error.requestId(), async::Future<void>::failed(std::current_exception()));
            }
            return;
        }
        if (!decoded) return;
        if (auto *command = std::get_if<RuntimeCommandMessage>(&*decoded)) dispatch(*command);
    }

    void dispatch(const RuntimeCommandMessage &message) {
        const qint64 requestId = message.requestId;
        SipEngineWorkerController &controller = *controller_;
        if (const auto *cancel = std::get_if<CancelCallHeldCommand>(&message.command)) {
            controller.cancelCallHeld(cancel->callId, requestId);
            return;
        }
        if (const auto *send = std::get_if<SendMessageCommand>(&message.command)) {
            runMessage(requestId, attempt([&] { return controller.sendMessage(send->applicationMessage); }));
            return;
        }
        runCommand(
            requestId, attempt([&] {
                return std::visit(
                    Overloaded{
                        [&](const RegisterCommand &c) {
                            return controller.registerWith(c.configuration, c.sipAuthorizationDiagnosticMode);
                        },
                        [&](const StopRegistrationCommand &) { return controller.stop(); },
                        [&](const SetIncomingCallAdmissionPolicyCommand &c) {
                            controller.setIncomingCallAdmissionPolicy(c.policy);
                            return async::Future<void>::completed();
                        },
                        [&](const StartOutgoingCallCommand &c) {
                            return controller.startOutgoingCall(c.callId, c.target, c.description, c.options);
                        },
                        [&](const AnswerIncomingCallCommand &c) {
                            return controller.answerIncomingCall(c.callId, c.description);
                        },
                        [&](const RejectIncomingCallCommand &c) {
                            return controller.rejectIncomingCall(c.callId, c.rejectReason);
                        },
                        [&](const CancelCallCommand &c) { return controller.cancelCall(c.callId); },
                        [&](const HangupCallCommand &c) { return controller.hangupCall(c.callId); },
                        [&](const SetCallHeldCommand &c) {
                            // The hold is named by its request, so that a later "cancelCallHeld" finds it.
                            return controller.setCallHeld(c.callId, c.held, c.description,
                                                          c.operationDeadline, requestId, c.refresh);
                        },
                        [&](const SendDtmfCommand &c) { return controller.sendDtmf(c.callId, c.tone); },
                        [&](const AnswerRemoteOfferCommand &c) {
                            return controller.answerRemoteOffer(c.callId, c.remoteOfferCSeq, c.description);
                        },
                        [&](const RejectRemoteOfferCommand &c) {
                            // A status code beyond int would otherwise wrap into a valid-looking one.
                            if (c.statusCode < std::numeric_limits<int>::min() ||
                                c.statusCode > std::numeric_limits<int>::max())
                                throw RangeError::value(c.statusCode, QStringLiteral("statusCode"));
                            return controller.rejectRemoteOffer(c.callId, c.remoteOfferCSeq, c.reason,
                                                                static_cast<int>(c.statusCode));
                        },
                        [&](const AttendedTransferCommand &c) {
                            return controller.attendedTransfer(c.primaryCallId, c.consultationCallId);
                        },
                        [](const CancelCallHeldCommand &) { return async::Future<void>::completed(); },
                        [](const SendMessageCommand &) { return async::Future<void>::completed(); },
                    },
                    message.command);
            }));
    }

    void runCommand(qint64 requestId, async::Future<void> action) {
        completeCommand(shared_from_this(), requestId, std::move(action)).ignore();
    }
    void runMessage(qint64 requestId, async::Future<CallingMessageReceipt> action) {
        completeMessage(shared_from_this(), requestId, std::move(action)).ignore();
    }

    static async::Future<void> completeCommand(std::shared_ptr<SipEngineWorker> self, qint64 requestId,
                                               async::Future<void> action) {
        std::exception_ptr error;
        try {
            co_await action;
        } catch (...) {
            error = std::current_exception();
        }
        self->reply(requestId, error);
    }

    static async::Future<void> completeMessage(std::shared_ptr<SipEngineWorker> self, qint64 requestId,
                                               async::Future<CallingMessageReceipt> action) {
        std::optional<CallingMessageReceipt> receipt;
        std::exception_ptr error;
        try {
            receipt = co_await action;
        } catch (...) {
            error = std::current_exception();
        }
        self->reply(requestId, error, std::move(receipt));
    }

    // Built outside the coroutines: GCC 12 mishandles aggregate temporaries inside them.
    void reply(qint64 requestId, const std::exception_ptr &error,
               std::optional<CallingMessageReceipt> receipt = std::nullopt) {
        flushHostEvents();
        if (error) {
            send(CommandFailedMessage{requestId, runtimeCommandFailure(error)});
        } else if (receipt) {
            send(MessageReceiptMessage{requestId, std::move(*receipt)});
        } else {
            send(CommandCompletedMessage{requestId});
        }
    }

    void finishStop() {
        while (!hostEvents_.empty() || droppedDiagnostics_ > 0) flushHostEvents();
        send(StoppedMessage{});
        if (flushTimer_) flushTimer_->cancel();
        flushTimer_.reset();
        faultPort_.close();
        commandPort_.close();
    }

    // The ping's own values go back as they came: the application side checks them.
    void answerPing(const Value &ping) {
        const qint64 receivedAt = scheduler_.now().microsecondsSinceEpoch();
        const Value *sequence = ping.find("sequence");
        const Value *sentAt = ping.find("sentAtMicros");
        hostPort_.send(Value::map({{"type", PongMessage::type},
                                   {"sequence", sequence ? *sequence : Value()},
                                   {"sentAtMicros", sentAt ? *sentAt : Value()},
                                   {"receivedAtMicros", receivedAt},
                                   {"respondedAtMicros", scheduler_.now().microsecondsSinceEpoch()}}));
    }

    void queueDiagnostic(const CallingDiagnostic &diagnostic) {
        if (hostEvents_.size() >= maxQueuedDiagnostics) {
            hostEvents_.pop_front();
            ++droppedDiagnostics_;
        }
        hostEvents_.push_back(diagnostic);
        scheduleFlush();
    }

    // The delay counts from the first diagnostic queued since the last delivery.
    void scheduleFlush() {
        if (flushTimer_ && flushTimer_->isActive()) return;
        flushTimer_ = scheduler_.schedule(diagnosticsDelay, [this] { flushHostEvents(); });
    }

    void flushHostEvents() {
        if (flushTimer_) flushTimer_->cancel();
        flushTimer_.reset();
        if (const qint64 dropped = std::exchange(droppedDiagnostics_, 0); dropped > 0) {
            send(DiagnosticMessage{CallingDiagnostic{
                .occurredAt = scheduler_.now(),
                .severity = CallingDiagnosticSeverity::warning,
                .category = CallingDiagnosticCategory::runtime,
                .message =
                    QStringLiteral("Dropped %1 runtime diagnostics before host delivery.").arg(dropped),
            }});
        }
        if (hostEvents_.empty()) return;
        const auto count = std::min<std::size_t>(hostEvents_.size(), maxDiagnosticsPerBatch);
        DiagnosticsMessage batch;
        batch.diagnostics.assign(hostEvents_.begin(),
                                 hostEvents_.begin() + static_cast<std::ptrdiff_t>(count));
        hostEvents_.erase(hostEvents_.begin(), hostEvents_.begin() + static_cast<std::ptrdiff_t>(count));
        send(batch);
        if (!hostEvents_.empty()) scheduleFlush();
    }

    void startStop() {
        if (stopping_) return;
        stopping_ = true;
        runStop(shared_from_this()).ignore();
    }

    static async::Future<void> runStop(std::shared_ptr<SipEngineWorker> self) {
        std::exception_ptr failure;
        try {
            const async::Future<void> disposed = attempt([&] { return self->controller_->dispose(); });
            co_await disposed;
        } catch (...) {
            failure = std::current_exception();
        }
        self->tokenProvider_.stop();
        if (failure) {
            // The application side, which is stopping, takes the error report and the end of the
            // worker as the end of its stop.
            self->endWithError(failure);
            co_return;
        }
        self->finishStop();
    }

    // The error escapes from a listener of the worker's own, where the worker's loop reports it and
    // ends the worker, whichever loop runs it.
    void endWithError(std::exception_ptr error) {
        fatal_ = std::move(error);
        faultPort_.sendPort().send(Value());
    }

    worker::SendPort hostPort_;
    async::Scheduler &loop_;
    CallingScheduler &scheduler_;
    WorkerCallingTokenProvider tokenProvider_;
    worker::ReceivePort commandPort_;
    worker::ReceivePort faultPort_;
    std::unique_ptr<SipEngineWorkerController> controller_;
    std::deque<CallingDiagnostic> hostEvents_;
    std::unique_ptr<ScheduledCallingTask> flushTimer_;
    qint64 droppedDiagnostics_ = 0;
    bool stopping_ = false;
    std::exception_ptr fatal_;
};

}  // namespace

std::unique_ptr<SipEngineWorkerController> makeSipRegistrationWorkerController(
    SipEngineWorkerCallbacks callbacks, WorkerCallingTokenProvider &tokenProvider) {
    auto *loop = dynamic_cast<async::AsioScheduler *>(async::Scheduler::currentOrNull());
    if (!loop) throw StateError(QStringLiteral("The SIP engine worker needs an Asio event loop."));
    return std::make_unique<RegistrationWorkerController>(loop->context(), std::move(callbacks),
                                                          tokenProvider);
}

worker::WorkerEntry sipEngineWorkerEntry(SipEngineWorkerControllerFactory makeController) {
    return [makeController = std::move(makeController)](const Value &hostPort) {
        auto worker = std::make_shared<SipEngineWorker>(hostPort.asPort(), makeController);
        worker->announceReady();
    };
}

void sipEngineWorkerMain(const Value &hostPort) {
    sipEngineWorkerEntry(makeSipRegistrationWorkerController)(hostPort);
}

}  // namespace vexo
