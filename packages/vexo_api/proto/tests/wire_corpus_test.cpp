// A corpus written by node's @bufbuild/protobuf from a map-typed copy of our messages (the shape
// the real server declares), read here as the client reads it; then written back by us and read
// by node to the same JSON.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "vexo/report/v1beta2/log_calls2_request.pb.h"
#include "vexo/report/v1beta2/log_statuses_response.pb.h"
#include "vexo/v1alpha6/directory_service.pb.h"
#include "vexo/v1alpha6/group_service.pb.h"
#include "vexo/v1alpha6/operator_service.pb.h"
#include "vexo/v1alpha6/outbound_service.pb.h"
#include "vexo_api/proto/wire_codec.h"
#include "vexo_api/proto/wire_entries.h"
#include "vexo_api/proto/wire_enum.h"
#include "vexo_api/proto/wire_time.h"

namespace vexo::api {
namespace {

namespace v = v1alpha6;
namespace r = report::v1beta2;

QString runCorpus(const QString &mode, const QString &directory) {
    QProcess node;
    node.setWorkingDirectory(QStringLiteral(VEXO_CONNECT_SERVER_SCRIPTS));
    node.start(QStandardPaths::findExecutable(QStringLiteral("node")),
               {"corpus.mjs", mode, "--gen-map", QStringLiteral(VEXO_CONNECT_SERVER_GENERATED "/gen-map"),
                directory});
    EXPECT_TRUE(node.waitForFinished(30000));
    EXPECT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    return QString::fromUtf8(node.readAllStandardOutput()).trimmed();
}

class WireCorpus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory_ = new QTemporaryDir;
        runCorpus(QStringLiteral("write"), directory_->path());
    }
    static void TearDownTestSuite() {
        delete directory_;
        directory_ = nullptr;
    }

