#include "vexo_api/proto/api_procedures.h"

#include "vexo/report/v1beta2/report_service.pb.h"
#include "vexo/v1alpha6/audio_service.pb.h"
#include "vexo/v1alpha6/directory_service.pb.h"
#include "vexo/v1alpha6/group_service.pb.h"
#include "vexo/v1alpha6/inbound_service.pb.h"
#include "vexo/v1alpha6/monitor_service.pb.h"
#include "vexo/v1alpha6/operator_service.pb.h"
#include "vexo/v1alpha6/outbound_service.pb.h"
#include "vexo/v1alpha6/queue_service.pb.h"
#include "vexo/v1alpha6/supervisor_service.pb.h"

namespace vexo::api {
namespace {

// Naming one message of each service's file links that file's descriptor into every program that
// uses the list, so the services are found in the generated pool.
const google::protobuf::ServiceDescriptor *serviceOf(const google::protobuf::Descriptor *message) {
    return message->file()->service(0);
}

const google::protobuf::ServiceDescriptor *reportService() {
    // That file holds no message of its own: a use of its descriptor table links it in instead.
    static const void *volatile anchor = &descriptor_table_vexo_2freport_2fv1beta2_2freport_5fservice_2eproto;
    (void)anchor;
    return google::protobuf::DescriptorPool::generated_pool()->FindServiceByName(
        "vexo.report.v1beta2.ReportService");
}

}  // namespace

const std::vector<const google::protobuf::ServiceDescriptor *> &apiServices() {
    static const std::vector<const google::protobuf::ServiceDescriptor *> services{
        serviceOf(v1alpha6::OperatorServiceGetInfoRequest::descriptor()),
        serviceOf(v1alpha6::AudioServiceGenerateTokenRequest::descriptor()),
        serviceOf(v1alpha6::MonitorServiceListDepartmentsRequest::descriptor()),
        serviceOf(v1alpha6::DirectoryServiceListUsersRequest::descriptor()),
        serviceOf(v1alpha6::GroupServiceListGroupsRequest::descriptor()),
        serviceOf(v1alpha6::InboundServiceListCampaignsRequest::descriptor()),
        serviceOf(v1alpha6::OutboundServiceListCampaignsRequest::descriptor()),
        serviceOf(v1alpha6::QueueServiceListQueuesRequest::descriptor()),
        serviceOf(v1alpha6::SupervisorServiceSetUserStatusRequest::descriptor()),
        reportService(),
    };
    return services;
}

const std::vector<ApiProcedure> &apiProcedures() {
    static const std::vector<ApiProcedure> procedures = [] {
        std::vector<ApiProcedure> list;
        for (const auto *service : apiServices()) {
            for (int i = 0; i < service->method_count(); ++i) {
                const auto *method = service->method(i);
                list.push_back({"/" + service->full_name() + "/" + method->name(), method->server_streaming(),
                                method, method->input_type(), method->output_type()});
            }
        }
        return list;
    }();
    return procedures;
}

const ApiProcedure *findApiProcedure(std::string_view path) {
    for (const ApiProcedure &procedure : apiProcedures()) {
        if (procedure.path == path) return &procedure;
    }
    return nullptr;
}

}  // namespace vexo::api
