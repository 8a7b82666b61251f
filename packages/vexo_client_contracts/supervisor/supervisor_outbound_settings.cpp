#include "vexo_client_contracts/supervisor/supervisor_outbound_settings.h"

#include <chrono>
#include <cmath>

#include "platform/errors/errors.h"
#include "vexo_client_contracts/supervisor/supervisor_outbound_id.h"

namespace vexo {

using namespace std::chrono_literals;

SupervisorOutboundSettings::SupervisorOutboundSettings(SupervisorOutboundSettingsFields fields)
    : fields_(std::move(fields)) {
    fields_.title = requireOutboundText(fields_.title, QStringLiteral("title"));
    fields_.queueId = requireOutboundText(fields_.queueId, QStringLiteral("queueId"));
    if (fields_.maxAttempts < 0)
        throw ArgumentError(QStringLiteral("Must be >= 0."), QStringLiteral("maxAttempts"));
    if (fields_.retryDelay && *fields_.retryDelay < 60s) {
        throw ArgumentError(QStringLiteral("Must be at least 60 seconds."), QStringLiteral("retryDelay"));
    }
    if (fields_.maxConcurrent < 1 || fields_.maxConcurrent > 20) {
        throw ArgumentError(QStringLiteral("Must be between 1 and 20."), QStringLiteral("maxConcurrent"));
    }
    if (!std::isfinite(fields_.concurrentCoefficient) || !(fields_.concurrentCoefficient > 0)) {
        throw ArgumentError(QStringLiteral("Must be finite and > 0."),
                            QStringLiteral("concurrentCoefficient"));
    }
    if (fields_.minimumTalkDuration && *fields_.minimumTalkDuration < 0us) {
        throw ArgumentError(QStringLiteral("Must not be negative."), QStringLiteral("minimumTalkDuration"));
    }
}

bool operator==(const SupervisorOutboundSettings &left, const SupervisorOutboundSettings &right) {
    const SupervisorOutboundSettingsFields &a = left.fields_;
    const SupervisorOutboundSettingsFields &b = right.fields_;
    // QMap compares key by key in key order, so the order the maps were filled in does not count.
    return a.title == b.title && a.description == b.description && a.queueId == b.queueId &&
           a.newestFirst == b.newestFirst && a.maxAttempts == b.maxAttempts && a.retryDelay == b.retryDelay &&
           a.maxConcurrent == b.maxConcurrent && a.concurrentCoefficient == b.concurrentCoefficient &&
           a.meta == b.meta && a.minimumTalkDuration == b.minimumTalkDuration && a.gateway == b.gateway;
}

size_t qHash(const SupervisorOutboundSettings &settings, size_t seed) {
    const auto durationHash = [](const std::optional<Duration> &duration) {
        return duration ? qHashMulti(1, qint64(duration->count())) : size_t(0);
    };
    // A sum of per-entry hashes does not depend on the order the entries are met in.
    size_t meta = 0;
    for (auto entry = settings.meta().cbegin(); entry != settings.meta().cend(); ++entry) {
        meta += qHashMulti(0, entry.key(), entry.value());
    }
    return qHashMulti(seed, settings.title(), settings.description(), settings.queueId(),
                      settings.newestFirst(), settings.maxAttempts(), durationHash(settings.retryDelay()),
                      settings.maxConcurrent(), settings.concurrentCoefficient(), meta,
                      durationHash(settings.minimumTalkDuration()), settings.gateway());
}

SupervisorOutboundSettingsSnapshot::SupervisorOutboundSettingsSnapshot(
    QString outboundId, std::optional<SupervisorOutboundSettings> settings)
    : outboundId_(requireOutboundText(outboundId, QStringLiteral("outboundId"))),
      settings_(std::move(settings)) {}

SupervisorOutboundSaveSettingsRequest::SupervisorOutboundSaveSettingsRequest(
    QString outboundId, SupervisorOutboundSettings settings)
    : outboundId_(requireOutboundText(outboundId, QStringLiteral("outboundId"))),
      settings_(std::move(settings)) {}

SupervisorOutboundSetActivityRequest::SupervisorOutboundSetActivityRequest(QString outboundId, bool active)
    : outboundId_(requireOutboundText(outboundId, QStringLiteral("outboundId"))), active_(active) {}

}  // namespace vexo
