#include "apps/vexo/observability/crash_reporting_client.h"

namespace vexo {

CrashReportScope::~CrashReportScope() = default;
CrashReportingClient::~CrashReportingClient() = default;

}  // namespace vexo
