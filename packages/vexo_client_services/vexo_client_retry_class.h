#pragma once

// The retry class of a repository's failure mapper: its source word, its code prefix, and the
// Connect codes whose failures may be repeated at once (safe) or only once the connection or the
// session is rebuilt (afterReconnect). Every other code, and every error that is not a Connect
// error, is never retryable. One constant per class; the repositories pick theirs.
//
//     const VexoClientRetryClass &retry = VexoClientRetryClasses::directory();
//     retry.retryabilityOf(api::ConnectCode::resourceExhausted);   // safe
//     retry.codePrefix();                                           // "directory."
//
// Values are immutable; the constants may be read from any thread once built.

#include <QString>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "vexo_api/connect/connect_exception.h"
#include "vexo_client_contracts/vexo_client_failure_retryability.h"

namespace vexo {

class VexoClientRetryClass {
public:
    VexoClientRetryClass(QString source, QString codePrefix, std::initializer_list<api::ConnectCode> safe,
                         std::initializer_list<api::ConnectCode> afterReconnect);
    VexoClientRetryClass(QString source, QString codePrefix, const std::vector<api::ConnectCode> &safe,
                         const std::vector<api::ConnectCode> &afterReconnect);

    const QString &source() const { return source_; }
    const QString &codePrefix() const { return codePrefix_; }
    VexoClientFailureRetryability retryabilityOf(api::ConnectCode code) const;

private:
    static unsigned maskOf(std::initializer_list<api::ConnectCode> codes);

    QString source_;
    QString codePrefix_;
    unsigned safe_;
    unsigned afterReconnect_;
};

// The thirteen classes of the repositories that call the server, in the order of their table.
enum class VexoClientRetryClassKind {
    directory,
    monitorCalls,
    operatorReads,
    operatorStatus,
    operatorFavorites,
    supervisorCallLimits,
    supervisorDepartments,
    supervisorGroupNumbers,
    supervisorInboundCampaigns,
    supervisorOutboundCampaigns,
    supervisorTasks,
    supervisorStatusHistory,
    callHistoryV2,
};
inline constexpr std::size_t vexoClientRetryClassCount = 13;

struct VexoClientRetryClasses {
    // The class of the table's row for `kind`; the named ones below are the same lookups.
    static const VexoClientRetryClass &of(VexoClientRetryClassKind kind);

    static const VexoClientRetryClass &directory();
    // The active-calls repository of the monitor service.
    static const VexoClientRetryClass &monitorCalls();
    // The profile, statistics, queues and call-history repositories.
    static const VexoClientRetryClass &operatorReads();
    static const VexoClientRetryClass &operatorStatus();
    static const VexoClientRetryClass &operatorFavorites();
    // Reads only: their mutations map with the mutation flag, which makes them never retryable.
    static const VexoClientRetryClass &supervisorCallLimits();
    static const VexoClientRetryClass &supervisorDepartments();
    static const VexoClientRetryClass &supervisorGroupNumbers();
    static const VexoClientRetryClass &supervisorInboundCampaigns();
    static const VexoClientRetryClass &supervisorOutboundCampaigns();
    static const VexoClientRetryClass &supervisorTasks();
    static const VexoClientRetryClass &supervisorStatusHistory();
    static const VexoClientRetryClass &callHistoryV2();
};

}  // namespace vexo
