#pragma once

// The 50 procedures of the server interface, read from the generated descriptors: each one's
// path ("/vexo.v1alpha6.OperatorService/GetInfo"), whether the server streams its answer, and
// its request and response message types. The list is built once and never changes.
//
//     for (const ApiProcedure &p : apiProcedures()) ...
//     findApiProcedure("/vexo.report.v1beta2.ReportService/LogCalls2")->serverStreaming;  // true

#include <google/protobuf/descriptor.h>

#include <string>
#include <string_view>
#include <vector>

namespace vexo::api {

struct ApiProcedure {
    std::string path;
    bool serverStreaming = false;
    const google::protobuf::MethodDescriptor *method = nullptr;
    const google::protobuf::Descriptor *request = nullptr;
    const google::protobuf::Descriptor *response = nullptr;
};

// The ten services of both packages, in the order of their packages and files.
const std::vector<const google::protobuf::ServiceDescriptor *> &apiServices();
const std::vector<ApiProcedure> &apiProcedures();
const ApiProcedure *findApiProcedure(std::string_view path);

}  // namespace vexo::api
