#include "vexo_calling/contracts/signaling_headers.h"

#include <gtest/gtest.h>

#include "testing/support/thrown_errors.h"
#include "vexo_calling/contracts/call_signaling_metadata.h"
#include "vexo_calling/contracts/outgoing_call_options.h"
#include "vexo_calling/contracts/signaling_dialog_id.h"

namespace vexo {
namespace {

using testing::expectArgumentError;
using Entries = std::vector<SignalingHeaders::Entry>;

TEST(SignalingHeaders, NamesDifferingInCaseAndBlanksMergeAtTheFirstPlaceWithTheLaterValues) {
    const SignalingHeaders headers({{"X-Queue", {"1"}}, {"x-agent", {"a"}}, {" x-QUEUE ", {"2", "3"}}});
    ASSERT_EQ(headers.values().size(), 2u);
    EXPECT_EQ(headers.values()[0], (SignalingHeaders::Entry{"x-queue", {"2", "3"}}));
    EXPECT_EQ(headers.values()[1], (SignalingHeaders::Entry{"x-agent", {"a"}}));
}

TEST(SignalingHeaders, TrimsValuesAndRefusesALineBreakInside) {
    const SignalingHeaders headers({{"X-Note", {"  hello \r\n", "\tworld"}}});
    EXPECT_EQ(headers.valuesOf("x-note"), (QStringList{"hello", "world"}));
    for (const char *value : {"a\nb", "a\r\nb", "a\rb"}) {
        SCOPED_TRACE(value);
        expectArgumentError(
            [&] {
                SignalingHeaders({{"X-Note", {"ok", QString::fromUtf8(value)}}});
            },
            "values", "Header values must not contain line breaks.");
    }
}

TEST(SignalingHeaders, AcceptsOnlyTokenNames) {
    struct Case {
        const char *name;
        bool accepted;
    };
    for (const Case &c : std::initializer_list<Case>{{"X-Queue", true},
                                                     {"  via ", true},
                                                     {"!#$%&'*+-.^_`|~09az", true},
                                                     {"x queue", false},
                                                     {"x:queue", false},
                                                     {"очередь", false},
                                                     {"x-é", false},
                                                     {"", false},
                                                     {"   ", false},
                                                     {"x\"q", false},
                                                     {"x(q)", false}}) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(SignalingHeaders::acceptsEntry(name, {}), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(SignalingHeaders({{name, {}}}).values()[0].first, name.trimmed().toLower());
        } else {
            expectArgumentError(
                [&] {
                    SignalingHeaders({{name, {"v"}}});
                },
                "values", "Header name is not a valid signaling token.");
        }
    }
    EXPECT_FALSE(SignalingHeaders::acceptsEntry("x-ok", {"a\nb"}));
    // Letters whose lower case is ASCII are still not ASCII.
    EXPECT_FALSE(SignalingHeaders::acceptsEntry(QString::fromUtf8("X-\u0130D"), {}));
    EXPECT_FALSE(SignalingHeaders::acceptsEntry(QString::fromUtf8("X-\u212A"), {}));
}

TEST(SignalingHeaders, LooksUpByTrimmedLowerCaseName) {
    const SignalingHeaders headers({{"X-Empty", {}}, {"X-Queue", {"7", "8"}}});
    EXPECT_EQ(headers.valueOf(" X-QUEUE "), "7");
    EXPECT_EQ(headers.valueOf("x-empty"), std::nullopt);
    EXPECT_EQ(headers.valueOf("x-missing"), std::nullopt);
    EXPECT_EQ(headers.valuesOf("x-missing"), QStringList());
    EXPECT_FALSE(headers.isEmpty());
    EXPECT_TRUE(SignalingHeaders().isEmpty());
}

TEST(SignalingHeaders, EqualityIgnoresNameOrderButNotValueOrder) {
    const SignalingHeaders a({{"a", {"1", "2"}}, {"b", {"3"}}});
    const SignalingHeaders b({{"B", {"3"}}, {"A", {"1", "2"}}});
    const SignalingHeaders swapped({{"a", {"2", "1"}}, {"b", {"3"}}});
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, swapped);
    EXPECT_NE(a, SignalingHeaders({{"a", {"1", "2"}}}));
    EXPECT_NE(SignalingHeaders({{"a", {}}}), SignalingHeaders());
}

