#include "vexo_calling/sip_engine/message/codec.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "testing/support/qt_printers.h"
#include "vexo_calling/sip_engine/message/header_redaction.h"

namespace vexo {
namespace {

// Lines joined with CRLF, the blank line, then the body.
QByteArray wire(std::initializer_list<const char *> lines, const QByteArray &body = {}) {
    QByteArray bytes;
    for (const char *line : lines) bytes += QByteArray(line) + "\r\n";
    return bytes + "\r\n" + body;
}
QByteArray wireOf(std::initializer_list<QByteArray> lines) {
    QByteArray bytes;
    for (const QByteArray &line : lines) bytes += line + "\r\n";
    return bytes + "\r\n";
}

const QByteArray options =
    wire({"OPTIONS sip:alice@example.com SIP/2.0", "Via: SIP/2.0/WS a.invalid;branch=z9hG4bK1", "Call-ID: c1",
          "CSeq: 1 OPTIONS", "Content-Length: 0"});
const QByteArray message = wire({"MESSAGE sip:bob@example.com SIP/2.0", "Call-ID: c2", "CSeq: 2 MESSAGE",
                                 "Content-Type: text/plain", "Content-Length: 5"},
                                "hello");

QStringList callIds(const QList<SipMessage> &messages) {
    QStringList ids;
    for (const SipMessage &m : messages) ids.append(m.callId());
    return ids;
}

QString failureOf(const QByteArray &input) {
    SipMessageDecoder decoder;
    const SipDecodeResult result = decoder.add(input);
    if (!result.failure) return QStringLiteral("<no failure>");
    return result.failure->message();
}

TEST(SipMessageDecoder, FramesSeveralMessagesOfOneInputInOrder) {
    SipMessageDecoder decoder;
    const SipDecodeResult result = decoder.add(options + message + options);
    EXPECT_FALSE(result.failure);
    EXPECT_EQ(callIds(result.messages), QStringList({"c1", "c2", "c1"}));
    EXPECT_EQ(result.messages[1].body(), "hello");
    EXPECT_EQ(result.messages[0].requestLine()->method(), u"OPTIONS");
}

TEST(SipMessageDecoder, CompletesAMessageSplitOverSeveralInputs) {
    struct Case {
        const char *name;
        QList<qsizetype> cuts;  // input boundaries inside `message`
    };
    const qsizetype head = message.indexOf("\r\n\r\n");
    for (const Case &c : std::initializer_list<Case>{
             {"three pieces", {10, 60}},
             {"terminator split as CR LF CR and LF", {head + 3}},
             {"terminator split as CR and LF CR LF", {head + 1}},
             {"body split", {head + 4, head + 6}},
             {"one byte at a time",
              [] {
                  QList<qsizetype> all;
                  for (qsizetype i = 1; i < message.size(); ++i) all.append(i);
                  return all;
              }()},
         }) {
        SCOPED_TRACE(c.name);
        SipMessageDecoder decoder;
        qsizetype from = 0;
        for (qsizetype cut : c.cuts) {
            const SipDecodeResult partial = decoder.add(message.mid(from, cut - from));
            EXPECT_TRUE(partial.messages.isEmpty());
            EXPECT_FALSE(partial.failure);
            from = cut;
        }
        const SipDecodeResult last = decoder.add(message.mid(from) + options.left(5));
        ASSERT_EQ(last.messages.size(), 1);
        EXPECT_EQ(last.messages[0].body(), "hello");
        EXPECT_EQ(callIds(decoder.add(options.mid(5)).messages), QStringList({"c1"}));
    }
}

TEST(SipMessageDecoder, HeadLimitIsInclusive) {
    // A head of exactly `size` bytes: start line, one header padded to fit, no trailing CRLF.
    const auto headOf = [](qsizetype size) {
        QByteArray head = "OPTIONS sip:a SIP/2.0\r\nX-Pad: ";
        head += QByteArray(size - head.size(), 'p');
        return head;
    };
    SipMessageDecoder decoder;
    EXPECT_EQ(decoder.add(headOf(65536) + "\r\n\r\n").messages.size(), 1);
    EXPECT_EQ(failureOf(headOf(65537) + "\r\n\r\n"), u"SIP header exceeds 65536 bytes.");
    EXPECT_EQ(failureOf(QByteArray(65537, 'a')), u"SIP header exceeds 65536 bytes.");
    EXPECT_EQ(decoder.add(QByteArray(65536, 'a')).failure, std::nullopt);
    decoder.reset();

    // A head at the limit whose blank line arrives split is still within the limit.
    EXPECT_FALSE(decoder.add(headOf(65536) + "\r\n\r").failure);
    EXPECT_EQ(decoder.add("\n").messages.size(), 1);
}

TEST(SipMessageDecoder, BodyLengthComesFromContentLength) {
    SipMessageDecoder decoder;
    const SipDecodeResult compact = decoder.add(wire({"MESSAGE sip:a SIP/2.0", "l: 5"}, "hello") + options);
    ASSERT_EQ(compact.messages.size(), 2);
    EXPECT_EQ(compact.messages[0].body(), "hello");
    const SipDecodeResult repeated =
        decoder.add(wire({"MESSAGE sip:a SIP/2.0", "Content-Length: 5", "l: 0x5"}, "hello"));
    ASSERT_EQ(repeated.messages.size(), 1);
    const SipDecodeResult none = decoder.add(wire({"OPTIONS sip:a SIP/2.0"}) + options);
    ASSERT_EQ(none.messages.size(), 2);
    EXPECT_TRUE(none.messages[0].body().isEmpty());

    // The body limit is checked as soon as the head is complete, before any body byte.
    const SipDecodeResult huge = decoder.add(wire({"MESSAGE sip:a SIP/2.0", "Content-Length: 8388609"}));
    ASSERT_TRUE(huge.failure);
    EXPECT_EQ(huge.failure->message(), u"SIP body exceeds 8388608 bytes.");
    EXPECT_FALSE(decoder.add(wire({"MESSAGE sip:a SIP/2.0", "Content-Length: 8388608"})).failure);
}

TEST(SipMessageDecoder, RefusesMalformedHeadsWithExactMessages) {
    struct Case {
        QByteArray input;
        const char *error;
    };
    for (const Case &c : std::initializer_list<Case>{
             {wire({"MESSAGE sip:a SIP/2.0", "Content-Length: 5", "Content-Length: 6"}, "hello!"),
              "Conflicting Content-Length headers."},
             {wire({"MESSAGE sip:a SIP/2.0", "Content-Length: -1"}), "Invalid Content-Length value: -1"},
             {wire({"MESSAGE sip:a SIP/2.0", "Content-Length: abc"}), "Invalid Content-Length value: abc"},
             {wire({"OPTIONS sip:a SIP/2.0", " folded"}), "Folded SIP header has no preceding header."},
             {wire({"SIP/2.0 abc OK"}), "Malformed SIP status code: abc"},
             {wire({"SIP/2.0 99 Odd"}), "Malformed SIP message head."},
             {wire({"SIP/2.0"}), "Malformed SIP status line: SIP/2.0"},
             {wire({"OPTIONS sip:a"}), "Malformed SIP request line: OPTIONS sip:a"},
             {wire({" OPTIONS sip:a SIP/2.0"}), "Malformed SIP request line:  OPTIONS sip:a SIP/2.0"},
             // Trimmed, this would read as a request whose method is "SIP/", which encodes as a status line.
             {"\tSIP/ 4 SIP/2.0\r\n\r\n", "Malformed SIP request line: \tSIP/ 4 SIP/2.0"},
             {wire({"\xC2\xA0OPTIONS sip:a SIP/2.0"}),
              "Malformed SIP request line: \xC2\xA0OPTIONS sip:a SIP/2.0"},
             // A byte-order mark is white space too, before a request or a response alike.
             {wire({"\xEF\xBB\xBFOPTIONS sip:a SIP/2.0"}),
              "Malformed SIP request line: \xEF\xBB\xBFOPTIONS sip:a SIP/2.0"},
             {wire({"\xEF\xBB\xBFSIP/2.0 200 OK"}), "Malformed SIP request line: \xEF\xBB\xBFSIP/2.0 200 OK"},
             {wire({"INV/ITE sip:a SIP/2.0"}), "Malformed SIP message head."},
             {wire({"OPTIONS\t sip:a SIP/2.0"}), "Malformed SIP message head."},
             {wire({"OPT\xC2\xA0 sip:a SIP/2.0"}), "Malformed SIP message head."},
             {wire({"<OPTIONS> sip:a SIP/2.0"}), "Malformed SIP message head."},
             {wire({"OPTIONS sip:a SIP/2.1"}), "Malformed SIP message head."},
             {wire({"OPTIONS sip:a SIP/2.0", ": value"}), "Malformed SIP header: : value"},
             {wire({"OPTIONS sip:a SIP/2.0", "no colon"}), "Malformed SIP header: no colon"},
             {wire({"OPTIONS sip:a SIP/2.0", "Bad Name: value"}), "Malformed SIP message head."},
             {wire({"OPTIONS sip:a SIP/2.0", "Subject: a\rb"}), "Malformed SIP message head."},
             {wire({"OPTIONS sip:a SIP/2.0", "\xC2\xA0: value"}), "Malformed SIP message head."},
             {"\r\n\r\n" + options, "SIP start line is missing."},
             {wire({"OPTIONS sip:a SIP/2.0", "Subject: caf\xC3"}), "SIP header is not valid UTF-8."},
             {wire({"OPTIONS sip:a SIP/2.0", "Subject: \xED\xA0\x80"}), "SIP header is not valid UTF-8."},
             {wire({"OPTIONS sip:a SIP/2.0", "Subject: \xC0\xAF"}), "SIP header is not valid UTF-8."},
         }) {
        SCOPED_TRACE(c.input.left(60).toStdString());
        EXPECT_EQ(failureOf(c.input), QString::fromUtf8(c.error));
    }
}

// A refused request is answered 400 from what still reads of it; a response or an ACK never is.
TEST(SipMessageDecoder, ARefusedRequestStillGivesTheHeadersOfItsAnswer) {
    const char *via = "Via: SIP/2.0/WSS p.invalid;branch=z9hG4bKp1";
    const char *via2 = "v: SIP/2.0/WS a.invalid;branch=z9hG4bKa1";
    struct Case {
        const char *name;
        QByteArray frame;
        QStringList headers;  // "name: value"; empty: no answer
    };
    const std::vector<Case> cases = {
        {"a lower-case version",
         wire({"INVITE sip:bob@b.invalid sip/2.0", via, via2, "Max-Forwards: 70", "To: <sip:bob@b.invalid>",
               "From: <sip:eve@e.invalid>;tag=e1", "i: c9", "CSeq: 7 INVITE"}),
         {"Via: SIP/2.0/WSS p.invalid;branch=z9hG4bKp1", "Via: SIP/2.0/WS a.invalid;branch=z9hG4bKa1",
          "From: <sip:eve@e.invalid>;tag=e1", "To: <sip:bob@b.invalid>", "Call-ID: c9", "CSeq: 7 INVITE"}},
        {"a header name that is no token, unreadable lines left out",
         wire({"MESSAGE sip:bob@b.invalid SIP/2.0", via, "Bad Name: x", "From: <<broken", "Subject: caf\xC3",
               "CSeq: 2 MESSAGE"}),
         {"Via: SIP/2.0/WSS p.invalid;branch=z9hG4bKp1", "CSeq: 2 MESSAGE"}},
        {"no Via", wire({"OPTIONS sip:a sip/2.0", "Call-ID: c1", "CSeq: 1 OPTIONS"}), {}},
        {"a Via that does not read", wire({"OPTIONS sip:a sip/2.0", "Via: ;;", "CSeq: 1 OPTIONS"}), {}},
        {"no CSeq", wire({"OPTIONS sip:a sip/2.0", via, "CSeq: one OPTIONS"}), {}},
        {"an ACK", wire({"ACK sip:a sip/2.0", via, "CSeq: 1 ACK"}), {}},
        {"an ACK whose CSeq names INVITE", wire({"ACK sip:a sip/2.0", via, "CSeq: 1 INVITE"}), {}},
        {"a response", wire({"sip/2.0 200 OK", via, "CSeq: 1 INVITE"}), {}},
        {"a response behind a byte-order mark",
         wire({"\xEF\xBB\xBFSIP/2.0 200 OK", via, "CSeq: 1 INVITE"}),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SipMessageDecoder().add(c.frame).failure);
        const std::optional<QList<SipHeader>> headers = headersToAnswerRefusedRequest(c.frame);
        QStringList seen;
        for (const SipHeader &header : headers.value_or(QList<SipHeader>{}))
            seen << header.name() + ": " + header.value();
        EXPECT_EQ(seen, c.headers);
        EXPECT_EQ(headers.has_value(), !c.headers.isEmpty());
    }
}

TEST(SipMessageDecoder, FailureCarriesTheUnderlyingError) {
    SipMessageDecoder decoder;
    const SipDecodeResult version = decoder.add(wire({"OPTIONS sip:a SIP/2.1"}));
    ASSERT_TRUE(version.failure);
    EXPECT_EQ(version.failure->source(),
              u"Invalid argument (version): Only SIP/2.0 is supported.: \"SIP/2.1\"");
    const SipDecodeResult utf8 = decoder.add(wire({"OPTIONS sip:a SIP/2.0", "Subject: \xFF"}));
    ASSERT_TRUE(utf8.failure);
    EXPECT_EQ(utf8.failure->source(), u"FormatException: Invalid UTF-8 byte (at offset 32)");
    const SipDecodeResult slash = decoder.add(wire({"A/B sip:a SIP/2.0"}));
    ASSERT_TRUE(slash.failure);
    EXPECT_EQ(slash.failure->source(), u"Invalid argument (method): Value must be a SIP token.: \"A/B\"");
}

// What the decoder returns reads back as the same message once encoded, and encodes stably from then
// on; the inputs are those that the decoder's fuzzer starts from and the findings it made.
TEST(SipMessageDecoder, FuzzSeedsSurviveEncoding) {
    const QDir seeds(QDir(QStringLiteral(VEXO_TEST_FILES_DIR))
                         .filePath(QStringLiteral("fuzz/sip_message_decoder_fuzzer")));
    const QStringList names = seeds.entryList(QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    const SipMessageEncoder encoder;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        SipMessageDecoder decoder;
        const SipDecodeResult decoded = decoder.add(file.readAll());
        for (const SipMessage &message : decoded.messages) {
            const SipDecodeResult again = decoder.add(encoder.encode(message));
            ASSERT_FALSE(again.failure) << again.failure->message().toStdString();
            ASSERT_EQ(again.messages.size(), 1);
            const QByteArray stable = encoder.encode(again.messages.front());
            const SipDecodeResult third = decoder.add(stable);
            ASSERT_EQ(third.messages.size(), 1);
            EXPECT_EQ(encoder.encode(third.messages.front()), stable);
        }
    }
}

// A registrar may echo our Authorization header into a head it breaks. The failure quotes the line
// at fault, but never the credentials in it: neither in its message nor in its source.
TEST(SipMessageDecoder, FailuresNeverQuoteCredentials) {
    const QByteArray value =
        "Digest username=\"1001\", nonce=\"n1\", response=\"6629fae49393a05397450978507c4ef1\"";
    const QByteArray status = "SIP/2.0 400 Bad Request";
    struct Case {
        const char *name;
        QByteArray input;
        const char *message;
        const char *source;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"colon lost", wireOf({status, "Authorization " + value}),
              "Malformed SIP header: Authorization: <redacted>", ""},
             {"value broken by a lone LF",
              wireOf({status, "authorization: Digest username=\"1001\",\n" + value}),
              "Malformed SIP message head.",
              "Invalid argument (value): Value must not contain a line break.: <redacted>"},
             {"fold lost", wireOf({status, "Proxy-Authorization: Digest username=\"1001\",", value.mid(7)}),
              "Malformed SIP header: <redacted>", ""},
             {"fold lost, the rest holding a colon",
              wireOf({status, "Authorization: Digest username=\"1001\",",
                      "nonce=\"n1\", uri=\"sip:pbx\", response=\"6629fae49393a05397450978507c4ef1\""}),
              "Malformed SIP message head.", "Invalid argument (name): Value must be one token.: <redacted>"},
             {"fold broken by a lone CR",
              wireOf({status, "Authorization: Digest username=\"1001\",", " " + value + "\rnc=1"}),
              "Malformed SIP message head.",
              "Invalid argument (value): Value must not contain a line break.: <redacted>"},
             {"name broken", wireOf({status, "Authorization x: " + value}), "Malformed SIP message head.",
              "Invalid argument (name): Value must be one token.: <redacted>"},
             {"as the start line",
              "Authorization:Digest username=\"1001\",response=\"6629fae49393a05397450978507c4ef1\"\r\n\r\n",
              "Malformed SIP request line: Authorization: <redacted>", ""},
         }) {
        SCOPED_TRACE(c.name);
        SipMessageDecoder decoder;
        const SipDecodeResult result = decoder.add(c.input);
        ASSERT_TRUE(result.failure);
        EXPECT_EQ(result.failure->message(), QString::fromLatin1(c.message));
        EXPECT_EQ(result.failure->source(), QString::fromLatin1(c.source));
        for (const QString &text : {result.failure->toString(), result.failure->source()}) {
            EXPECT_FALSE(text.contains(u"6629fae4") || text.contains(u"username")) << text.toStdString();
        }
    }

