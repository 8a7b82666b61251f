#include "vexo_calling_vexo_webrtc/vexo_rtc_media_engine.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine.h"
#include "platform/errors/errors.h"
#include "vexo_webrtc/testing/scripted_webrtc_plugin.h"

namespace vexo {
namespace {

using value::Value;

QString audioSdp(const char *direction) {
    return QStringLiteral(
               "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
               "c=IN IP4 0.0.0.0\r\na=%1\r\n")
        .arg(QString::fromUtf8(direction));
}

SessionDescription offerSdp(const char *direction = "sendrecv") {
    return {SessionDescriptionType::offer, audioSdp(direction)};
}
SessionDescription answerSdp(const char *direction = "sendrecv") {
    return {SessionDescriptionType::answer, audioSdp(direction)};
}

struct Fixture {
    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    std::optional<ScriptedWebRtcPlugin> plugin{std::in_place, engine};
    VexoRtcMediaEngine media{engine.messenger()};
    std::vector<RtcMediaEvent> events;
    async::StreamSubscription subscription =
        media.events().listen([this](const RtcMediaEvent &event) { events.push_back(event); });

    Fixture() {
        media.setSharedAudioCapture(true);
        // The engine's own re-offer keeps its audio sending; SIP is told about the hold.
        plugin->edit("call.v1.createReoffer", [](Value reply, const value::MethodCall &) {
            return withEntry(reply, "description",
                             Value::map({{"type", "offer"}, {"sdp", audioSdp("sendrecv")}}));
        });
    }

    template <class T>
    T value(async::Future<T> future) {
        scheduler.runUntilIdle();
        if (!future.hasValue()) {
            ADD_FAILURE() << "failed: "
                          << (future.hasError() ? async::errorText(future.error().exception).toStdString()
                                                : std::string("pending"));
            throw std::runtime_error("no value");
        }
        if constexpr (!std::is_void_v<T>) return future.value();
    }

    template <class T>
    CallingFailure failure(async::Future<T> future) {
        scheduler.runUntilIdle();
        if (future.hasError()) {
            try {
                std::rethrow_exception(future.error().exception);
            } catch (const CallingException &exception) {
                return exception.failure();
            } catch (...) {
                ADD_FAILURE() << "not a CallingException: "
                              << async::errorText(future.error().exception).toStdString();
            }
        } else {
            ADD_FAILURE() << "expected a failure";
        }
        return CallingFailure(QString(), CallingFailureKind::internal, QString());
    }

    std::vector<value::MethodCall> sent(const QString &method) const {
        std::vector<value::MethodCall> calls;
        for (const auto &call : plugin->requests())
            if (call.method == method) calls.push_back(call);
        return calls;
    }

    std::vector<QString> failureCodes() const {
        std::vector<QString> codes;
        for (const auto &event : events)
            if (const auto *failed = std::get_if<RtcMediaFailureEvent>(&event))
                codes.push_back(failed->failure.code());
        return codes;
    }

    std::vector<RtcMediaState> states(const CallId &callId) const {
        std::vector<RtcMediaState> result;
        for (const auto &event : events)
            if (const auto *changed = std::get_if<RtcMediaStateChangedEvent>(&event);
                changed && changed->callId == callId)
                result.push_back(changed->state);
        return result;
    }