TEST(SignalingHeaders, EnsureApplicationOwnedNamesTheFirstTransportOwnedHeader) {
    SignalingHeaders::ensureApplicationOwned(
        SignalingHeaders({{"i", {"compact call-id"}}, {"x-queue", {"7"}}}));
    try {
        SignalingHeaders::ensureApplicationOwned(
            SignalingHeaders({{"X-Queue", {"7"}}, {"CALL-ID", {"x"}}, {"Via", {"y"}}}));
        ADD_FAILURE() << "expected a refusal";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), "headers");
        EXPECT_EQ(error.message(), "Transport-owned headers cannot be supplied by an application.");
        EXPECT_EQ(error.value(), ArgumentError::quoted("call-id"));
    }
}

TEST(SignalingHeaders, TheTransportOwnsExactlyTwentyTwoNames) {
    const QStringList owned = {"allow",
                               "allow-events",
                               "authorization",
                               "call-id",
                               "contact",
                               "content-length",
                               "content-type",
                               "cseq",
                               "event",
                               "expires",
                               "from",
                               "max-forwards",
                               "proxy-authorization",
                               "record-route",
                               "refer-to",
                               "referred-by",
                               "route",
                               "subscription-state",
                               "supported",
                               "to",
                               "user-agent",
                               "via"};
    for (const QString &name : owned) EXPECT_TRUE(isTransportOwnedHeaderName(name)) << name.toStdString();
    for (const char *name : {"i", "m", "v", "x-queue", "accept", "reason", "replaces"}) {
        EXPECT_FALSE(isTransportOwnedHeaderName(QString::fromUtf8(name))) << name;
    }
}

TEST(OutgoingCallOptions, RefusesTransportOwnedHeadersInAnyCase) {
    for (const char *name : {"Via", "VIA", "via"}) {
        SCOPED_TRACE(name);
        expectArgumentError(
            [&] {
                OutgoingCallOptions(SignalingHeaders({{QString::fromUtf8(name), {"x"}}}));
            },
            "headers", "Transport-owned headers cannot be supplied by an application.");
    }
    const OutgoingCallOptions options(SignalingHeaders({{"X-Queue", {"7"}}}));
    EXPECT_EQ(options.headers().valueOf("x-queue"), "7");
    EXPECT_FALSE(options.deferOutboundAudioRecoveryUntilApplicationReady());
    EXPECT_TRUE(OutgoingCallOptions().headers().isEmpty());
}

TEST(SignalingDialogId, BlankTagsAreAbsentAndShowAsHyphens) {
    const SignalingDialogId dialog(" abc ", QStringLiteral("  "), QStringLiteral(""));
    EXPECT_EQ(dialog.callId(), "abc");
    EXPECT_EQ(dialog.localTag(), std::nullopt);
    EXPECT_EQ(dialog.remoteTag(), std::nullopt);
    EXPECT_EQ(dialog.toString(), "abc;local-tag=-;remote-tag=-");
    EXPECT_EQ(SignalingDialogId("abc", QStringLiteral(" l1 "), QStringLiteral("r1")).toString(),
              "abc;local-tag=l1;remote-tag=r1");
    EXPECT_EQ(dialog, SignalingDialogId("abc"));
    EXPECT_NE(SignalingDialogId("abc", QStringLiteral("l")),
              SignalingDialogId("abc", std::nullopt, QStringLiteral("l")));
    expectArgumentError([] { SignalingDialogId(" "); }, "callId", "Signaling Call-ID must not be empty.");
}

TEST(CallSignalingMetadata, EqualWhenDialogsAndHeadersAreEqual) {
    const SignalingHeaders headers({{"x-queue", {"7"}}});
    EXPECT_EQ(CallSignalingMetadata(std::nullopt, headers), CallSignalingMetadata(std::nullopt, headers));
    EXPECT_EQ(CallSignalingMetadata(SignalingDialogId("a", QStringLiteral("l")), headers),
              CallSignalingMetadata(SignalingDialogId("a", QStringLiteral("l")),
                                    SignalingHeaders({{"X-Queue", {"7"}}})));
    EXPECT_NE(CallSignalingMetadata(SignalingDialogId("a"), headers),
              CallSignalingMetadata(std::nullopt, headers));
    EXPECT_NE(CallSignalingMetadata(std::nullopt, headers),
              CallSignalingMetadata(std::nullopt, SignalingHeaders()));
}

}  // namespace
}  // namespace vexo
