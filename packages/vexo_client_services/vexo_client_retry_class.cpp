#include "vexo_client_services/vexo_client_retry_class.h"

#include <QStringList>
#include <iterator>
#include <vector>

#include "platform/errors/assert.h"

namespace vexo {

using api::ConnectCode;

VexoClientRetryClass::VexoClientRetryClass(QString source, QString codePrefix,
                                           std::initializer_list<ConnectCode> safe,
                                           std::initializer_list<ConnectCode> afterReconnect)
    : source_(std::move(source)),
      codePrefix_(std::move(codePrefix)),
      safe_(maskOf(safe)),
      afterReconnect_(maskOf(afterReconnect)) {}

unsigned VexoClientRetryClass::maskOf(std::initializer_list<ConnectCode> codes) {
    unsigned mask = 0;
    for (const ConnectCode code : codes) mask |= 1u << static_cast<unsigned>(code);
    return mask;
}

VexoClientFailureRetryability VexoClientRetryClass::retryabilityOf(ConnectCode code) const {
    const unsigned bit = 1u << static_cast<unsigned>(code);
    if (safe_ & bit) return VexoClientFailureRetryability::safe;
    if (afterReconnect_ & bit) return VexoClientFailureRetryability::afterReconnect;
    return VexoClientFailureRetryability::never;
}

namespace {

using Kind = VexoClientRetryClassKind;

struct RetryRow {
    Kind kind;
    const char *source;
    const char *codePrefix;
    // Connect code names, separated by spaces.
    const char *safe;
    const char *afterReconnect;
};

// Most classes repeat a read at once after a time-out or an unavailable server, and after a
// reconnect when the server broke off for reasons of its own. A status the server refuses to this
// user may be allowed again under a new session; a revision conflict of the favourites entry clears
// once it has been read again; the report queries run long, and a broken-off one is asked again.
constexpr RetryRow retryRows[] = {
    {Kind::directory, "directory", "directory.", "unavailable deadline_exceeded resource_exhausted",
     "unknown internal aborted"},
    {Kind::monitorCalls, "monitor", "monitor.", "unavailable deadline_exceeded", "unknown internal aborted"},
    {Kind::operatorReads, "operator", "operator.", "unavailable deadline_exceeded",
     "unknown internal aborted"},
    {Kind::operatorStatus, "operator", "operator.", "unavailable deadline_exceeded",
     "permission_denied unknown internal aborted"},
    {Kind::operatorFavorites, "operator", "operator.favorites.",
     "unavailable deadline_exceeded resource_exhausted", "unknown internal aborted failed_precondition"},
    {Kind::supervisorCallLimits, "supervisor_call_limits", "supervisor.call_limits.",
     "unavailable deadline_exceeded resource_exhausted", "unknown internal aborted"},
    {Kind::supervisorDepartments, "supervisor_departments", "supervisor.departments.",
     "unavailable deadline_exceeded resource_exhausted", "unknown internal aborted"},
    {Kind::supervisorGroupNumbers, "supervisor_group_numbers", "supervisor.group_numbers.",
     "unavailable deadline_exceeded", "unknown internal aborted"},
    {Kind::supervisorInboundCampaigns, "supervisor_inbound_campaigns", "supervisor.inbound.",
     "unavailable deadline_exceeded", "unknown internal aborted"},
    {Kind::supervisorOutboundCampaigns, "supervisor_outbound_campaigns", "supervisor.outbound.",
     "unavailable deadline_exceeded", "unknown internal aborted"},
    {Kind::supervisorTasks, "supervisor_tasks", "supervisor.tasks.", "unavailable deadline_exceeded",
     "unknown internal aborted"},
    {Kind::supervisorStatusHistory, "supervisor_status_history", "supervisor.status_history.",
     "unavailable deadline_exceeded resource_exhausted", ""},
    {Kind::callHistoryV2, "call_history_v2", "call_history_v2.",
     "unavailable deadline_exceeded resource_exhausted", ""},
};
static_assert(std::size(retryRows) == vexoClientRetryClassCount);

std::vector<ConnectCode> codesOf(const char *names) {
    std::vector<ConnectCode> codes;
    for (const QString &name : QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto code = api::connectCodeFromName(name);
        VEXO_ASSERT(code, continue);
        codes.push_back(*code);
    }
    return codes;
}

}  // namespace

VexoClientRetryClass::VexoClientRetryClass(QString source, QString codePrefix,
                                           const std::vector<ConnectCode> &safe,
                                           const std::vector<ConnectCode> &afterReconnect)
    : source_(std::move(source)), codePrefix_(std::move(codePrefix)), safe_(0), afterReconnect_(0) {
    for (const ConnectCode code : safe) safe_ |= 1u << static_cast<unsigned>(code);
    for (const ConnectCode code : afterReconnect) afterReconnect_ |= 1u << static_cast<unsigned>(code);
}

const VexoClientRetryClass &VexoClientRetryClasses::of(VexoClientRetryClassKind kind) {
    static const std::vector<VexoClientRetryClass> classes = [] {
        std::vector<VexoClientRetryClass> built;
        for (std::size_t i = 0; i < std::size(retryRows); ++i) {
            const RetryRow &row = retryRows[i];
            VEXO_ASSERT(static_cast<std::size_t>(row.kind) == i, );
            built.emplace_back(QString::fromLatin1(row.source), QString::fromLatin1(row.codePrefix),
                               codesOf(row.safe), codesOf(row.afterReconnect));
        }
        return built;
    }();
    return classes.at(static_cast<std::size_t>(kind));
}

const VexoClientRetryClass &VexoClientRetryClasses::directory() {
    return of(Kind::directory);
}
const VexoClientRetryClass &VexoClientRetryClasses::monitorCalls() {
    return of(Kind::monitorCalls);
}
const VexoClientRetryClass &VexoClientRetryClasses::operatorReads() {
    return of(Kind::operatorReads);
}
const VexoClientRetryClass &VexoClientRetryClasses::operatorStatus() {
    return of(Kind::operatorStatus);
}
const VexoClientRetryClass &VexoClientRetryClasses::operatorFavorites() {
    return of(Kind::operatorFavorites);
}
const VexoClientRetryClass &VexoClientRetryClasses::supervisorCallLimits() {
    return of(Kind::supervisorCallLimits);
}
const VexoClientRetryClass &VexoClientRetryClasses::supervisorDepartments() {
    return of(Kind::supervisorDepartments);
}
const VexoClientRetryClass &VexoClientRetryClasses::supervisorGroupNumbers() {
    return of(Kind::supervisorGroupNumbers);
}
const VexoClientRetryClass &VexoClientRetryClasses::supervisorInboundCampaigns() {
    return of(Kind::supervisorInboundCampaigns);
}
const VexoClientRetryClass &VexoClientRetryClasses::supervisorOutboundCampaigns() {
    return of(Kind::supervisorOutboundCampaigns);
}
const VexoClientRetryClass &VexoClientRetryClasses::supervisorTasks() {
    return of(Kind::supervisorTasks);
}
const VexoClientRetryClass &VexoClientRetryClasses::supervisorStatusHistory() {
    return of(Kind::supervisorStatusHistory);
}
const VexoClientRetryClass &VexoClientRetryClasses::callHistoryV2() {
    return of(Kind::callHistoryV2);
}

}  // namespace vexo