    // Lines without credentials are quoted as they stand; an owner may name further sensitive headers.
    EXPECT_EQ(failureOf(wireOf({status, "X-Token fixed-secret"})),
              u"Malformed SIP header: X-Token fixed-secret");
    SipMessageDecoder tokenOwner(defaultSensitiveSipHeaderNames() + QStringList{QStringLiteral("X-Token")});
    const SipDecodeResult token = tokenOwner.add(wireOf({status, "X-Token fixed-secret"}));
    ASSERT_TRUE(token.failure);
    EXPECT_EQ(token.failure->message(), u"Malformed SIP header: X-Token: <redacted>");
}

TEST(SipMessageDecoder, ReadsLinesFoldingAndStartLinesAsTheyStand) {
    SipMessageDecoder decoder;
    const SipDecodeResult result = decoder.add(wire({"INVITE sip:a b SIP/2.0", "Subject: a", "  b", "\tc ",
                                                     "i :  x ", "X-Caf\xC3\xA9: \xE2\x80\x83value\xC2\xA0"}) +
                                               wire({"SIP/2.0 200"}) + wire({"SIP/2.0 180 Ringing  now "}));
    ASSERT_FALSE(result.failure);
    ASSERT_EQ(result.messages.size(), 3);
    const SipMessage &invite = result.messages[0];
    EXPECT_EQ(invite.requestLine()->requestUri(), u"sip:a b");
    ASSERT_EQ(invite.headers().size(), 3);
    EXPECT_EQ(invite.headers()[0], SipHeader(QStringLiteral("Subject"), QStringLiteral("a b c")));
    EXPECT_EQ(invite.headers()[1], SipHeader(QStringLiteral("i"), QStringLiteral("x")));
    EXPECT_EQ(invite.headers()[2], SipHeader(QStringLiteral("X-Caf\u00E9"), QStringLiteral("value")));
    EXPECT_EQ(invite.callId(), u"x");
    EXPECT_EQ(result.messages[1].statusLine()->reasonPhrase(), u"");
    EXPECT_EQ(result.messages[1].statusLine()->statusCode(), 200);
    EXPECT_EQ(result.messages[2].statusLine()->reasonPhrase(), u"Ringing  now ");
}

