#include "vexo_calling/sip_engine/message/message.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"

namespace vexo {
namespace {

using testing::messageThrownBy;
using testing::thrownBy;

SipMessage response(QList<SipHeader> headers, QByteArray body = {}) {
    return SipMessage(SipStatusLine(486, QStringLiteral("Busy Here")), std::move(headers), std::move(body));
}

SipHeader header(const char *name, const char *value) {
    return SipHeader(QString::fromUtf8(name), QString::fromUtf8(value));
}

TEST(SipStartLines, StatusLineChecksCodeRangeAndReasonPhrase) {
    struct Case {
        qint64 code;
        const char *reason;
        const char *error;  // nullptr: accepted
        const char *argument;
    };
    for (const Case &c : std::initializer_list<Case>{
             {100, "Trying", nullptr, nullptr},
             {699, "", nullptr, nullptr},
             {99, "Odd", "SIP status code must be between 100 and 699.", "statusCode"},
             {700, "Odd", "SIP status code must be between 100 and 699.", "statusCode"},
             {200, "O\rK", "Value must not contain a line break.", "reasonPhrase"},
         }) {
        SCOPED_TRACE(c.code);
        if (!c.error) {
            const SipStatusLine line(c.code, QString::fromUtf8(c.reason));
            EXPECT_EQ(line.statusCode(), c.code);
            EXPECT_EQ(line.reasonPhrase(), QString::fromUtf8(c.reason));
            EXPECT_EQ(line.version(), u"SIP/2.0");
            continue;
        }
        const auto error =
            thrownBy<ArgumentError>([&] { SipStatusLine(c.code, QString::fromUtf8(c.reason)); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), QString::fromUtf8(c.error));
        EXPECT_EQ(error->name(), QString::fromUtf8(c.argument));
    }
}

TEST(SipStartLines, RequestLineKeepsTrimmedTokensAndOnlySip20) {
    const SipRequestLine line(QStringLiteral(" INVITE "), QStringLiteral(" sip:bob@example.com "));
    EXPECT_EQ(line.method(), u"INVITE");
    EXPECT_EQ(line.requestUri(), u"sip:bob@example.com");
    struct Case {
        const char *method;
        const char *uri;
        const char *version;
        const char *error;
        const char *argument;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"INVITE", "sip:a", "sip/2.0", "Only SIP/2.0 is supported.", "version"},
             {"INVITE", "sip:a", "SIP/3.0", "Only SIP/2.0 is supported.", "version"},
             {"IN VITE", "sip:a", "SIP/2.0", "Value must be one token.", "method"},
             {" ", "sip:a", "SIP/2.0", "Value must not be empty.", "method"},
             {"INVITE", "sip:a\nb", "SIP/2.0", "Value must not contain a line break.", "requestUri"},
         }) {
        SCOPED_TRACE(c.method);
        const auto error = thrownBy<ArgumentError>([&] {
            SipRequestLine(QString::fromUtf8(c.method), QString::fromUtf8(c.uri),
                           QString::fromUtf8(c.version));
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), QString::fromUtf8(c.error));
        EXPECT_EQ(error->name(), QString::fromUtf8(c.argument));
    }
}

TEST(SipHeaders, NameIsStoredTrimmedAndMustNotHoldAColon) {
    EXPECT_EQ(header(" Subject ", "").name(), u"Subject");
    EXPECT_EQ(header("i", "x").name(), u"i");
    EXPECT_EQ(header("Subject", "").value(), u"");
    EXPECT_EQ(header("Subject", " keeps spaces ").value(), u" keeps spaces ");
    EXPECT_EQ(messageThrownBy<ArgumentError>([] { header("Via:", "x"); }),
              u"Header name must not contain :.");
    EXPECT_EQ(messageThrownBy<ArgumentError>([] { header("Sub ject", "x"); }), u"Value must be one token.");
    EXPECT_EQ(messageThrownBy<ArgumentError>([] { header("Subject", "a\r\nb"); }),
              u"Value must not contain a line break.");
}

TEST(SipHeaderNames, CanonicalNamesExpandCompactForms) {
    struct Case {
        const char *name;
        const char *canonical;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"I", "call-id"},
             {" x ", "session-expires"},
             {"Q", "q"},
             {"v", "via"},
             {"f", "from"},
             {"t", "to"},
             {"m", "contact"},
             {"L", "content-length"},
             {"c", "content-type"},
             {"e", "content-encoding"},
             {"k", "supported"},
             {"s", "subject"},
             {"o", "event"},
             {"u", "allow-events"},
             {"r", "refer-to"},
             {"b", "referred-by"},
             {"Content-Length", "content-length"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(canonicalSipHeaderName(QString::fromUtf8(c.name)), QString::fromUtf8(c.canonical));
        EXPECT_TRUE(sipHeaderNameIs(QString::fromUtf8(c.name), QString::fromUtf8(c.canonical)));
    }
    EXPECT_FALSE(sipHeaderNameIs(u"Content-Type", u"content-length"));
    // A non-ASCII letter that lower-cases to a compact letter (KELVIN SIGN to k).
    EXPECT_TRUE(sipHeaderNameIs(u"\u212A", u"supported"));
}

