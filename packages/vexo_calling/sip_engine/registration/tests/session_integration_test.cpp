// The registration session against a real Kamailio over ws and wss, on the Asio loop as in the SIP
// worker, with the Beast WebSocket client and Digest authorization.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/async/testing/future_matchers.h"
#include "testing/kamailio/kamailio_test.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/sip_engine/auth/digest_authorization_strategy.h"
#include "vexo_calling/sip_engine/registration/session.h"
#include "vexo_calling/sip_engine/registration/tests/test_support.h"
#include "vexo_calling/sip_engine/transport/beast/tests/worker_loop.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using State = SipRegistrationSessionState;
using testing::KamailioServer;

class SipRegistrationSessionIntegrationTest : public testing::KamailioTest,
                                              public ::testing::WithParamInterface<const char *> {
protected:
    SipRegistrationSessionIntegrationTest() { loop_.trust(kamailio().certificateFile()); }
    ~SipRegistrationSessionIntegrationTest() override {
        if (session_) {
            auto disposed = session_->dispose();
            runUntil([&] { return disposed.isCompleted(); });
        }
    }

    bool secure() const { return QByteArray(GetParam()) == "wss"; }
    QString transportToken() const { return secure() ? QStringLiteral("WSS") : QStringLiteral("WS"); }
    QString signalingUri() const { return secure() ? kamailio().wssUri() : kamailio().wsUri(); }

    SipRegistrationSettings::Fields settings() const {
        auto fields = testing::exampleRegistrationSettings();
        fields.transport = transportToken();
        fields.registrationExpires = 600s;
        fields.connectTimeout = 10s;  // a TLS handshake on a loaded machine
        fields.reconnectDelay = 200ms;
        fields.reconnectMaxDelay = 1s;
        fields.reconnectJitterRatio = 0.2;
        return fields;
    }

    std::unique_ptr<WebSocketSipTransport> newTransport() { return loop_.transport(); }

    void makeSession(const QString &user, const QString &password, SipRegistrationSettings::Fields fields) {
        identity_ = std::make_unique<SipRegistrationIdentity>(
            testing::registrationIdentityFor(user, KamailioServer::domain(), transportToken()));
        session_ = std::make_unique<SipRegistrationSession>(
            newTransport(), loop_.calling, RandomBranchGenerator(),
            std::make_unique<SipDigestAuthorizationStrategy>(user, password, std::nullopt), *identity_,
            SipRegistrationSettings(std::move(fields)));
        subscription_ = session_->snapshots().listen([this](const SipRegistrationSnapshot &snapshot) {
            snapshots_.push_back({snapshot, std::chrono::steady_clock::now()});
        });
    }

    template <class Condition>
    bool runUntil(Condition condition, std::chrono::steady_clock::duration bound = 10s) {
        return loop_.runUntil(condition, bound);
    }

    async::Future<void> startAndWait(const QString &uri) {
        auto started = session_->start(uri);
        runUntil([&] { return started.isCompleted(); });
        return started;
    }

    // The Contact URIs Kamailio holds for the user, from a query REGISTER (one without Contact) on a
    // connection of its own.
    QStringList bindings(const QString &user) {
        auto transport = newTransport();
        auto connected = transport->connect(signalingUri(), false, 5s, {}, SipTransportKeepAliveSettings{});
        if (!runUntil([&] { return connected.isCompleted(); }) || connected.hasError()) {
            ADD_FAILURE() << "query connection failed: "
                          << async::testing::outcomeText(connected).toStdString();
            return {};
        }
        SipDigestAuthorizationStrategy digest(user, KamailioServer::user(user).password, std::nullopt);
        const QString aor = "sip:" + user + "@" + KamailioServer::domain();
        const SipAuthorizationRequest request("REGISTER", "sip:" + KamailioServer::domain(), false,
                                              "Authorization");
        const QString callId = secureRandomHex(18);
        const QString tag = secureRandomHex(10);
        std::optional<SipAuthorizationHeader> authorization;
        SipMessageDecoder decoder;
        QStringList result;
        for (int cseq = 1; cseq <= 2; ++cseq) {
            QList<SipHeader> headers{
                SipHeader("Via", "SIP/2.0/" + transportToken() + " query.invalid;branch=z9hG4bK" +
                                     secureRandomHex(12)),
                SipHeader("Max-Forwards", "70"),
                SipHeader("To", "<" + aor + ">"),
                SipHeader("From", "<" + aor + ">;tag=" + tag),
                SipHeader("Call-ID", callId),
                SipHeader("CSeq", QString::number(cseq) + " REGISTER")};
            if (authorization) headers.append(SipHeader(authorization->name(), authorization->value()));
            SipNonInviteClientTransaction transaction(
                SipMessage(SipRequestLine("REGISTER", request.requestUri()), headers), *transport,
                loop_.calling);
            auto subscription = transport->events().listen([&](const SipTransportEvent &event) {
                if (auto *data = std::get_if<SipTransportDataEvent>(&event)) {
                    for (const SipMessage &message : decoder.add(data->bytes).messages)
                        transaction.handleResponse(message);
                }
            });
            auto response = transaction.start();
            runUntil([&] { return response.isCompleted(); });
            if (!response.hasValue()) {
                ADD_FAILURE() << "query failed: " << async::testing::outcomeText(response).toStdString();
                break;
            }
            const SipMessage &answer = response.value();
            if (answer.statusLine()->statusCode() == 401) {
                authorization =
                    digest.respondToChallengeNow(request, answer.headerValue(u"WWW-Authenticate"));
                continue;
            }
            EXPECT_EQ(answer.statusLine()->statusCode(), 200);
            for (const SipContactValue &contact : answer.contacts())
                result << contact.uri().value_or(QString());
            break;
        }
        auto disposed = transport->dispose();
        runUntil([&] { return disposed.isCompleted(); });
        return result;
    }

    std::vector<State> states() const {
        std::vector<State> result;
        for (const auto &entry : snapshots_) result.push_back(entry.snapshot.state());
        return result;
    }

    struct Entry {
        SipRegistrationSnapshot snapshot;
        std::chrono::steady_clock::time_point at;
    };

    testing::SipWorkerLoop loop_;
    std::unique_ptr<SipRegistrationIdentity> identity_;
    std::unique_ptr<SipRegistrationSession> session_;
    async::StreamSubscription subscription_;
    std::vector<Entry> snapshots_;
};

