// The outbound campaign models: settings rules, equality and hash; the add and remove requests'
// check orders; the snapshots' sorting and duplicate rules; the failures the pages raise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_campaigns.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_failures.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_settings.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Fields = SupervisorOutboundSettingsFields;
using Add = SupervisorOutboundCustomerAdd;
using Policy = SupervisorOutboundCustomerConflictPolicy;

template <class F>
QString argumentErrorOf(F make) {
    try {
        make();
    } catch (const ArgumentError &error) {
        return error.toString();
    }
    return QStringLiteral("<nothing thrown>");
}

QString expected(const char *message, std::optional<QString> name = {}, std::optional<QString> value = {}) {
    return ArgumentError(QString::fromUtf8(message), std::move(name), std::move(value)).toString();
}

Fields validSettings() {
    return Fields{.title = "Опрос", .queueId = "q1", .maxConcurrent = 5, .concurrentCoefficient = 1.5};
}

TEST(SupervisorOutboundSettings, EachRuleRefusesItsEdgeAndAcceptsItsBound) {
    struct Case {
        const char *name;
        void (*change)(Fields &);
        const char *error;  // nullptr: accepted
        const char *field;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"blank title", [](Fields &f) { f.title = " "; }, "Must not be empty.", "title"},
             {"blank queue", [](Fields &f) { f.queueId = "\t"; }, "Must not be empty.", "queueId"},
             {"negative attempts", [](Fields &f) { f.maxAttempts = -1; }, "Must be >= 0.", "maxAttempts"},
             {"no attempts", [](Fields &f) { f.maxAttempts = 0; }, nullptr, ""},
             {"delay 59.999999 s", [](Fields &f) { f.retryDelay = 59'999'999us; },
              "Must be at least 60 seconds.", "retryDelay"},
             {"delay 60 s", [](Fields &f) { f.retryDelay = 60s; }, nullptr, ""},
             {"0 lines", [](Fields &f) { f.maxConcurrent = 0; }, "Must be between 1 and 20.",
              "maxConcurrent"},
             {"1 line", [](Fields &f) { f.maxConcurrent = 1; }, nullptr, ""},
             {"20 lines", [](Fields &f) { f.maxConcurrent = 20; }, nullptr, ""},
             {"21 lines", [](Fields &f) { f.maxConcurrent = 21; }, "Must be between 1 and 20.",
              "maxConcurrent"},
             {"coefficient 0", [](Fields &f) { f.concurrentCoefficient = 0; }, "Must be finite and > 0.",
              "concurrentCoefficient"},
             {"coefficient -1", [](Fields &f) { f.concurrentCoefficient = -1; }, "Must be finite and > 0.",
              "concurrentCoefficient"},
             {"coefficient infinite",
              [](Fields &f) { f.concurrentCoefficient = std::numeric_limits<double>::infinity(); },
              "Must be finite and > 0.", "concurrentCoefficient"},
             {"coefficient NaN",
              [](Fields &f) { f.concurrentCoefficient = std::numeric_limits<double>::quiet_NaN(); },
              "Must be finite and > 0.", "concurrentCoefficient"},
             {"negative talk", [](Fields &f) { f.minimumTalkDuration = -1us; }, "Must not be negative.",
              "minimumTalkDuration"},
             {"zero talk", [](Fields &f) { f.minimumTalkDuration = 0us; }, nullptr, ""},
         }) {
        SCOPED_TRACE(c.name);
        Fields fields = validSettings();
        c.change(fields);
        if (c.error == nullptr) {
            EXPECT_NO_THROW(SupervisorOutboundSettings{fields});
        } else {
            EXPECT_EQ(argumentErrorOf([&] { SupervisorOutboundSettings{fields}; }),
                      expected(c.error, QString::fromUtf8(c.field)));
        }
    }
}

