#include "vexo_calling/contracts/testing/fake_calling_runtime.h"

#include <algorithm>
#include <utility>

#include "platform/async/scheduler.h"
#include "platform/errors/assert.h"
#include "platform/errors/errors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

constexpr auto holdOperationTimeout = 180s;
constexpr auto holdCommandTimeout = 185s;
constexpr auto canceledHoldSettleTimeout = 40s;

DateTime now() {
    return async::Scheduler::current().now();
}

value::Value descriptionValue(const SessionDescription &description) {
    return value::Value::map(
        {{QStringLiteral("type"), wireName(description.type())}, {QStringLiteral("sdp"), description.sdp()}});
}

value::Value headersValue(const SignalingHeaders &headers) {
    std::vector<std::pair<QString, value::Value>> entries;
    for (const auto &[name, values] : headers.values()) {
        std::vector<value::Value> list;
        for (const QString &one : values) list.emplace_back(one);
        entries.emplace_back(name, value::Value::list(std::move(list)));
    }
    return value::Value::map(std::move(entries));
}

}  // namespace

FakeCallingRuntime::FakeCallingRuntime() = default;
FakeCallingRuntime::~FakeCallingRuntime() = default;

QStringList FakeCallingRuntime::commandTypes() const {
    QStringList types;
    for (const Command &command : commands_) types.append(command.type);
    return types;
}

const FakeCallingRuntime::Command &FakeCallingRuntime::lastCommand(const QString &type) const {
    auto found = std::find_if(commands_.rbegin(), commands_.rend(),
                              [&type](const Command &command) { return command.type == type; });
    VEXO_ASSERT(found != commands_.rend(), throw StateError(QStringLiteral("No command ") + type + u'.'));
    return *found;
}

bool FakeCallingRuntime::hasListeners() const {
    return diagnostics_.hasListener() || registrations_.hasListener() || connections_.hasListener() ||
           callEvents_.hasListener() || messages_.hasListener();
}

void FakeCallingRuntime::failNext(const QString &type, CallingFailure failure) {
    scripts_[type].error = std::make_exception_ptr(CallingException(std::move(failure)));
}

void FakeCallingRuntime::failNextWith(const QString &type, std::exception_ptr error) {
    scripts_[type].error = std::move(error);
}

void FakeCallingRuntime::holdNext(const QString &type) {
    scripts_[type].hold = true;
}

void FakeCallingRuntime::beforeNextAnswer(const QString &type, std::function<void()> step) {
    scripts_[type].before = std::move(step);
}

std::deque<FakeCallingRuntime::Held>::iterator FakeCallingRuntime::findHeld(const QString &type) {
    return std::find_if(held_.begin(), held_.end(), [&type](const Held &held) { return held.type == type; });
}

bool FakeCallingRuntime::isWaiting(const QString &type) const {
    return std::any_of(held_.begin(), held_.end(), [&type](const Held &held) { return held.type == type; });
}

void FakeCallingRuntime::release(const QString &type) {
    auto found = findHeld(type);
    VEXO_ASSERT(found != held_.end(), return );
    Held held = std::move(*found);
    held_.erase(found);
    held.timeout.cancel();
    settle(held.answer, held.script, nullptr);
}

void FakeCallingRuntime::releaseWithFailure(const QString &type, CallingFailure failure) {
    auto found = findHeld(type);
    VEXO_ASSERT(found != held_.end(), return );
    Held held = std::move(*found);
    held_.erase(found);
    held.timeout.cancel();
    settle(held.answer, held.script, std::make_exception_ptr(CallingException(std::move(failure))));
}

void FakeCallingRuntime::settle(async::Completer<void> &answer, Script &script, std::exception_ptr error) {
    if (script.before) std::exchange(script.before, nullptr)();
    if (!error) error = script.error;
    if (error) {
        answer.completeError(error);
    } else {
        answer.complete();
    }
}

