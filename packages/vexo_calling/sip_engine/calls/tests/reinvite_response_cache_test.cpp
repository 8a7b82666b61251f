#include "vexo_calling/sip_engine/calls/reinvite_response_cache.h"

#include "calls_test_support.h"
#include "platform/errors/errors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using calls_testing::outcomeText;

struct Ids {
    QString branch = QStringLiteral("z9hG4bKhold1");
    QString callId = QStringLiteral("call-1");
    QString fromTag = QStringLiteral("local");
    QString toTag = QStringLiteral("remote");
    qint64 cseq = 2;
    QString method = QStringLiteral("INVITE");
};

QList<SipHeader> headers(const Ids &ids) {
    return {
        SipHeader(QStringLiteral("Via"), QStringLiteral("SIP/2.0/WSS client.invalid;branch=") + ids.branch),
        SipHeader(QStringLiteral("From"), QStringLiteral("<sip:alice@example.org>;tag=") + ids.fromTag),
        SipHeader(QStringLiteral("To"), QStringLiteral("<sip:bob@example.org>;tag=") + ids.toTag),
        SipHeader(QStringLiteral("Call-ID"), ids.callId),
        SipHeader(QStringLiteral("CSeq"), QString::number(ids.cseq) + u' ' + ids.method)};
}

SipMessage reinvite(const Ids &ids = {}) {
    return SipMessage(
        SipRequestLine(QStringLiteral("INVITE"), QStringLiteral("sip:bob@192.0.2.1;transport=ws")),
        headers(ids));
}

SipMessage response(int status, const Ids &ids = {}) {
    return SipMessage(SipStatusLine(status, QStringLiteral("Reason")), headers(ids));
}

// The ACK a session would build for a 2xx: a request of its own, named by the 2xx's CSeq.
SipMessage ackFor(const SipMessage &ok) {
    return SipMessage(
        SipRequestLine(QStringLiteral("ACK"), QStringLiteral("sip:bob@192.0.2.1;transport=ws")),
        {SipHeader(QStringLiteral("Via"), QStringLiteral("SIP/2.0/WSS client.invalid;branch=z9hG4bKack")),
         SipHeader(QStringLiteral("Call-ID"), ok.callId()),
         SipHeader(QStringLiteral("CSeq"), QString::number(ok.cseq().sequence()) + QStringLiteral(" ACK"))});
}

class SipReinviteResponseCacheTest : public calls_testing::CallsTest {
protected:
    // A deliver function that records what reached the attempt and answers `taken`.
    SipReinviteResponseCache::Deliver recorder(bool taken = true) {
        return [this, taken](const SipMessage &message) {
            delivered_ << message.statusLine()->statusCode();
            return taken;
        };
    }
    QByteArray encodedAck(const SipMessage &ok) { return SipMessageEncoder().encode(ackFor(ok)); }

    SipReinviteResponseCache cache_{callingScheduler_, transport_};
    QList<int> delivered_;
};

TEST_F(SipReinviteResponseCacheTest, ProvisionalsReachTheAttemptOnlyWhileItWaits) {
    cache_.registerReinvite(ackFor, reinvite());
    EXPECT_TRUE(cache_.handleResponse(response(180), recorder()));
    EXPECT_FALSE(cache_.handleResponse(response(183), recorder(false)));
    cache_.markInactive(reinvite());
    EXPECT_FALSE(cache_.handleResponse(response(180), recorder()));
    EXPECT_EQ(delivered_, (QList<int>{180, 183}));
}