TEST(SipText, ValidatorsAcceptAndRefuseWithTheirMessages) {
    using Validator = std::function<QString(const QString &)>;
    struct Case {
        const char *validator;
        Validator validate;
        const char *input;
        const char *result;  // nullptr: refused
        const char *error;
        const char *argument;
    };
    const Validator strict = [](const QString &v) {
        return validateStrictSipToken(v, QStringLiteral("branch"));
    };
    const Validator transport = [](const QString &v) { return validateSipTransportToken(v); };
    const Validator uri = [](const QString &v) { return requireSipUri(v); };
    const Validator token = [](const QString &v) { return requireSipToken(v, QStringLiteral("localTag")); };
    const Validator nonEmpty = [](const QString &v) {
        return requireNonEmptySipValue(v, QStringLiteral("x"));
    };
    for (const Case &c : std::initializer_list<Case>{
             {"strict", strict, " z9hG4bK.1 ", "z9hG4bK.1", nullptr, nullptr},
             {"strict", strict, "a/b", nullptr, "Value must be a SIP token.", "branch"},
             {"strict", strict, "a@b", nullptr, "Value must be a SIP token.", "branch"},
             {"strict", strict, "", nullptr, "Value must be a SIP token.", "branch"},
             {"transport", transport, " ws ", "ws", nullptr, nullptr},
             {"transport", transport, "w\ns", nullptr, "Value must be a single line.", "transport"},
             {"transport", transport, "  ", nullptr, "Value must not be empty.", "transport"},
             {"transport", transport, "w;s", nullptr, "Value must be a SIP token.", "transport"},
             {"uri", uri, " SIP:alice@example.com ", "SIP:alice@example.com", nullptr, nullptr},
             {"uri", uri, "sips:alice@example.com", "sips:alice@example.com", nullptr, nullptr},
             {"uri", uri, "tel:+123", nullptr, "A valid SIP URI is required.", "targetUri"},
             {"uri", uri, "sip:alice @example.com", nullptr, "A valid SIP URI is required.", "targetUri"},
             {"token", token, " abc ", "abc", nullptr, nullptr},
             {"token", token, "a\u0001b", nullptr, "A SIP token is required.", "localTag"},
             {"nonEmpty", nonEmpty, "\r\nabc\r\n", "abc", nullptr, nullptr},
             {"nonEmpty", nonEmpty, "\u3000", nullptr, "Value must not be empty.", "x"},
         }) {
        SCOPED_TRACE(std::string(c.validator) + " " + c.input);
        const QString input = QString::fromUtf8(c.input);
        if (c.result) {
            EXPECT_EQ(c.validate(input), QString::fromUtf8(c.result));
            continue;
        }
        const auto error = thrownBy<ArgumentError>([&] { c.validate(input); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), QString::fromUtf8(c.error));
        EXPECT_EQ(error->name(), QString::fromUtf8(c.argument));
    }
}

TEST(SipMessageAccessors, SingleHeadersAreRequiredExceptVia) {
    const SipMessage message =
        response({header("Call-ID", "a"), header("i", "b"), header("Via", "SIP/2.0/WS a;branch=1"),
                  header("v", "SIP/2.0/WS b;branch=2")});
    EXPECT_EQ(messageThrownBy<SipHeaderValueParseException>([&] { message.callId(); }),
              u"More than one Call-ID header found.");
    EXPECT_EQ(messageThrownBy<SipHeaderValueParseException>([&] { message.cseq(); }),
              u"Required CSeq header is missing.");
    EXPECT_EQ(message.topVia().branch(), u"1");
    EXPECT_EQ(message.headersNamed(u"VIA").size(), 2);
    EXPECT_EQ(message.headerValue(u"call-id"), u"a");
    EXPECT_EQ(message.headerValue(u"Subject"), std::nullopt);
}