// One UTF-8 display name must not change how the other lines of its head are read, nor let
// through what the head would refuse without it.
TEST(SipMessageDecoder, AHeadWithUtf8ReadsEachLineAsAnAsciiHeadWould) {
    const char *cyrillicFrom =
        "From: \"\xD0\x9E\xD0\xBF\xD0\xB5\xD1\x80\xD0\xB0\xD1\x82\xD0\xBE\xD1\x80\" <sip:a@b>;tag=1";
    SipMessageDecoder decoder;
    const SipDecodeResult result =
        decoder.add(wire({"SIP/2.0 486 \xD0\x97\xD0\xB0\xD0\xBD\xD1\x8F\xD1\x82\xD0\xBE", cyrillicFrom,
                          "Subject: \xE2\x80\x83\xD0\xB4\xD0\xB0 \xC2\xA0", "  \xD0\xB8\xC2\xA0", "i :  x ",
                          "Content-Length: 2"},
                         "ok"));
    ASSERT_FALSE(result.failure) << result.failure->message().toStdString();
    ASSERT_EQ(result.messages.size(), 1);
    const SipMessage &busy = result.messages[0];
    EXPECT_EQ(busy.statusLine()->reasonPhrase(), u"\u0417\u0430\u043D\u044F\u0442\u043E");
    EXPECT_EQ(busy.from().displayName(), u"\u041E\u043F\u0435\u0440\u0430\u0442\u043E\u0440");
    EXPECT_EQ(busy.headerValue(u"Subject"), u"\u0434\u0430 \u0438");
    EXPECT_EQ(busy.callId(), u"x");
    EXPECT_EQ(busy.body(), "ok");

    for (const QByteArray &input : {
             wire({"OPTIONS sip:a SIP/2.0", cyrillicFrom, "Subject: a\rb"}),
             wire({"OPTIONS sip:a SIP/2.0", cyrillicFrom, "Subject: a", " b\nc"}),
             wire({"OPTIONS sip:a SIP/2.0", "Subject: \xD0\xB4\ra"}),
             wire({"OPTIONS sip:a SIP/2.0", cyrillicFrom, "Bad Name: value"}),
         }) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(failureOf(input), u"Malformed SIP message head.");
    }
    EXPECT_EQ(failureOf(wire({"OPTIONS sip:a SIP/2.0", cyrillicFrom, "Content-Length: 1", "l: 2"})),
              u"Conflicting Content-Length headers.");
}

