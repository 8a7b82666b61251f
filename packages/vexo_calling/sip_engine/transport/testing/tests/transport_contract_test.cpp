// What the layers above see of a SIP transport, the same for FakeSipTransport and for the real
// WebSocketSipTransport over a fake WebSocket: each case runs against both, so that the stand-in of
// the unit tests above cannot drift from the transport it stands in for.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"
#include "vexo_calling/sip_engine/transport/testing/fake_websocket_channel.h"
#include "vexo_calling/sip_engine/transport/websocket_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// One transport under test with the means to play its peer.
class Subject {
public:
    virtual ~Subject() = default;
    virtual SipTransport &transport() = 0;
    // Settles a connect in flight: the peer accepts it, or refuses it when refuseNextConnect() was called.
    virtual void answerConnect() = 0;
    virtual void refuseNextConnect() = 0;
    virtual void peerSends(const QByteArray &bytes) = 0;
    virtual void peerCloses() = 0;
    virtual void connectionBreaks() = 0;
    virtual std::vector<QByteArray> receivedByPeer() const = 0;
};

class FakeSubject : public Subject {
public:
    explicit FakeSubject(CallingScheduler &scheduler) : transport_(scheduler) {}
    SipTransport &transport() override { return transport_; }
    void answerConnect() override { transport_.failConnects(std::nullopt); }
    void refuseNextConnect() override {
        transport_.failConnects(SipTransportException(QStringLiteral("WebSocket handshake failed"),
                                                      SipTransportFailureKind::connection));
    }
    void peerSends(const QByteArray &bytes) override { transport_.receive(bytes); }
    void peerCloses() override { transport_.dropConnection(); }
    void connectionBreaks() override {
        transport_.loseConnection(SipTransportFailureKind::connection, QStringLiteral("connection reset"));
    }
    std::vector<QByteArray> receivedByPeer() const override { return transport_.sent(); }

private:
    FakeSipTransport transport_;
};

class WebSocketSubject : public Subject {
public:
    explicit WebSocketSubject(CallingScheduler &scheduler)
        : transport_(connector_, WebSocketSipTransport::Options{.scheduler = &scheduler}) {}
    SipTransport &transport() override { return transport_; }
    void answerConnect() override {
        if (std::exchange(refuse_, false)) {
            connector_.last().failHandshake(QStringLiteral("WebSocket handshake failed"));
        } else {
            connector_.last().completeHandshake();
        }
    }
    void refuseNextConnect() override { refuse_ = true; }
    void peerSends(const QByteArray &bytes) override { connector_.last().receive(bytes); }
    void peerCloses() override { connector_.last().peerClose(); }
    void connectionBreaks() override { connector_.last().failRead(QStringLiteral("connection reset")); }
    std::vector<QByteArray> receivedByPeer() const override {
        std::vector<QByteArray> sent;
        for (const auto &channel : connector_.channels)
            sent.insert(sent.end(), channel->sent.begin(), channel->sent.end());
        return sent;
    }

private:
    FakeSipWebSocketConnector connector_;
    WebSocketSipTransport transport_;
    bool refuse_ = false;
};

struct Kind {
    const char *name;
    std::function<std::unique_ptr<Subject>(CallingScheduler &)> make;
};

void PrintTo(const Kind &kind, std::ostream *out) {
    *out << kind.name;
}

// What the layers above act on: states, data, the frames of the log, and the kind of each failure.
QString describe(const SipTransportEvent &event) {
    return std::visit(
        [](const auto &e) -> QString {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, SipTransportStateChangedEvent>) {
                return "state " + wireName(e.state);
            } else if constexpr (std::is_same_v<E, SipTransportDataEvent>) {
                return "data " + QString::fromUtf8(e.bytes);
            } else if constexpr (std::is_same_v<E, SipTransportFrameEvent>) {
                return "frame " + wireName(e.direction) + " " + QString::fromUtf8(e.bytes);
            } else if constexpr (std::is_same_v<E, SipTransportKeepAliveEvent>) {
                return QStringLiteral("keepAlive");
            } else {
                return QStringLiteral("error");
            }
        },
        event);
}

QString outcome(const async::Future<void> &future) {
    if (!future.isCompleted()) return QStringLiteral("<pending>");
    if (!future.hasError()) return QStringLiteral("<done>");
    try {
        std::rethrow_exception(future.error().exception);
    } catch (const SipTransportException &e) {
        return e.toString() + " (" + wireName(e.kind()) + ")";
    } catch (...) {
        return async::errorText(future.error().exception);
    }
}

