#include "vexo_calling/sip_engine/registration/session.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/calling_id_generator.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/registration/tests/test_support.h"
#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using State = SipRegistrationSessionState;
using Kind = SipRegistrationFailureKind;

// Answers challenges with numbered headers and records what it was asked.
class ScriptedAuthorization : public SipRegistrationAuthorizationStrategy {
public:
    async::Future<std::optional<SipAuthorizationHeader>> authorize(SipAuthorizationRequest request) override {
        requests.push_back(request);
        if (holdAuthorize) return held.emplace().future();
        return async::Future<std::optional<SipAuthorizationHeader>>::completed(std::nullopt);
    }
    async::Future<bool> canRespondToChallenge(SipAuthorizationRequest, std::optional<QString>) override {
        return async::Future<bool>::completed(answerable);
    }
    async::Future<SipAuthorizationHeader> respondToChallenge(SipAuthorizationRequest,
                                                             std::optional<QString> challenge) override {
        challenges.push_back(challenge);
        return async::Future<SipAuthorizationHeader>::completed(
            SipAuthorizationHeader(QStringLiteral("Authorization"),
                                   QStringLiteral("Digest response=\"%1\"").arg(challenges.size())));
    }
    void reset() override { ++resets; }
    QString toString() const override { return QStringLiteral("ScriptedAuthorization"); }

    bool answerable = true;
    bool holdAuthorize = false;  // authorize waits for `held`, as one that fetches a token does
    std::optional<async::Completer<std::optional<SipAuthorizationHeader>>> held;
    int resets = 0;
    std::vector<SipAuthorizationRequest> requests;
    std::vector<std::optional<QString>> challenges;
};

// A transport whose connects wait until it is disconnected, as one to an unreachable host does.
class HangingConnectTransport : public FakeSipTransport {
public:
    using FakeSipTransport::FakeSipTransport;
    SipTransportState state() const override {
        return pending_ ? SipTransportState::connecting : FakeSipTransport::state();
    }
    async::Future<void> connect(QString, bool, Duration, TextMap, SipTransportKeepAliveSettings) override {
        pending_.emplace();
        return pending_->future();
    }
    async::Future<void> disconnect() override {
        if (pending_) {
            pending_->completeError(
                SipTransportException("Connection closed.", SipTransportFailureKind::connection));
            pending_.reset();
        }
        return FakeSipTransport::disconnect();
    }

private:
    std::optional<async::Completer<void>> pending_;
};

SipRegistrationSettings::Fields settingsFields() {
    auto fields = testing::exampleRegistrationSettings();
    fields.webSocketHeaders = {{"Sec-WebSocket-Protocol", "sip"}};
    fields.additionalHeaders = {{"X-Tenant", "blue"}};
    return fields;
}

SipMessage decode(const QByteArray &bytes) {
    SipMessageDecoder decoder;
    const SipDecodeResult result = decoder.add(bytes);
    EXPECT_EQ(result.messages.size(), 1);
    return result.messages.value(0, SipMessage(SipStatusLine(500, "none"), {}));
}

QString branchOf(const QByteArray &request) {
    return decode(request).topVia().branch().value_or(QString());
}

class SipRegistrationSessionTest : public ::testing::Test {
protected:
    SipRegistrationSessionTest() { makeSession(settingsFields()); }
    ~SipRegistrationSessionTest() override {
        (void)session_->dispose();
        scheduler_.runUntilIdle();
        session_.reset();
        scheduler_.runUntilIdle();
        for (const auto &error : scheduler_.uncaughtErrors())
            ADD_FAILURE() << async::errorText(error.exception).toStdString();
    }

    void makeSession(SipRegistrationSettings::Fields settings) {
        auto transport = std::make_unique<FakeSipTransport>(calling_);
        auto authorization = std::make_unique<ScriptedAuthorization>();
        transport_ = transport.get();
        authorization_ = authorization.get();
        session_ = std::make_unique<SipRegistrationSession>(
            std::move(transport), calling_, RandomBranchGenerator(), std::move(authorization),
            SipRegistrationIdentity(identity_), SipRegistrationSettings(settings), jitterRandom_);
        subscription_ = session_->snapshots().listen(
            [this](const SipRegistrationSnapshot &s) { snapshots_.push_back(s); });
    }

