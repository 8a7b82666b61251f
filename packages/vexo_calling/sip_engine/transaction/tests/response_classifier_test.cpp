#include "vexo_calling/sip_engine/transaction/response_classifier.h"

#include <gtest/gtest.h>

#include "vexo_calling/sip_engine/message/header_values.h"

namespace vexo {
namespace {

using Action = SipResponseAction;
using Context = SipResponseContext;

SipMessage response(int statusCode, const QString &reasonPhrase = QStringLiteral("Reason"),
                    QList<SipHeader> headers = {}) {
    headers.prepend(SipHeader(QStringLiteral("CSeq"), QStringLiteral("1 INVITE")));
    return SipMessage(SipStatusLine(statusCode, reasonPhrase), headers);
}

SipResponseDecision classify(const SipMessage &message, Context context = Context::initialInvite,
                             const QString &method = QStringLiteral("INVITE")) {
    return SipResponseClassifier::instance().classify(message, context, method);
}

TEST(SipResponseClassifier, ChoosesTheActionByStatusAndContext) {
    struct Case {
        int status;
        Context context;
        Action action;
    };
    const std::vector<Context> everyContext{Context::register_,
                                            Context::initialInvite,
                                            Context::incomingInvite,
                                            Context::localReinviteHold,
                                            Context::localReinviteUnhold,
                                            Context::remoteReinviteAnswer,
                                            Context::bye,
                                            Context::refer,
                                            Context::message};
    std::vector<Case> cases;
    for (const Context context : everyContext) {
        cases.push_back({100, context, Action::continueWaiting});
        cases.push_back({199, context, Action::continueWaiting});
        cases.push_back({200, context, Action::success});
        cases.push_back({299, context, Action::success});
    }
    cases.insert(cases.end(), {
                                  {401, Context::register_, Action::authenticateAndRetry},
                                  {407, Context::register_, Action::authenticateAndRetry},
                                  {403, Context::register_, Action::failRegistrationStopRuntime},
                                  {300, Context::register_, Action::failRequest},
                                  {401, Context::initialInvite, Action::authenticateAndRetry},
                                  {407, Context::incomingInvite, Action::authenticateAndRetry},
                                  {403, Context::initialInvite, Action::failRequest},
                                  {491, Context::initialInvite, Action::failRequest},
                                  {486, Context::incomingInvite, Action::failRequest},
                                  {401, Context::localReinviteHold, Action::authenticateAndRetry},
                                  {407, Context::remoteReinviteAnswer, Action::authenticateAndRetry},
                                  {481, Context::localReinviteUnhold, Action::ackAndTerminateDialog},
                                  {491, Context::remoteReinviteAnswer, Action::ackAndRetryGlare},
                                  {491, Context::localReinviteHold, Action::ackAndRetryGlare},
                                  {403, Context::localReinviteHold, Action::ackAndFailOperationKeepDialog},
                                  {500, Context::remoteReinviteAnswer, Action::ackAndFailOperationKeepDialog},
                                  {407, Context::refer, Action::authenticateAndRetry},
                                  {603, Context::refer, Action::failTransferOnly},
                                  {401, Context::message, Action::authenticateAndRetry},
                                  {404, Context::message, Action::failMessageOnly},
                                  {481, Context::bye, Action::success},
                                  {401, Context::bye, Action::failRequest},
                                  {407, Context::bye, Action::failRequest},
                                  {500, Context::bye, Action::failRequest},
                              });
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 in %2").arg(c.status).arg(wireName(c.context)).toStdString());
        const auto decision = classify(response(c.status), c.context);
        EXPECT_EQ(wireName(decision.action()), wireName(c.action));
        EXPECT_EQ(decision.statusCode(), c.status);
        EXPECT_EQ(decision.context(), c.context);
    }
}

TEST(SipResponseClassifier, RefusesARequestAndNormalizesTheMethod) {
    const SipMessage request(SipRequestLine(QStringLiteral("INVITE"), QStringLiteral("sip:b@example.org")),
                             {});
    try {
        classify(request);
        ADD_FAILURE() << "a request was classified";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.toString(),
                  "Invalid argument(s) (response): SIP response classifier expects a status response.");
    }
    EXPECT_EQ(classify(response(200), Context::initialInvite, QStringLiteral(" invite ")).method(), "INVITE");
}

