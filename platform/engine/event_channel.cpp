#include "platform/engine/event_channel.h"

#include "platform/engine/method_channel.h"
#include "platform/errors/assert.h"

namespace vexo::engine {

using value::EventEnvelope;
using value::MethodCall;
using value::MethodError;
using value::Value;

struct EventSink::State {
    BinaryMessenger *messenger;
    QString channel;
    bool active = true;
};

void EventSink::success(Value event) {
    send(EventEnvelope::event(std::move(event)));
}

void EventSink::error(QString code, std::optional<QString> message, Value details) {
    send(EventEnvelope::failure(std::move(code), std::move(message), std::move(details)));
}

void EventSink::endOfStream() {
    send(EventEnvelope::endOfStream());
    if (state_) state_->active = false;
}

bool EventSink::isActive() const {
    return state_ && state_->active;
}

void EventSink::send(const EventEnvelope &envelope) {
    if (!isActive()) return;
    (void)state_->messenger->send(state_->channel, value::encodeEvent(envelope));
}

// --- native side -----------------------------------------------------------------------------

namespace {

struct HandlerState {
    StreamHandler handler;
    std::shared_ptr<EventSink::State> sink;  // the current listener's, while listening
};

void answer(MethodResult &result, const std::optional<MethodError> &error) {
    if (error) {
        result.error(error->code, error->message, error->details);
    } else {
        result.success();
    }
}

void handleStreamCall(HandlerState &state, BinaryMessenger &messenger, const QString &channel,
                      const MethodCall &call, MethodResult result) {
    if (call.method == QLatin1String("listen")) {
        if (state.sink) {
            // A new listener replaces the old one, which is cancelled first.
            std::exchange(state.sink, nullptr)->active = false;
            if (state.handler.onCancel) (void)state.handler.onCancel(Value());
        }
        auto sink = std::make_shared<EventSink::State>(EventSink::State{&messenger, channel});
        const std::optional<MethodError> refused = state.handler.onListen(call.arguments, EventSink(sink));
        if (refused) {
            sink->active = false;
        } else {
            state.sink = sink;
        }
        answer(result, refused);
    } else if (call.method == QLatin1String("cancel")) {
        if (!state.sink) {
            result.error("error", QStringLiteral("No active stream to cancel"));
            return;
        }
        std::exchange(state.sink, nullptr)->active = false;
        std::optional<MethodError> refused;
        if (state.handler.onCancel) refused = state.handler.onCancel(call.arguments);
        answer(result, refused);
    } else {
        result.notImplemented();
    }
}

}  // namespace

void EventChannel::setStreamHandler(StreamHandler handler) const {
    VEXO_ASSERT(handler.onListen, return );
    auto state = std::make_shared<HandlerState>();
    state->handler = std::move(handler);
    MethodChannel(*messenger_, name_)
        .setMethodCallHandler(
            [state, messenger = messenger_, channel = name_](const MethodCall &call, MethodResult result) {
                handleStreamCall(*state, *messenger, channel, call, std::move(result));
            });
}

void EventChannel::clearStreamHandler() const {
    messenger_->setMessageHandler(name_, nullptr);
}

// --- application side ------------------------------------------------------------------------

EventChannel::EventChannel(BinaryMessenger &messenger, QString name)
    : messenger_(&messenger), name_(std::move(name)) {}

EventChannel::~EventChannel() {
    *alive_ = false;
    if (listening_) stopListening();
}

async::Stream<Value> EventChannel::receiveBroadcastStream(Value arguments) {
    if (!events_) {
        arguments_ = std::move(arguments);
        events_.emplace(async::Delivery::synchronous);
        events_->setOnListen([this] { startListening(); });
        events_->setOnCancel([this] { stopListening(); });
    }
    return events_->stream();
}

void EventChannel::startListening() {
    listening_ = true;
    messenger_->setMessageHandler(name_, [this](const QByteArray &message, BinaryReply reply) {
        reply.send({});
        EventEnvelope envelope = EventEnvelope::endOfStream();
        try {
            envelope = value::decodeEvent(message);
        } catch (...) {
            events_->addError(std::current_exception());
            return;
        }
        switch (envelope.kind()) {
            case EventEnvelope::Kind::event:
                events_->add(envelope.value());
                break;
            case EventEnvelope::Kind::error:
                events_->addError(PlatformException(envelope.error().code, envelope.error().message,
                                                    envelope.error().details));
                break;
            case EventEnvelope::Kind::endOfStream:
                listening_ = false;
                messenger_->setMessageHandler(name_, nullptr);
                (void)events_->close();
                break;
        }
    });
    MethodChannel(*messenger_, name_)
        .invokeMethod(QStringLiteral("listen"), arguments_)
        .catchError([this, alive = alive_](std::exception_ptr error) {
            if (*alive && events_ && !events_->isClosed()) events_->addError(error);
            return Value();
        })
        .ignore();
}

void EventChannel::stopListening() {
    if (!listening_) return;
    listening_ = false;
    messenger_->setMessageHandler(name_, nullptr);
    MethodChannel(*messenger_, name_).invokeMethod(QStringLiteral("cancel"), arguments_).ignore();
}

}  // namespace vexo::engine