    // The answer of the registrar to the last request sent.
    void answer(int status, QList<SipHeader> extra = {}) {
        ASSERT_FALSE(transport_->sent().empty());
        const SipMessage request = decode(transport_->sent().back());
        QList<SipHeader> headers{
            SipHeader("Via", *request.headerValue(u"Via")), SipHeader("From", *request.headerValue(u"From")),
            SipHeader("To", *request.headerValue(u"To") + ";tag=registrar"),
            SipHeader("Call-ID", request.callId()), SipHeader("CSeq", *request.headerValue(u"CSeq"))};
        headers += extra;
        transport_->receive(SipMessageEncoder().encode(SipMessage(SipStatusLine(status, "Reason"), headers)));
        scheduler_.flushMicrotasks();
    }

    async::Future<void> startRegistered(QList<SipHeader> okHeaders = {}) {
        auto started = session_->start("ws://registrar.example.org:8080");
        scheduler_.flushMicrotasks();
        answer(200, okHeaders);
        EXPECT_EQ(session_->snapshot().state(), State::registered);
        return started;
    }

    std::vector<State> states() const {
        std::vector<State> result;
        for (const auto &s : snapshots_) result.push_back(s.state());
        return result;
    }
    QString failureText() const {
        const auto &failure = session_->snapshot().failure();
        return failure ? failure->toString() : QString();
    }
    QString lastSentText() const { return QString::fromUtf8(transport_->sent().back()); }

    async::FakeScheduler scheduler_;
    SystemCallingScheduler calling_{scheduler_};
    QRandomGenerator jitterRandom_{7};
    SipRegistrationIdentity::Fields identity_{
        .registrarUri = "sip:example.org",
        .addressOfRecord = "sip:alice@example.org",
        .contactUri = "sip:k3j2m9@" + secureRandomHex(6) + ".invalid;transport=ws",
        .sentBy = secureRandomHex(6) + ".invalid",
        .callId = secureRandomHex(18),
        .fromTag = secureRandomHex(10),
        .instanceId = "5f7c3a52-3f0e-4c8e-9d65-0d7b8e1f2a3b"};
    FakeSipTransport *transport_ = nullptr;
    ScriptedAuthorization *authorization_ = nullptr;
    std::unique_ptr<SipRegistrationSession> session_;
    std::vector<SipRegistrationSnapshot> snapshots_;
    async::StreamSubscription subscription_;
};

TEST_F(SipRegistrationSessionTest, SendsTheInitialRegisterHeaderByHeader) {
    auto started = session_->start("ws://registrar.example.org:8080");
    scheduler_.flushMicrotasks();

    ASSERT_EQ(transport_->connects().size(), 1u);
    const auto &connect = transport_->connects()[0];
    EXPECT_EQ(connect.uri, "ws://registrar.example.org:8080");
    EXPECT_FALSE(connect.allowBadCertificate);
    EXPECT_EQ(connect.connectionTimeout, 5s);
    EXPECT_EQ(connect.webSocketHeaders, (TextMap{{"Sec-WebSocket-Protocol", "sip"}}));
    EXPECT_EQ(connect.keepAlive, (SipTransportKeepAliveSettings{true, 15s, 10s}));

    ASSERT_EQ(transport_->sent().size(), 1u);
    const QString branch = branchOf(transport_->sent()[0]);
    EXPECT_TRUE(QRegularExpression("^z9hG4bK[0-9a-f]{24}$").match(branch).hasMatch()) << branch.toStdString();
    EXPECT_EQ(lastSentText(),
              "REGISTER sip:example.org SIP/2.0\r\n"
              "Via: SIP/2.0/WS " +
                  identity_.sentBy + ";branch=" + branch +
                  "\r\n"
                  "Max-Forwards: 69\r\n"
                  "To: <sip:alice@example.org>\r\n"
                  "From: <sip:alice@example.org>;tag=" +
                  identity_.fromTag +
                  "\r\n"
                  "Call-ID: " +
                  identity_.callId +
                  "\r\n"
                  "CSeq: 1 REGISTER\r\n"
                  "X-Force: 1\r\n"
                  "X-Tenant: blue\r\n"
                  "Contact: <" +
                  identity_.contactUri +
                  ">;+sip.ice;reg-id=1;"
                  "+sip.instance=\"<urn:uuid:5f7c3a52-3f0e-4c8e-9d65-0d7b8e1f2a3b>\";expires=3600\r\n"
                  "Expires: 3600\r\n"
                  "Allow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY\r\n"
                  "Supported: path,gruu,outbound\r\n"
                  "User-Agent: Vexo/1.0\r\n"
                  "Content-Length: 0\r\n\r\n");
    ASSERT_EQ(authorization_->requests.size(), 1u);
    EXPECT_EQ(authorization_->requests[0],
              SipAuthorizationRequest("REGISTER", "sip:example.org", true, "Authorization"));
    EXPECT_EQ(states(), (std::vector<State>{State::connecting, State::registering}));
    EXPECT_EQ(async::testing::outcomeText(started), "<pending>");

    answer(200);
    EXPECT_EQ(async::testing::outcomeText(started), "<value>");
}