TEST_F(SipReinviteResponseCacheTest, AFinalFailureIsDeliveredOnceAndA408StaysUntilItExpires) {
    cache_.registerReinvite(ackFor, reinvite());
    EXPECT_FALSE(cache_.handleResponse(response(486), recorder(false)));  // not taken: still waiting
    EXPECT_TRUE(cache_.handleResponse(response(486), recorder()));
    EXPECT_FALSE(cache_.hasEntries());
    EXPECT_FALSE(cache_.handleResponse(response(486), recorder()));

    cache_.registerReinvite(ackFor, reinvite());
    scheduler_.advance(10s);
    EXPECT_TRUE(cache_.handleResponse(response(408), recorder()));
    EXPECT_FALSE(cache_.handleResponse(response(408), recorder()));
    EXPECT_TRUE(cache_.hasEntries());
    EXPECT_EQ(cache_.latestExpiry(), callingScheduler_.now().add(57s));
    scheduler_.advance(57s - 1us);
    EXPECT_TRUE(cache_.hasEntries());
    scheduler_.advance(1us);
    EXPECT_FALSE(cache_.hasEntries());
    EXPECT_EQ(cache_.latestExpiry(), std::nullopt);
    EXPECT_EQ(delivered_, (QList<int>{486, 486, 408}));
    EXPECT_TRUE(transport_.sent().empty());  // no ACK of ours for a failure: the session sends it
}

TEST_F(SipReinviteResponseCacheTest, A2xxIsDeliveredOnceAndEveryRetransmissionGetsTheSameAck) {
    cache_.registerReinvite(ackFor, reinvite());
    EXPECT_EQ(outcomeText(cache_.sendAck(response(200))),
              "Bad state: A successful re-INVITE has no retained ACK context.");
    scheduler_.advance(5s);
    EXPECT_TRUE(cache_.handleResponse(response(200), recorder()));
    EXPECT_TRUE(transport_.sent().empty());  // the attempt took it; the session asks for the ACK
    auto sent = cache_.sendAck(response(200));
    scheduler_.flushMicrotasks();
    EXPECT_TRUE(sent.hasValue());
    EXPECT_TRUE(cache_.handleResponse(response(200), recorder()));
    scheduler_.flushMicrotasks();
    EXPECT_EQ(transport_.sent(),
              (std::vector<QByteArray>{encodedAck(response(200)), encodedAck(response(200))}));
    EXPECT_EQ(delivered_, (QList<int>{200}));

    // Kept 32 s from the first 2xx, not 67 s from the registration.
    EXPECT_EQ(cache_.latestExpiry(), callingScheduler_.now().add(32s));
    scheduler_.advance(32s);
    EXPECT_FALSE(cache_.hasEntries());
    EXPECT_FALSE(cache_.handleResponse(response(200), recorder()));
}

TEST_F(SipReinviteResponseCacheTest, A2xxAfterTheAttemptGaveUpIsAcknowledgedAtOnceAndNotDelivered) {
    cache_.registerReinvite(ackFor, reinvite());
    cache_.markInactive(reinvite());
    EXPECT_TRUE(cache_.handleResponse(response(200), recorder()));
    scheduler_.flushMicrotasks();
    EXPECT_EQ(transport_.sent(), std::vector<QByteArray>{encodedAck(response(200))});
    EXPECT_TRUE(delivered_.isEmpty());

    // An attempt that no longer takes it (it timed out meanwhile) leaves the ACK to the cache too.
    Ids second;
    second.branch = QStringLiteral("z9hG4bKhold2");
    second.cseq = 3;
    transport_.takeSent();
    cache_.registerReinvite(ackFor, reinvite(second));
    EXPECT_TRUE(cache_.handleResponse(response(200, second), recorder(false)));
    scheduler_.flushMicrotasks();
    EXPECT_EQ(transport_.sent(), std::vector<QByteArray>{encodedAck(response(200, second))});
}

