// The heartbeat of the calling runtime as the application runs it: the runtime on the Qt loop of
// this thread, the real SIP engine worker on a thread of its own. Each run sends 100 pings one after
// another and reports the medians of the three figures of a ping (in microseconds): dispatchDelay
// (sent by the application side until the worker's handler took it), workerProcessing (inside the
// worker's handler) and roundTrip (sent until the pong was handled on the application side).
// `idle`: one runtime, registered, nothing else happening. `during_call`: the same while a call
// between two registered runtimes is confirmed through a loopback Kamailio.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/async/qt_scheduler.h"
#include "testing/kamailio/kamailio_server.h"
#include "testing/support/event_loop_wait.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

testing::KamailioServer *kamailio = nullptr;

bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

template <class F>
bool settle(const F &future) {
    return runUntil([&] { return future.isCompleted(); }) && !future.hasError();
}

const QString sdp = QStringLiteral(
    "v=0\r\no=- 4 4 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=sendrecv\r\n");

CallingConfiguration configurationFor(const QString &user) {
    CallingConfiguration::Fields fields = testing::sampleCallingConfigurationFields();
    fields.signalingUri = QUrl(kamailio->wsUri());
    fields.addressOfRecord = QUrl("sip:" + user + "@" + testing::KamailioServer::domain());
    fields.authorization = CallingCredentials(user, testing::KamailioServer::user(user).password);
    fields.registrationExpires = 600s;
    fields.signalingConnectTimeout = 10s;
    fields.webSocketHeaders = {{"Sec-WebSocket-Protocol", "sip"}};
    return CallingConfiguration(fields);
}

struct Party {
    Party() {
        runtime.callSignalingEvents().listen(lifetime,
                                             [this](const CallSignalingEvent &e) { events.push_back(e); });
    }
    bool reached(CallSignalingState state) const {
        return std::any_of(events.begin(), events.end(), [&](const auto &e) { return e.state == state; });
    }
    IsolateCallingRuntime runtime;
    std::vector<CallSignalingEvent> events;
    async::Lifetime lifetime;
};

bool startAndRegister(Party &party, const QString &user) {
    return settle(party.runtime.start()) && settle(party.runtime.registerWith(configurationFor(user)));
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double micros(Duration duration) {
    return static_cast<double>(duration.count());
}

// 100 pings one after another; the medians go into the run's counters.
bool measure(benchmark::State &state, CallingRuntime &runtime) {
    std::vector<double> dispatch, processing, roundTrip;
    for (int i = 0; i < 100; ++i) {
        auto ping = runtime.ping();
        if (!settle(ping)) return false;
        dispatch.push_back(micros(ping.value().dispatchDelay()));
        processing.push_back(micros(ping.value().workerProcessing()));
        roundTrip.push_back(micros(ping.value().roundTrip()));
    }
    state.counters["dispatchDelay_us"] = median(dispatch);
    state.counters["workerProcessing_us"] = median(processing);
    state.counters["roundTrip_us"] = median(roundTrip);
    return true;
}

void Idle(benchmark::State &state) {
    Party alice;
    if (!startAndRegister(alice, "alice")) state.SkipWithError("no registration");
    for (auto _ : state) {
        if (!measure(state, alice.runtime)) state.SkipWithError("a ping failed");
    }
    settle(alice.runtime.dispose());
}

void DuringCall(benchmark::State &state) {
    Party alice, bob;
    if (!startAndRegister(alice, "alice") || !startAndRegister(bob, "bob"))
        state.SkipWithError("no registration");
    const CallId callId(secureRandomHex(18));
    settle(alice.runtime.startOutgoingCall(callId, SessionDescription(SessionDescriptionType::offer, sdp),
                                           OutgoingCallOptions(),
                                           CallTarget("sip:bob@" + testing::KamailioServer::domain())));
    if (!runUntil([&] { return bob.reached(CallSignalingState::incoming); })) state.SkipWithError("no call");
    if (!bob.events.empty())
        settle(bob.runtime.answerIncomingCall(bob.events.front().callId,
                                              SessionDescription(SessionDescriptionType::answer, sdp)));
    if (!runUntil([&] { return alice.reached(CallSignalingState::confirmed); }))
        state.SkipWithError("not confirmed");
    for (auto _ : state) {
        if (!measure(state, alice.runtime)) state.SkipWithError("a ping failed");
    }
    settle(alice.runtime.hangupCall(callId));
    settle(alice.runtime.dispose());
    settle(bob.runtime.dispose());
}

BENCHMARK(Idle)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(DuringCall)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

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
