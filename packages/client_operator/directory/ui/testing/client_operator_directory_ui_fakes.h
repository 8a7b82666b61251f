#pragma once

// In-memory stand-ins for the repositories the directory pages read, a directory made up from a
// seed, and a themed, shown window, for the pages' tests, the gallery and the benchmarks. The
// directory repository that publishes it is vexo_client_contracts_testing's FakeDirectoryRepository.
//
//     auto directory = std::make_shared<FakeDirectoryRepository>();
//     directory->publish(demoDirectory({.users = 10'000}));

#include <QApplication>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/directory/directory_repository.h"
#include "vexo_client_contracts/monitoring/presence_monitor.h"
#include "vexo_client_contracts/operator/operator_favorites_repository.h"
#include "vexo_client_contracts/vexo_client_result.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo::directory_ui_testing {

struct DemoDirectoryOptions {
    int users = 2000;
    int queues = 24;
    quint32 seed = 1;
    qint64 revision = 1;
};

// Users "u-<i>" with Russian names and extensions from 100 on, some blocked, some without an
// extension or a known department; a three-level department tree and a department cycle; group
// numbers "q-<i>", some without a number. The same options give the same directory.
DirectorySnapshot demoDirectory(DemoDirectoryOptions options = {});

// Holds every load and change until the test answers it, in the order they came.
class FakeOperatorFavoritesRepository : public OperatorFavoritesRepository {
public:
    struct Call {
        QString operation;
        QString id = {};
        bool favorite = false;
        async::Completer<VexoClientResult<OperatorFavoritesSnapshot>> answer = {};
    };

    async::Future<VexoClientResult<OperatorFavoritesSnapshot>> load(VexoClientRefreshPolicy policy) override {
        using Result = VexoClientResult<OperatorFavoritesSnapshot>;
        if (answerAtOnce) return async::Future<Result>::completed(Result(VexoClientSuccess(*answerAtOnce)));
        return held({.operation = policy == VexoClientRefreshPolicy::forceRefresh ? "load(force)" : "load"});
    }
    async::Future<VexoClientResult<OperatorFavoritesSnapshot>> setUserFavorite(QString id,
                                                                               bool favorite) override {
        return held({.operation = "user", .id = id, .favorite = favorite});
    }
    async::Future<VexoClientResult<OperatorFavoritesSnapshot>> setGroupNumberFavorite(
        QString id, bool favorite) override {
        return held({.operation = "groupNumber", .id = id, .favorite = favorite});
    }
    async::Stream<OperatorFavoritesSnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<void> close() override { co_return; }

    // Answers the oldest call still held.
    void answer(OperatorFavoritesSnapshot snapshot) {
        for (Call &call : calls) {
            if (call.answer.isCompleted()) continue;
            snapshots_.add(snapshot);
            call.answer.complete(VexoClientSuccess(std::move(snapshot)));
            return;
        }
    }
    void fail(VexoClientFailure failure) {
        for (Call &call : calls) {
            if (call.answer.isCompleted()) continue;
            call.answer.complete(VexoClientFailureResult(std::move(failure)));
            return;
        }
    }

    std::deque<Call> calls;
    // Loads answered with this at once instead of being held.
    std::optional<OperatorFavoritesSnapshot> answerAtOnce;

private:
    async::Future<VexoClientResult<OperatorFavoritesSnapshot>> held(Call call) {
        calls.push_back(std::move(call));
        return calls.back().answer.future();
    }
    async::StreamController<OperatorFavoritesSnapshot> snapshots_{
        async::StreamController<OperatorFavoritesSnapshot>::replayLatest(async::Delivery::synchronous,
                                                                         OperatorFavoritesSnapshot())};
};

// Records every selection; the test publishes the snapshots.
class FakePresenceLease : public PresenceMonitorLease {
public:
    const PresenceSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<PresenceSnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<void> updateSelection(PresenceWatchSelection selection) override {
        selections.push_back(selection);
        if (valueOf) {
            PresenceSnapshotFields fields{.selection = selection, .live = true, .revision = ++revision_};
            for (const QString &id : selection.userIds()) fields.userValues.append(char(valueOf(id)));
            for (const QString &id : selection.queueIds()) fields.queueValues.append(char(valueOf(id)));
            publish(std::move(fields));
        }
        co_return;
    }
    async::Future<void> close() override { co_return; }

    void publish(PresenceSnapshotFields fields) {
        snapshot_ = PresenceSnapshot(std::move(fields));
        snapshots_.add(snapshot_);
    }

    std::vector<PresenceWatchSelection> selections;
    // When set, every new selection is answered at once with these values.
    std::function<VexoPresenceValue(const QString &id)> valueOf;

private:
    qint64 revision_ = 0;
    PresenceSnapshot snapshot_;
    async::StreamController<PresenceSnapshot> snapshots_{
        async::StreamController<PresenceSnapshot>::replayLatest(async::Delivery::synchronous,
                                                                PresenceSnapshot())};
};

class FakePresenceMonitor : public PresenceMonitor {
public:
    std::shared_ptr<PresenceMonitorLease> openLease() override { return lease; }
    async::Future<void> close() override { co_return; }
    std::shared_ptr<FakePresenceLease> lease = std::make_shared<FakePresenceLease>();
};

// A shown, active window in the light theme; widgets go into `scope`.
struct ThemedWindow {
    explicit ThemedWindow(QSize size = {800, 600}) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        scope->setGeometry(QRect(QPoint(0, 0), size));
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }
    QWidget window;
    VexoThemeScope *scope;
};

}  // namespace vexo::directory_ui_testing