std::optional<async::Future<void>> FakeCallingRuntime::refusal(bool checked) const {
    if (disposed_)
        return async::Future<void>::failed(StateError(QStringLiteral("Calling runtime is disposed.")));
    if (checked && state_ != CallingRuntimeState::running)
        return async::Future<void>::failed(StateError(QStringLiteral("Calling runtime is not running.")));
    return std::nullopt;
}

async::Future<void> FakeCallingRuntime::answer(Command command, bool checked) {
    if (auto refused = refusal(checked)) return *refused;
    commands_.push_back(command);
    Script script;
    if (auto found = scripts_.find(command.type); found != scripts_.end()) {
        script = std::move(found->second);
        scripts_.erase(found);
    }
    async::Completer<void> answer;
    async::Future<void> result = answer.future();
    if (!script.hold) {
        settle(answer, script, nullptr);
        return result;
    }
    const std::uint64_t serial = ++nextSerial_;
    const bool isHold = command.type == QStringLiteral("setCallHeld");
    Held held{command.type, answer, std::move(script), {}, serial};
    if (isHold) {
        const CallId callId(command.values.find(QStringLiteral("callId"))->asString());
        held.timeout = async::Scheduler::current().schedule(
            holdCommandTimeout, [this, serial, callId] { expireHold(serial, callId); });
    } else {
        held.timeout =
            async::Scheduler::current().schedule(command.timeout, [this, serial] { expire(serial); });
    }
    held_.push_back(std::move(held));
    return result;
}

void FakeCallingRuntime::expire(std::uint64_t serial) {
    auto found = std::find_if(held_.begin(), held_.end(),
                              [serial](const Held &held) { return held.serial == serial; });
    if (found == held_.end()) return;
    Held held = std::move(*found);
    held_.erase(found);
    const auto timeout = std::find_if(commands_.rbegin(), commands_.rend(), [&held](const Command &command) {
                             return command.type == held.type;
                         })->timeout;
    held.answer.completeError(
        TimeoutError(QStringLiteral("Runtime command %1 timed out.").arg(held.type), timeout));
}

void FakeCallingRuntime::expireHold(std::uint64_t serial, CallId callId) {
    auto found = std::find_if(held_.begin(), held_.end(),
                              [serial](const Held &held) { return held.serial == serial; });
    if (found == held_.end()) return;
    // The worker is asked to give the hold up; a reply in the next 40 s still decides it.
    commands_.push_back(Command{QStringLiteral("cancelCallHeld"), canceledHoldSettleTimeout,
                                value::ValueMap({{QStringLiteral("callId"), callId.value()}})});
    found->timeout = async::Scheduler::current().schedule(canceledHoldSettleTimeout, [this, serial] {
        auto still = std::find_if(held_.begin(), held_.end(),
                                  [serial](const Held &held) { return held.serial == serial; });
        if (still == held_.end()) return;
        Held held = std::move(*still);
        held_.erase(still);
        held.answer.completeError(CallingException(
            CallingFailure(QStringLiteral("call.hold_outcome_unknown"), CallingFailureKind::protocol,
                           QStringLiteral("The SIP worker could not settle the canceled hold operation."))));
    });
}

void FakeCallingRuntime::failPending(const std::exception_ptr &error) {
    std::deque<Held> held = std::move(held_);
    held_.clear();
    for (Held &entry : held) {
        entry.timeout.cancel();
        entry.answer.completeError(error);
    }
}

void FakeCallingRuntime::shutdown() {
    if (registration_.state != RegistrationState::stopped) pushRegistration(RegistrationSnapshot{});
    if (connection_.state != SignalingConnectionState::stopped) pushConnection(SignalingConnectionSnapshot{});
}

// --- Events ---

void FakeCallingRuntime::pushRegistration(RegistrationSnapshot snapshot) {
    registration_ = snapshot;
    if (!registrations_.isClosed()) registrations_.add(std::move(snapshot));
}