TEST(SipMessageAccessors, CallIdMustBeOneToken) {
    EXPECT_EQ(response({header("Call-ID", " abc@host ")}).callId(), u"abc@host");
    const auto error =
        thrownBy<SipHeaderValueParseException>([] { response({header("Call-ID", "a b")}).callId(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"Malformed Call-ID header.");
    EXPECT_EQ(error->source(), u"a b");
}

TEST(SipMessageAccessors, AddressesAndContacts) {
    const SipMessage message = response({
        header("From", "\"Alice\" <sip:alice@example.com>;tag=9fxced76sl"),
        header("t", "<sip:bob@example.com>"),
        header("Contact", "*"),
        header("m", "<sip:bob@192.0.2.4;transport=ws>;expires=600, \"B, two\" <sip:bob@b>"),
        header("CSeq", "42 invite"),
    });
    EXPECT_EQ(message.from().displayName(), u"Alice");
    EXPECT_EQ(message.from().tag(), u"9fxced76sl");
    EXPECT_EQ(message.to().tag(), std::nullopt);
    const QList<SipContactValue> contacts = message.contacts();
    ASSERT_EQ(contacts.size(), 3);
    EXPECT_TRUE(contacts[0].isWildcard());
    EXPECT_EQ(contacts[1].uri(), u"sip:bob@192.0.2.4;transport=ws");
    EXPECT_EQ(contacts[1].parameters().valueOf(u"expires"), u"600");
    EXPECT_EQ(contacts[2].uri(), u"sip:bob@b");
    EXPECT_EQ(message.firstContactUri(), u"sip:bob@192.0.2.4;transport=ws");
    EXPECT_EQ(message.contactOrFromUri(), u"sip:bob@192.0.2.4;transport=ws");
    EXPECT_EQ(message.cseq(), SipCSeqValue(42, QStringLiteral("INVITE")));

    const SipMessage noContact =
        response({header("From", "<sip:alice@example.com>;tag=1"), header("Contact", "*")});
    EXPECT_EQ(noContact.firstContactUri(QStringLiteral("sip:fallback")), u"sip:fallback");
    EXPECT_EQ(noContact.contactOrFromUri(), u"sip:alice@example.com");
}

TEST(SipMessageAccessors, HeadersInMatchesCanonicalNamesInMessageOrder) {
    const SipMessage message = response({header("Record-Route", "<sip:p1;lr>"), header("Via", "SIP/2.0/WS a"),
                                         header("record-route", "<sip:p2;lr>"), header("l", "0")});
    const QList<SipHeader> found = message.headersIn({u"record-route", u"content-length"});
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].value(), u"<sip:p1;lr>");
    EXPECT_EQ(found[1].value(), u"<sip:p2;lr>");
    EXPECT_EQ(found[2].name(), u"l");
}

TEST(SipMessageAccessors, SdpAnswerNeedsTheExactMediaType) {
    struct Case {
        const char *contentType;  // nullptr: no header
        QByteArray body;
        bool answer;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"application/sdp", "v=0\r\n", true},
             {" Application/SDP ; charset=utf-8", "v=0\r\n", true},
             {"application/sdpx", "v=0\r\n", false},
             {"text/plain", "v=0\r\n", false},
             {"application/sdp", "", false},
             {"application/sdp", " \r\n", false},
             {nullptr, "v=0\r\n", false},
         }) {
        SCOPED_TRACE(c.contentType ? c.contentType : "(none)");
        QList<SipHeader> headers;
        if (c.contentType) headers.append(header("Content-Type", c.contentType));
        const std::optional<SessionDescription> answer = response(headers, c.body).sdpAnswer();
        EXPECT_EQ(answer.has_value(), c.answer);
        if (answer) {
            EXPECT_EQ(answer->type(), SessionDescriptionType::answer);
            EXPECT_EQ(answer->sdp(), QString::fromUtf8(c.body));
        }
    }
    const SipMessage broken = response({header("c", "application/sdp")}, QByteArray("v=0\xC3("));
    EXPECT_EQ(messageThrownBy<FormatError>([&] { broken.sdpAnswer(); }), u"Missing extension byte");
}

TEST(SipMessageAccessors, FailureDetailsCollectDiagnosticsInKeyOrder) {
    const SipMessage message = response({header("Server", " Kamailio "), header("Warning", "  "),
                                         header("Reason", "SIP;cause=486"), header("Reason", "second")},
                                        QByteArray(600, 'x'));
    const SipFailureDetails details =
        message.failureDetails(QStringLiteral("c1"), QStringLiteral("sip:bob@b"));
    ASSERT_EQ(details.size(), 5);
    EXPECT_EQ(details[0], std::pair(QStringLiteral("callId"), QStringLiteral("c1")));
    EXPECT_EQ(details[1], std::pair(QStringLiteral("targetUri"), QStringLiteral("sip:bob@b")));
    EXPECT_EQ(details[2], std::pair(QStringLiteral("reasonHeader"), QStringLiteral("SIP;cause=486")));
    EXPECT_EQ(details[3], std::pair(QStringLiteral("server"), QStringLiteral("Kamailio")));
    EXPECT_EQ(details[4].first, u"responseBody");
    EXPECT_EQ(details[4].second, QString(512, u'x') + QStringLiteral("..."));

    const SipFailureDetails blank =
        response({}, " \r\n\t").failureDetails(QStringLiteral("c"), QStringLiteral("t"));
    EXPECT_EQ(blank.size(), 2);
    const SipFailureDetails replaced =
        response({}, "ok \xFF").failureDetails(QStringLiteral("c"), QStringLiteral("t"));
    EXPECT_EQ(replaced.back().second, u"ok \uFFFD");
}

}  // namespace
}  // namespace vexo
