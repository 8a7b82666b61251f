#include "client_operator/testing/fake_monitor_calls_repository.h"

namespace vexo {

async::Future<VexoClientResult<QList<ClientMonitoredCall>>> FakeMonitorCallsRepository::listUserActiveCalls(
    QString userId) {
    requests_.append(userId);
    Answer answer = Answer::success(calls);
    if (!scripted_.empty()) {
        answer = scripted_.front();
        scripted_.pop_front();
    }
    if (answer.kind == Answer::Kind::held) {
        held_.emplace_back();
        return held_.back().future();
    }
    return async::Future<VexoClientResult<QList<ClientMonitoredCall>>>::completed(resultOf(answer));
}

async::Future<void> FakeMonitorCallsRepository::close() {
    return async::Future<void>::completed();
}

void FakeMonitorCallsRepository::script(std::initializer_list<Answer> answers) {
    scripted_.insert(scripted_.end(), answers.begin(), answers.end());
}

bool FakeMonitorCallsRepository::answerHeld(const Answer &answer) {
    if (held_.empty()) return false;
    auto completer = std::move(held_.front());
    held_.pop_front();
    completer.complete(resultOf(answer));
    return true;
}

VexoClientResult<QList<ClientMonitoredCall>> FakeMonitorCallsRepository::resultOf(const Answer &answer) {
    if (answer.kind == Answer::Kind::failure)
        return VexoClientFailureResult(
            VexoClientFailure(answer.code, QStringLiteral("Active calls are unavailable."),
                              QStringLiteral("monitor.list_user_active_calls"), QStringLiteral("monitor")));
    return VexoClientSuccess(answer.calls);
}

}  // namespace vexo