void FakeCallingRuntime::pushConnection(SignalingConnectionSnapshot snapshot) {
    connection_ = snapshot;
    if (!connections_.isClosed()) connections_.add(std::move(snapshot));
}

void FakeCallingRuntime::pushRegistrationState(RegistrationState state,
                                               std::optional<CallingFailure> failure) {
    RegistrationSnapshot next = registration_;
    next.state = state;
    next.sequence += 1;
    next.occurredAt = now();
    next.failure = std::move(failure);
    if (state == RegistrationState::registered) {
        next.cSeq += 1;
        next.registeredAt = next.occurredAt;
    }
    pushRegistration(std::move(next));
}

void FakeCallingRuntime::pushConnectionState(SignalingConnectionState state,
                                             std::optional<CallingFailure> failure) {
    SignalingConnectionSnapshot next = connection_;
    next.state = state;
    next.sequence += 1;
    next.occurredAt = now();
    next.failure = std::move(failure);
    pushConnection(std::move(next));
}

void FakeCallingRuntime::pushCallEvent(CallSignalingEvent event) {
    callEvents_.add(std::move(event));
}

void FakeCallingRuntime::pushIncomingMessage(IncomingCallingMessage message) {
    messages_.add(std::move(message));
}

void FakeCallingRuntime::pushDiagnostic(CallingDiagnostic diagnostic) {
    diagnostics_.add(std::move(diagnostic));
}

// --- Lifecycle ---

async::Future<void> FakeCallingRuntime::start() {
    if (disposed_)
        return async::Future<void>::failed(StateError(QStringLiteral("Calling runtime is disposed.")));
    switch (state_) {
        case CallingRuntimeState::running:
            return async::Future<void>::completed();
        case CallingRuntimeState::starting:
            return starting_;
        case CallingRuntimeState::stopped:
            break;
        case CallingRuntimeState::stopping:
        case CallingRuntimeState::failed:
            return async::Future<void>::failed(
                StateError(QStringLiteral("Cannot start calling runtime from %1.").arg(enumText(state_))));
    }
    state_ = CallingRuntimeState::starting;
    starting_ = [](FakeCallingRuntime *self, async::Future<void> answered) -> async::Future<void> {
        std::exception_ptr error;
        try {
            co_await answered;
        } catch (...) {
            error = std::current_exception();
        }
        self->starting_ = {};
        if (error) {
            self->state_ = CallingRuntimeState::stopped;
            std::rethrow_exception(error);
        }
        // A scripted step may have moved the runtime on (to failed, say).
        if (self->state_ == CallingRuntimeState::starting) self->state_ = CallingRuntimeState::running;
    }(this, answer(Command{QStringLiteral("start"), 5s, {}}, false));
    return starting_;
}

async::Future<void> FakeCallingRuntime::stop() {
    switch (state_) {
        case CallingRuntimeState::stopped:
            return async::Future<void>::completed();
        case CallingRuntimeState::stopping:
            return stopping_;
        case CallingRuntimeState::starting:
            return async::Future<void>::failed(
                StateError(QStringLiteral("Cannot stop calling runtime from CallingRuntimeState.starting.")));
        case CallingRuntimeState::running:
        case CallingRuntimeState::failed:
            break;
    }
    state_ = CallingRuntimeState::stopping;
    stopping_ = [](FakeCallingRuntime *self, async::Future<void> answered) -> async::Future<void> {
        std::exception_ptr error;
        try {
            co_await answered;
        } catch (const TimeoutError &) {
            // A worker that does not stop in time is killed; the stop still ends.
        } catch (...) {
            error = std::current_exception();
        }
        self->failPending(std::make_exception_ptr(StateError(QStringLiteral("Calling runtime stopped."))));
        self->shutdown();
        self->state_ = CallingRuntimeState::stopped;
        self->stopping_ = {};
        if (error) std::rethrow_exception(error);
    }(this, answer(Command{QStringLiteral("stop"), 180s, {}}, false));
    return stopping_;
}