TEST_F(SipRegistrationSessionTest, AnswersOneChallengeAndKeepsTheForceFlagOnTheRetry) {
    auto started = session_->start("ws://registrar.example.org:8080");
    scheduler_.flushMicrotasks();
    answer(401, {SipHeader("WWW-Authenticate", "Digest realm=\"example.org\", nonce=\"n1\""),
                 SipHeader("WWW-Authenticate", "Digest realm=\"other\", nonce=\"n2\"")});

    ASSERT_EQ(transport_->sent().size(), 2u);
    EXPECT_EQ(authorization_->challenges,
              (std::vector<std::optional<QString>>{"Digest realm=\"example.org\", nonce=\"n1\""}));
    const SipMessage retry = decode(transport_->sent()[1]);
    EXPECT_NE(branchOf(transport_->sent()[1]), branchOf(transport_->sent()[0]));
    EXPECT_EQ(retry.callId(), identity_.callId);
    EXPECT_EQ(retry.from().tag(), identity_.fromTag);
    EXPECT_EQ(retry.cseq().sequence(), 2);
    QStringList names;
    for (const SipHeader &header : retry.headers()) names << header.name();
    EXPECT_EQ(names.join(','),
              "Via,Max-Forwards,To,From,Call-ID,CSeq,Authorization,X-Force,X-Tenant,Contact,Expires,"
              "Allow,Supported,User-Agent,Content-Length");
    EXPECT_EQ(retry.headerValue(u"Authorization"), "Digest response=\"1\"");

    answer(200);
    EXPECT_EQ(async::testing::outcomeText(started), "<value>");
    const auto &snapshot = session_->snapshot();
    EXPECT_EQ(snapshot.state(), State::registered);
    EXPECT_EQ(snapshot.cSeq(), 2);
    EXPECT_EQ(snapshot.registeredAt(), scheduler_.now());
    EXPECT_EQ(snapshot.expiresAt(), scheduler_.now().add(3600s));
}

TEST_F(SipRegistrationSessionTest, FailsTheStartOnFinalAnswersItCannotGetPast) {
    struct Case {
        std::vector<int> statuses;
        bool answerable;
        const char *failure;
    };
    for (const Case &c :
         std::initializer_list<Case>{{{401, 401},
                                      true,
                                      "SipRegistrationException(SipRegistrationFailureKind.authorization): "
                                      "SIP registration authorization was rejected."},
                                     {{401},
                                      false,
                                      "SipRegistrationException(SipRegistrationFailureKind.authorization): "
                                      "SIP registration authorization was rejected."},
                                     {{403},
                                      true,
                                      "SipRegistrationException(SipRegistrationFailureKind.authorization): "
                                      "SIP registration is forbidden."},
                                     {{407},
                                      true,
                                      "SipRegistrationException(SipRegistrationFailureKind.rejected): SIP "
                                      "registrar rejected REGISTER with 407."},
                                     {{503},
                                      true,
                                      "SipRegistrationException(SipRegistrationFailureKind.rejected): SIP "
                                      "registrar rejected REGISTER with 503."}}) {
        SCOPED_TRACE(c.failure);
        makeSession(settingsFields());
        authorization_->answerable = c.answerable;
        auto started = session_->start("ws://registrar.example.org:8080");
        scheduler_.flushMicrotasks();
        for (int status : c.statuses) answer(status);
        scheduler_.flushMicrotasks();

        EXPECT_EQ(async::testing::outcomeText(started), c.failure);
        EXPECT_EQ(session_->snapshot().state(), State::failed);
        EXPECT_EQ(failureText(), c.failure);
        EXPECT_EQ(session_->snapshot().failure()->statusCode(), c.statuses.back());
        EXPECT_EQ(transport_->state(), SipTransportState::disconnected);
        EXPECT_EQ(authorization_->resets, 1);
        // The start is undone: the session may start again.
        auto again = session_->start("ws://registrar.example.org:8080");
        scheduler_.flushMicrotasks();
        EXPECT_EQ(session_->snapshot().state(), State::registering);
        EXPECT_TRUE(decode(transport_->sent().back()).headerValue(u"X-Force"));
        (void)session_->dispose();
        scheduler_.runUntilIdle();
        again.ignore();
    }
}

