#pragma once

// ScriptedWebRtcPlugin: a stand-in for the native audio plugin on the platform side of an Engine.
// It answers every method of "com.kordel.vexo_webrtc/native_methods" with a valid reply built
// from the request (the receipt echoes requestId, callRef and the generation, and its
// postcondition proves what was asked), which a test may edit per method or replace by an error
// reply; it records every request in the order received. Use it on the engine's thread.
//
//     ScriptedWebRtcPlugin plugin(engine);
//     plugin.edit("call.v1.setMuted", [](Value reply, const MethodCall &) {
//         return withPostcondition(reply, "remainingObjects", -1); });
//     plugin.answerError("call.v1.close", "timeout", "Native call command did not reach its postcondition.");

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/event_channel.h"
#include "platform/value/method_codec.h"
#include "platform/value/value.h"

namespace vexo {

class ScriptedWebRtcPlugin {
public:
    using Edit = std::function<value::Value(value::Value reply, const value::MethodCall &call)>;

    explicit ScriptedWebRtcPlugin(engine::Engine &engine);
    ~ScriptedWebRtcPlugin();
    ScriptedWebRtcPlugin(const ScriptedWebRtcPlugin &) = delete;
    ScriptedWebRtcPlugin &operator=(const ScriptedWebRtcPlugin &) = delete;

    // The reply a sound plugin gives to `call`: for call commands a receipt (with a description for
    // the four that produce one) proving exactly what the call asked, with a shared source when it
    // asked for shared capture; for describe an available backend with every capability; for
    // dispose a completed teardown. An unknown method: null.
    static value::Value validReply(const value::MethodCall &call);

    // Every later reply of `method` is passed through `edit` (replacing an earlier edit).
    void edit(const QString &method, Edit edit);
    // Every later call of `method` is answered with this error reply.
    void answerError(const QString &method, QString code, std::optional<QString> message = {},
                     value::Value details = {});
    // Back to valid replies for every method.
    void reset();

    const std::vector<value::MethodCall> &requests() const { return requests_; }

    // The transition channel: events go to the one listener (dropped while none listens); with
    // `refuse` a later listen is answered with an error reply, as the plugin does once disposed.
    void sendTransition(value::Value event);
    // Ends the listener's stream, which the real plugin never does.
    void endTransitions();
    void refuseListen(bool refuse) { refuseListen_ = refuse; }
    bool hasTransitionListener() const { return sink_.has_value() && sink_->isActive(); }
    // A valid event of `kind`; a "captureLevel" one carries the full sample identity and window.
    static value::Value transitionEvent(const QString &kind, qint64 sequence = 1);

    // A canonical 16-bit PCM WAV file of five seconds of a tone: what a finished recording carries.
    static QByteArray fiveSecondWav(qint64 rateHz, qint64 channels);

private:
    struct Script {
        Edit edit;
        std::optional<value::MethodError> error;
    };

    engine::BinaryMessenger *messenger_;
    QHash<QString, Script> scripts_;
    std::vector<value::MethodCall> requests_;
    engine::EventChannel transitions_;
    std::optional<engine::EventSink> sink_;
    bool refuseListen_ = false;
};

// A copy of `map` with `key` set to `entry` (kept in its place, or added at the end).
value::Value withEntry(const value::Value &map, const QString &key, value::Value entry);
// A copy of `map` without `key`.
value::Value withoutEntry(const value::Value &map, const QString &key);
// A copy of the reply with one entry of its postcondition set.
value::Value withPostcondition(const value::Value &reply, const QString &key, value::Value entry);

}  // namespace vexo
