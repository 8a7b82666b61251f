#pragma once

// FakeSupervisorStatusHistoryRepository: every open() records its filter and hands out a query
// whose results the test delivers (single listener, kept until it listens) and ends.
//
//     FakeSupervisorStatusHistoryRepository repository;
//     ... the page opens a query ...
//     auto &query = *repository.queries.back();
//     query.deliver(VexoClientSuccess(SupervisorStatusHistoryChunk{.records = {...}}));
//     query.finish();
//
// Use on the scheduler's thread only.

#include <QList>
#include <memory>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/reports/supervisor_status_history.h"

namespace vexo {

class FakeSupervisorStatusHistoryQuery : public SupervisorStatusHistoryQuery {
public:
    explicit FakeSupervisorStatusHistoryQuery(SupervisorStatusHistoryFilter filter)
        : filter(std::move(filter)) {}

    async::Stream<VexoClientResult<SupervisorStatusHistoryChunk>> results() override {
        return results_.stream();
    }
    async::Future<void> close() override {
        closed = true;
        finish();
        return async::Future<void>::completed();
    }

    // Nothing once the query has ended.
    void deliver(VexoClientResult<SupervisorStatusHistoryChunk> result) {
        if (!results_.isClosed()) results_.add(std::move(result));
    }
    void finish() {
        if (!results_.isClosed()) results_.close().ignore();
    }

    SupervisorStatusHistoryFilter filter;
    bool closed = false;

private:
    async::StreamController<VexoClientResult<SupervisorStatusHistoryChunk>> results_{
        async::StreamController<VexoClientResult<SupervisorStatusHistoryChunk>>::singleSubscription(
            async::Delivery::synchronous)};
};

class FakeSupervisorStatusHistoryRepository : public SupervisorStatusHistoryRepository {
public:
    std::shared_ptr<SupervisorStatusHistoryQuery> open(const SupervisorStatusHistoryFilter &filter) override {
        queries.append(std::make_shared<FakeSupervisorStatusHistoryQuery>(filter));
        return queries.back();
    }
    async::Future<void> close() override {
        closed = true;
        return async::Future<void>::completed();
    }

    QList<std::shared_ptr<FakeSupervisorStatusHistoryQuery>> queries;
    bool closed = false;
};

}  // namespace vexo
