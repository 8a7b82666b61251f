#include "vexo_calling/sip_engine/message/signaling_metadata.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"

namespace vexo {
namespace {

using testing::messageThrownBy;

SipMessage invite(QList<SipHeader> headers) {
    return SipMessage(SipRequestLine(QStringLiteral("INVITE"), QStringLiteral("sip:bob@example.com")),
                      std::move(headers));
}

SipHeader header(const char16_t *name, const char16_t *value) {
    return SipHeader(QString::fromUtf16(name), QString::fromUtf16(value));
}

TEST(SignalingHeadersFromSipMessage, GroupsFieldsByCanonicalNameInMessageOrder) {
    int dropped = -1;
    const SignalingHeaders headers = signalingHeadersFromSipMessage(
        invite({header(u"i", u"first"), header(u"X-Queue", u" sales "), header(u"Call-ID", u"second"),
                header(u"Via", u"SIP/2.0/WS a")}),
        &dropped);
    EXPECT_EQ(dropped, 0);
    ASSERT_EQ(headers.values().size(), 3);
    EXPECT_EQ(headers.values()[0], SignalingHeaders::Entry(QStringLiteral("call-id"), {"first", "second"}));
    EXPECT_EQ(headers.valueOf(QStringLiteral("x-queue")), u"sales");
    EXPECT_EQ(headers.valueOf(QStringLiteral("via")), u"SIP/2.0/WS a");
}

TEST(SignalingHeadersFromSipMessage, DropsAndCountsFieldsWhoseNameIsNoSignalingToken) {
    // Legal in a SIP head, refused by the signalling header rules.
    int dropped = 0;
    const SignalingHeaders headers =
        signalingHeadersFromSipMessage(invite({header(u"X-Caf\u00E9", u"1"), header(u"X-Queue", u"7"),
                                               header(u"X{a}", u"2"), header(u"X-Caf\u00E9", u"3")}),
                                       &dropped);
    EXPECT_EQ(dropped, 3);
    EXPECT_EQ(headers, SignalingHeaders({{QStringLiteral("x-queue"), {"7"}}}));
}

TEST(CallSignalingMetadataFromSipMessage, JoinsTheDialogAndTheHeaders) {
    const SipMessage message = invite({header(u"Call-ID", u"abc"), header(u"X-Queue", u"7")});
    const CallSignalingMetadata metadata = callSignalingMetadataFromSipMessage(
        message, QStringLiteral("local1"), QStringLiteral("remote1"), QStringLiteral("abc"));
    EXPECT_EQ(metadata.dialog(),
              SignalingDialogId(QStringLiteral("abc"), QStringLiteral("local1"), QStringLiteral("remote1")));
    EXPECT_EQ(metadata.headers().valueOf(QStringLiteral("X-Queue")), u"7");
    EXPECT_EQ(messageThrownBy<ArgumentError>([&] {
                  callSignalingMetadataFromSipMessage(message, std::nullopt, std::nullopt,
                                                      QStringLiteral(" "));
              }),
              u"Signaling Call-ID must not be empty.");
}

}  // namespace
}  // namespace vexo
