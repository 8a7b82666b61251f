#include "vexo_client_services/vexo_client_retry_class.h"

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

// Most classes repeat a plain read at once after a time-out or an unavailable server, and after a
// reconnect when the server broke off for reasons of its own.
VexoClientRetryClass plainReads(const char *source, const char *prefix) {
    return {QString::fromLatin1(source),
            QString::fromLatin1(prefix),
            {ConnectCode::unavailable, ConnectCode::deadlineExceeded},
            {ConnectCode::unknown, ConnectCode::internal, ConnectCode::aborted}};
}

VexoClientRetryClass busyReads(const char *source, const char *prefix) {
    return {QString::fromLatin1(source),
            QString::fromLatin1(prefix),
            {ConnectCode::unavailable, ConnectCode::deadlineExceeded, ConnectCode::resourceExhausted},
            {ConnectCode::unknown, ConnectCode::internal, ConnectCode::aborted}};
}

// The report queries run long; a broken-off one is simply asked again.
VexoClientRetryClass reportQueries(const char *source, const char *prefix) {
    return {QString::fromLatin1(source),
            QString::fromLatin1(prefix),
            {ConnectCode::unavailable, ConnectCode::deadlineExceeded, ConnectCode::resourceExhausted},
            {}};
}

}  // namespace

const VexoClientRetryClass &VexoClientRetryClasses::directory() {
    static const VexoClientRetryClass value = busyReads("directory", "directory.");
    return value;
}

const VexoClientRetryClass &VexoClientRetryClasses::monitorCalls() {
    static const VexoClientRetryClass value = plainReads("monitor", "monitor.");
    return value;
}

const VexoClientRetryClass &VexoClientRetryClasses::operatorReads() {
    static const VexoClientRetryClass value = plainReads("operator", "operator.");
    return value;
}

const VexoClientRetryClass &VexoClientRetryClasses::operatorStatus() {
    // A status the server refuses to this user may be allowed again under a new session.
    static const VexoClientRetryClass value{
        QStringLiteral("operator"),
        QStringLiteral("operator."),
        {ConnectCode::unavailable, ConnectCode::deadlineExceeded},
        {ConnectCode::permissionDenied, ConnectCode::unknown, ConnectCode::internal, ConnectCode::aborted}};
    return value;
}

const VexoClientRetryClass &VexoClientRetryClasses::operatorFavorites() {
    // A revision conflict of the favourites entry clears once the entry has been read again.
    static const VexoClientRetryClass value{
        QStringLiteral("operator"),
        QStringLiteral("operator.favorites."),
        {ConnectCode::unavailable, ConnectCode::deadlineExceeded, ConnectCode::resourceExhausted},
        {ConnectCode::unknown, ConnectCode::internal, ConnectCode::aborted, ConnectCode::failedPrecondition}};
    return value;
}

const VexoClientRetryClass &VexoClientRetryClasses::supervisorCallLimits() {
    static const VexoClientRetryClass value = busyReads("supervisor_call_limits", "supervisor.call_limits.");
    return value;
}

const VexoClientRetryClass &VexoClientRetryClasses::supervisorDepartments() {
    static const VexoClientRetryClass value = busyReads("supervisor_departments", "supervisor.departments.");
    return value;
}

const VexoClientRetryClass &VexoClientRetryClasses::supervisorGroupNumbers() {
    static const VexoClientRetryClass value =
        plainReads("supervisor_group_numbers", "supervisor.group_numbers.");
    return value;
}

const VexoClientRetryClass &VexoClientRetryClasses::supervisorInboundCampaigns() {
    static const VexoClientRetryClass value =
        plainReads("supervisor_inbound_campaigns", "supervisor.inbound.");
    return value;
}

const VexoClientRetryClass &VexoClientRetryClasses::supervisorOutboundCampaigns() {
    static const VexoClientRetryClass value =
        plainReads("supervisor_outbound_campaigns", "supervisor.outbound.");
    return value;
}

const VexoClientRetryClass &VexoClientRetryClasses::supervisorTasks() {
    static const VexoClientRetryClass value = plainReads("supervisor_tasks", "supervisor.tasks.");
    return value;
}

const VexoClientRetryClass &VexoClientRetryClasses::supervisorStatusHistory() {
    static const VexoClientRetryClass value =
        reportQueries("supervisor_status_history", "supervisor.status_history.");
    return value;
}

const VexoClientRetryClass &VexoClientRetryClasses::callHistoryV2() {
    static const VexoClientRetryClass value = reportQueries("call_history_v2", "call_history_v2.");
    return value;
}

}  // namespace vexo
