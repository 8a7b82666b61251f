#pragma once

// FakeSupervisorCall: one call a fake repository of the supervisor's test kit received and holds:
// what it was asked, and the answer the test gives when it chooses to.
//
//     auto &call = repository.agentLoads.back();
//     EXPECT_EQ(call.request, "c1");
//     call.answer.complete(VexoClientFailureResult(unavailable()));
//
// Use on the scheduler's thread only.

#include <deque>
#include <utility>

#include "platform/async/future.h"
#include "vexo_client_contracts/vexo_client_result.h"

namespace vexo {

template <class Request, class T>
struct FakeSupervisorCall {
    Request request;
    async::Completer<VexoClientResult<T>> answer = {};
};

// Appends the call and hands out the future of its held answer.
template <class Request, class T>
async::Future<VexoClientResult<T>> holdFakeSupervisorCall(std::deque<FakeSupervisorCall<Request, T>> &calls,
                                                          Request request) {
    calls.push_back({std::move(request)});
    return calls.back().answer.future();
}

}  // namespace vexo