class SipTransportContract : public ::testing::TestWithParam<Kind> {
protected:
    SipTransportContract() : subject_(GetParam().make(scheduler_)) {
        subscription_ = transport().events().listen(
            [this](const SipTransportEvent &e) { events_.push_back(describe(e)); }, nullptr,
            [this] { events_.push_back(QStringLiteral("<closed>")); });
    }

    SipTransport &transport() { return subject_->transport(); }

    async::Future<void> connect() {
        auto result = transport().connect("ws://127.0.0.1:8080", false, 10s, {}, {});
        subject_->answerConnect();
        fake_.flushMicrotasks();
        return result;
    }

    std::vector<QString> takeEvents() {
        fake_.flushMicrotasks();
        return std::exchange(events_, {});
    }

    async::FakeScheduler fake_;
    SystemCallingScheduler scheduler_{fake_};
    std::unique_ptr<Subject> subject_;
    std::vector<QString> events_;
    async::StreamSubscription subscription_;
};

TEST_P(SipTransportContract, SendsOnlyWhileConnected) {
    EXPECT_EQ(outcome(transport().send("OPTIONS")),
              "SipTransportException: SIP WebSocket is not connected. (connection)");
    EXPECT_EQ(outcome(connect()), "<done>");
    EXPECT_EQ(transport().state(), SipTransportState::connected);
    EXPECT_EQ(outcome(transport().send("OPTIONS")), "<done>");
    EXPECT_EQ(subject_->receivedByPeer(), (std::vector<QByteArray>{"OPTIONS"}));
    EXPECT_EQ(takeEvents(),
              (std::vector<QString>{"state connecting", "state connected", "frame outgoing OPTIONS"}));
}

TEST_P(SipTransportContract, GivesWhatThePeerSendsAsDataAtOnceAndAsAFrameAfterwards) {
    connect().ignore();
    takeEvents();
    subject_->peerSends("SIP/2.0 200 OK");
    EXPECT_EQ(events_, (std::vector<QString>{"data SIP/2.0 200 OK"}));
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"data SIP/2.0 200 OK", "frame incoming SIP/2.0 200 OK"}));
}

TEST_P(SipTransportContract, APeerThatClosesDisconnectsWithoutAnErrorAndABrokenConnectionWithOne) {
    connect().ignore();
    takeEvents();
    subject_->peerCloses();
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"state disconnected"}));
    EXPECT_EQ(transport().state(), SipTransportState::disconnected);
    EXPECT_EQ(outcome(connect()), "<done>");
    takeEvents();
    subject_->connectionBreaks();
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"error", "state disconnected"}));
    EXPECT_EQ(outcome(transport().send("OPTIONS")),
              "SipTransportException: SIP WebSocket is not connected. (connection)");
}

TEST_P(SipTransportContract, ARefusedConnectFailsWithAnErrorEventAndEndsDisconnected) {
    subject_->refuseNextConnect();
    EXPECT_EQ(outcome(connect()),
              "SipTransportException: Unable to connect SIP WebSocket transport. (connection)");
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"state connecting", "error", "state disconnected"}));
    EXPECT_EQ(outcome(connect()), "<done>");
    EXPECT_EQ(transport().state(), SipTransportState::connected);
}

TEST_P(SipTransportContract, DisconnectAndDisposeEndTheConnectionAndThenTheEvents) {
    connect().ignore();
    takeEvents();
    auto disconnected = transport().disconnect();
    fake_.flushMicrotasks();  // the close handshake ends
    EXPECT_EQ(outcome(disconnected), "<done>");
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"state disconnecting", "state disconnected"}));
    EXPECT_EQ(outcome(transport().disconnect()), "<done>");
    EXPECT_EQ(takeEvents(), (std::vector<QString>{}));
    connect().ignore();
    takeEvents();
    auto disposed = transport().dispose();
    fake_.flushMicrotasks();
    EXPECT_EQ(outcome(disposed), "<done>");
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"state disconnecting", "state disconnected", "<closed>"}));
    EXPECT_EQ(outcome(transport().send("OPTIONS")), "Bad state: SIP WebSocket transport is disposed.");
    EXPECT_EQ(outcome(transport().connect("ws://127.0.0.1:8080", false, 10s, {}, {})),
              "Bad state: SIP WebSocket transport is disposed.");
}

INSTANTIATE_TEST_SUITE_P(BothTransports, SipTransportContract,
                         ::testing::Values(Kind{"fake",
                                                [](CallingScheduler &s) -> std::unique_ptr<Subject> {
                                                    return std::make_unique<FakeSubject>(s);
                                                }},
                                           Kind{"webSocket",
                                                [](CallingScheduler &s) -> std::unique_ptr<Subject> {
                                                    return std::make_unique<WebSocketSubject>(s);
                                                }}),
                         [](const ::testing::TestParamInfo<Kind> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vexo
