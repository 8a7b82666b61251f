#pragma once

// FakeMonitorCallsRepository: the active-calls query of the workspace's tests. It records the user
// id of every call and answers each as scripted, in order: a list of calls, a failure of a given
// code, or held until the test answers it. With nothing scripted a call answers `calls` at once.
//
//     FakeMonitorCallsRepository repository;
//     repository.script({FakeMonitorCallsRepository::Answer::held()});
//     ... repository.answerHeld(FakeMonitorCallsRepository::Answer::success({call}));
//
// Use on the scheduler's thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <initializer_list>
#include <optional>

#include "platform/async/future.h"
#include "vexo_client_contracts/monitoring/client_monitor_calls_repository.h"

namespace vexo {

class FakeMonitorCallsRepository : public ClientMonitorCallsRepository {
public:
    struct Answer {
        enum class Kind { success, failure, held };
        Kind kind = Kind::success;
        QList<ClientMonitoredCall> calls = {};
        QString code = {};

        static Answer success(QList<ClientMonitoredCall> calls = {}) {
            return {Kind::success, std::move(calls)};
        }
        // A failure of source "monitor", operation "monitor.list_user_active_calls".
        static Answer failure(QString code = QStringLiteral("monitor.unavailable")) {
            return {Kind::failure, {}, std::move(code)};
        }
        static Answer held() { return {Kind::held}; }
    };

    async::Future<VexoClientResult<QList<ClientMonitoredCall>>> listUserActiveCalls(QString userId) override;
    async::Future<void> close() override;

    void script(std::initializer_list<Answer> answers);
    // Answers the oldest held call; false when none is held.
    bool answerHeld(const Answer &answer);
    qsizetype heldCount() const { return static_cast<qsizetype>(held_.size()); }

    // The user id of every call, in order.
    const QStringList &requests() const { return requests_; }
    // What an unscripted call answers.
    QList<ClientMonitoredCall> calls;

private:
    static VexoClientResult<QList<ClientMonitoredCall>> resultOf(const Answer &answer);

    std::deque<Answer> scripted_;
    std::deque<async::Completer<VexoClientResult<QList<ClientMonitoredCall>>>> held_;
    QStringList requests_;
};

}  // namespace vexo