TEST_F(SipRegistrationSessionTest, TakesTheGrantedExpiryFromContactThenExpires) {
    struct Case {
        QList<SipHeader> headers;
        Duration granted;
    };
    for (const Case &c : std::initializer_list<Case>{
             {{SipHeader("Contact", "<sip:old@x.invalid>;expires=0"),
               SipHeader("Contact", "<sip:me@x.invalid>;EXPIRES=600")},
              600s},
             {{SipHeader("Contact", "<sip:a@x.invalid>;expires=0, <sip:b@x.invalid>;expires=90"),
               SipHeader("Expires", "300")},
              90s},
             {{SipHeader("Contact", "<sip:a@x.invalid>"), SipHeader("Expires", " 120 ")}, 120s},
             {{SipHeader("Expires", "0")}, 3600s},
             {{}, 3600s}}) {
        SCOPED_TRACE(c.granted.count());
        makeSession(settingsFields());
        auto started = startRegistered(c.headers);
        EXPECT_EQ(*session_->snapshot().expiresAt(), session_->snapshot().registeredAt()->add(c.granted));
        (void)session_->dispose();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipRegistrationSessionTest, ABrokenContactExpiresFailsAsAnUnexpectedFailure) {
    auto started = session_->start("ws://registrar.example.org:8080");
    scheduler_.flushMicrotasks();
    answer(200, {SipHeader("Contact", "<sip:me@x.invalid>;expires=soon")});
    EXPECT_EQ(async::testing::outcomeText(started),
              "FormatException: Invalid Contact expires parameter.\nsoon");
    EXPECT_EQ(failureText(),
              "SipRegistrationException(SipRegistrationFailureKind.protocol): Unexpected SIP registration "
              "failure.");
}

TEST_F(SipRegistrationSessionTest, RefreshesTenSecondsBeforeExpiryOrAtHalfOfAShortOne) {
    struct Case {
        const char *expires;
        Duration refreshAfter;
    };
    for (const Case &c :
         std::initializer_list<Case>{{"3600", 3590s}, {"11", 1s}, {"10", 5s}, {"3", 1s}, {"1", 1s}}) {
        SCOPED_TRACE(c.expires);
        makeSession(settingsFields());
        auto started = startRegistered({SipHeader("Expires", c.expires)});
        scheduler_.advance(c.refreshAfter - 1us);
        EXPECT_EQ(transport_->sent().size(), 1u);
        scheduler_.advance(1us);
        ASSERT_EQ(transport_->sent().size(), 2u);
        EXPECT_EQ(session_->snapshot().state(), State::refreshing);
        const SipMessage refresh = decode(transport_->sent()[1]);
        EXPECT_EQ(refresh.cseq().sequence(), 2);
        EXPECT_FALSE(refresh.headerValue(u"X-Force"));
        EXPECT_FALSE(authorization_->requests.back().forced());
        answer(200, {SipHeader("Expires", c.expires)});
        EXPECT_EQ(session_->snapshot().state(), State::registered);
        (void)session_->dispose();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipRegistrationSessionTest, BacksOffBetweenRecoveryAttemptsUpToTheMaximum) {
    auto started = startRegistered();
    transport_->failConnects(
        SipTransportException("Connection refused.", SipTransportFailureKind::connection));
    transport_->dropConnection();
    EXPECT_EQ(session_->snapshot().state(), State::recovering);
    EXPECT_EQ(session_->snapshot().recoveryAttempt(), 0);
    for (Duration delay : {1s, 2s, 4s, 8s, 16s, 30s, 30s}) {
        SCOPED_TRACE(delay.count());
        const auto connects = transport_->connects().size();
        scheduler_.advance(delay - 1ms);
        EXPECT_EQ(transport_->connects().size(), connects);
        scheduler_.advance(1ms);
        EXPECT_EQ(transport_->connects().size(), connects + 1);
    }
    EXPECT_EQ(session_->snapshot().state(), State::recovering);
    EXPECT_EQ(session_->snapshot().recoveryAttempt(), 7);
    EXPECT_EQ(session_->snapshot().totalRecoveryAttempts(), 7);
    EXPECT_EQ(failureText(),
              "SipRegistrationException(SipRegistrationFailureKind.transport): Unable to connect SIP "
              "WebSocket transport.");
}

TEST_F(SipRegistrationSessionTest, SpreadsRecoveryDelaysByTheJitterRatio) {
    auto settings = settingsFields();
    settings.reconnectJitterRatio = 0.5;
    makeSession(settings);
    auto started = startRegistered();
    QRandomGenerator same{7};
    const double factor = 1 + (2 * same.generateDouble() - 1) * 0.5;
    const auto expected = std::chrono::milliseconds(qint64(std::floor(1000 * factor + 0.5)));
    transport_->dropConnection();
    scheduler_.advance(expected - 1ms);
    EXPECT_EQ(transport_->connects().size(), 1u);
    scheduler_.advance(1ms);
    EXPECT_EQ(transport_->connects().size(), 2u);
}

TEST_F(SipRegistrationSessionTest, RetriesARecoveryRegisterAnswered503AndEndsOnSuccess) {
    auto started = startRegistered();
    transport_->dropConnection();
    scheduler_.advance(1s);
    ASSERT_EQ(transport_->sent().size(), 2u);
    EXPECT_FALSE(decode(transport_->sent()[1]).headerValue(u"X-Force"));
    answer(503);
    EXPECT_EQ(session_->snapshot().state(), State::recovering);
    EXPECT_EQ(failureText(),
              "SipRegistrationException(SipRegistrationFailureKind.rejected): SIP registrar rejected "
              "REGISTER with 503.");
    EXPECT_EQ(transport_->state(), SipTransportState::disconnected);

    scheduler_.advance(2s);
    ASSERT_EQ(transport_->sent().size(), 3u);
    answer(200);
    ASSERT_GE(snapshots_.size(), 2u);
    const auto &registered = snapshots_[snapshots_.size() - 1];
    EXPECT_EQ(registered.state(), State::registered);
    EXPECT_EQ(registered.recoveryAttempt(), 2);
    EXPECT_EQ(registered.totalRecoveryAttempts(), 2);

    // The next recovery starts counting again; the total goes on.
    transport_->dropConnection();
    EXPECT_EQ(session_->snapshot().recoveryAttempt(), 0);
    scheduler_.advance(1s);
    EXPECT_EQ(session_->snapshot().recoveryAttempt(), 1);
    EXPECT_EQ(session_->snapshot().totalRecoveryAttempts(), 3);
}

TEST_F(SipRegistrationSessionTest, EndsRecoveryInFailedWhenTheRegistrarForbids) {
    auto started = startRegistered();
    transport_->dropConnection();
    scheduler_.advance(1s);
    answer(403);
    EXPECT_EQ(session_->snapshot().state(), State::failed);
    EXPECT_EQ(
        failureText(),
        "SipRegistrationException(SipRegistrationFailureKind.authorization): SIP registration is forbidden.");
    EXPECT_EQ(transport_->state(), SipTransportState::connected);
    const auto connects = transport_->connects().size();
    scheduler_.advance(600s);
    EXPECT_EQ(transport_->connects().size(), connects);

    // Still started: losing the connection again starts another recovery.
    transport_->dropConnection();
    EXPECT_EQ(session_->snapshot().state(), State::recovering);
}

TEST_F(SipRegistrationSessionTest, RecoversFromARefreshTheRegistrarCannotServeOrThatTimesOut) {
    struct Case {
        int status;  // 0: no answer at all
        const char *failure;
    };
    for (const Case &c :
         std::initializer_list<Case>{{503,
                                      "SipRegistrationException(SipRegistrationFailureKind.rejected): SIP "
                                      "registrar rejected REGISTER with 503."},
                                     {408,
                                      "SipRegistrationException(SipRegistrationFailureKind.rejected): SIP "
                                      "registrar rejected REGISTER with 408."},
                                     {0,
                                      "SipRegistrationException(SipRegistrationFailureKind.timeout): "
                                      "REGISTER transaction timed out after 0:00:32.000000."}}) {
        SCOPED_TRACE(c.failure);
        makeSession(settingsFields());
        auto started = startRegistered({SipHeader("Expires", "60")});
        scheduler_.advance(50s);
        ASSERT_EQ(session_->snapshot().state(), State::refreshing);
        if (c.status) {
            answer(c.status);
        } else {
            scheduler_.advance(32s);
        }
        EXPECT_EQ(session_->snapshot().state(), State::recovering);
        EXPECT_EQ(session_->snapshot().recoveryAttempt(), 0);
        EXPECT_EQ(failureText(), c.failure);
        // The connection is still up: the recovery registers again on it.
        EXPECT_EQ(transport_->state(), SipTransportState::connected);
        scheduler_.advance(1s);
        EXPECT_EQ(session_->snapshot().recoveryAttempt(), 1);
        answer(200);
        EXPECT_EQ(session_->snapshot().state(), State::registered);
        EXPECT_EQ(transport_->sent().size(), 3u);
        (void)session_->dispose();
        scheduler_.runUntilIdle();
    }
}

TEST_F(SipRegistrationSessionTest, EndsInFailedWhenARefreshIsForbidden) {
    auto started = startRegistered({SipHeader("Expires", "60")});
    scheduler_.advance(50s);
    answer(403);
    EXPECT_EQ(session_->snapshot().state(), State::failed);
    EXPECT_EQ(
        failureText(),
        "SipRegistrationException(SipRegistrationFailureKind.authorization): SIP registration is forbidden.");
    scheduler_.advance(600s);
    EXPECT_EQ(transport_->sent().size(), 2u);
}

TEST_F(SipRegistrationSessionTest, ARefreshCutOffByTheConnectionEndsQuietlyInRecovery) {
    auto started = startRegistered({SipHeader("Expires", "60")});
    scheduler_.advance(50s);
    transport_->dropConnection();
    scheduler_.flushMicrotasks();
    EXPECT_EQ(states().back(), State::recovering);
    EXPECT_FALSE(session_->snapshot().failure());
    for (const auto &s : snapshots_) EXPECT_NE(s.state(), State::failed);
    scheduler_.advance(1s);
    answer(200);
    EXPECT_EQ(session_->snapshot().state(), State::registered);
}

TEST_F(SipRegistrationSessionTest, ARecoveryDueWhileASlowRefreshStillAuthorizesRunsOnceTheRefreshEnds) {
    auto started = startRegistered({SipHeader("Expires", "60")});
    authorization_->holdAuthorize = true;
    scheduler_.advance(50s);
    ASSERT_EQ(session_->snapshot().state(), State::refreshing);
    transport_->dropConnection();
    scheduler_.advance(1s);  // the first attempt falls due while the refresh is still authorizing
    EXPECT_EQ(transport_->connects().size(), 1u);
    authorization_->holdAuthorize = false;
    authorization_->held->complete(std::nullopt);
    scheduler_.flushMicrotasks();  // the refresh fails on the lost connection and ends
    ASSERT_EQ(transport_->connects().size(), 2u);
    EXPECT_EQ(session_->snapshot().state(), State::recovering);
    EXPECT_EQ(session_->snapshot().recoveryAttempt(), 1);
    answer(200);
    EXPECT_EQ(session_->snapshot().state(), State::registered);
}

TEST_F(SipRegistrationSessionTest, AnUndecodableFrameLeavesTheTransactionToItsResponse) {
    auto started = session_->start("ws://registrar.example.org:8080");
    scheduler_.flushMicrotasks();
    transport_->receive("SIP/2.0 200 OK\r\nContent-Length: x\r\n\r\n");
    scheduler_.flushMicrotasks();
    EXPECT_EQ(session_->snapshot().state(), State::registering);
    EXPECT_EQ(async::testing::outcomeText(started), "<pending>");
    answer(200);
    EXPECT_EQ(session_->snapshot().state(), State::registered);
    EXPECT_EQ(async::testing::outcomeText(started), "<value>");
}

TEST_F(SipRegistrationSessionTest, StopRemovesTheBindingWithoutTheForceFlag) {
    auto started = startRegistered();
    auto stopped = session_->stop();
    scheduler_.flushMicrotasks();
    ASSERT_EQ(transport_->sent().size(), 2u);
    const SipMessage unregister = decode(transport_->sent()[1]);
    EXPECT_EQ(unregister.headerValue(u"Expires"), "0");
    EXPECT_TRUE(unregister.headerValue(u"Contact")->endsWith(";expires=0"));
    EXPECT_FALSE(unregister.headerValue(u"X-Force"));
    EXPECT_EQ(unregister.cseq().sequence(), 2);
    answer(401, {SipHeader("WWW-Authenticate", "Digest realm=\"example.org\", nonce=\"n3\"")});
    ASSERT_EQ(transport_->sent().size(), 3u);
    answer(200);
    EXPECT_EQ(async::testing::outcomeText(stopped), "<value>");
    EXPECT_EQ(session_->snapshot().state(), State::stopped);
    EXPECT_FALSE(session_->snapshot().registeredAt());
    EXPECT_EQ(transport_->state(), SipTransportState::disconnected);
    EXPECT_EQ(authorization_->resets, 1);
}

TEST_F(SipRegistrationSessionTest, StopBeforeAnyRegistrationSendsNoUnregister) {
    auto started = session_->start("ws://registrar.example.org:8080");
    scheduler_.flushMicrotasks();
    auto stopped = session_->stop();
    scheduler_.flushMicrotasks();
    EXPECT_EQ(async::testing::outcomeText(stopped), "<value>");
    EXPECT_EQ(transport_->sent().size(), 1u);
    EXPECT_EQ(async::testing::outcomeText(started),
              "SipClientTransactionException(SipClientTransactionFailureKind.canceled): SIP registration "
              "session stopped.");
    EXPECT_EQ(states(), (std::vector<State>{State::connecting, State::registering, State::stopped}));
}

TEST_F(SipRegistrationSessionTest, StopDuringAConnectEndsItAtOnce) {
    auto transport = std::make_unique<HangingConnectTransport>(calling_);
    SipRegistrationSession session(
        std::move(transport), calling_, RandomBranchGenerator(), std::make_unique<ScriptedAuthorization>(),
        SipRegistrationIdentity(identity_), SipRegistrationSettings(settingsFields()));
    auto started = session.start("ws://unreachable.example.org");
    scheduler_.flushMicrotasks();
    EXPECT_EQ(session.snapshot().state(), State::connecting);
    auto stopped = session.stop();
    scheduler_.flushMicrotasks();
    EXPECT_EQ(async::testing::outcomeText(stopped), "<value>");
    EXPECT_EQ(async::testing::outcomeText(started), "SipTransportException: Connection closed.");
    EXPECT_EQ(session.snapshot().state(), State::stopped);
    (void)session.dispose();
    scheduler_.runUntilIdle();
}

TEST_F(SipRegistrationSessionTest, PublishesSnapshotsInSequenceUntilDisposed) {
    EXPECT_EQ(session_->snapshot().sequence(), 0);
    EXPECT_EQ(session_->snapshot().state(), State::stopped);
    EXPECT_EQ(session_->snapshot().occurredAt(), scheduler_.now());
    auto started = startRegistered();
    EXPECT_EQ(async::testing::outcomeText(session_->start("ws://other")),
              "Bad state: SIP registration session already started.");
    auto disposed = session_->dispose();
    scheduler_.flushMicrotasks();
    answer(200);
    scheduler_.runUntilIdle();
    EXPECT_EQ(async::testing::outcomeText(disposed), "<value>");
    EXPECT_EQ(states(), (std::vector<State>{State::connecting, State::registering, State::registered,
                                            State::stopped, State::disposed}));
    for (std::size_t i = 0; i < snapshots_.size(); ++i) EXPECT_EQ(snapshots_[i].sequence(), qint64(i + 1));
    EXPECT_TRUE(transport_->isDisposed());
    EXPECT_EQ(async::testing::outcomeText(session_->start("ws://other")),
              "Bad state: SIP registration session is disposed.");
}

// A registrar may grant any number of seconds; past the largest delta-seconds value it counts as
// that value, so the refresh lies far off but on the clock.
TEST_F(SipRegistrationSessionTest, AGrantedExpiryPastTheLargestDeltaSecondsRefreshesAtThatLargest) {
    constexpr qint64 largest = 4294967295;
    for (const SipHeader &granted : std::initializer_list<SipHeader>{
             SipHeader("Contact", "<sip:me@x.invalid>;expires=10000000000"),
             SipHeader("Expires", "10000000000"),
             SipHeader("Contact", "<sip:me@x.invalid>;expires=9000000000000"),
             SipHeader("Contact", "<sip:me@x.invalid>;expires=99999999999999999999999"),
             SipHeader("Expires", "99999999999999999999999"),
         }) {
        SCOPED_TRACE((granted.name() + ": " + granted.value()).toStdString());
        makeSession(settingsFields());
        auto started = startRegistered({granted});
        EXPECT_EQ(async::testing::outcomeText(started), "<value>");
        EXPECT_EQ(*session_->snapshot().expiresAt(),
                  session_->snapshot().registeredAt()->add(std::chrono::seconds(largest)));
        scheduler_.advance(std::chrono::seconds(largest - 10) - 1us);
        EXPECT_EQ(transport_->sent().size(), 1u);
        scheduler_.advance(1us);
        EXPECT_EQ(transport_->sent().size(), 2u);
        EXPECT_EQ(session_->snapshot().state(), State::refreshing);
        (void)session_->dispose();
        scheduler_.runUntilIdle();
    }
}

// A listener may stop the session as soon as it sees it registered: the binding it was just given
// is removed, and no refresh follows.
TEST_F(SipRegistrationSessionTest, StopFromTheRegisteredListenerRemovesTheBinding) {
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "one microtask later" : "inside the listener");
        makeSession(settingsFields());
        std::optional<async::Future<void>> stopped;
        auto listener = session_->snapshots().listen([&](const SipRegistrationSnapshot &snapshot) {
            if (snapshot.state() != State::registered || stopped) return;
            if (later) {
                stopped.emplace(async::Future<void>::completed());
                scheduler_.postMicrotask([&] { stopped = session_->stop(); });
            } else {
                stopped = session_->stop();
            }
        });
        auto started = startRegistered();
        scheduler_.flushMicrotasks();
        ASSERT_EQ(transport_->sent().size(), 2u);
        const SipMessage unregister = decode(transport_->sent()[1]);
        EXPECT_EQ(unregister.headerValue(u"Expires"), "0");
        answer(200);
        ASSERT_TRUE(stopped);
        EXPECT_EQ(async::testing::outcomeText(*stopped), "<value>");
        EXPECT_EQ(session_->snapshot().state(), State::stopped);
        scheduler_.advance(2h);
        EXPECT_EQ(transport_->sent().size(), 2u);
        (void)session_->dispose();
        scheduler_.runUntilIdle();
    }
}

// A listener that stops the session when it sees it recovering leaves no recovery behind: a new
// start is not interrupted by an attempt of the old run.
TEST_F(SipRegistrationSessionTest, StopFromTheRecoveringListenerLeavesNoAttemptForTheNextRun) {
    auto started = startRegistered();
    std::optional<async::Future<void>> stopped;
    auto listener = session_->snapshots().listen([&](const SipRegistrationSnapshot &snapshot) {
        if (snapshot.state() == State::recovering && !stopped) stopped = session_->stop();
    });
    transport_->dropConnection();
    scheduler_.flushMicrotasks();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(async::testing::outcomeText(*stopped), "<value>");
    EXPECT_EQ(session_->snapshot().state(), State::stopped);

    auto again = session_->start("ws://registrar.example.org:8080");
    scheduler_.flushMicrotasks();
    answer(200);
    EXPECT_EQ(async::testing::outcomeText(again), "<value>");
    const auto connects = transport_->connects().size();
    scheduler_.advance(60s);
    EXPECT_EQ(transport_->connects().size(), connects);
    EXPECT_EQ(session_->snapshot().state(), State::registered);
    EXPECT_EQ(session_->snapshot().totalRecoveryAttempts(), 0);
}

}  // namespace
}  // namespace vexo