    template <typename Message>
    static Message read(const char *name) {
        QFile file(QDir(directory_->path()).filePath(QString::fromUtf8(name) + ".bin"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        Message message;
        decodeMessage(message, file.readAll().toStdString());
        return message;
    }
    static void writeBack(const char *name, const google::protobuf::Message &message) {
        QFile file(QDir(directory_->path()).filePath(QString::fromUtf8(name) + ".back.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(encodeRequest(message)));
    }

    static inline QTemporaryDir *directory_ = nullptr;
};

template <typename Value>
std::vector<std::string> keys(const OrderedEntries<Value> &entries) {
    std::vector<std::string> out;
    for (const auto &entry : entries) out.push_back(entry.first);
    return out;
}

qint64 micros(const google::protobuf::Timestamp &t) {
    return timestampToDateTime(t).microsecondsSinceEpoch();
}
qint64 micros(const google::protobuf::Duration &d) {
    return protoDurationToDuration(d).count();
}

// The entry list as the ordered reader leaves it: each key once, where it first came.
template <typename Entry>
void keepOrdered(google::protobuf::RepeatedPtrField<Entry> *entries) {
    auto ordered = takeEntries(entries);
    entries->Clear();
    for (auto &[key, value] : ordered) {
        Entry *entry = entries->Add();
        entry->set_key(key);
        *entry->mutable_value() = std::move(value);
    }
}

TEST_F(WireCorpus, ADuplicateKeyKeepsItsFirstPlaceWithTheLaterValue) {
    auto response = read<v::DirectoryServiceListUsersResponse>("users_duplicate_unsorted");
    EXPECT_EQ(response.users_size(), 4);
    const auto users = takeEntries(response.mutable_users());
    EXPECT_EQ(keys(users), (std::vector<std::string>{"u3", "u1", "u2"}));
    EXPECT_EQ(users[0].second.name(), "C2");
    EXPECT_TRUE(users[0].second.blocked());
}

TEST_F(WireCorpus, KeysReadInWireOrderWhichForIntegerLikeKeysIsNodesOwn) {
    auto response = read<v::DirectoryServiceListUsersResponse>("users_integer_keys");
    EXPECT_EQ(keys(takeEntries(response.mutable_users())), (std::vector<std::string>{"2", "10", "b"}));
}

TEST_F(WireCorpus, UnknownStatusesReadAsZeroAndNegativeTimesKeepTheirSign) {
    auto response = read<v::GroupServiceListAgentsResponse>("agents_unknown_status_negative_times");
    EXPECT_EQ(response.queue_id(), "q1");
    const auto agents = takeEntries(response.mutable_agents());
    ASSERT_EQ(keys(agents), (std::vector<std::string>{"a1", "a2"}));
    const auto &a1 = agents[0].second;
    EXPECT_EQ(readEnum(a1.status()), v::AGENT_STATUS_UNSPECIFIED);
    EXPECT_EQ(micros(a1.duration_total()), -5'500'000);
    EXPECT_FALSE(a1.has_duration_p90());
    EXPECT_FALSE(a1.has_last_call_at());
    const auto &a2 = agents[1].second;
    EXPECT_EQ(readEnum(a2.status()), v::AGENT_STATUS_PAUSED);
    EXPECT_EQ(micros(a2.last_call_at()), -500'000);
    EXPECT_EQ(micros(a2.duration_p90()), 0);  // 999 ns
}

TEST_F(WireCorpus, CustomersReadInWireOrderWithTimesBeforeTheEpoch) {
    auto response = read<v::OutboundServiceListCustomersResponse>("customers_unsorted_before_epoch");
    const auto customers = takeEntries(response.mutable_customers());
    ASSERT_EQ(keys(customers), (std::vector<std::string>{"c3", "c1", "c2"}));
    EXPECT_EQ(readEnum(customers[0].second.status()), v::OUTBOUND_CUSTOMER_STATUS_UNSPECIFIED);
    EXPECT_EQ(micros(customers[0].second.created()), -86'400'000'000);
    EXPECT_EQ(readEnum(customers[1].second.status()), v::OUTBOUND_CUSTOMER_STATUS_COMPLETED);
    EXPECT_EQ(micros(customers[1].second.changed()), -1'500'000);
    EXPECT_FALSE(customers[2].second.has_created());
    EXPECT_FALSE(customers[2].second.has_changed());
}

TEST_F(WireCorpus, StatisticsMapsAndAnUnknownCurrentStatus) {
    auto response = read<v::OperatorServiceListStatsResponse>("stats_maps");
    const auto queues = takeEntries(response.mutable_queues());
    ASSERT_EQ(keys(queues), (std::vector<std::string>{"q2", "q1"}));
    EXPECT_EQ(queues[0].second.call_answered(), 1);
    EXPECT_EQ(queues[1].second.SerializeAsString(), "");
    EXPECT_EQ(response.inbound_size(), 0);
    const auto outbound = takeEntries(response.mutable_outbound());
    ASSERT_EQ(keys(outbound), (std::vector<std::string>{"o1"}));
    EXPECT_EQ(micros(outbound[0].second.talk_avg()), -3'000'000);
    EXPECT_EQ(readEnum(response.current_status()), v::OPERATOR_STATUS_UNSPECIFIED);
    const DateTime changed = timestampToDateTime(response.changed());
    EXPECT_EQ(changed.year(), 1);
    EXPECT_EQ(changed.month(), 1);
    EXPECT_EQ(changed.day(), 1);
}

TEST_F(WireCorpus, AnUnpackedListWithAnUnknownNumber) {
    const auto request = read<r::LogCalls2Request>("hangups_unpacked");
    EXPECT_EQ(readEnumList<r::CallHangup>(request.hangups()),
              (std::vector<r::CallHangup>{r::CALL_HANGUP_ME, r::CALL_HANGUP_OTHER}));
    EXPECT_EQ(request.limit(), 5000u);
}

TEST_F(WireCorpus, AnEmptyCommentIsPresentAndAMissingOneIsNot) {
    const auto response = read<r::LogStatusesResponse>("statuses_comment_present");
    ASSERT_EQ(response.statuses_size(), 2);
    const auto &first = response.statuses(0);
    EXPECT_TRUE(first.has_comment());
    EXPECT_EQ(first.comment(), "");
    EXPECT_EQ(micros(first.created()), -86'400'000'000);
    EXPECT_EQ(micros(first.duration()), -1'000'001);
    EXPECT_EQ(readEnum(first.status()), r::OPERATOR_STATUS_ON_BREAK);
    EXPECT_FALSE(response.statuses(1).has_comment());
    EXPECT_EQ(readEnum(response.statuses(1).status()), r::OPERATOR_STATUS_UNSPECIFIED);
}

TEST_F(WireCorpus, NodeReadsWhatWeWriteBackToTheSameJson) {
    auto users = read<v::DirectoryServiceListUsersResponse>("users_duplicate_unsorted");
    keepOrdered(users.mutable_users());
    writeBack("users_duplicate_unsorted", users);
    auto integers = read<v::DirectoryServiceListUsersResponse>("users_integer_keys");
    keepOrdered(integers.mutable_users());
    writeBack("users_integer_keys", integers);
    auto agents = read<v::GroupServiceListAgentsResponse>("agents_unknown_status_negative_times");
    keepOrdered(agents.mutable_agents());
    writeBack("agents_unknown_status_negative_times", agents);
    auto customers = read<v::OutboundServiceListCustomersResponse>("customers_unsorted_before_epoch");
    keepOrdered(customers.mutable_customers());
    writeBack("customers_unsorted_before_epoch", customers);
    auto stats = read<v::OperatorServiceListStatsResponse>("stats_maps");
    keepOrdered(stats.mutable_queues());
    keepOrdered(stats.mutable_outbound());
    writeBack("stats_maps", stats);
    writeBack("hangups_unpacked", read<r::LogCalls2Request>("hangups_unpacked"));
    writeBack("statuses_comment_present", read<r::LogStatusesResponse>("statuses_comment_present"));

    const QString output = runCorpus(QStringLiteral("check"), directory_->path());
    EXPECT_TRUE(output.contains(QStringLiteral("\"cases\""))) << output.toStdString();
    EXPECT_EQ(output.count(QStringLiteral("\"ok\":true")), 7) << output.toStdString();
}

}  // namespace
}  // namespace vexo::api