TEST(SipMessageDecoder, BodiesAreBytesEvenWhenNotUtf8) {
    SipMessageDecoder decoder;
    const QByteArray body("\xFF\xC3(\r\n\r\n", 7);
    const SipDecodeResult result = decoder.add(wire({"MESSAGE sip:a SIP/2.0", "Content-Length: 7"}, body));
    ASSERT_EQ(result.messages.size(), 1);
    EXPECT_EQ(result.messages[0].body(), body);
}

TEST(SipMessageDecoder, KeepsTheMessagesBeforeAFaultAndStartsAfreshAfterIt) {
    SipMessageDecoder decoder;
    const SipDecodeResult result = decoder.add(options + message + wire({"BROKEN"}) + options);
    EXPECT_EQ(callIds(result.messages), QStringList({"c1", "c2"}));
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->message(), u"Malformed SIP request line: BROKEN");

    // Partial input buffered before a fault is gone too; the next input is a new message.
    EXPECT_TRUE(decoder.add(message.left(20)).messages.isEmpty());
    EXPECT_TRUE(decoder.add(wire({"SIP/2.0 x"})).failure);
    EXPECT_EQ(callIds(decoder.add(options).messages), QStringList({"c1"}));
    EXPECT_TRUE(decoder.add(QByteArray()).messages.isEmpty());
}

