// How long an outgoing call takes from startOutgoingCall() to `confirmed` through a loopback
// Kamailio that challenges the INVITE (INVITE, 407, ACK, the INVITE with credentials, 100, 180, 200
// and our ACK): against a SIPp callee that answers at once, and against a second engine that answers
// as soon as it rings. Next to it, one OPTIONS round trip to Kamailio on an open connection, the
// floor a call's four proxy round trips stand on. Each repetition is one call on registrations made
// once; read the medians.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>

#include "testing/kamailio/kamailio_server.h"
#include "testing/sipp/sipp_process.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/sip_engine/controllers/registration_runtime_controller.h"
#include "vexo_calling/sip_engine/transport/beast/tests/worker_loop.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::KamailioServer;

testing::KamailioServer *kamailio = nullptr;

const QString sdp = QStringLiteral(
    "v=0\r\no=- 4 4 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
    "m=audio 4000 RTP/AVP 0 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:101 telephone-event/8000\r\n"
    "a=sendrecv\r\n");

// One registered engine on the loop, with the call events it published.
struct Engine {
    Engine(testing::SipWorkerLoop &loop, const QString &user, bool secure) : loop(loop) {
        controller =
            std::make_unique<SipRegistrationRuntimeController>(SipRegistrationRuntimeController::Arguments{
                .onRegistrationSnapshot = [](const RegistrationSnapshot &) {},
                .onSignalingConnectionSnapshot = [](const SignalingConnectionSnapshot &) {},
                .onCallEvent = [this](const CallSignalingEvent &e) { events.push_back(e); },
                .onIncomingMessage = [](const IncomingCallingMessage &) {},
                .onDiagnostic = [](const CallingDiagnostic &) {},
                .tokenProvider = nullptr,
                .transportFactory = [&loop]() -> std::unique_ptr<SipTransport> { return loop.transport(); },
                .random = *QRandomGenerator::system(),
                .scheduler = loop.calling,
            });
        CallingConfiguration::Fields fields = testing::sampleCallingConfigurationFields();
        fields.signalingUri = QUrl(secure ? kamailio->wssUri() : kamailio->wsUri());
        fields.addressOfRecord = QUrl("sip:" + user + "@" + KamailioServer::domain());
        fields.authorization = CallingCredentials(user, KamailioServer::user(user).password);
        fields.registrationExpires = 600s;
        fields.signalingConnectTimeout = 10s;
        fields.webSocketHeaders = {{"Sec-WebSocket-Protocol", "sip"}};
        auto registered = controller->registerWith(CallingConfiguration(fields),
                                                   CallingSipAuthorizationDiagnosticMode::fullyRedacted);
        loop.runUntil([&] { return registered.isCompleted(); }, 15s);
        ok = registered.hasValue();
    }
    ~Engine() {
        auto disposed = controller->dispose();
        loop.runUntil([&] { return disposed.isCompleted(); });
    }

    // The latest event of a call, if it has one.
    const CallSignalingEvent *latest(const CallId &id) const {
        for (auto e = events.rbegin(); e != events.rend(); ++e) {
            if (e->callId == id) return &*e;
        }
        return nullptr;
    }
    bool reached(const CallId &id, CallSignalingState state) const {
        const CallSignalingEvent *e = latest(id);
        return e && e->state == state;
    }

    testing::SipWorkerLoop &loop;
    std::unique_ptr<SipRegistrationRuntimeController> controller;
    std::vector<CallSignalingEvent> events;
    bool ok = false;
};

template <class F>
F settle(testing::SipWorkerLoop &loop, F future) {
    loop.runUntil([&] { return future.isCompleted(); });
    return future;
}

