#include "vexo_calling/sip_engine/message/header_values.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/message/reason_header.h"

namespace vexo {
namespace {

using testing::messageThrownBy;
using testing::thrownBy;

QString parseFailure(const std::function<void()> &parse) {
    return messageThrownBy<SipHeaderValueParseException>(parse);
}

TEST(SipParameters, ParsesNamesValuesAndLooseRouting) {
    const SipParameters parameters = SipParameters::parse(u" ;lr;transport=ws ;q=\"a \\\"b\\\"\"");
    ASSERT_EQ(parameters.items().size(), 3);
    EXPECT_EQ(parameters.items()[0], SipParameter(QStringLiteral("lr"), std::nullopt));
    EXPECT_EQ(parameters.valueOf(u"TRANSPORT"), u"ws");
    EXPECT_EQ(parameters.valueOf(u"lr"), std::nullopt);
    EXPECT_EQ(parameters.valueOf(u"q"), u"a \"b\"");
    EXPECT_TRUE(parameters.hasLooseRouting());
    EXPECT_FALSE(SipParameters::parse(u";transport=ws").hasLooseRouting());
    EXPECT_TRUE(SipParameters::parse(u"  ").isEmpty());
}

TEST(SipParameters, RefusesMalformedText) {
    struct Case {
        const char16_t *text;
        const char *error;
    };
    for (const Case &c : std::initializer_list<Case>{
             {u"lr", "Expected SIP parameters."},
             {u";lr;;x", "Empty SIP parameter."},
             {u";a b=1", "Malformed SIP parameter."},
             {u";a/b", "Malformed SIP parameter."},
             {u";a=\"open", "Unterminated quoted or angle-bracket value."},
             {u";a=\"x\"y", "Malformed quoted parameter value."},
         }) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(parseFailure([&] { SipParameters::parse(QStringView(c.text)); }),
                  QString::fromUtf8(c.error));
    }
}

TEST(SipSplitting, QuotesEscapesAndAngleBrackets) {
    EXPECT_EQ(splitSipHeaderList(u"a, \"b,c\" <d,e>,", u','),
              QStringList({QStringLiteral("a"), QStringLiteral(" \"b,c\" <d,e>"), QString()}));
    EXPECT_EQ(indexOutsideQuotes(u"\"a;b\";c", u';'), 5);
    EXPECT_EQ(indexOutsideQuotes(u"a;b;c", u';', 2), 3);
    EXPECT_EQ(indexOutsideQuotes(u"abc", u';'), -1);
    EXPECT_EQ(parseFailure([] { indexOutsideQuotes(u"\"abc", u';'); }), u"Unterminated quoted value.");
    EXPECT_EQ(parseFailure([] { splitSipHeaderList(u"a>", u','); }), u"Unexpected closing angle bracket.");
    EXPECT_EQ(parseFailure([] { splitSipHeaderList(u"<a", u','); }),
              u"Unterminated quoted or angle-bracket value.");
    EXPECT_EQ(unquoteSipParameterValue(u"plain"), u"plain");
    EXPECT_EQ(unquoteSipParameterValue(u"\"a\\\\b\""), u"a\\b");
    EXPECT_EQ(parseFailure([] { unquoteSipParameterValue(u"\"a\\\""); }),
              u"Malformed quoted parameter value.");
    EXPECT_EQ(parseFailure([] { requireSipHeaderValueText(u"  "); }),
              u"SIP header value must be a non-empty single line.");
    const SipHeadAndParameters parts = splitHeadAndParameters(u" sip:a ;x=1");
    EXPECT_EQ(parts.head, u"sip:a");
    EXPECT_EQ(parts.parameters.valueOf(u"x"), u"1");
}

TEST(SipAddresses, ParsesNameAddrAndAddrSpec) {
    const SipNameAddressValue routed = SipNameAddressValue::parse(u"<sip:proxy.example.com;lr>");
    EXPECT_EQ(routed.uri(), u"sip:proxy.example.com;lr");
    EXPECT_TRUE(routed.parameters().isEmpty());
    EXPECT_EQ(routed.displayName(), std::nullopt);
    const SipNameAddressValue spec = SipNameAddressValue::parse(u"sip:a;tag=1");
    EXPECT_EQ(spec.uri(), u"sip:a");
    EXPECT_EQ(spec.tag(), u"1");
    const SipNameAddressValue named = SipNameAddressValue::parse(u" Bob  <sip:bob@b> ; tag = x ");
    EXPECT_EQ(named.displayName(), u"Bob");
    EXPECT_EQ(named.tag(), u"x");
    EXPECT_EQ(SipNameAddressValue::parse(u"\"A \\\"B\\\"\" <sip:a>").displayName(), u"A \"B\"");
}

TEST(SipAddresses, RefusesMalformedAddresses) {
    struct Case {
        const char16_t *text;
        const char *error;
    };
    for (const Case &c : std::initializer_list<Case>{
             {u"<sip:a> x", "Unexpected data after address URI."},
             {u"<>", "Address URI is missing."},
             {u"< >;tag=1", "Address URI is missing."},
             {u";tag=1", "Address URI is missing."},
             {u"<sip:a", "Address closing angle bracket is missing."},
             {u"*", "Wildcard is not valid for this address header."},
             {u"\"Bob <sip:a>", "Unterminated quoted value."},
             {u"Bo\"b\" <sip:a>", "Malformed display name."},
             {u"\"Bob\" x <sip:a>", "Malformed quoted display name."},
             {u"", "SIP header value must be a non-empty single line."},
         }) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(parseFailure([&] { SipNameAddressValue::parse(QStringView(c.text)); }),
                  QString::fromUtf8(c.error));
    }
}