// Over WebSocket each message is decoded alone: what one leaves behind is its own fault and never
// the start of the next.
TEST(SipMessageDecoder, DecodesEachWebSocketMessageOnItsOwn) {
    const QByteArray bye = wire({"BYE sip:alice@a.invalid SIP/2.0",
                                 "Via: SIP/2.0/WS b.invalid;branch=z9hG4bK7", "Call-ID: c7", "CSeq: 2 BYE"});
    struct Case {
        const char *name;
        QByteArray frame;
        QStringList callIds;  // of the messages returned
        QString failure;      // empty: none
    };
    const std::vector<Case> cases = {
        {"one message", message, {"c2"}, ""},
        {"two messages", options + bye, {"c1", "c7"}, ""},
        {"a head without its blank line",
         "garbage without a blank line",
         {},
         "SIP message ends before its head does."},
        {"a message, then the start of another",
         options + "OPTIONS sip:x SIP/2.0\r\n",
         {"c1"},
         "SIP message ends before its head does."},
        {"a body shorter than its Content-Length",
         message.chopped(1),
         {},
         "SIP message ends before its body does."},
        {"bytes past the body", message + "!", {"c2"}, "SIP message ends before its head does."},
        {"a request whose CSeq names another method",
         wire({"garbage sip:alice@a.invalid SIP/2.0", "Via: SIP/2.0/WS b.invalid;branch=z9hG4bK7",
               "Call-ID: c8", "CSeq: 1 BYE"}),
         {},
         "SIP request method garbage differs from its CSeq method BYE."},
        {"the same after a good one",
         options + wire({"INVITE sip:alice@a.invalid SIP/2.0", "Call-ID: c8", "CSeq: 1 ACK"}) + bye,
         {"c1"},
         "SIP request method INVITE differs from its CSeq method ACK."},
        {"a method in lower case",
         wire({"bye sip:alice@a.invalid SIP/2.0", "Call-ID: c9", "CSeq: 2 BYE"}),
         {"c9"},
         ""},
        {"a CSeq that does not read, left to whoever reads it",
         wire({"BYE sip:alice@a.invalid SIP/2.0", "Call-ID: c9", "CSeq: two BYE"}),
         {"c9"},
         ""},
        {"a response, whose CSeq names its request",
         wire({"SIP/2.0 200 OK", "Call-ID: c9", "CSeq: 2 INVITE"}),
         {"c9"},
         ""},
        {"a malformed head", wire({"BROKEN"}), {}, "Malformed SIP request line: BROKEN"},
    };
    SipMessageDecoder decoder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SipDecodeResult result = decoder.decodeMessage(c.frame);
        EXPECT_EQ(callIds(result.messages), c.callIds);
        EXPECT_EQ(result.failure ? result.failure->message() : QString(), c.failure);
        // Nothing of it reaches the next message.
        const SipDecodeResult next = decoder.decodeMessage(bye);
        EXPECT_EQ(callIds(next.messages), QStringList{"c7"});
        EXPECT_FALSE(next.failure);
    }
    // Bytes a stream left buffered are not taken for the start of a WebSocket message.
    decoder.add(message.left(20));
    EXPECT_EQ(callIds(decoder.decodeMessage(options).messages), QStringList{"c1"});
    EXPECT_EQ(callIds(decoder.add(options).messages), QStringList{"c1"});
}

