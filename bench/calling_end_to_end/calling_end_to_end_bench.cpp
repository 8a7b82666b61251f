// The calling client as the application runs it (on the Qt loop, over its own calling runtime whose
// SIP engine worker has a thread of its own; only the media engine is a fake) against a loopback
// Kamailio over ws: how long a start takes until the client shows `registered`; a call from
// startOutgoingCall until the client shows it `active`, to a SIPp callee that answers at once and
// to a second client that answers as soon as the call shows; and a MESSAGE to the second client from
// send until its receipt. Each repetition is one measurement; read the medians. Beside the start, SIPp
// registers at the same Kamailio over UDP (a new SIPp each repetition): from its first REGISTER to
// the 200, without the process start. Run with --benchmark_enable_random_interleaving=true so that
// ours and SIPp's alternate. (Over TCP SIPp logs no time for a first message it had to buffer while
// its connect was under way, so only UDP is timed.)
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/async/qt_scheduler.h"
#include "testing/kamailio/kamailio_server.h"
#include "testing/sipp/sipp_process.h"
#include "testing/support/event_loop_wait.h"
#include "vexo_calling/application/runtime_calling_client.h"
#include "vexo_calling/contracts/testing/fake_incoming_call_ringer.h"
#include "vexo_calling/contracts/testing/fake_peer_rtc_media_engine.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::KamailioServer;

testing::KamailioServer *kamailio = nullptr;

// The loop runs until the condition holds, asleep between events as the application's is, so that
// the wait takes no core from the SIP worker and Kamailio.
bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    return testing::runUntil(condition, bound);
}

CallingConfiguration configurationFor(const QString &user) {
    CallingConfiguration::Fields fields = testing::sampleCallingConfigurationFields();
    fields.signalingUri = QUrl(kamailio->wsUri());
    fields.addressOfRecord = QUrl("sip:" + user + "@" + KamailioServer::domain());
    fields.authorization = CallingCredentials(user, KamailioServer::user(user).password);
    fields.registrationExpires = 600s;
    fields.signalingConnectTimeout = 10s;
    fields.webSocketHeaders = {{"Sec-WebSocket-Protocol", "sip"}};
    fields.microphoneControlPolicy = MicrophoneControlPolicy::shared;
    return CallingConfiguration(fields);
}

// One user's client over its own runtime.
struct Party {
    Party() {
        client = RuntimeCallingClient::create(
            [](const RtcMediaEngineConfiguration &) { return std::make_unique<FakePeerRtcMediaEngine>(); },
            {}, std::make_unique<FakeIncomingCallRinger>(), runtime);
    }
    ~Party() {
        auto disposed = client->dispose();
        runUntil([&] { return disposed.isCompleted(); });
        auto stopped = runtime.dispose();
        runUntil([&] { return stopped.isCompleted(); });
    }
    bool registered() const {
        return client->snapshot().registration().state == RegistrationState::registered;
    }
    bool start(const QString &user) {
        auto started = client->start(configurationFor(user));
        return runUntil([&] { return started.isCompleted() && registered(); });
    }
    bool inState(const CallId &id, CallState state) const {
        auto call = client->snapshot().callById(id);
        return call && call->state() == state;
    }
    bool ended(const CallId &id) const {
        auto call = client->snapshot().callById(id);
        return call && !call->isLive();
    }
    // Calls `target` and waits until the call is active: the time taken, or nothing.
    std::optional<Clock::duration> timedCall(const QString &target, std::optional<CallId> &id) {
        const auto begin = Clock::now();
        auto started = client->startOutgoingCall(CallTarget(target), OutgoingCallOptions());
        if (!runUntil([&] { return started.isCompleted(); }) || !started.hasValue()) return std::nullopt;
        id = started.value();
        if (!runUntil([&] { return inState(*id, CallState::active); })) return std::nullopt;
        return Clock::now() - begin;
    }
    bool hangUp(const CallId &id) {
        auto hungUp = client->hangup(id);
        return runUntil([&] { return hungUp.isCompleted() && ended(id); });
    }

    IsolateCallingRuntime runtime;
    std::shared_ptr<RuntimeCallingClient> client;
};