TEST(SupervisorOutboundSettings, TheFirstBrokenRuleInCheckOrderIsReported) {
    Fields fields = validSettings();
    fields.maxConcurrent = 0;
    fields.retryDelay = 1s;
    EXPECT_EQ(argumentErrorOf([&] { SupervisorOutboundSettings{fields}; }),
              expected("Must be at least 60 seconds.", QStringLiteral("retryDelay")));
    fields.queueId = "";
    EXPECT_EQ(argumentErrorOf([&] { SupervisorOutboundSettings{fields}; }),
              expected("Must not be empty.", QStringLiteral("queueId")));
    fields.minimumTalkDuration = -1s;
    fields.concurrentCoefficient = 0;
    fields.queueId = "q";
    fields.retryDelay.reset();
    fields.maxConcurrent = 3;
    EXPECT_EQ(argumentErrorOf([&] { SupervisorOutboundSettings{fields}; }),
              expected("Must be finite and > 0.", QStringLiteral("concurrentCoefficient")));
}

TEST(SupervisorOutboundSettings, SettingsThatDifferOnlyInMetaOrderAreEqualAndHashAlike) {
    Fields first = validSettings();
    first.title = "  Опрос ";
    first.meta.insert("b", "2");
    first.meta.insert("a", "1");
    Fields second = validSettings();
    second.meta.insert("a", "1");
    second.meta.insert("b", "2");
    const SupervisorOutboundSettings left(first), right(second);
    EXPECT_EQ(left.title(), "Опрос");
    EXPECT_EQ(left, right);
    EXPECT_EQ(qHash(left), qHash(right));

    Fields other = second;
    other.meta.insert("a", "3");
    EXPECT_NE(left, SupervisorOutboundSettings(other));
    other = second;
    other.retryDelay = 60s;
    EXPECT_NE(left, SupervisorOutboundSettings(other));
    other = second;
    other.description = " ";  // not trimmed
    EXPECT_NE(left, SupervisorOutboundSettings(other));
}

TEST(SupervisorOutboundAddCustomersRequest, RefusesTwoCustomersWithTheSameIdAsWrittenBeforeTheCampaignId) {
    const SupervisorOutboundAddCustomersRequest built(
        " c1 ", {Add({.customerId = "C1", .phone = "1"}), Add({.customerId = " c1", .phone = "2"})},
        Policy::ignore);
    EXPECT_EQ(built.outboundId(), "c1");
    EXPECT_EQ(built.customers().size(), 2);
    EXPECT_EQ(built.customers()[1].customerId(), "c1");

    EXPECT_EQ(argumentErrorOf([] {
                  SupervisorOutboundAddCustomersRequest(
                      " ",
                      {Add({.customerId = "c1", .phone = "1"}), Add({.customerId = "c1 ", .phone = "2"})},
                      Policy::replace);
              }),
              expected("Duplicate customer id.", QStringLiteral("customers"), "c1"));
    EXPECT_EQ(argumentErrorOf([] { SupervisorOutboundAddCustomersRequest(" ", {}, Policy::clear); }),
              expected("Must not be empty.", QStringLiteral("outboundId")));
    EXPECT_NO_THROW(SupervisorOutboundAddCustomersRequest("c1", {}, Policy::clear));
}

TEST(SupervisorOutboundCustomerAdd, TrimsIdsAndPhonesButNotNameOrComment) {
    const Add add({.customerId = " k1 ",
                   .phone = " 100 ",
                   .name = " Анна ",
                   .comment = " x ",
                   .createdAt = DateTime::utc(2024, 1, 2).toLocal(),
                   .otherPhones = {" 200", "300 "}});
    EXPECT_EQ(add.customerId(), "k1");
    EXPECT_EQ(add.phone(), "100");
    EXPECT_EQ(add.name(), " Анна ");
    EXPECT_EQ(add.comment(), " x ");
    EXPECT_EQ(add.createdAt(), DateTime::utc(2024, 1, 2));
    EXPECT_EQ(add.otherPhones(), (QStringList{"200", "300"}));
    EXPECT_EQ(argumentErrorOf([] { Add({.customerId = "k", .phone = " "}); }),
              expected("Must not be empty.", QStringLiteral("phone")));
    EXPECT_EQ(argumentErrorOf([] { Add({.customerId = "", .phone = ""}); }),
              expected("Must not be empty.", QStringLiteral("customerId")));
    EXPECT_EQ(argumentErrorOf([] {
                  Add({.customerId = "k", .phone = "1", .otherPhones = {"2", " 2 "}});
              }),
              expected("Duplicate phone.", QStringLiteral("otherPhones"), "2"));
    EXPECT_EQ(argumentErrorOf([] {
                  Add({.customerId = "k", .phone = "1", .otherPhones = {"2", "  "}});
              }),
              expected("Must not be empty.", QStringLiteral("otherPhones"), "  "));
}

