#pragma once

// EventChannel: a stream of events from the host's native code to the application, over a
// BinaryMessenger with the standard method codec. Guarantees:
//   - Application side: receiveBroadcastStream() gives one broadcast stream per channel object. The
//     first listener makes it send "listen" (with the arguments), the last cancel sends "cancel".
//     Events arrive in the order the native side sent them; an error event arrives as a
//     PlatformException, end of stream closes the stream. A listen that is refused (an error reply, no
//     handler, not implemented) arrives as an error event too. The channel object owns the stream:
//     destroying it stops listening.
//   - Native side: setStreamHandler() installs onListen/onCancel, which stay installed when the
//     channel object goes away. A second "listen" while listening first cancels the old listener (its
//     sink goes dead); a "cancel" without a listener is answered with the error "error", "No active
//     stream to cancel". The EventSink is used on the engine's thread (native threads post there
//     through PluginRegistrar::postTask); a dead sink drops what it is given.
//
//     engine::EventChannel transitions(registrar.messenger(), "com.kordel.vexo_webrtc/audio_transitions");
//     transitions.setStreamHandler({.onListen = [&](const value::Value &, engine::EventSink sink) { sink_ =
//     sink; return std::nullopt; }}); engine::EventChannel(engine.messenger(),
//     "...").receiveBroadcastStream().listen(lifetime_, onEvent);

#include <QString>
#include <memory>
#include <optional>

#include "platform/async/stream.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/platform_exception.h"
#include "platform/value/method_codec.h"

namespace vexo::engine {

class EventSink {
public:
    struct State;
    explicit EventSink(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void success(value::Value event);
    void error(QString code, std::optional<QString> message = {}, value::Value details = {});
    void endOfStream();
    // False once the listener cancelled, was replaced, or the stream ended.
    bool isActive() const;

private:
    void send(const value::EventEnvelope &envelope);
    std::shared_ptr<State> state_;
};

struct StreamHandler {
    // No value: listening; an error: the listen is refused and the sink is dead.
    async::UniqueFunction<std::optional<value::MethodError>(const value::Value &arguments, EventSink sink)>
        onListen;
    async::UniqueFunction<std::optional<value::MethodError>(const value::Value &arguments)> onCancel =
        nullptr;
};

class EventChannel {
public:
    EventChannel(BinaryMessenger &messenger, QString name);
    ~EventChannel();
    EventChannel(const EventChannel &) = delete;
    EventChannel &operator=(const EventChannel &) = delete;

    const QString &name() const { return name_; }

    // The first call fixes the arguments of "listen" and "cancel"; later calls return the same stream.
    async::Stream<value::Value> receiveBroadcastStream(value::Value arguments = {});

    void setStreamHandler(StreamHandler handler) const;
    void clearStreamHandler() const;

private:
    void startListening();
    void stopListening();

    BinaryMessenger *messenger_;
    QString name_;
    value::Value arguments_;
    std::optional<async::StreamController<value::Value>> events_;
    bool listening_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vexo::engine