async::Future<void> FakeCallingRuntime::dispose() {
    if (disposed_) return async::Future<void>::completed();
    return [](FakeCallingRuntime *self) -> async::Future<void> {
        co_await self->stop();
        if (self->disposed_) co_return;
        self->disposed_ = true;
        co_await self->callEvents_.close();
        co_await self->messages_.close();
        co_await self->connections_.close();
        co_await self->registrations_.close();
        co_await self->diagnostics_.close();
    }(this);
}

// --- Commands ---

async::Future<void> FakeCallingRuntime::registerWith(CallingConfiguration configuration) {
    const auto timeout = configuration.signalingConnectTimeout() + 250s;
    if (auto refused = refusal(true)) return *refused;
    lastConfiguration_ = configuration;
    auto answered = answer(
        Command{QStringLiteral("register"), timeout,
                value::ValueMap(
                    {{QStringLiteral("configuration"), encodeCallingConfiguration(configuration)},
                     {QStringLiteral("sipAuthorizationDiagnosticMode"), QStringLiteral("fullyRedacted")}})},
        true);
    return answered.then([this] {
        if (!autoSnapshots_) return;
        pushConnectionState(SignalingConnectionState::connected);
        pushRegistrationState(RegistrationState::registered);
    });
}

async::Future<void> FakeCallingRuntime::stopRegistration() {
    return answer(Command{QStringLiteral("stopRegistration"), 180s, {}}, true).then([this] {
        if (autoSnapshots_ && registration_.state != RegistrationState::stopped)
            pushRegistrationState(RegistrationState::stopped);
    });
}

async::Future<void> FakeCallingRuntime::setIncomingCallAdmissionPolicy(IncomingCallAdmissionPolicy policy) {
    return answer(
        Command{QStringLiteral("setIncomingCallAdmissionPolicy"), 5s,
                value::ValueMap({{QStringLiteral("policy"), encodeIncomingCallAdmissionPolicy(policy)}})},
        true);
}

async::Future<void> FakeCallingRuntime::startOutgoingCall(CallId callId, SessionDescription offer,
                                                          OutgoingCallOptions options, CallTarget target) {
    value::ValueMap values({{QStringLiteral("callId"), callId.value()},
                            {QStringLiteral("target"),
                             value::Value::map({{QStringLiteral("address"), target.address()},
                                                {QStringLiteral("displayName"), target.displayName()}})},
                            {QStringLiteral("description"), descriptionValue(offer)},
                            {QStringLiteral("headers"), headersValue(options.headers())}});
    return answer(Command{QStringLiteral("startOutgoingCall"), 120s, std::move(values)}, true);
}

async::Future<void> FakeCallingRuntime::answerIncomingCall(CallId callId,
                                                           SessionDescription answerDescription) {
    return answer(
        Command{QStringLiteral("answerIncomingCall"), 5s,
                value::ValueMap({{QStringLiteral("callId"), callId.value()},
                                 {QStringLiteral("description"), descriptionValue(answerDescription)}})},
        true);
}

async::Future<void> FakeCallingRuntime::rejectIncomingCall(CallId callId, CallRejectReason reason) {
    return answer(Command{QStringLiteral("rejectIncomingCall"), 5s,
                          value::ValueMap({{QStringLiteral("callId"), callId.value()},
                                           {QStringLiteral("rejectReason"), wireName(reason)}})},
                  true);
}

async::Future<void> FakeCallingRuntime::cancelCall(CallId callId) {
    return answer(Command{QStringLiteral("cancelCall"), 120s,
                          value::ValueMap({{QStringLiteral("callId"), callId.value()}})},
                  true);
}

async::Future<void> FakeCallingRuntime::hangupCall(CallId callId) {
    return answer(Command{QStringLiteral("hangupCall"), 120s,
                          value::ValueMap({{QStringLiteral("callId"), callId.value()}})},
                  true);
}

