#include "client_operator/testing/fake_operator_status_repository.h"

#include <algorithm>
#include <memory>

namespace vexo {

using Answer = FakeOperatorStatusRepository::Answer;

Answer Answer::success(std::optional<OperatorStatusSnapshot> snapshot) {
    Answer answer;
    answer.snapshot_ = std::move(snapshot);
    return answer;
}

Answer Answer::policy(OperatorQueuePostProcessingPolicy policy) {
    Answer answer;
    answer.policy_ = std::move(policy);
    return answer;
}

Answer Answer::failure(const QString &code, VexoClientFailureRetryability retryability) {
    return failure(VexoClientFailure(code, QStringLiteral("Scripted failure."),
                                     QStringLiteral("operator.fake"), QStringLiteral("operator"),
                                     {.retryability = retryability}));
}

Answer Answer::failure(VexoClientFailure failure) {
    Answer answer;
    answer.kind_ = Kind::failure;
    answer.failure_ = std::move(failure);
    return answer;
}

Answer Answer::thrown(std::exception_ptr error) {
    Answer answer;
    answer.kind_ = Kind::thrown;
    answer.error_ = std::move(error);
    return answer;
}

Answer Answer::held() {
    Answer answer;
    answer.kind_ = Kind::held;
    return answer;
}

void FakeOperatorStatusRepository::script(Operation operation, std::initializer_list<Answer> answers) {
    auto it = std::find_if(scripts_.begin(), scripts_.end(),
                           [operation](const auto &s) { return s.first == operation; });
    if (it == scripts_.end()) {
        scripts_.emplace_back(operation, std::deque<Answer>{});
        it = std::prev(scripts_.end());
    }
    it->second.insert(it->second.end(), answers.begin(), answers.end());
}

Answer FakeOperatorStatusRepository::nextAnswer(Operation operation) {
    for (auto &[scripted, answers] : scripts_) {
        if (scripted != operation || answers.empty()) continue;
        Answer next = std::move(answers.front());
        answers.pop_front();
        return next;
    }
    return Answer::success();
}

bool FakeOperatorStatusRepository::release(Operation operation, Answer answer) {
    const auto it = std::find_if(held_.begin(), held_.end(),
                                 [operation](const Held &h) { return h.operation == operation; });
    if (it == held_.end()) return false;
    auto respond = std::move(it->answer);
    held_.erase(it);
    respond(answer);
    return true;
}

int FakeOperatorStatusRepository::heldCount(Operation operation) const {
    return static_cast<int>(std::count_if(held_.begin(), held_.end(),
                                          [operation](const Held &h) { return h.operation == operation; }));
}

int FakeOperatorStatusRepository::count(Operation operation) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                          [operation](const Call &c) { return c.operation == operation; }));
}

template <class T>
void FakeOperatorStatusRepository::complete(async::Completer<VexoClientResult<T>> &completer,
                                            const Answer &answer, const FakeOperatorStatusRepository &self) {
    switch (answer.kind_) {
        case Answer::Kind::failure:
            completer.complete(VexoClientResult<T>(VexoClientFailureResult(*answer.failure_)));
            return;
        case Answer::Kind::thrown:
            completer.completeError(answer.error_);
            return;
        case Answer::Kind::success:
        case Answer::Kind::held:
            break;
    }
    if constexpr (std::is_void_v<T>) {
        completer.complete(VexoClientResult<void>(VexoClientSuccess<void>()));
    } else if constexpr (std::is_same_v<T, OperatorStatusSnapshot>) {
        completer.complete(VexoClientResult<T>(VexoClientSuccess<T>(answer.snapshot_.value_or(self.status))));
    } else {
        completer.complete(
            VexoClientResult<T>(VexoClientSuccess<T>(answer.policy_.value_or(self.queuePolicy))));
    }
}

template <class T>
async::Future<VexoClientResult<T>> FakeOperatorStatusRepository::answer(Operation operation) {
    async::Completer<VexoClientResult<T>> completer;
    auto future = completer.future();
    const Answer next = nextAnswer(operation);
    if (next.kind_ == Answer::Kind::held) {
        auto shared = std::make_shared<async::Completer<VexoClientResult<T>>>(std::move(completer));
        held_.push_back(
            {operation, [shared, this](const Answer &given) { complete<T>(*shared, given, *this); }});
    } else {
        complete<T>(completer, next, *this);
    }
    return future;
}

async::Future<VexoClientResult<OperatorStatusSnapshot>> FakeOperatorStatusRepository::loadStatus() {
    calls_.push_back({.operation = Operation::loadStatus});
    return answer<OperatorStatusSnapshot>(Operation::loadStatus);
}

async::Future<VexoClientResult<void>> FakeOperatorStatusRepository::setManualStatus(
    OperatorManualStatus status, std::optional<QString> comment) {
    calls_.push_back(
        {.operation = Operation::setManualStatus, .status = status, .comment = std::move(comment)});
    return answer<void>(Operation::setManualStatus);
}

async::Future<VexoClientResult<void>> FakeOperatorStatusRepository::setPostProcessing(
    OperatorPostProcessingContext context) {
    calls_.push_back({.operation = Operation::setPostProcessing, .context = std::move(context)});
    return answer<void>(Operation::setPostProcessing);
}

async::Future<VexoClientResult<OperatorQueuePostProcessingPolicy>>
FakeOperatorStatusRepository::loadQueuePostProcessing() {
    calls_.push_back({.operation = Operation::loadQueuePostProcessing});
    return answer<OperatorQueuePostProcessingPolicy>(Operation::loadQueuePostProcessing);
}

async::Future<void> FakeOperatorStatusRepository::close() {
    closed_ = true;
    async::Completer<void> completer;
    completer.complete();
    return completer.future();
}

std::function<double()> scriptedRandom(std::initializer_list<double> values) {
    auto state =
        std::make_shared<std::pair<std::vector<double>, std::size_t>>(std::vector<double>(values), 0);
    return [state] {
        auto &[list, next] = *state;
        if (list.empty()) return 0.5;
        const double value = list[std::min(next, list.size() - 1)];
        if (next < list.size()) ++next;
        return value;
    };
}

}  // namespace vexo
