// Messages captured from a Kamailio 5.6 registrar over WebSocket: the challenge and the success of
// a REGISTER, and an INVITE it relayed with its Record-Route and Via in front of the caller's.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "testing/support/qt_printers.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/message/signaling_metadata.h"

namespace vexo {
namespace {

QByteArray fixture(const char *name) {
    QFile file(QDir(QStringLiteral(VEXO_TEST_FILES_DIR))
                   .filePath(QStringLiteral("data/") + QString::fromUtf8(name)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

SipMessage decodeOne(const QByteArray &bytes) {
    SipMessageDecoder decoder;
    SipDecodeResult result = decoder.add(bytes);
    EXPECT_FALSE(result.failure) << (result.failure ? result.failure->message().toStdString() : "");
    EXPECT_EQ(result.messages.size(), 1);
    return result.messages.isEmpty() ? SipMessage(SipStatusLine(500, QString()), {})
                                     : result.messages.front();
}

TEST(KamailioMessages, RegisterChallenge) {
    const SipMessage challenge = decodeOne(fixture("kamailio_register_401.sip"));
    ASSERT_TRUE(challenge.isResponse());
    EXPECT_EQ(challenge.statusLine()->statusCode(), 401);
    EXPECT_EQ(challenge.statusLine()->reasonPhrase(), u"Unauthorized");
    EXPECT_EQ(challenge.cseq(), SipCSeqValue(1, QStringLiteral("REGISTER")));
    EXPECT_EQ(challenge.callId(), u"6b287f867648@feas");
    EXPECT_EQ(challenge.topVia().branch(), u"z9hG4bK608326aaf74b");
    EXPECT_EQ(challenge.topVia().parameters().valueOf(u"received"), u"127.0.0.1");
    EXPECT_EQ(challenge.from().tag(), u"7efe3e0d9eaf");
    EXPECT_EQ(challenge.to().tag(), u"5497176f96ac98204aead303f19a0d17.c6d50000");
    EXPECT_EQ(challenge.headerValue(u"www-authenticate"),
              u"Digest realm=\"127.0.0.1\", nonce=\"azE98WsxPMVDNX+WPEZpDK76gBkB6Jtq\", qop=\"auth\"");
    EXPECT_TRUE(challenge.body().isEmpty());
    const SipFailureDetails details =
        challenge.failureDetails(QStringLiteral("c"), QStringLiteral("sip:127.0.0.1"));
    ASSERT_EQ(details.size(), 3);
    EXPECT_EQ(details[2],
              std::pair(QStringLiteral("server"), QStringLiteral("kamailio (5.6.3 (x86_64/linux))")));
}

TEST(KamailioMessages, RegisterSuccessListsTheBindingWithItsReceivedAddress) {
    const SipMessage ok = decodeOne(fixture("kamailio_register_200.sip"));
    EXPECT_EQ(ok.statusLine()->statusCode(), 200);
    EXPECT_EQ(ok.cseq(), SipCSeqValue(2, QStringLiteral("REGISTER")));
    const QList<SipContactValue> contacts = ok.contacts();
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(contacts[0].uri(), u"sip:alice@fb90a99f6812.invalid;transport=ws");
    EXPECT_EQ(contacts[0].parameters().valueOf(u"expires"), u"600");
    EXPECT_EQ(contacts[0].parameters().valueOf(u"received"), u"sip:127.0.0.1:41334;transport=ws");
    EXPECT_EQ(ok.firstContactUri(), u"sip:alice@fb90a99f6812.invalid;transport=ws");
}

TEST(KamailioMessages, RelayedInviteCarriesRouteViasAndOffer) {
    const QByteArray bytes = fixture("kamailio_invite_relayed.sip");
    const SipMessage invite = decodeOne(bytes);
    ASSERT_TRUE(invite.isRequest());
    EXPECT_EQ(invite.requestLine()->method(), u"INVITE");
    EXPECT_EQ(invite.requestLine()->requestUri(), u"sip:bob@4c3ba2a58920.invalid;transport=ws");
    // Kamailio writes two spaces after the sent protocol of its own Via.
    EXPECT_EQ(invite.headersNamed(u"v").size(), 2);
    EXPECT_EQ(invite.topVia().branch(), u"z9hG4bKce48.be60fafedfd193ffe02b40a10f02c7f5.0");
    const SipNameAddressValue route = SipNameAddressValue::parse(*invite.headerValue(u"Record-Route"));
    EXPECT_EQ(route.uri(), u"sip:127.0.0.1:28080;transport=ws;lr;ftag=7efe3e0d9eaf");
    EXPECT_TRUE(route.parameters().isEmpty());
    EXPECT_EQ(invite.contactOrFromUri(),
              u"sip:alice@fb90a99f6812.invalid;alias=127.0.0.1~41334~5;transport=ws");
    EXPECT_EQ(invite.cseq(), SipCSeqValue(4, QStringLiteral("INVITE")));
    EXPECT_EQ(invite.body().size(), 96);
    EXPECT_TRUE(invite.body().startsWith("v=0\r\n"));
    const std::optional<SessionDescription> offer = invite.sdpAnswer();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->sdp(), QString::fromUtf8(invite.body()));

    int dropped = -1;
    const SignalingHeaders headers = signalingHeadersFromSipMessage(invite, &dropped);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(headers.valueOf(QStringLiteral("X-Queue")), u"sales");
    EXPECT_EQ(headers.valuesOf(QStringLiteral("via")).size(), 2);
    const CallSignalingMetadata metadata = callSignalingMetadataFromSipMessage(
        invite, QStringLiteral("l1"), invite.from().tag(), invite.callId());
    EXPECT_EQ(metadata.dialog()->toString(), u"6b287f867648@feas;local-tag=l1;remote-tag=7efe3e0d9eaf");
}

TEST(KamailioMessages, SurviveEncodingAndArbitraryFraming) {
    const QByteArray all = fixture("kamailio_register_401.sip") + fixture("kamailio_register_200.sip") +
                           fixture("kamailio_invite_relayed.sip");
    SipMessageDecoder whole;
    const SipDecodeResult once = whole.add(all);
    ASSERT_EQ(once.messages.size(), 3);
    for (qsizetype chunk : {1, 7, 64, 500}) {
        SCOPED_TRACE(chunk);
        SipMessageDecoder decoder;
        QList<SipMessage> messages;
        for (qsizetype at = 0; at < all.size(); at += chunk) {
            const SipDecodeResult result = decoder.add(all.mid(at, chunk));
            ASSERT_FALSE(result.failure);
            messages += result.messages;
        }
        EXPECT_EQ(messages, once.messages);
    }
    const SipMessageEncoder encoder;
    for (const SipMessage &message : once.messages) {
        SipMessageDecoder decoder;
        EXPECT_EQ(decoder.add(encoder.encode(message)).messages, QList<SipMessage>{message});
    }
}

}  // namespace
}  // namespace vexo