async::Future<void> FakeCallingRuntime::setCallHeld(CallId callId, bool held, SessionDescription offer) {
    const qint64 deadline =
        now().microsecondsSinceEpoch() +
        std::chrono::duration_cast<std::chrono::microseconds>(holdOperationTimeout).count();
    return answer(Command{QStringLiteral("setCallHeld"), holdCommandTimeout,
                          value::ValueMap({{QStringLiteral("callId"), callId.value()},
                                           {QStringLiteral("description"), descriptionValue(offer)},
                                           {QStringLiteral("held"), held},
                                           {QStringLiteral("refresh"), false},
                                           {QStringLiteral("operationDeadlineMicros"), deadline}})},
                  true);
}

async::Future<void> FakeCallingRuntime::sendDtmf(CallId callId, QString tone) {
    return sendCommand(
        QStringLiteral("sendDtmf"), 120s,
        {{QStringLiteral("callId"), callId.value()}, {QStringLiteral("tone"), std::move(tone)}});
}

async::Future<void> FakeCallingRuntime::answerRemoteOffer(CallId callId, qint64 cseq,
                                                          SessionDescription answerDescription) {
    return answer(
        Command{QStringLiteral("answerRemoteOffer"), 5s,
                value::ValueMap({{QStringLiteral("callId"), callId.value()},
                                 {QStringLiteral("cseq"), cseq},
                                 {QStringLiteral("description"), descriptionValue(answerDescription)}})},
        true);
}

async::Future<void> FakeCallingRuntime::rejectRemoteOffer(CallId callId, qint64 cseq, QString reasonPhrase,
                                                          int statusCode) {
    return answer(Command{QStringLiteral("rejectRemoteOffer"), 5s,
                          value::ValueMap({{QStringLiteral("callId"), callId.value()},
                                           {QStringLiteral("cseq"), cseq},
                                           {QStringLiteral("reason"), std::move(reasonPhrase)},
                                           {QStringLiteral("statusCode"), statusCode}})},
                  true);
}

async::Future<void> FakeCallingRuntime::attendedTransfer(CallId primary, CallId consultation) {
    return answer(Command{QStringLiteral("attendedTransfer"), 180s,
                          value::ValueMap({{QStringLiteral("primaryCallId"), primary.value()},
                                           {QStringLiteral("consultationCallId"), consultation.value()}})},
                  true);
}

async::Future<CallingMessageReceipt> FakeCallingRuntime::sendMessage(CallingMessageRequest request) {
    auto answered =
        answer(Command{QStringLiteral("sendMessage"), 120s,
                       value::ValueMap({{QStringLiteral("recipient"), request.recipient().value()},
                                        {QStringLiteral("body"), request.body()},
                                        {QStringLiteral("contentType"), request.contentType()}})},
               true);
    const qint64 serial = static_cast<qint64>(commands_.size());
    const int statusCode = std::exchange(nextMessageStatus_, 200);
    return answered.then([request, serial, statusCode] {
        return CallingMessageReceipt{.id = QStringLiteral("message-%1").arg(serial),
                                     .request = request,
                                     .completedAt = now(),
                                     .statusCode = statusCode};
    });
}

async::Future<CallingRuntimePing> FakeCallingRuntime::ping() {
    const DateTime sentAt = now();
    return answer(Command{QStringLiteral("ping"), 5s, {}}, true).then([sentAt] {
        const DateTime at = now();
        return CallingRuntimePing{
            .sequence = 0, .sentAt = sentAt, .receivedAt = at, .respondedAt = at, .completedAt = at};
    });
}

async::Future<void> FakeCallingRuntime::sendCommand(QString type, std::chrono::microseconds timeout,
                                                    CallingRuntimeCommandValues values) {
    return answer(Command{std::move(type), timeout, value::ValueMap(std::move(values))}, true);
}

}  // namespace vexo