TEST_P(SipRegistrationSessionIntegrationTest, RegistersWithDigestAndKamailioHoldsTheContact) {
    makeSession("alice", KamailioServer::user("alice").password, settings());
    auto started = startAndWait(signalingUri());
    ASSERT_TRUE(started.hasValue()) << async::testing::outcomeText(started).toStdString();
    EXPECT_EQ(states(), (std::vector<State>{State::connecting, State::registering, State::registered}));
    EXPECT_EQ(session_->snapshot().cSeq(), 2);  // the challenged REGISTER and its answer
    EXPECT_EQ(*session_->snapshot().expiresAt(), session_->snapshot().registeredAt()->add(600s));
    EXPECT_TRUE(bindings("alice").contains(identity_->contactUri()));
}

TEST_P(SipRegistrationSessionIntegrationTest, AWrongPasswordEndsInARejectedAuthorization) {
    makeSession("bob", "not-bobs-password", settings());
    auto started = startAndWait(signalingUri());
    EXPECT_EQ(async::testing::outcomeText(started),
              "SipRegistrationException(SipRegistrationFailureKind.authorization): SIP registration "
              "authorization was "
              "rejected.");
    EXPECT_EQ(session_->snapshot().state(), State::failed);
    EXPECT_EQ(session_->snapshot().failure()->statusCode(), 401);
    EXPECT_EQ(session_->transport().state(), SipTransportState::disconnected);
}

TEST_P(SipRegistrationSessionIntegrationTest, RefreshesAShortGrantedExpiryBeforeItLapses) {
    auto fields = settings();
    fields.registrationExpires = 6s;  // granted as asked: the refresh is due after half of it, 3 s
    makeSession("carol", KamailioServer::user("carol").password, fields);
    auto started = startAndWait(signalingUri());
    ASSERT_TRUE(started.hasValue()) << async::testing::outcomeText(started).toStdString();
    const auto registeredAt = snapshots_.back().at;
    ASSERT_TRUE(runUntil(
        [&] { return session_->snapshot().state() == State::registered && snapshots_.size() >= 5; }));
    EXPECT_EQ(states(), (std::vector<State>{State::connecting, State::registering, State::registered,
                                            State::refreshing, State::registered}));
    // Never early (the timer may be armed a moment before the snapshot that is timed here), and
    // before the binding lapses: a loaded machine may be up to 3 s late.
    const auto refreshedAfter = snapshots_[3].at - registeredAt;
    EXPECT_GE(refreshedAfter, 3s - 100ms);
    EXPECT_LT(refreshedAfter, 6s);
    EXPECT_TRUE(bindings("carol").contains(identity_->contactUri()));
}

TEST_P(SipRegistrationSessionIntegrationTest, StopRemovesTheBinding) {
    makeSession("alice", KamailioServer::user("alice").password, settings());
    auto started = startAndWait(signalingUri());
    ASSERT_TRUE(started.hasValue()) << async::testing::outcomeText(started).toStdString();
    ASSERT_TRUE(bindings("alice").contains(identity_->contactUri()));
    auto stopped = session_->stop();
    ASSERT_TRUE(runUntil([&] { return stopped.isCompleted(); }));
    EXPECT_EQ(session_->snapshot().state(), State::stopped);
    EXPECT_FALSE(bindings("alice").contains(identity_->contactUri()));
}

TEST_P(SipRegistrationSessionIntegrationTest, RegistersAgainAfterKamailioRestartsOnItsPorts) {
    makeSession("bob", KamailioServer::user("bob").password, settings());
    auto started = startAndWait(signalingUri());
    ASSERT_TRUE(started.hasValue()) << async::testing::outcomeText(started).toStdString();

    kamailio().stop();
    ASSERT_TRUE(runUntil([&] { return session_->snapshot().state() == State::recovering; }));
    // Attempts against the closed port fail and are retried until the registrar is back.
    ASSERT_TRUE(runUntil([&] { return session_->snapshot().failure().has_value(); }));
    kamailio().start();  // on the same ports
    ASSERT_TRUE(runUntil([&] { return session_->snapshot().state() == State::registered; }, 20s))
        << wireName(session_->snapshot().state()).toStdString();
    EXPECT_GE(session_->snapshot().recoveryAttempt(), 1);
    for (const auto &entry : snapshots_) EXPECT_NE(entry.snapshot.state(), State::failed);
    EXPECT_TRUE(bindings("bob").contains(identity_->contactUri()));
}

INSTANTIATE_TEST_SUITE_P(OverWsAndWss, SipRegistrationSessionIntegrationTest, ::testing::Values("ws", "wss"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace
}  // namespace vexo