TEST_F(SipReinviteResponseCacheTest, AResponseOfAnotherDialogOrRequestFindsNothing) {
    cache_.registerReinvite(ackFor, reinvite());
    struct Case {
        const char *name;
        Ids ids;
    };
    const auto with = [](auto change) {
        Ids ids;
        change(ids);
        return ids;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"another To tag", with([](Ids &i) { i.toTag = QStringLiteral("other"); })},
             {"another CSeq number", with([](Ids &i) { i.cseq = 3; })},
             {"another From tag", with([](Ids &i) { i.fromTag = QStringLiteral("other"); })},
             {"another Call-ID", with([](Ids &i) { i.callId = QStringLiteral("call-2"); })},
             {"another branch", with([](Ids &i) { i.branch = QStringLiteral("z9hG4bKother"); })},
             {"another method", with([](Ids &i) { i.method = QStringLiteral("BYE"); })},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(cache_.handleResponse(response(200, c.ids), recorder()));
        EXPECT_FALSE(cache_.handleResponse(response(180, c.ids), recorder()));
    }
    EXPECT_FALSE(cache_.handleResponse(reinvite(), recorder()));  // a request is no response
    const SipMessage noVia(SipStatusLine(200, QStringLiteral("OK")),
                           {SipHeader(QStringLiteral("Call-ID"), QStringLiteral("call-1")),
                            SipHeader(QStringLiteral("CSeq"), QStringLiteral("2 INVITE"))});
    EXPECT_FALSE(cache_.handleResponse(noVia, recorder()));
    EXPECT_TRUE(delivered_.isEmpty());
    EXPECT_TRUE(transport_.sent().empty());
}

TEST_F(SipReinviteResponseCacheTest, AnAckThatCannotBeBuiltLeavesTheResponseUntaken) {
    cache_.registerReinvite(
        [](const SipMessage &) -> SipMessage { throw FormatError("No route to the peer."); }, reinvite());
    EXPECT_FALSE(cache_.handleResponse(response(200), recorder()));
    EXPECT_TRUE(delivered_.isEmpty());
}

TEST_F(SipReinviteResponseCacheTest, KeepsAtMost128EntriesAndTakesAnotherOnceOneExpired) {
    for (int i = 0; i < 128; ++i) {
        Ids ids;
        ids.branch = QStringLiteral("z9hG4bKhold%1").arg(i);
        ids.cseq = 2 + i;
        cache_.registerReinvite(ackFor, reinvite(ids));
        if (i == 0) scheduler_.advance(1s);
    }
    EXPECT_EQ(cache_.size(), 128u);
    Ids extra;
    extra.branch = QStringLiteral("z9hG4bKextra");
    try {
        cache_.registerReinvite(ackFor, reinvite(extra));
        ADD_FAILURE() << "expected StateError";
    } catch (const StateError &error) {
        EXPECT_EQ(error.toString(), "Bad state: Too many retained re-INVITE responses.");
    }
    scheduler_.advance(66s);  // the first entry, registered a second earlier, has expired
    EXPECT_EQ(cache_.size(), 127u);
    cache_.registerReinvite(ackFor, reinvite(extra));
    EXPECT_EQ(cache_.size(), 128u);
}

TEST_F(SipReinviteResponseCacheTest, AReplacedEntrysTimerLeavesTheNewOneAlone) {
    cache_.registerReinvite(ackFor, reinvite());
    scheduler_.advance(30s);
    cache_.registerReinvite(ackFor, reinvite());
    scheduler_.advance(37s);  // the first entry's 67 s are up
    EXPECT_TRUE(cache_.hasEntries());
    EXPECT_TRUE(cache_.handleResponse(response(180), recorder()));
    scheduler_.advance(30s);
    EXPECT_FALSE(cache_.hasEntries());
}

TEST_F(SipReinviteResponseCacheTest, ClearForgetsEverything) {
    cache_.registerReinvite(ackFor, reinvite());
    cache_.clear();
    EXPECT_FALSE(cache_.hasEntries());
    EXPECT_EQ(cache_.latestExpiry(), std::nullopt);
    EXPECT_FALSE(cache_.handleResponse(response(200), recorder()));
    scheduler_.advance(70s);
}

}  // namespace
}  // namespace vexo