    void live(const char *id) { (void)value(media.createOffer(CallId(id))); }
};

QString argumentText(const value::MethodCall &call, const char *key) {
    const Value *entry = call.arguments.find(QString::fromUtf8(key));
    if (!entry) return QStringLiteral("<absent>");
    return entry->isString() ? entry->asString() : entry->debugText();
}

TEST(VexoRtcMediaEngine, CallRefsCountPerEngineAndAreNeverReusedForTheSameCall) {
    Fixture f;
    const CallId a("a");
    const SessionDescription offer = f.value(f.media.createOffer(a));
    EXPECT_EQ(offer.type(), SessionDescriptionType::offer);
    f.value(f.media.close(a));
    (void)f.value(f.media.createOffer(a));
    const auto offers = f.sent("call.v1.createOffer");
    ASSERT_EQ(offers.size(), 2U);
    EXPECT_EQ(argumentText(offers[0], "callRef"), "1");
    EXPECT_EQ(argumentText(offers[1], "callRef"), "2");
    EXPECT_EQ(*offers[0].arguments.find("held"), Value(false));
    EXPECT_EQ(*offers[0].arguments.find("sharedAudioCapture"), Value(true));
    EXPECT_EQ(argumentText(f.sent("call.v1.close")[0], "callRef"), "1");
    EXPECT_EQ(f.states(a), (std::vector<RtcMediaState>{RtcMediaState::preparing, RtcMediaState::active,
                                                       RtcMediaState::closed, RtcMediaState::preparing,
                                                       RtcMediaState::active}));
}

TEST(VexoRtcMediaEngine, AtMostEightCallsAndOneContextPerCallAreEarlyFailures) {
    Fixture f;
    std::vector<async::Future<SessionDescription>> pending;
    for (int i = 1; i <= 5; ++i) f.live(QByteArray::number(i).constData());
    // A creating and a closing context count too.
    pending.push_back(f.media.createOffer(CallId("6")));
    f.live("7");
    f.plugin->answerError("call.v1.close", "native_failure", QStringLiteral("close failed"));
    (void)f.failure(f.media.close(CallId("7")));
    const CallingFailure exists = f.failure(f.media.createOffer(CallId("5")));
    EXPECT_EQ(exists.code(), "media.call_exists");
    EXPECT_EQ(exists.message(), "Media already exists for call 5.");
    f.live("8");
    f.events.clear();

    const CallingFailure capacity = f.failure(f.media.createOffer(CallId("9")));
    EXPECT_EQ(capacity.code(), "media.trial_call_capacity");
    EXPECT_EQ(capacity.kind(), CallingFailureKind::unsupported);
    EXPECT_EQ(capacity.message(), "Native multi-call trial capacity reached.");
    EXPECT_EQ(f.failure(f.media.createOffer(CallId("8"))).code(), "media.trial_call_capacity");
    EXPECT_TRUE(f.failureCodes().empty());
    for (auto &future : pending) (void)f.value(future);
}

TEST(VexoRtcMediaEngine, TheBackendIsDescribedOnceUnlessTheDescriptionFails) {
    Fixture f;
    f.media.setSharedAudioCapture(false);
    const CallingFailure unshared = f.failure(f.media.createOffer(CallId("a")));
    EXPECT_EQ(unshared.code(), "media.trial_shared_capture_required");
    EXPECT_EQ(f.sent("backend.v1.describe").size(), 1U);
    EXPECT_TRUE(f.sent("call.v1.createOffer").empty());
    EXPECT_EQ(f.failureCodes(), std::vector<QString>{"media.trial_shared_capture_required"});

    f.media.setSharedAudioCapture(true);  // the failed creation left no call behind
    f.live("a");
    f.live("b");
    EXPECT_EQ(f.sent("backend.v1.describe").size(), 1U);

    Fixture g;
    g.plugin->answerError("backend.v1.describe", "native_failure");
    EXPECT_EQ(g.failure(g.media.createOffer(CallId("a"))).code(), "media.vexo_native_engine_unavailable");
    g.plugin->reset();
    g.live("a");
    EXPECT_EQ(g.sent("backend.v1.describe").size(), 2U);
}

TEST(VexoRtcMediaEngine, AnUnusableBackendNamesWhyInItsFailure) {
    struct Row {
        const char *name;
        std::function<void(Fixture &)> script;
        QString message;
        TextMap details;
    };
    const std::vector<Row> rows{
        {"abi 3",
         [](Fixture &f) {
             f.plugin->edit("backend.v1.describe", [](Value reply, const value::MethodCall &) {
                 return withEntry(reply, "pluginAbiVersion", 3);
             });
         },
         "The VEXO native WebRTC backend is unavailable.",
         {{"operation", "createOffer"}, {"causeType", "VexoWebRtcProtocolException"}}},
        {"no plugin",
         [](Fixture &f) { f.plugin.reset(); },
         "The VEXO native WebRTC backend is unavailable.",
         {{"operation", "createOffer"}, {"causeType", "MissingPluginException"}}},
        {"unavailable",
         [](Fixture &f) {
             f.plugin->edit("backend.v1.describe", [](Value reply, const value::MethodCall &) {
                 return withEntry(withEntry(reply, "availability", "unavailable"), "unavailableReason",
                                  "notReady");
             });
         },
         "The VEXO native WebRTC engine is not linked or available.",
         {{"operation", "createOffer"},
          {"platform", "linux"},
          {"implementation", "scripted"},
          {"availability", "unavailable"},
          {"sharedAudioCapture", "true"},
          {"unavailableReason", "notReady"}}},
        {"not linked",
         [](Fixture &f) {
             f.plugin->edit("backend.v1.describe", [](Value reply, const value::MethodCall &) {
                 return withEntry(reply, "nativeEngineLinked", false);
             });
         },
         "The VEXO native WebRTC engine is not linked or available.",
         {{"operation", "createOffer"},
          {"platform", "linux"},
          {"implementation", "scripted"},
          {"availability", "available"},
          {"sharedAudioCapture", "true"},
          {"unavailableReason", "unspecified"}}},
        {"library refused by the system",
         [](Fixture &f) {
             f.plugin->edit("backend.v1.describe", [](Value reply, const value::MethodCall &) {
                 Value refused =
                     withEntry(withEntry(reply, "nativeEngineLinked", false), "availability", "unavailable");
                 refused = withEntry(refused, "unavailableReason", "nativeEngineNotLinked");
                 return withEntry(refused, "loadError",
                                  "/opt/vexo/libvexo_webrtc_native.so: undefined symbol: opus_encode");
             });
         },
         "The VEXO native WebRTC engine is not linked or available.",
         {{"operation", "createOffer"},
          {"platform", "linux"},
          {"implementation", "scripted"},
          {"availability", "unavailable"},
          {"sharedAudioCapture", "true"},
          {"unavailableReason", "nativeEngineNotLinked"},
          {"loadError", "/opt/vexo/libvexo_webrtc_native.so: undefined symbol: opus_encode"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        row.script(f);
        const CallingFailure failure = f.failure(f.media.createOffer(CallId("a")));
        EXPECT_EQ(failure.code(), "media.vexo_native_engine_unavailable");
        EXPECT_EQ(failure.kind(), CallingFailureKind::media);
        EXPECT_EQ(failure.message(), row.message);
        EXPECT_EQ(failure.details(), row.details);
        EXPECT_EQ(f.failureCodes(), std::vector<QString>{"media.vexo_native_engine_unavailable"});
    }

    Fixture f;
    f.plugin->edit("backend.v1.describe", [](Value reply, const value::MethodCall &) {
        return withEntry(reply, "capabilities", Value::list({"callCommands"}));
    });
    EXPECT_EQ(f.failure(f.media.createOffer(CallId("a"))).code(), "media.vexo_call_lifecycle_unavailable");
}

TEST(VexoRtcMediaEngine, CloseIsOncePerCallAndACloseDuringCreationIsCarriedOutByTheCreation) {
    Fixture f;
    const auto none = f.media.close(CallId("none"));
    EXPECT_TRUE(none.isCompleted());

    f.live("a");
    const auto first = f.media.close(CallId("a"));
    const auto second = f.media.close(CallId("a"));
    f.value(first);
    f.value(second);
    EXPECT_EQ(f.sent("call.v1.close").size(), 1U);

    const CallId b("b");
    const auto creating = f.media.createOffer(b);
    const auto closing = f.media.close(b);
    const CallingFailure cancelled = f.failure(creating);
    f.value(closing);
    EXPECT_EQ(cancelled.code(), "media.create_cancelled_by_close");
    EXPECT_EQ(cancelled.kind(), CallingFailureKind::canceled);
    const auto closes = f.sent("call.v1.close");
    ASSERT_EQ(closes.size(), 2U);
    EXPECT_EQ(argumentText(closes[1], "callRef"), "2");
    EXPECT_EQ(f.states(b), (std::vector<RtcMediaState>{RtcMediaState::preparing, RtcMediaState::closed}));
    f.live("b");  // the context is gone
}

TEST(VexoRtcMediaEngine, HoldAndResumeFollowThePendingReoffer) {
    Fixture f;
    const CallId a("a");
    f.live("a");
    const SessionDescription holdOffer = f.value(f.media.createReoffer(a, true));
    EXPECT_TRUE(holdOffer.sdp().contains("a=sendonly"));
    EXPECT_EQ(*f.sent("call.v1.createReoffer")[0].arguments.find("held"), Value(true));

    // Another target than the pending one: refused before anything is sent.
    f.events.clear();
    EXPECT_EQ(f.failure(f.media.applyReofferAnswer(a, {}, false, offerSdp(), answerSdp())).code(),
              "media.local_reoffer_not_pending");
    EXPECT_TRUE(f.failureCodes().empty());
    // A local offer that does not hold, and an answer that does not accept the hold: published.
    EXPECT_EQ(f.failure(f.media.applyReofferAnswer(a, {}, true, offerSdp("sendrecv"), answerSdp("recvonly")))
                  .code(),
              "media.local_reoffer_not_pending");
    const CallingFailure direction =
        f.failure(f.media.applyReofferAnswer(a, {}, true, offerSdp("sendonly"), answerSdp("sendrecv")));
    EXPECT_EQ(direction.code(), "media.reoffer_answer_direction_invalid");
    EXPECT_EQ(direction.message(), "Remote SDP answer direction sendrecv is invalid for hold.");
    EXPECT_EQ(f.failureCodes(), (std::vector<QString>{"media.local_reoffer_not_pending",
                                                      "media.reoffer_answer_direction_invalid"}));
    EXPECT_TRUE(f.sent("call.v1.applyReofferAnswer").empty());

    // The caller's guard failing after the command leaves the call unheld.
    int guards = 0;
    const auto abandoned = [&guards] {
        if (++guards == 2) throw StateError("superseded");
    };
    EXPECT_EQ(
        f.failure(f.media.applyReofferAnswer(a, abandoned, true, holdOffer, answerSdp("recvonly"))).code(),
        "media.vexo_applyReofferAnswer.failed");
    EXPECT_EQ(f.sent("call.v1.applyReofferAnswer").size(), 1U);
    EXPECT_EQ(f.failure(f.media.createReoffer(a, false)).code(), "media.hold_state_unchanged");

    f.value(f.media.applyReofferAnswer(
        a, [] {}, true, holdOffer, answerSdp("recvonly")));
    f.events.clear();
    const CallingFailure unchanged = f.failure(f.media.createReoffer(a, true));
    EXPECT_EQ(unchanged.code(), "media.hold_state_unchanged");
    EXPECT_EQ(unchanged.message(), "Call a is already held.");
    EXPECT_TRUE(f.failureCodes().empty());

    const SessionDescription resume = f.value(f.media.createReoffer(a, false));
    EXPECT_TRUE(resume.sdp().contains("a=sendrecv"));
    f.value(f.media.applyReofferAnswer(
        a, [] {}, false, resume, answerSdp("sendrecv")));
    EXPECT_EQ(f.failure(f.media.createReoffer(a, false)).message(), "Call a is already active.");
}

TEST(VexoRtcMediaEngine, FailuresAfterTheEarlyChecksArePublishedFirstAndMapped) {
    struct Row {
        const char *code;
        Value details;
        QString expectedCode;
        CallingFailureKind kind;
        bool recoverable;
        TextMap expectedDetails;
    };
    const std::vector<Row> rows{
        {"media.x", Value(), "media.x", CallingFailureKind::media, false, {{"operation", "setMuted"}}},
        {"native_failure",
         Value(),
         "media.vexo_native_native_failure",
         CallingFailureKind::media,
         false,
         {{"operation", "setMuted"}}},
        {"deadline_exceeded",
         Value(),
         "media.vexo_native_deadline_exceeded",
         CallingFailureKind::timeout,
         true,
         {{"operation", "setMuted"}}},
        {"timeout",
         Value(),
         "media.vexo_native_timeout",
         CallingFailureKind::media,
         false,
         {{"operation", "setMuted"}}},
        {"call_not_found",
         Value::map({{"retryable", true}, {"operation", "native"}, {"attempt", 2}}),
         "media.vexo_native_call_not_found",
         CallingFailureKind::notFound,
         true,
         {{"operation", "native"}, {"retryable", "true"}, {"attempt", "2"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        Fixture f;
        f.live("a");
        f.plugin->answerError("call.v1.setMuted", row.code, QStringLiteral("it broke"), row.details);
        auto muted = f.media.setMuted(CallId("a"), true);
        bool publishedFirst = false;
        muted.onComplete([&](const async::Future<void> &) { publishedFirst = !f.failureCodes().empty(); });
        const CallingFailure failure = f.failure(muted);
        EXPECT_TRUE(publishedFirst);
        EXPECT_EQ(failure.code(), row.expectedCode);
        EXPECT_EQ(failure.kind(), row.kind);
        EXPECT_EQ(failure.message(), "it broke");
        EXPECT_EQ(failure.recoverable(), row.recoverable);
        EXPECT_EQ(failure.details(), row.expectedDetails);
        const auto *event = std::get_if<RtcMediaFailureEvent>(&f.events.back());
        ASSERT_NE(event, nullptr);
        EXPECT_TRUE(event->failure == failure);
    }

    Fixture f;
    f.live("a");
    f.plugin->edit("call.v1.setMuted", [](Value reply, const value::MethodCall &) {
        return withEntry(reply, "callGeneration", 99);
    });
    const CallingFailure stale = f.failure(f.media.setMuted(CallId("a"), true));
    EXPECT_EQ(stale.code(), "media.vexo_setMuted.failed");
    EXPECT_EQ(stale.message(), "The VEXO native WebRTC operation failed.");
    ASSERT_TRUE(stale.details().contains("error"));
    EXPECT_TRUE(stale.details().value("error").startsWith("VexoWebRtcProtocolException: "));
    EXPECT_TRUE(stale.details().value("error").contains("99"))
        << stale.details().value("error").toStdString();
}

TEST(VexoRtcMediaEngine, OperationsOnACallNeedItsLiveMedia) {
    Fixture f;
    EXPECT_EQ(f.failure(f.media.setMuted(CallId("x"), true)).code(), "media.call_not_found");
    const auto creating = f.media.createOffer(CallId("a"));
    const CallingFailure early = f.failure(f.media.applyRemoteDescription(CallId("a"), answerSdp()));
    (void)creating;
    // Created by now; a second call still creating is refused by its own step.
    const auto second = f.media.createOffer(CallId("b"));
    const CallingFailure notCreated = f.failure(f.media.setMuted(CallId("b"), true));
    (void)f.value(second);
    EXPECT_EQ(early.code(), "media.vexo_applyRemoteDescription.failed");
    EXPECT_EQ(early.details().value("error"), "Bad state: Native call creation has not completed.");
    EXPECT_EQ(notCreated.code(), "media.vexo_setMuted.failed");

    f.value(f.media.setMuted(CallId("a"), true));
    EXPECT_EQ(*f.sent("call.v1.setMuted").back().arguments.find("muted"), Value(true));
    const auto closing = f.media.close(CallId("a"));
    EXPECT_EQ(f.failure(f.media.setMuted(CallId("a"), false)).code(), "media.call_closing");
    f.value(closing);
}

TEST(VexoRtcMediaEngine, TheFactoryMakesEnginesOfTheirOwnOnTheGivenMessenger) {
    Fixture f;
    const RtcMediaEngineFactory factory = vexoRtcMediaEngineFactory(f.engine.messenger());
    const std::unique_ptr<RtcMediaEngine> made = factory(RtcMediaEngineConfiguration{});
    made->setSharedAudioCapture(true);
    (void)f.value(made->createOffer(CallId("a")));
    f.live("a");  // another engine: the same call, its own context and callRef
    const auto offers = f.sent("call.v1.createOffer");
    ASSERT_EQ(offers.size(), 2U);
    EXPECT_EQ(argumentText(offers[0], "callRef"), "1");
    EXPECT_EQ(argumentText(offers[1], "callRef"), "1");
    f.value(made->dispose());
}

TEST(VexoRtcMediaEngine, RemoteDescriptionsAreSentNormalisedAndAnswersFollowTheConfirmedHold) {
    Fixture f;
    const CallId b("b");
    const QString sessionPtime = QStringLiteral(
        "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=ptime:20\r\nm=audio 9 RTP/AVP "
        "0\r\na=sendrecv\r\n");
    EXPECT_EQ(f.failure(f.media.createAnswer(b, answerSdp())).code(), "media.remote_offer_required");
    EXPECT_TRUE(f.plugin->requests().empty());
    f.plugin->edit("call.v1.createAnswer", [](Value reply, const value::MethodCall &) {
        return withEntry(reply, "description",
                         Value::map({{"type", "answer"}, {"sdp", audioSdp("sendrecv")}}));
    });
    const SessionDescription answer =
        f.value(f.media.createAnswer(b, {SessionDescriptionType::offer, sessionPtime}));
    EXPECT_EQ(answer.type(), SessionDescriptionType::answer);
    const Value *sent = f.sent("call.v1.createAnswer")[0].arguments.find("remoteDescription");
    ASSERT_NE(sent, nullptr);
    const QString sentSdp = sent->find("sdp")->asString();
    // Moved from the session level into the audio section.
    EXPECT_GT(sentSdp.indexOf("a=ptime:20"), sentSdp.indexOf("m=audio"));

    // A re-offer that holds us is answered "recvonly" towards SIP.
    f.plugin->edit("call.v1.answerRemoteOffer", [](Value reply, const value::MethodCall &) {
        return withEntry(reply, "description",
                         Value::map({{"type", "answer"}, {"sdp", audioSdp("recvonly")}}));
    });
    EXPECT_TRUE(f.value(f.media.answerRemoteOffer(b, offerSdp("sendonly"))).sdp().contains("a=recvonly"));
    // An engine answer that does not fit the offer is rolled back to the confirmed state.
    f.plugin->edit("call.v1.answerRemoteOffer", [](Value reply, const value::MethodCall &) {
        return withEntry(reply, "description",
                         Value::map({{"type", "answer"}, {"sdp", audioSdp("sendrecv")}}));
    });
    const CallingFailure refused = f.failure(f.media.answerRemoteOffer(b, offerSdp("sendonly")));
    EXPECT_EQ(refused.code(), "media.vexo_answerRemoteOffer.failed");
    const auto restores = f.sent("call.v1.restoreHeldDirection");
    ASSERT_EQ(restores.size(), 1U);
    EXPECT_EQ(*restores[0].arguments.find("held"), Value(false));

    f.value(f.media.setMuted(b, true));
    f.value(f.media.applyRemoteDescription(b, {SessionDescriptionType::answer, sessionPtime}));
    EXPECT_TRUE(f.sent("call.v1.applyRemoteDescription")[0]
                    .arguments.find("remoteDescription")
                    ->find("sdp")
                    ->asString()
                    .contains("a=ptime:20"));
}

TEST(VexoRtcMediaEngine, SharedCaptureChangesOnlyWithoutCalls) {
    Fixture f;
    f.media.setSharedAudioCapture(true);
    f.live("a");
    f.media.setSharedAudioCapture(true);
    try {
        f.media.setSharedAudioCapture(false);
        ADD_FAILURE() << "changed";
    } catch (const CallingException &e) {
        EXPECT_EQ(e.failure().code(), "media.audio_capture_mode_in_use");
    }
}

TEST(VexoRtcMediaEngine, DisposeIsOnceAndAFailedDisposeKeepsTheCallsButClosesTheEvents) {
    Fixture f;
    f.live("a");
    f.plugin->answerError("engine.v1.dispose", "native_failure", QStringLiteral("teardown failed"));
    bool eventsDone = false;
    auto done =
        f.media.events().listen([](const RtcMediaEvent &) {}, nullptr, [&eventsDone] { eventsDone = true; });
    bool transitionsDone = false;
    auto transitions = f.media.audioTransitions().listen([](const RtcNativeAudioTransition &) {}, nullptr,
                                                         [&transitionsDone] { transitionsDone = true; });
    const auto first = f.media.dispose();
    const auto second = f.media.dispose();
    f.scheduler.runUntilIdle();
    ASSERT_TRUE(first.hasError());
    EXPECT_EQ(async::errorText(first.error().exception),
              "VexoWebRtcNativeException(native_failure): teardown failed");
    EXPECT_TRUE(second.hasError());
    (void)second.error();
    EXPECT_TRUE(eventsDone);
    EXPECT_TRUE(transitionsDone);
    EXPECT_EQ(f.sent("engine.v1.dispose").size(), 1U);

    EXPECT_EQ(f.failure(f.media.setMuted(CallId("a"), true)).code(), "media.vexo_engine_disposed");
    EXPECT_EQ(f.failure(f.media.createOffer(CallId("b"))).code(), "media.vexo_engine_disposed");
    EXPECT_EQ(f.failure(f.media.close(CallId("a"))).code(), "media.vexo_engine_disposed");
    EXPECT_EQ(f.failure(f.media.close(CallId("never-created"))).code(), "media.vexo_engine_disposed");
}

TEST(VexoRtcMediaEngine, AReceiptArrivingAfterDisposeCancelsItsOperation) {
    Fixture f;
    f.live("a");
    const auto muted = f.media.setMuted(CallId("a"), true);
    const auto creating = f.media.createOffer(CallId("b"));
    f.value(f.media.dispose());
    EXPECT_EQ(f.failure(muted).code(), "media.operation_cancelled_by_close");
    const CallingFailure creation = f.failure(creating);
    EXPECT_TRUE(creation.code() == "media.vexo_engine_disposed" ||
                creation.code() == "media.create_cancelled_by_dispose")
        << creation.code().toStdString();
}

}  // namespace
}  // namespace vexo
