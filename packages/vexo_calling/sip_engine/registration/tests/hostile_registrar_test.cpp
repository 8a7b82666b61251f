// A registrar that answers what a registration cannot use: each answer ends in a clear failure (or
// the documented default), after a bounded number of REGISTERs, with no credential in its text.

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/auth/digest_authorization_strategy.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/registration/session.h"
#include "vexo_calling/sip_engine/registration/tests/test_support.h"
#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using State = SipRegistrationSessionState;

const QString password = QStringLiteral("wonderland");
const QString nonce = QStringLiteral("4f1a9c0e77");

class HostileRegistrarTest : public ::testing::Test {
protected:
    HostileRegistrarTest() {
        auto transport = std::make_unique<FakeSipTransport>(calling_);
        registrar_ = transport.get();
        session_ = std::make_unique<SipRegistrationSession>(
            std::move(transport), calling_, RandomBranchGenerator(),
            std::make_unique<SipDigestAuthorizationStrategy>(QStringLiteral("alice"), password, std::nullopt),
            testing::registrationIdentityFor(QStringLiteral("alice"), QStringLiteral("example.org"),
                                             QStringLiteral("WS")),
            SipRegistrationSettings(testing::exampleRegistrationSettings()));
    }
    ~HostileRegistrarTest() override {
        (void)session_->dispose();
        scheduler_.runUntilIdle();
        session_.reset();
        scheduler_.runUntilIdle();
        for (const auto &error : scheduler_.uncaughtErrors())
            ADD_FAILURE() << async::errorText(error.exception).toStdString();
    }

    // The registrar's answer to the last REGISTER, with `extra` header lines.
    void answer(int status, const QByteArrayList &extra = {}) {
        ASSERT_FALSE(registrar_->sent().empty());
        SipMessageDecoder decoder;
        const SipMessage request = decoder.add(registrar_->sent().back()).messages.front();
        QByteArray head = "SIP/2.0 " + QByteArray::number(status) + " Reason\r\n";
        for (const char *name : {"Via", "From", "To", "Call-ID", "CSeq"}) {
            head +=
                QByteArray(name) + ": " + request.headerValue(QString::fromLatin1(name))->toUtf8() + "\r\n";
        }
        for (const QByteArray &line : extra) head += line + "\r\n";
        registrar_->receive(head + "Content-Length: 0\r\n\r\n");
        scheduler_.flushMicrotasks();
    }

    async::Future<void> start() {
        auto started = session_->start(QStringLiteral("ws://registrar.example.org:8080"));
        scheduler_.flushMicrotasks();
        return started;
    }

    QString failureText() const {
        const auto &failure = session_->snapshot().failure();
        return failure ? failure->toString() : QString();
    }

    async::FakeScheduler scheduler_;
    SystemCallingScheduler calling_{scheduler_};
    FakeSipTransport *registrar_ = nullptr;
    std::unique_ptr<SipRegistrationSession> session_;
};

// Honouring a Min-Expires would need the registrar's word on a number it chose; the registration
// fails as for any other refusal instead, once.
TEST_F(HostileRegistrarTest, A423WithAHugeMinExpiresFailsTheStartOnceAndForAll) {
    auto started = start();
    answer(423, {"Min-Expires: 10000000000"});
    const QString failure =
        "SipRegistrationException(SipRegistrationFailureKind.rejected): SIP registrar rejected REGISTER with "
        "423.";
    EXPECT_EQ(async::testing::outcomeText(started), failure);
    EXPECT_EQ(failureText(), failure);
    EXPECT_EQ(session_->snapshot().failure()->statusCode(), 423);
    scheduler_.advance(24h);
    EXPECT_EQ(registrar_->sent().size(), 1u);
}

TEST_F(HostileRegistrarTest, A423ToARecoveryRegisterEndsTheRecoveryInFailed) {
    auto started = start();
    answer(200, {"Expires: 3600"});
    registrar_->dropConnection();
    scheduler_.advance(1s);
    ASSERT_EQ(registrar_->sent().size(), 2u);
    answer(423, {"Min-Expires: 7200"});
    EXPECT_EQ(session_->snapshot().state(), State::failed);
    EXPECT_EQ(
        failureText(),
        "SipRegistrationException(SipRegistrationFailureKind.rejected): SIP registrar rejected REGISTER "
        "with 423.");
    scheduler_.advance(24h);
    EXPECT_EQ(registrar_->sent().size(), 2u);
}

TEST_F(HostileRegistrarTest, AnOkWithoutContactOrExpiresKeepsTheRequestedExpiry) {
    auto started = start();
    answer(200);
    EXPECT_EQ(async::testing::outcomeText(started), "<value>");
    EXPECT_EQ(*session_->snapshot().expiresAt(), session_->snapshot().registeredAt()->add(3600s));
    scheduler_.advance(3590s);
    EXPECT_EQ(registrar_->sent().size(), 2u);
}

// A challenge the Digest strategy cannot answer fails the registration with the reason, without a
// second REGISTER, and shows neither the password nor the nonce.
TEST_F(HostileRegistrarTest, AChallengeThatCannotBeAnsweredFailsClearlyWithoutASecondRegister) {
    struct Case {
        const char *challenge;  // none: a 401 without WWW-Authenticate
        const char *failure;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"Digest realm=\"example.org\", nonce=\"4f1a9c0e77\", algorithm=SHA-512-256",
              "Unsupported Digest algorithm: SHA-512-256."},
             {"Digest realm=\"example.org\", nonce=\"4f1a9c0e77\", algorithm=MD5-sess",
              "Unsupported Digest algorithm: MD5-sess."},
             {"Digest realm=\"example.org\", nonce=\"4f1a9c0e77\", qop=\"auth-int,x-unknown\"",
              "Digest challenge does not support qop=auth: auth-int,x-unknown."},
             {"Digest realm=\"example.org\", nonce=\"4f1a9c0e77\", stale=maybe",
              "Digest stale parameter must be true or false."},
             {"Digest realm=\"example.org\"", "Digest challenge must contain realm and nonce."},
             {"Basic realm=\"example.org\"", "Only SIP Digest challenges are supported."},
             {"Digest realm=\"example.org\", nonce=\"4f1a9c0e77\", nonce=\"4f1a9c0e77\"",
              "Duplicate authorization parameter: nonce."},
             {nullptr, "SIP registration authorization was rejected."},
         }) {
        SCOPED_TRACE(c.challenge ? c.challenge : "(no challenge)");
        const std::size_t sent = registrar_->sent().size();
        auto started = start();  // a failed start is undone: the same session starts again
        answer(401, c.challenge ? QByteArrayList{QByteArray("WWW-Authenticate: ") + c.challenge}
                                : QByteArrayList{});
        const QString failure =
            QStringLiteral("SipRegistrationException(SipRegistrationFailureKind.authorization): ") +
            c.failure;
        EXPECT_EQ(session_->snapshot().state(), State::failed);
        EXPECT_EQ(failureText(), failure);
        EXPECT_EQ(registrar_->sent().size(), sent + 1);
        ASSERT_TRUE(started.hasError());
        const QString thrown = async::errorText(started.error().exception);
        for (const QString &text : {failureText(), thrown}) {
            EXPECT_FALSE(text.contains(password)) << text.toStdString();
            EXPECT_FALSE(text.contains(nonce)) << text.toStdString();
        }
        scheduler_.runUntilIdle();
    }
}

}  // namespace
}  // namespace vexo