TEST(SipContacts, SplitsAtTopLevelCommasAndAllowsTheWildcard) {
    const QList<SipContactValue> contacts =
        SipContactValue::parseList(u"\"Smith, J\" <sip:j@a>;expires=60, <sip:k@b;transport=ws>");
    ASSERT_EQ(contacts.size(), 2);
    EXPECT_EQ(contacts[0].uri(), u"sip:j@a");
    EXPECT_EQ(contacts[0].parameters().valueOf(u"expires"), u"60");
    EXPECT_EQ(contacts[1].uri(), u"sip:k@b;transport=ws");
    const SipContactValue wildcard = SipContactValue::parse(u" * ");
    EXPECT_TRUE(wildcard.isWildcard());
    EXPECT_EQ(wildcard.uri(), std::nullopt);
    EXPECT_EQ(parseFailure([] { SipContactValue::parseList(u"sip:a>"); }),
              u"Unexpected closing angle bracket.");
    EXPECT_EQ(parseFailure([] { SipContactValue::parseList(u"<sip:a>,"); }),
              u"SIP header value must be a non-empty single line.");
}

TEST(SipCSeq, ParsesNumberAndUpperCasedMethod) {
    struct Case {
        const char16_t *text;
        qint64 sequence;  // -1: refused
        const char *method;
    };
    for (const Case &c : std::initializer_list<Case>{
             {u"  42   invite ", 42, "INVITE"},
             {u"0\tACK", 0, "ACK"},
             {u"2147483647 BYE", 2147483647, "BYE"},
             {u"0x10 BYE", 16, "BYE"},
             {u"42", -1, nullptr},
             {u"-1 INVITE", -1, nullptr},
             {u"2147483648 INVITE", -1, nullptr},
             {u"42 IN/VITE", -1, nullptr},
             {u"x INVITE", -1, nullptr},
         }) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        if (c.sequence < 0) {
            EXPECT_EQ(parseFailure([&] { SipCSeqValue::parse(QStringView(c.text)); }),
                      u"Malformed CSeq header.");
            continue;
        }
        EXPECT_EQ(SipCSeqValue::parse(QStringView(c.text)),
                  SipCSeqValue(c.sequence, QString::fromUtf8(c.method)));
    }
    const auto error = thrownBy<ArgumentError>([] { SipCSeqValue(2147483648, QStringLiteral("INVITE")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"CSeq must be between 0 and 2147483647.");
    EXPECT_EQ(error->name(), u"sequence");
}

TEST(SipVia, ParsesTheTopValue) {
    EXPECT_EQ(SipViaValue::parse(u"SIP/2.0/WS df7jal23ls0d.invalid;branch=z9hG4bK1").branch(), u"z9hG4bK1");
    EXPECT_EQ(SipViaValue::parse(u"sip/2.0/wss h;rport;branch=z9hG4bK2").branch(), u"z9hG4bK2");
    struct Case {
        const char16_t *text;
        const char *error;
    };
    for (const Case &c : std::initializer_list<Case>{
             {u"SIP/2.0 host;branch=1", "Unsupported Via sent protocol: SIP/2.0"},
             {u"SIP/2.1/UDP host", "Unsupported Via sent protocol: SIP/2.1/UDP"},
             {u"SIP/2.0/WS ;branch=1", "Via sent-by is missing."},
             {u"SIP/2.0/WS", "Malformed Via header."},
             {u"SIP/2.0/WS host;branch", nullptr},
         }) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        if (!c.error) {
            EXPECT_EQ(SipViaValue::parse(QStringView(c.text)).branch(), std::nullopt);
            continue;
        }
        EXPECT_EQ(parseFailure([&] { SipViaValue::parse(QStringView(c.text)); }), QString::fromUtf8(c.error));
    }
}

