#pragma once

// What the report query tests share: a virtual clock, the scripted transport, a log of what a
// query's results stream delivered, and wire records and responses made to measure.

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/async/stream.h"
#include "vexo/report/v1beta2/log_calls2_response.pb.h"
#include "vexo/report/v1beta2/log_statuses_response.pb.h"
#include "vexo_client_contracts/vexo_client_result.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo::reports_test {

using namespace std::chrono_literals;

inline const QString logCalls2Path = QStringLiteral("/vexo.report.v1beta2.ReportService/LogCalls2");
inline const QString logStatusesPath = QStringLiteral("/vexo.report.v1beta2.ReportService/LogStatuses");

// Everything a results stream delivered: the sizes of its success chunks, its failures, its end.
template <class Chunk>
struct ResultLog {
    std::vector<int> chunkSizes;
    std::vector<VexoClientFailure> failures;
    // "chunk 3000", "failure call_history_v2.closed", "done", in order.
    QStringList events;
    int records = 0;
    bool done = false;
    async::StreamSubscription subscription;

    void listenTo(async::Stream<VexoClientResult<Chunk>> results) {
        subscription = results.listen(
            [this](const VexoClientResult<Chunk> &result) {
                if (result.isSuccess()) {
                    const int size = static_cast<int>(result.value().records.size());
                    chunkSizes.push_back(size);
                    records += size;
                    events.append(QStringLiteral("chunk %1").arg(size));
                } else {
                    failures.push_back(result.failure());
                    events.append(QStringLiteral("failure ") + result.failure().code());
                }
            },
            [this](const async::AsyncError &) { events.append(QStringLiteral("error")); },
            [this] {
                done = true;
                events.append(QStringLiteral("done"));
            });
    }
};

inline ::vexo::report::v1beta2::LogCalls2Response callsResponse(int count, int firstId = 1) {
    ::vexo::report::v1beta2::LogCalls2Response response;
    for (int i = 0; i < count; ++i) {
        auto *call = response.add_calls();
        call->set_id(firstId + i);
        call->set_call_id("call-" + std::to_string(firstId + i));
    }
    return response;
}

inline ::vexo::report::v1beta2::LogStatusesResponse statusesResponse(int count,
                                                                     const std::string &userId = "u1") {
    ::vexo::report::v1beta2::LogStatusesResponse response;
    for (int i = 0; i < count; ++i) {
        auto *status = response.add_statuses();
        status->set_user_id(userId);
        status->set_status(::vexo::report::v1beta2::OPERATOR_STATUS_ON_BREAK);
    }
    return response;
}

}  // namespace vexo::reports_test
