// A registrar that echoes our Authorization header into a head it breaks: the answer is dropped as
// any undecodable frame is, the registration fails on its time-out, and neither the text of that
// failure nor the decoder's (which the dropped frame's diagnostic carries) shows the credentials.

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/auth/digest_authorization_strategy.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/registration/session.h"
#include "vexo_calling/sip_engine/registration/tests/test_support.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"
#include "vexo_calling/sip_engine/transaction/timers.h"
#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"

namespace vexo {
namespace {

// Every text a failure carries: its own, and those of its causes and sources.
void collectTexts(const std::exception_ptr &error, QStringList &texts) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const SipRegistrationException &e) {
        texts << e.toString();
        collectTexts(e.cause(), texts);
    } catch (const SipClientTransactionException &e) {
        texts << e.toString();
        collectTexts(e.cause(), texts);
    } catch (const FormatError &e) {
        texts << e.toString() << e.message() << e.source();
    } catch (const Error &e) {
        texts << e.toString();
    }
}

// Lines of the answer to `request`, around the echoed Authorization line.
QByteArray answerEchoing(const SipMessage &request, const QByteArrayList &echo) {
    QByteArray head = "SIP/2.0 400 Bad Request\r\n";
    for (const char *name : {"Via", "From", "To", "Call-ID", "CSeq"}) {
        head += QByteArray(name) + ": " + request.headerValue(QString::fromLatin1(name))->toUtf8() + "\r\n";
    }
    for (const QByteArray &line : echo) head += line + "\r\n";
    return head + "Content-Length: 0\r\n\r\n";
}

TEST(SipRegistrationWithAnEchoingRegistrar, ShowsNoCredentialsInAnyFailureText) {
    using Echo = std::function<QByteArrayList(const QByteArray &)>;
    struct Case {
        const char *name;
        Echo echo;  // the broken lines, given our Authorization value
    };
    for (const Case &c : std::initializer_list<Case>{
             {"colon lost", [](const QByteArray &v) { return QByteArrayList{"Authorization " + v}; }},
             {"folding lost",
              [](const QByteArray &v) {
                  const qsizetype comma = v.indexOf(", ");
                  return QByteArrayList{"Authorization: " + v.left(comma + 1), v.mid(comma + 2)};
              }},
             {"a lone LF inside",
              [](const QByteArray &v) { return QByteArrayList{"Authorization: " + v + "\nx"}; }},
             {"name broken", [](const QByteArray &v) { return QByteArrayList{"Authorization x: " + v}; }},
         }) {
        SCOPED_TRACE(c.name);
        async::FakeScheduler scheduler;
        SystemCallingScheduler calling(scheduler);
        auto transport = std::make_unique<FakeSipTransport>(calling);
        FakeSipTransport &registrar = *transport;
        SipRegistrationSession session(
            std::move(transport), calling, RandomBranchGenerator(),
            std::make_unique<SipDigestAuthorizationStrategy>(QStringLiteral("alice"),
                                                             QStringLiteral("wonderland"), std::nullopt),
            testing::registrationIdentityFor(QStringLiteral("alice"), QStringLiteral("example.org"),
                                             QStringLiteral("WS")),
            SipRegistrationSettings(testing::exampleRegistrationSettings()));
        auto started = session.start(QStringLiteral("ws://registrar.example.org:8080"));
        scheduler.flushMicrotasks();

        SipMessageDecoder decoder;
        ASSERT_EQ(registrar.sent().size(), 1u);
        const SipMessage first = decoder.add(registrar.sent().back()).messages.front();
        QByteArray challenge = "SIP/2.0 401 Unauthorized\r\n";
        for (const char *name : {"Via", "From", "To", "Call-ID", "CSeq"}) {
            challenge +=
                QByteArray(name) + ": " + first.headerValue(QString::fromLatin1(name))->toUtf8() + "\r\n";
        }
        registrar.receive(challenge +
                          "WWW-Authenticate: Digest realm=\"example.org\", nonce=\"4f1a9c\", qop=\"auth\"\r\n"
                          "Content-Length: 0\r\n\r\n");
        scheduler.flushMicrotasks();

        ASSERT_EQ(registrar.sent().size(), 2u);
        const SipMessage authorized = decoder.add(registrar.sent().back()).messages.front();
        const QByteArray value = authorized.headerValue(u"Authorization")->toUtf8();
        const QByteArray response = value.mid(value.indexOf("response=\"") + 10, 32);
        const QByteArray cnonce = value.mid(value.indexOf("cnonce=\"") + 8, 24);
        ASSERT_EQ(response.size(), 32);
        const QByteArray echoed = answerEchoing(authorized, c.echo(value));
        registrar.receive(echoed);
        scheduler.flushMicrotasks();
        EXPECT_EQ(session.snapshot().state(), SipRegistrationSessionState::registering);
        scheduler.advance(sip_timers::transactionTimeout);

        ASSERT_EQ(session.snapshot().state(), SipRegistrationSessionState::failed);
        ASSERT_TRUE(session.snapshot().failure());
        ASSERT_TRUE(started.hasError());
        const SipDecodeResult refused = SipMessageDecoder().add(echoed);
        ASSERT_TRUE(refused.failure);
        QStringList texts;
        collectTexts(std::make_exception_ptr(*refused.failure), texts);
        collectTexts(std::make_exception_ptr(*session.snapshot().failure()), texts);
        collectTexts(started.error().exception, texts);
        EXPECT_GE(texts.size(), 3);
        for (const QString &text : texts) {
            EXPECT_FALSE(text.contains(QString::fromLatin1(response)) ||
                         text.contains(QString::fromLatin1(cnonce)) || text.contains(u"username"))
                << text.toStdString();
        }
        (void)session.dispose();
        scheduler.runUntilIdle();
    }
}

}  // namespace
}  // namespace vexo