TEST(SupervisorOutboundRemoveCustomersRequest, WalksTheIdsThenTheListThenTheCampaignId) {
    struct Case {
        const char *name;
        const char *outboundId;
        QStringList ids;
        QString error;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"blanks around a repeat",
              "c1",
              {" a", "a"},
              expected("Duplicate customer id.", QStringLiteral("customerIds"), "a")},
             {"a blank id, given as written",
              " ",
              {"a", " \t"},
              expected("Must not be empty.", QStringLiteral("customerIds"), " \t")},
             {"empty list before the campaign id",
              " ",
              {},
              expected("Must not be empty.", QStringLiteral("customerIds"))},
             {"the campaign id last",
              " ",
              {"a"},
              expected("Must not be empty.", QStringLiteral("outboundId"))},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(argumentErrorOf([&] { SupervisorOutboundRemoveCustomersRequest(c.outboundId, c.ids); }),
                  c.error);
    }
    const SupervisorOutboundRemoveCustomersRequest built(" c1", {" b ", "A", "a"});
    EXPECT_EQ(built.outboundId(), "c1");
    EXPECT_EQ(built.customerIds(), (QStringList{"b", "A", "a"}));
}

TEST(SupervisorOutboundCustomerConflictPolicy, EachPolicyHasItsOwnNonZeroWireNumber) {
    EXPECT_EQ(supervisorOutboundConflictPolicyWire(Policy::replace), 1);
    EXPECT_EQ(supervisorOutboundConflictPolicyWire(Policy::ignore), 2);
    EXPECT_EQ(supervisorOutboundConflictPolicyWire(Policy::clear), 3);
    EXPECT_EQ(clientEnumText(Policy::clear), "SupervisorOutboundCustomerConflictPolicy.clear");
}

TEST(SupervisorOutboundCustomerStatus, WireNumbersOutsideTheTableAreUnspecified) {
    EXPECT_EQ(supervisorOutboundCustomerStatusFromWire(1), SupervisorOutboundCustomerStatus::waiting);
    EXPECT_EQ(supervisorOutboundCustomerStatusFromWire(2), SupervisorOutboundCustomerStatus::failed);
    EXPECT_EQ(supervisorOutboundCustomerStatusFromWire(3), SupervisorOutboundCustomerStatus::canceled);
    EXPECT_EQ(supervisorOutboundCustomerStatusFromWire(4), SupervisorOutboundCustomerStatus::completed);
    EXPECT_EQ(supervisorOutboundCustomerStatusFromWire(9), SupervisorOutboundCustomerStatus::unspecified);
    EXPECT_EQ(clientEnumText(SupervisorOutboundCustomerStatus::canceled),
              "SupervisorOutboundCustomerStatus.canceled");
}

SupervisorOutboundCampaignSummary summary(const char *id) {
    return SupervisorOutboundCampaignSummary({.outboundId = id, .queueId = "q"});
}