// Calls `target`, times up to `confirmed`, then hangs up (untimed).
bool timedCall(benchmark::State &state, Engine &caller, const QString &target,
               const std::function<void()> &whileWaiting) {
    const CallId id(secureRandomHex(18));
    const auto begin = Clock::now();
    auto started = caller.controller->startOutgoingCall(
        id, CallTarget(target), SessionDescription(SessionDescriptionType::offer, sdp),
        OutgoingCallOptions());
    const bool confirmed = caller.loop.runUntil([&] {
        whileWaiting();
        return caller.reached(id, CallSignalingState::confirmed) ||
               caller.reached(id, CallSignalingState::terminated);
    });
    const auto end = Clock::now();
    if (!confirmed || !caller.reached(id, CallSignalingState::confirmed)) {
        state.SkipWithError("the call was not confirmed");
        return false;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    settle(caller.loop, caller.controller->hangupCall(id)).ignore();
    caller.loop.runUntil([&] { return caller.reached(id, CallSignalingState::terminated); });
    return started.isCompleted();
}

void StartToConfirmedWithSipp(benchmark::State &state, bool secure) {
    testing::SipWorkerLoop loop;
    loop.trust(kamailio->certificateFile());
    Engine alice(loop, "alice", secure);
    testing::SippProcess sipp;
    sipp.registerAt(*kamailio);
    if (!alice.ok) state.SkipWithError("alice did not register");
    for (auto _ : state) {
        sipp.start({.scenario = "uas.xml", .pause = 0ms});  // answers at once
        if (!timedCall(state, alice, "sip:sipp@" + KamailioServer::domain(), [] {})) break;
        loop.runUntil([&] { return sipp.exitCode().has_value(); });
        if (sipp.exitCode() != 0) {
            state.SkipWithError(("SIPp failed:\n" + sipp.report()).toStdString().c_str());
            break;
        }
    }
}

void StartToConfirmedWithEngine(benchmark::State &state, bool secure) {
    testing::SipWorkerLoop loop;
    loop.trust(kamailio->certificateFile());
    Engine alice(loop, "alice", secure);
    Engine bob(loop, "bob", secure);
    if (!alice.ok || !bob.ok) state.SkipWithError("an engine did not register");
    for (auto _ : state) {
        std::optional<CallId> answered;
        const auto answerWhenRinging = [&] {
            if (answered) return;
            for (const CallSignalingEvent &e : bob.events) {
                if (e.state == CallSignalingState::ringing &&
                    bob.reached(e.callId, CallSignalingState::ringing)) {
                    answered = e.callId;
                    bob.controller
                        ->answerIncomingCall(e.callId,
                                             SessionDescription(SessionDescriptionType::answer, sdp))
                        .ignore();
                    return;
                }
            }
        };
        if (!timedCall(state, alice, "sip:bob@" + KamailioServer::domain(), answerWhenRinging)) break;
        loop.runUntil([&] { return answered && bob.reached(*answered, CallSignalingState::terminated); });
        bob.events.clear();
    }
}

void OptionsRoundTrip(benchmark::State &state, bool secure) {
    testing::SipWorkerLoop loop;
    loop.trust(kamailio->certificateFile());
    auto transport = loop.transport();
    int answers = 0;
    auto subscription = transport->events().listen([&](const SipTransportEvent &event) {
        if (std::holds_alternative<SipTransportDataEvent>(event)) ++answers;
    });
    auto connected = transport->connect(secure ? kamailio->wssUri() : kamailio->wsUri(), false, 5s,
                                        {{"Sec-WebSocket-Protocol", "sip"}}, {});
    loop.runUntil([&] { return connected.isCompleted(); });
    if (!connected.hasValue()) state.SkipWithError("connect failed");
    int sequence = 0;
    for (auto _ : state) {
        ++sequence;
        const QByteArray options = QStringLiteral(
                                       "OPTIONS sip:127.0.0.1 SIP/2.0\r\n"
                                       "Via: SIP/2.0/%1 bench.invalid;branch=z9hG4bK%2\r\n"
                                       "Max-Forwards: 70\r\n"
                                       "From: <sip:alice@127.0.0.1>;tag=b1\r\n"
                                       "To: <sip:127.0.0.1>\r\n"
                                       "Call-ID: bench-%2\r\n"
                                       "CSeq: %3 OPTIONS\r\n"
                                       "Content-Length: 0\r\n\r\n")
                                       .arg(secure ? "WSS" : "WS", secureRandomHex(12))
                                       .arg(sequence)
                                       .toUtf8();
        const auto begin = Clock::now();
        transport->send(options).ignore();
        loop.runUntil([&] { return answers >= sequence; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        if (answers < sequence) state.SkipWithError("no answer");
    }
    auto disposed = transport->dispose();
    loop.runUntil([&] { return disposed.isCompleted(); });
}

void configure(benchmark::internal::Benchmark *benchmark) {
    benchmark->Iterations(1)->Repetitions(20)->UseManualTime()->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(StartToConfirmedWithSipp, ws, false)->Apply(configure);
BENCHMARK_CAPTURE(StartToConfirmedWithSipp, wss, true)->Apply(configure);
BENCHMARK_CAPTURE(StartToConfirmedWithEngine, ws, false)->Apply(configure);
BENCHMARK_CAPTURE(StartToConfirmedWithEngine, wss, true)->Apply(configure);
BENCHMARK_CAPTURE(OptionsRoundTrip, ws, false)->Apply(configure);
BENCHMARK_CAPTURE(OptionsRoundTrip, wss, true)->Apply(configure);

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    vexo::testing::KamailioServer kamailio;
    kamailio.start();
    vexo::kamailio = &kamailio;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