TEST(SipResponseClassifier, ReportsRetryAfterReasonsAndPhraseInItsDetails) {
    const auto decision =
        classify(response(491, QStringLiteral(" Request Pending "),
                          {SipHeader(QStringLiteral("Retry-After"), QStringLiteral("3 (busy here)")),
                           SipHeader(QStringLiteral("Retry-After"), QStringLiteral("9")),
                           SipHeader(QStringLiteral("Reason"),
                                     QStringLiteral("q.850;cause=16;text=\" Normal call clearing \"")),
                           SipHeader(QStringLiteral("Reason"),
                                     QStringLiteral("SIP ;cause=200;text=\"Call completed elsewhere\""))}),
                 Context::localReinviteHold, QStringLiteral("invite"));
    EXPECT_EQ(decision.retryAfterSeconds(), 3);
    EXPECT_EQ(decision.reasonPhrase(), " Request Pending ");
    ASSERT_TRUE(decision.reasonFor(QStringLiteral("Q.850")).has_value());
    EXPECT_EQ(decision.reasonFor(QStringLiteral("q.850"))->cause(), 16);
    EXPECT_EQ(decision.reasonFor(QStringLiteral("RTP")), std::nullopt);

    const TextMap expected{
        {"sipMethod", "INVITE"},
        {"sipContext", "localReinviteHold"},
        {"sipResponseAction", "ackAndRetryGlare"},
        {"sipStatusCode", "491"},
        {"sipReasonPhrase", "Request Pending"},
        {"sipRetryAfterSeconds", "3"},
        {"sipReasonHeaders",
         "q.850;cause=16;text=\" Normal call clearing \" | SIP ;cause=200;text=\"Call completed elsewhere\""},
        {"sipReasonQ850", "q.850;cause=16;text=\" Normal call clearing \""},
        {"sipReasonQ850Cause", "16"},
        {"sipReasonQ850Text", "Normal call clearing"},
        {"sipReasonSip", "SIP ;cause=200;text=\"Call completed elsewhere\""},
        {"sipReasonSipCause", "200"},
        {"sipReasonSipText", "Call completed elsewhere"},
    };
    const TextMap details = decision.details();
    EXPECT_EQ(details, expected);
    std::vector<QString> keys, expectedKeys;
    for (const auto &[key, value] : details) keys.push_back(key);
    for (const auto &[key, value] : expected) expectedKeys.push_back(key);
    EXPECT_EQ(keys, expectedKeys);
}

TEST(SipResponseClassifier, KeepsMalformedReasonsAndUnusableRetryAfterOutOfTheFacts) {
    const auto decision =
        classify(response(500, QStringLiteral("   "),
                          {SipHeader(QStringLiteral("Reason"), QStringLiteral(";;;")),
                           SipHeader(QStringLiteral("Retry-After"), QStringLiteral("soon"))}));
    EXPECT_EQ(decision.retryAfterSeconds(), std::nullopt);
    ASSERT_EQ(decision.reasons().size(), 1);
    EXPECT_TRUE(decision.reasons()[0].isMalformed());
    const TextMap expected{
        {"sipMethod", "INVITE"},  {"sipContext", "initialInvite"}, {"sipResponseAction", "failRequest"},
        {"sipStatusCode", "500"}, {"sipReasonHeaders", ";;;"},     {"sipMalformedReasonHeader", "true"}};
    EXPECT_EQ(decision.details(), expected);
    EXPECT_EQ(
        classify(response(500, {},
                          {SipHeader(QStringLiteral("Retry-After"), QStringLiteral("99999999999999999999"))}))
            .retryAfterSeconds(),
        maxSipDeltaSeconds);
}

}  // namespace
}  // namespace vexo
