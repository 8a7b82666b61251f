#include "vexo_calling_integration/controller/vexo_calling_integration_event.h"

#include <gtest/gtest.h>

#include "calling_fixtures.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/controller/vexo_calling_controller_events.h"

namespace vexo {
namespace {

TEST(VexoCallingIntegrationEventTest, AStatusCommandKeepsItsSenderForTheCheckAgainstItsManager) {
    const IncomingCallingMessage received({.id = QStringLiteral("m1"),
                                           .sender = CallingMessageAddress(QStringLiteral("sip:boss@pbx")),
                                           .body = QStringLiteral("{}"),
                                           .contentType = QStringLiteral("application/json"),
                                           .receivedAt = testing::at(10, 0, 0)});
    const VexoCallingIntegrationEvent event =
        VexoOperatorStatusCommandEvent{.occurredAt = testing::at(10, 0, 1),
                                       .message = {.managerId = QStringLiteral("boss")},
                                       .received = received};
    EXPECT_EQ(occurredAtOf(event), testing::at(10, 0, 1));
    const auto &command = std::get<VexoOperatorStatusCommandEvent>(event);
    EXPECT_EQ(command.received.sender(), received.sender());
    EXPECT_EQ(occurredAtOf(VexoTalkMessageEvent{.occurredAt = testing::at(10, 0, 2)}), testing::at(10, 0, 2));
}

TEST(VexoCallingIntegrationEventTest, IssuesNameTheirSource) {
    const VexoCallingIssue issue{
        .occurredAt = testing::at(10, 0, 0),
        .source = VexoCallingIssueSource::signaling,
        .failure = CallingFailure("sip.lost", CallingFailureKind::transport, "Lost")};
    EXPECT_EQ(wireName(issue.source), "signaling");
    EXPECT_EQ(issue.callId, std::nullopt);
}

}  // namespace
}  // namespace vexo
