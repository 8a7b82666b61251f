#include <gtest/gtest.h>

#include "testing/support/thrown_errors.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/calling_message_request.h"
#include "vexo_calling/contracts/calling_session_limits.h"
#include "vexo_calling/contracts/incoming_calling_message.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::expectArgumentError;

const DateTime t0 = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000, true);

TEST(CallingMessageAddress, BlankDisplayNameLeavesTheBareValue) {
    const CallingMessageAddress address(" sip:200@pbx ", QStringLiteral("   "));
    EXPECT_EQ(address.value(), "sip:200@pbx");
    EXPECT_EQ(address.displayName(), std::nullopt);
    EXPECT_EQ(address.toString(), "sip:200@pbx");
    EXPECT_EQ(address.toNameAddr("sip:200@pbx.example"), "<sip:200@pbx.example>");
    EXPECT_EQ(address, CallingMessageAddress("sip:200@pbx"));
    EXPECT_EQ(CallingMessageAddress("sip:200@pbx", QStringLiteral(" Desk ")).toString(),
              "Desk <sip:200@pbx>");
    expectArgumentError([] { CallingMessageAddress(" "); }, "value", "Message address must not be empty.");
}

TEST(CallingMessageAddress, NameAddrEscapesBackslashesBeforeQuotes) {
    struct Case {
        const char *displayName;
        const char *nameAddr;
    };
    for (const Case &c : std::initializer_list<Case>{{"Desk", R"("Desk" <sip:u@h>)"},
                                                     {R"(A "B")", R"("A \"B\"" <sip:u@h>)"},
                                                     {R"(A\B)", R"("A\\B" <sip:u@h>)"},
                                                     {R"(\")", R"("\\\"" <sip:u@h>)"},
                                                     {"Оператор", R"("Оператор" <sip:u@h>)"}}) {
        SCOPED_TRACE(c.displayName);
        EXPECT_EQ(CallingMessageAddress("sip:u@h", QString::fromUtf8(c.displayName)).toNameAddr("sip:u@h"),
                  QString::fromUtf8(c.nameAddr));
    }
}

TEST(CallingMessageRequest, ChecksContentTypeBeforeHeaders) {
    const CallingMessageAddress to("sip:200@pbx");
    const CallingMessageRequest request(to, "", " application/json ");
    EXPECT_EQ(request.body(), "");
    EXPECT_EQ(request.contentType(), "application/json");
    EXPECT_TRUE(request.headers().isEmpty());

    expectArgumentError(
        [&] {
            CallingMessageRequest(to, "x", "  ", SignalingHeaders({{"Via", {"v"}}}));
        },
        "contentType", "Message content type must not be empty.");
    for (const char *name : {"Content-Type", "content-type", "CONTENT-TYPE"}) {
        SCOPED_TRACE(name);
        expectArgumentError(
            [&] {
                CallingMessageRequest(to, "x", "text/plain",
                                      SignalingHeaders({{QString::fromUtf8(name), {"v"}}}));
            },
            "headers", "Transport-owned headers cannot be supplied by an application.");
    }
}

IncomingCallingMessage::Fields incomingFields() {
    return {.id = " abc ",
            .sender = CallingMessageAddress("sip:100@pbx"),
            .body = " {} ",
            .contentType = " application/json ",
            .receivedAt = t0};
}

TEST(IncomingCallingMessage, ChecksIdentifierBeforeContentType) {
    const IncomingCallingMessage message(incomingFields());
    EXPECT_EQ(message.id(), "abc");
    EXPECT_EQ(message.body(), " {} ");
    EXPECT_EQ(message.contentType(), "application/json");
    EXPECT_EQ(message.relatedDialog(), std::nullopt);

    IncomingCallingMessage::Fields both = incomingFields();
    both.id = " ";
    both.contentType = " ";
    expectArgumentError([&] { IncomingCallingMessage{both}; }, "id", "Message ID must not be empty.");
    IncomingCallingMessage::Fields noType = incomingFields();
    noType.contentType = "";
    expectArgumentError([&] { IncomingCallingMessage{noType}; }, "contentType",
                        "Message content type must not be empty.");
}

TEST(CallingRuntimePing, DerivesItsThreeDurations) {
    const CallingRuntimePing ping{.sequence = 7,
                                  .sentAt = t0,
                                  .receivedAt = t0.add(3ms),
                                  .respondedAt = t0.add(4ms),
                                  .completedAt = t0.add(10ms)};
    EXPECT_EQ(ping.dispatchDelay(), 3ms);
    EXPECT_EQ(ping.workerProcessing(), 1ms);
    EXPECT_EQ(ping.roundTrip(), 10ms);
}

TEST(CallingDiagnostic, EnumerationsKeepTheirOrderAndNames) {
    EXPECT_EQ(enumText(CallingRuntimeState::starting), "CallingRuntimeState.starting");
    EXPECT_LT(CallingDiagnosticSeverity::trace, CallingDiagnosticSeverity::error);
    EXPECT_EQ(wireName(CallingDiagnosticCategory::registration), "registration");
    EXPECT_EQ(parseEnum<CallingSipAuthorizationDiagnosticMode>("maskedDynamicRegisterBearerTokenEdges"),
              CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges);
    const CallingDiagnostic fromWorker{.occurredAt = t0, .message = "OUTGOING REGISTER"};
    EXPECT_EQ(fromWorker.runtimeState, std::nullopt);
    EXPECT_EQ(fromWorker.ping, std::nullopt);
}

TEST(CallingSessionLimits, TheClientValueIsEightWithEveryFlagSet) {
    const CallingSessionLimits limits{.maxSimultaneousCalls = 8};
    EXPECT_EQ(limits, (CallingSessionLimits{8, true, true, true}));
    EXPECT_EQ(CallingSessionLimits{}.maxSimultaneousCalls, std::nullopt);
}

}  // namespace
}  // namespace vexo