TEST(SipVia, ValuesListedInOneHeaderAreSplitSoTheTopBranchStaysItsOwn) {
    const QString listed = QStringLiteral(
        "SIP/2.0/WSS proxy.example.com;branch=z9hG4bKtop;rport, "
        "SIP/2.0/WS client.invalid;branch=z9hG4bKnext");
    EXPECT_EQ(SipViaValue::parse(listed).branch(), u"z9hG4bKtop");
    const QList<SipViaValue> values = SipViaValue::parseList(listed);
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[1].branch(), u"z9hG4bKnext");

    const SipMessage message(
        SipRequestLine(QStringLiteral("BYE"), QStringLiteral("sip:bob@b")),
        {SipHeader(QStringLiteral("Via"), listed),
         SipHeader(QStringLiteral("Via"), QStringLiteral("SIP/2.0/WS third;branch=z9hG4bK3"))});
    EXPECT_EQ(message.topVia().branch(), u"z9hG4bKtop");
}

TEST(SipDeltaSeconds, ReadsACountOfSecondsClampedToTheLargestAPeerMayGive) {
    struct Case {
        const char *text;
        std::optional<qint64> seconds;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"3600", 3600},
             {" 120 ", 120},
             {"0", 0},
             {"4294967295", 4294967295},
             {"4294967296", 4294967295},
             {"10000000000", 4294967295},
             {"9000000000000", 4294967295},
             {"99999999999999999999999", 4294967295},
             {"-1", std::nullopt},
             {"-99999999999999999999999", std::nullopt},
             {"soon", std::nullopt},
             {"12s", std::nullopt},
             {"", std::nullopt},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(readSipDeltaSeconds(QString::fromLatin1(c.text)), c.seconds);
    }
}

