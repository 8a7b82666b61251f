// Decodes arbitrary bytes as every response whose maps are entry lists and as every stream
// message, then reads them as the repositories do: entry lists into ordered maps, every
// timestamp and duration through the time conversions. Reading may
// only succeed or throw FormatError; the ordered map must hold each key once, in first-seen order.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "platform/errors/errors.h"
#include "vexo/report/v1beta2/log_calls2_response.pb.h"
#include "vexo/report/v1beta2/log_statuses_response.pb.h"
#include "vexo/v1alpha6/directory_service.pb.h"
#include "vexo/v1alpha6/group_service.pb.h"
#include "vexo/v1alpha6/inbound_service.pb.h"
#include "vexo/v1alpha6/monitor_service.pb.h"
#include "vexo/v1alpha6/operator_service.pb.h"
#include "vexo/v1alpha6/outbound_service.pb.h"
#include "vexo/v1alpha6/queue_service.pb.h"
#include "vexo_api/proto/wire_codec.h"
#include "vexo_api/proto/wire_entries.h"
#include "vexo_api/proto/wire_time.h"

namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

void readTimes(const Message &message) {
    const auto *type = message.GetDescriptor();
    const auto *reflection = message.GetReflection();
    try {
        if (type->full_name() == "google.protobuf.Timestamp") {
            vexo::api::timestampToDateTime(static_cast<const google::protobuf::Timestamp &>(message));
            return;
        }
        if (type->full_name() == "google.protobuf.Duration") {
            vexo::api::protoDurationToDuration(static_cast<const google::protobuf::Duration &>(message));
            return;
        }
    } catch (const vexo::FormatError &) {
        return;
    }
    for (int i = 0; i < type->field_count(); ++i) {
        const FieldDescriptor *field = type->field(i);
        if (field->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
        if (field->is_repeated()) {
            for (int j = 0; j < reflection->FieldSize(message, field); ++j) {
                readTimes(reflection->GetRepeatedMessage(message, field, j));
            }
        } else if (reflection->HasField(message, field)) {
            readTimes(reflection->GetMessage(message, field));
        }
    }
}

template <typename Entry>
void order(google::protobuf::RepeatedPtrField<Entry> *entries) {
    std::set<std::string> wireKeys;
    std::vector<std::string> firstSeen;
    for (const auto &entry : *entries) {
        if (wireKeys.insert(entry.key()).second) firstSeen.push_back(entry.key());
    }
    const auto copied = vexo::api::readEntries(*entries);
    const auto taken = vexo::api::takeEntries(entries);
    if (copied.size() != firstSeen.size() || taken.size() != firstSeen.size()) std::abort();
    for (size_t i = 0; i < firstSeen.size(); ++i) {
        if (copied[i].first != firstSeen[i] || taken[i].first != firstSeen[i]) std::abort();
        if (copied[i].second.SerializeAsString() != taken[i].second.SerializeAsString()) std::abort();
    }
}

template <typename Response, typename... Fields>
void check(std::string_view bytes, Fields... fields) {
    Response response;
    if (!vexo::api::tryDecodeMessage(response, bytes)) return;
    readTimes(response);
    (fields(response), ...);
}

#define ENTRIES(field) [](auto &response) { order(response.mutable_##field()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    namespace v = vexo::v1alpha6;
    namespace r = vexo::report::v1beta2;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    check<v::OperatorServiceListQueuesResponse>(bytes, ENTRIES(queues));
    check<v::OperatorServiceListStatsResponse>(bytes, ENTRIES(queues), ENTRIES(inbound), ENTRIES(outbound));
    check<v::DirectoryServiceListUsersResponse>(bytes, ENTRIES(users));
    check<v::DirectoryServiceListDepartmentsResponse>(bytes, ENTRIES(departments));
    check<v::DirectoryServiceListQueuesResponse>(bytes, ENTRIES(queues));
    check<v::DirectoryServiceListInboundResponse>(bytes, ENTRIES(inbound));
    check<v::DirectoryServiceListOutboundResponse>(bytes, ENTRIES(outbound));
    check<v::GroupServiceListGroupsResponse>(bytes, ENTRIES(queues));
    check<v::GroupServiceListAgentsResponse>(bytes, ENTRIES(agents));
    check<v::GroupServiceListLimitsResponse>(bytes, ENTRIES(agents));
    check<v::InboundServiceListCampaignsResponse>(bytes, ENTRIES(inbound));
    check<v::InboundServiceListAgentsResponse>(bytes, ENTRIES(agents));
    check<v::OutboundServiceListCampaignsResponse>(bytes, ENTRIES(outbound));
    check<v::OutboundServiceListAgentsResponse>(bytes, ENTRIES(agents));
    check<v::OutboundServiceListCustomersResponse>(bytes, ENTRIES(customers));
    check<v::QueueServiceListQueuesResponse>(bytes, ENTRIES(queues));
    check<v::QueueServiceListAgentsResponse>(bytes, ENTRIES(agents));
    check<v::QueueServiceListAgentSettingsResponse>(bytes, ENTRIES(users));
    check<v::QueueServiceListAgentStatsResponse>(bytes, ENTRIES(users));
    check<v::MonitorServiceWatchPresencesResponse>(bytes);
    check<v::MonitorServiceWatchCallsResponse>(bytes);
    check<v::MonitorServiceWatchQueueWaitsResponse>(bytes);
    check<r::LogCalls2Response>(bytes);
    check<r::LogStatusesResponse>(bytes);
    return 0;
}