TEST(SipMessageDecoder, ResetDropsWhatWasBuffered) {
    SipMessageDecoder decoder;
    decoder.add(message.left(message.size() - 2));
    decoder.reset();
    EXPECT_EQ(callIds(decoder.add(options).messages), QStringList({"c1"}));
}

TEST(SipMessageEncoder, WritesStartLineHeadersAndRecomputedContentLength) {
    const SipMessageEncoder encoder;
    const SipMessage request(SipRequestLine(QStringLiteral("MESSAGE"), QStringLiteral("sip:bob@example.com")),
                             {SipHeader(QStringLiteral("l"), QStringLiteral("99")),
                              SipHeader(QStringLiteral("i"), QStringLiteral("c9")),
                              SipHeader(QStringLiteral("Content-Length"), QStringLiteral("3")),
                              SipHeader(QStringLiteral("Subject"), QStringLiteral(" caf\u00E9 \U0001F600 ")),
                              SipHeader(QStringLiteral("X-Empty"), QString())},
                             QByteArray("hello"));
    EXPECT_EQ(
        encoder.encode(request),
        QByteArray(
            "MESSAGE sip:bob@example.com SIP/2.0\r\ni: c9\r\nSubject:  caf\xC3\xA9 \xF0\x9F\x98\x80 \r\n"
            "X-Empty: \r\nContent-Length: 5\r\n\r\nhello"));
    const SipMessage status(SipStatusLine(200, QString()), {});
    EXPECT_EQ(encoder.encode(status), QByteArray("SIP/2.0 200\r\nContent-Length: 0\r\n\r\n"));
    const SipMessage lone(SipStatusLine(404, QStringLiteral("Not \xD800 Found")), {});
    EXPECT_EQ(encoder.encode(lone),
              QByteArray("SIP/2.0 404 Not \xEF\xBF\xBD Found\r\nContent-Length: 0\r\n\r\n"));
}

TEST(SipMessageEncoder, DecodingWhatWasEncodedGivesTheMessageBack) {
    const SipMessage original(
        SipRequestLine(QStringLiteral("INVITE"), QStringLiteral("sip:bob@example.com;transport=ws")),
        {SipHeader(QStringLiteral("Via"), QStringLiteral("SIP/2.0/WSS proxy;branch=z9hG4bK77")),
         SipHeader(QStringLiteral("From"),
                   QStringLiteral("\"\u0410\u043B\u0438\u0441\u0430\" <sip:alice@example.com>;tag=1")),
         SipHeader(QStringLiteral("Content-Type"), QStringLiteral("application/sdp")),
         SipHeader(QStringLiteral("Content-Length"), QStringLiteral("4"))},
        QByteArray("v=0\n"));
    SipMessageDecoder decoder;
    const SipDecodeResult result = decoder.add(SipMessageEncoder().encode(original));
    ASSERT_EQ(result.messages.size(), 1);
    EXPECT_EQ(result.messages[0], original);
}

}  // namespace
}  // namespace vexo