TEST(SupervisorOutboundCampaignsSnapshot, SortsByLowerCasedIdAndRefusesCaseTwins) {
    const SupervisorOutboundCampaignsSnapshot snapshot({summary("b"), summary(" C "), summary("A")},
                                                       DateTime::utc(2024).toLocal());
    QStringList ids;
    for (const auto &campaign : snapshot.campaigns()) ids.append(campaign.outboundId());
    EXPECT_EQ(ids, (QStringList{"A", "b", "C"}));
    EXPECT_EQ(snapshot.campaignsById().keys().size(), 3);
    ASSERT_TRUE(snapshot.campaignsById().contains("c"));
    EXPECT_EQ(snapshot.campaignsById().constFind("c")->outboundId(), "C");
    EXPECT_TRUE(snapshot.fetchedAt().isUtc());
    EXPECT_EQ(argumentErrorOf([] {
                  SupervisorOutboundCampaignsSnapshot({summary("x"), summary("X")}, {});
              }),
              expected("Duplicate outbound campaign id.", QStringLiteral("campaigns")));
    EXPECT_EQ(argumentErrorOf([] { SupervisorOutboundCampaignSummary({.outboundId = "c", .queueId = " "}); }),
              expected("Must not be empty.", QStringLiteral("queueId")));
}

TEST(SupervisorOutboundAgentsSnapshot, SortsAgentsByLowerCasedUserIdAndNeedsAGroupNumber) {
    const SupervisorOutboundAgentsSnapshot snapshot(
        " c1 ", " q1 ", {SupervisorCampaignAgent({.userId = "b"}), SupervisorCampaignAgent({.userId = "A"})},
        true, {});
    EXPECT_EQ(snapshot.outboundId(), "c1");
    EXPECT_EQ(snapshot.queueId(), "q1");
    EXPECT_EQ(snapshot.agents()[0].userId(), "A");
    EXPECT_TRUE(snapshot.active());
    EXPECT_EQ(argumentErrorOf([] { SupervisorOutboundAgentsSnapshot("c1", " ", {}, false, {}); }),
              expected("Must not be empty.", QStringLiteral("queueId")));
    EXPECT_EQ(argumentErrorOf([] {
                  SupervisorOutboundAgentsSnapshot(
                      "c1", "q1",
                      {SupervisorCampaignAgent({.userId = "u"}), SupervisorCampaignAgent({.userId = "U"})},
                      false, {});
              }),
              expected("Duplicate user id.", QStringLiteral("agents")));
}

TEST(SupervisorOutboundCustomersSnapshot, KeepsTheGivenOrderAndRefusesOnlyExactRepeats) {
    const auto customer = [](const char *id) { return SupervisorOutboundCustomer({.customerId = id}); };
    const SupervisorOutboundCustomersSnapshot snapshot("c1", {customer("z"), customer("C1"), customer("c1")},
                                                       {});
    QStringList ids;
    for (const auto &c : snapshot.customers()) ids.append(c.customerId());
    EXPECT_EQ(ids, (QStringList{"z", "C1", "c1"}));
    EXPECT_EQ(argumentErrorOf([&] {
                  SupervisorOutboundCustomersSnapshot("c1", {customer(" c1"), customer("c1")}, {});
              }),
              expected("Duplicate customer id.", QStringLiteral("customers")));
}

TEST(SupervisorOutboundFailures, CarryTheirCodesSourcesAndDetails) {
    const VexoClientFailure mismatch =
        outboundCampaignIdentityMismatchFailure("c2", "c1", "outbound.list_agents");
    EXPECT_EQ(mismatch.toString(),
              "VexoClientFailure(supervisor_outbound_campaigns, outbound.list_agents, "
              "outbound_campaign_identity_mismatch): Сервер вернул данные другой исходящей кампании.");
    EXPECT_EQ(mismatch.retryability(), VexoClientFailureRetryability::never);
    EXPECT_EQ(mismatch.details().find("expected_outbound_id")->asString(), "c1");
    EXPECT_EQ(mismatch.details().find("actual_outbound_id")->asString(), "c2");
    EXPECT_EQ(outboundSettingsMissingFailure().toString(),
              "VexoClientFailure(supervisor.outbound_campaigns, supervisor.outbound_campaigns.get_settings, "
              "missing_settings): Сервер не вернул настройки исходящей кампании.");
}

}  // namespace
}  // namespace vexo