void StartToRegistered(benchmark::State &state) {
    for (auto _ : state) {
        Party alice;
        const auto begin = Clock::now();
        if (!alice.start("alice")) {
            state.SkipWithError("not registered");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
}

// SIPp's REGISTER, its 401 and the REGISTER with credentials up to the 200 (ms): from the first
// message sent to the last received, by the times SIPp's message log gives each (to the
// microsecond; its own response-time counter ticks in milliseconds).
std::optional<double> sippRegistration() {
    testing::SippProcess sipp;
    if (sipp.run({.scenario = "register.xml",
                  .remote = testing::SippProcess::addressOf(*kamailio),
                  .user = "alice"}) != 0)
        return std::nullopt;
    // "----------------------------------------------- 2026-12-29 15:32:30.935225\nUDP message sent"
    static const QRegularExpression stamp(QStringLiteral(
        R"(-{10,} \d{4}-\d\d-\d\d (\d\d):(\d\d):(\d\d\.\d+)\s*\n\S+ message (sent|received))"));
    std::optional<double> firstSent, lastReceived;
    for (auto match = stamp.globalMatch(sipp.messageLog()); match.hasNext();) {
        const auto m = match.next();
        const double seconds =
            m.captured(1).toInt() * 3600.0 + m.captured(2).toInt() * 60.0 + m.captured(3).toDouble();
        if (m.captured(4) == QLatin1String("sent") && !firstSent) firstSent = seconds;
        if (m.captured(4) == QLatin1String("received")) lastReceived = seconds;
    }
    if (!firstSent || !lastReceived) return std::nullopt;
    return (*lastReceived - *firstSent) * 1000.0;
}

void SippRegister(benchmark::State &state) {
    for (auto _ : state) {
        const auto taken = sippRegistration();
        if (!taken) {
            state.SkipWithError("SIPp did not register");
            break;
        }
        state.SetIterationTime(*taken / 1000.0);
    }
}

void InviteToActiveWithSipp(benchmark::State &state) {
    Party alice;
    testing::SippProcess sipp;
    sipp.registerAt(*kamailio);
    if (!alice.start("alice")) state.SkipWithError("not registered");
    for (auto _ : state) {
        sipp.start({.scenario = "uas.xml", .pause = 0ms});
        std::optional<CallId> id;
        const auto taken = alice.timedCall("sip:sipp@" + KamailioServer::domain(), id);
        if (!taken) {
            state.SkipWithError("no active call");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*taken).count());
        // SIPp takes no BYE before its ACK.
        runUntil([&] {
            for (const QString &message : sipp.receivedMessages())
                if (message.startsWith("ACK ")) return true;
            return false;
        });
        if (!alice.hangUp(*id) || sipp.waitForExit(20s) != 0) {
            state.SkipWithError("the call did not end");
            break;
        }
    }
}

void InviteToActiveWithClient(benchmark::State &state) {
    Party alice;
    Party bob;
    if (!alice.start("alice") || !bob.start("bob")) state.SkipWithError("not registered");
    async::Lifetime lifetime;
    // bob answers each call as soon as it shows.
    bob.client->events().listen(lifetime, [&](const CallingEvent &event) {
        if (!std::holds_alternative<CallChangedEvent>(event)) return;
        for (const CallSnapshot &call : bob.client->snapshot().calls()) {
            if (call.state() == CallState::incoming) bob.client->answer(call.callId()).ignore();
        }
    });
    for (auto _ : state) {
        std::optional<CallId> id;
        const auto taken = alice.timedCall("sip:bob@" + KamailioServer::domain(), id);
        if (!taken) {
            state.SkipWithError("no active call");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*taken).count());
        if (!alice.hangUp(*id) || !runUntil([&] { return bob.client->snapshot().liveCalls().empty(); })) {
            state.SkipWithError("the call did not end");
            break;
        }
    }
}

void MessageRoundTrip(benchmark::State &state) {
    Party alice;
    Party bob;
    if (!alice.start("alice") || !bob.start("bob")) state.SkipWithError("not registered");
    for (auto _ : state) {
        const auto begin = Clock::now();
        auto sent = alice.client->messages().send(
            CallingMessageRequest(CallingMessageAddress("sip:bob@" + KamailioServer::domain()), "ping",
                                  "text/plain;charset=UTF-8"));
        if (!runUntil([&] { return sent.isCompleted(); }) || !sent.hasValue()) {
            state.SkipWithError("no receipt");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
}

void configure(benchmark::internal::Benchmark *benchmark) {
    benchmark->Iterations(1)->Repetitions(20)->UseManualTime()->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}

BENCHMARK(StartToRegistered)->Apply(configure);
BENCHMARK(SippRegister)->Apply(configure);
BENCHMARK(InviteToActiveWithSipp)->Apply(configure);
BENCHMARK(InviteToActiveWithClient)->Apply(configure);
BENCHMARK(MessageRoundTrip)->Apply(configure);

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    vexo::async::QtScheduler scheduler;
    vexo::testing::KamailioServer kamailio;
    kamailio.start();
    vexo::kamailio = &kamailio;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