TEST(SipRetryAfter, ReadsDeltaSecondsAfterCommentsAndParameters) {
    struct Case {
        std::optional<QString> value;
        std::optional<QString> seconds;
    };
    const QString seconds = QStringLiteral("120");
    for (const Case &c : std::initializer_list<Case>{
             {QStringLiteral("120"), seconds},
             {QStringLiteral(" 120 (I'm in a meeting)"), seconds},
             {QStringLiteral("120;duration=3600"), seconds},
             {QStringLiteral("120 (a (nested \\) one)) ;duration=60"), seconds},
             {QStringLiteral("120 (unterminated"), std::nullopt},
             {QStringLiteral("soon"), std::nullopt},
             {QStringLiteral("120 seconds"), std::nullopt},
             {std::nullopt, std::nullopt},
         }) {
        SCOPED_TRACE(c.value.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(retryAfterDeltaSeconds(c.value), c.seconds);
    }
}

TEST(SipReason, ParsesEntriesAndMarksMalformedOnes) {
    const SipReasonHeaderParser parser;
    const QList<SipReasonHeaderValue> q850 =
        parser.parse(u"Q.850;cause=16;text=\"Normal \\\"call\\\" clearing\"");
    ASSERT_EQ(q850.size(), 1);
    EXPECT_FALSE(q850[0].isMalformed());
    EXPECT_EQ(q850[0].protocol(), u"Q.850");
    EXPECT_EQ(q850[0].cause(), 16);
    EXPECT_EQ(q850[0].text(), u"Normal \"call\" clearing");

    const QList<SipReasonHeaderValue> two =
        parser.parse(u"SIP ;cause=200;text=\"Call completed elsewhere\", Q.850;CAUSE=26;cause=27");
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].protocol(), u"SIP");
    EXPECT_EQ(two[0].raw(), u"SIP ;cause=200;text=\"Call completed elsewhere\"");
    EXPECT_EQ(two[1].cause(), 27);
    EXPECT_EQ(two[1].parameter(u" Cause "), u"27");
    const QList<SipReasonHeaderValue> repeated = parser.parse(u"SIP;a;cause=1;b=2;CAUSE=3");
    EXPECT_EQ(repeated[0].params(), SipReasonParameters({{"a", std::nullopt}, {"cause", "3"}, {"b", "2"}}));

    struct Case {
        const char16_t *text;
        const char16_t *raw;
    };
    for (const Case &c : std::initializer_list<Case>{
             {u"Q.850;;cause=16", u"Q.850;;cause=16"},
             {u"Q 850;cause=16", u"Q 850;cause=16"},
             {u"Q.850;text=\"open", u"Q.850;text=\"open"},
             {u" ;cause=1", u";cause=1"},
             {u"SIP;cau se=1", u"SIP;cau se=1"},
         }) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const QList<SipReasonHeaderValue> entries = parser.parse(QStringView(c.text));
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(entries[0].isMalformed());
        EXPECT_EQ(entries[0].raw(), QStringView(c.raw));
        EXPECT_EQ(entries[0].protocol(), std::nullopt);
        EXPECT_TRUE(entries[0].params().isEmpty());
    }
    const QList<SipReasonHeaderValue> empty = parser.parse(u"SIP;cause=1, ");
    ASSERT_EQ(empty.size(), 2);
    EXPECT_TRUE(empty[1].isMalformed());
    EXPECT_EQ(empty[1].raw(), u" ");
    EXPECT_EQ(parser.parse(u"SIP;cause=x")[0].cause(), std::nullopt);
}

TEST(SipReason, ReasonsOfAMessageFollowHeaderOrder) {
    const SipMessage message(
        SipStatusLine(487, QStringLiteral("Request Terminated")),
        {SipHeader(QStringLiteral("Reason"), QStringLiteral("SIP;cause=487")),
         SipHeader(QStringLiteral("Via"), QStringLiteral("SIP/2.0/WS a")),
         SipHeader(QStringLiteral("reason"), QStringLiteral("Q.850;cause=16, Q.850;cause=31"))});
    const QList<SipReasonHeaderValue> reasons = SipReasonHeaderParser().reasonsOf(message);
    ASSERT_EQ(reasons.size(), 3);
    EXPECT_EQ(reasons[0].cause(), 487);
    EXPECT_EQ(reasons[2].cause(), 31);
}

}  // namespace
}  // namespace vexo
