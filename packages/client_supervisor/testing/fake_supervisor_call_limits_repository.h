#pragma once

// FakeSupervisorCallLimitsRepository: records every limits load and save and holds its answer
// until the test completes it; close() only marks it closed.
//
//     FakeSupervisorCallLimitsRepository repository;
//     repository.limitLoads.back().complete(VexoClientSuccess(callLimitsSnapshotOf({{"u1", 2, 5}})));
//     EXPECT_EQ(repository.saves.back().request.size(), 1);
//     repository.saves.back().answer.complete(VexoClientSuccess());
//
// Use on the scheduler's thread only.

#include <QList>
#include <QMap>
#include <QString>
#include <deque>
#include <optional>

#include "client_supervisor/testing/fake_supervisor_call.h"
#include "vexo_client_contracts/supervisor/supervisor_call_limits_repository.h"

namespace vexo {

class FakeSupervisorCallLimitsRepository : public SupervisorCallLimitsRepository {
public:
    async::Future<VexoClientResult<SupervisorCallLimitsSnapshot>> load() override;
    async::Future<VexoClientResult<void>> save(QList<SupervisorCallLimitEntry> limits) override;
    async::Future<void> close() override;

    // The last save as a map of the sent ids to their limits.
    QMap<QString, std::optional<qint64>> lastSaved() const;

    std::deque<async::Completer<VexoClientResult<SupervisorCallLimitsSnapshot>>> limitLoads;
    std::deque<FakeSupervisorCall<QList<SupervisorCallLimitEntry>, void>> saves;
    bool closed = false;
};

struct FakeCallLimit {
    QString userId;
    qint64 callCount = 0;
    qint64 limit = 0;
};

// A snapshot of the given limits fetched at 2024-01-01 00:00 UTC.
SupervisorCallLimitsSnapshot callLimitsSnapshotOf(const QList<FakeCallLimit> &limits);

}  // namespace vexo
