#include "client_supervisor/testing/fake_supervisor_call_limits_repository.h"

#include <QMap>

namespace vexo {

async::Future<VexoClientResult<SupervisorCallLimitsSnapshot>> FakeSupervisorCallLimitsRepository::load() {
    limitLoads.emplace_back();
    return limitLoads.back().future();
}

async::Future<VexoClientResult<void>> FakeSupervisorCallLimitsRepository::save(
    QList<SupervisorCallLimitEntry> limits) {
    return holdFakeSupervisorCall(saves, std::move(limits));
}

async::Future<void> FakeSupervisorCallLimitsRepository::close() {
    closed = true;
    return async::Future<void>::completed();
}

QMap<QString, std::optional<qint64>> FakeSupervisorCallLimitsRepository::lastSaved() const {
    QMap<QString, std::optional<qint64>> sent;
    if (saves.empty()) return sent;
    for (const auto &entry : saves.back().request) sent.insert(entry.userId, entry.limit);
    return sent;
}

SupervisorCallLimitsSnapshot callLimitsSnapshotOf(const QList<FakeCallLimit> &limits) {
    QList<SupervisorCallLimit> values;
    for (const auto &limit : limits)
        values.append(SupervisorCallLimit(limit.userId, limit.callCount, limit.limit));
    return SupervisorCallLimitsSnapshot(std::move(values), DateTime::utc(2024));
}

}  // namespace vexo
