#pragma once

// FakeOperatorStatusRepository: an in-memory operator status repository for the workspace's tests.
// It records every call with its arguments and answers each call as the test scripted it for that
// operation: a success, a failure of a given code and retryability, a thrown error, or held until
// the test releases it. A call with nothing scripted succeeds at once (loadStatus with `status`,
// loadQueuePostProcessing with `queuePolicy`).
//
//     FakeOperatorStatusRepository repository;
//     repository.script(FakeOperatorStatusRepository::Operation::setManualStatus,
//                       {Answer::failure("operator.unavailable", VexoClientFailureRetryability::safe),
//                        Answer::held()});
//     ... repository.release(Operation::setManualStatus, Answer::success());
//
// Use on the scheduler's thread only.

#include <QList>
#include <QString>
#include <deque>
#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "vexo_client_contracts/operator/operator_status_repository.h"

namespace vexo {

class FakeOperatorStatusRepository : public OperatorStatusRepository {
public:
    enum class Operation { loadStatus, setManualStatus, setPostProcessing, loadQueuePostProcessing };

    struct Call {
        Operation operation;
        std::optional<OperatorManualStatus> status = {};
        std::optional<QString> comment = {};
        std::optional<OperatorPostProcessingContext> context = {};
    };

    class Answer {
    public:
        // A success; for loadStatus the snapshot (else `status`), for the queue load the policy
        // (else `queuePolicy`).
        static Answer success(std::optional<OperatorStatusSnapshot> snapshot = {});
        static Answer policy(OperatorQueuePostProcessingPolicy policy);
        static Answer failure(const QString &code, VexoClientFailureRetryability retryability =
                                                       VexoClientFailureRetryability::never);
        static Answer failure(VexoClientFailure failure);
        static Answer thrown(std::exception_ptr error);
        static Answer held();

    private:
        friend class FakeOperatorStatusRepository;
        enum class Kind { success, failure, thrown, held };
        Kind kind_ = Kind::success;
        std::optional<OperatorStatusSnapshot> snapshot_;
        std::optional<OperatorQueuePostProcessingPolicy> policy_;
        std::optional<VexoClientFailure> failure_;
        std::exception_ptr error_;
    };

    // What an unscripted success answers.
    OperatorStatusSnapshot status{{.status = OperatorWorkStatus::available}};
    OperatorQueuePostProcessingPolicy queuePolicy;

    // Appends answers for the next calls of the operation, one each, in order.
    void script(Operation operation, std::initializer_list<Answer> answers);
    // Answers the oldest held call of the operation; false when none is held.
    bool release(Operation operation, Answer answer);
    int heldCount(Operation operation) const;

    const std::vector<Call> &calls() const { return calls_; }
    int count(Operation operation) const;
    bool closed() const { return closed_; }

    async::Future<VexoClientResult<OperatorStatusSnapshot>> loadStatus() override;
    async::Future<VexoClientResult<void>> setManualStatus(OperatorManualStatus status,
                                                          std::optional<QString> comment = {}) override;
    async::Future<VexoClientResult<void>> setPostProcessing(OperatorPostProcessingContext context) override;
    async::Future<VexoClientResult<OperatorQueuePostProcessingPolicy>> loadQueuePostProcessing() override;
    async::Future<void> close() override;

private:
    struct Held {
        Operation operation;
        std::function<void(const Answer &)> answer;
    };
    template <class T>
    async::Future<VexoClientResult<T>> answer(Operation operation);
    Answer nextAnswer(Operation operation);
    template <class T>
    static void complete(async::Completer<VexoClientResult<T>> &completer, const Answer &answer,
                         const FakeOperatorStatusRepository &self);

    std::vector<Call> calls_;
    std::vector<std::pair<Operation, std::deque<Answer>>> scripts_;
    std::deque<Held> held_;
    bool closed_ = false;
};

using FakeOperatorStatusAnswer = FakeOperatorStatusRepository::Answer;

// A random source for the retry jitter that answers the given values in turn, repeating the last.
std::function<double()> scriptedRandom(std::initializer_list<double> values);

}  // namespace vexo
