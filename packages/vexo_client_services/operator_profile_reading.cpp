#include "vexo_client_services/operator_profile_reading.h"

#include "platform/text/text.h"
#include "vexo_api/proto/wire_time.h"

namespace vexo {

namespace {

QString trimmed(const std::string &text) {
    return text::trim(QString::fromStdString(text));
}

}  // namespace

OperatorProfile operatorProfileFromGetInfo(const ::vexo::v1alpha6::OperatorServiceGetInfoResponse &response) {
    QStringList spyDepartmentIds;
    spyDepartmentIds.reserve(response.spy_department_ids_size());
    for (const std::string &id : response.spy_department_ids()) spyDepartmentIds.append(trimmed(id));
    std::optional<Duration> idleTimeout;
    if (response.has_idle_timeout()) {
        const Duration value = api::protoDurationToDuration(response.idle_timeout());
        if (value > Duration::zero()) idleTimeout = value;
    }
    return OperatorProfile({
        .userId = trimmed(response.user_id()),
        .name = trimmed(response.name()),
        .extension = trimmed(response.extension()),
        .departmentId = trimmed(response.department_id()),
        .managerId = trimmed(response.manager_id()),
        .postProcessing = response.has_post_processing()
                              ? api::protoDurationToDuration(response.post_processing())
                              : Duration::zero(),
        .spyDepartmentIds = std::move(spyDepartmentIds),
        .queueAdmin = response.queue_admin(),
        .reporter = response.reporter(),
        .idleTimeout = idleTimeout,
    });
}

}  // namespace vexo
