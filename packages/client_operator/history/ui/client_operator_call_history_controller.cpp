#include "client_operator/history/ui/client_operator_call_history_controller.h"

#include <algorithm>

#include "platform/async/scheduler.h"

namespace vexo {

bool isSameDirectorySnapshot(const DirectorySnapshot &a, const DirectorySnapshot &b) {
    const DirectorySnapshotParts &left = a.parts();
    const DirectorySnapshotParts &right = b.parts();
    return a.revision() == b.revision() && left.users == right.users &&
           left.departments == right.departments && left.queues == right.queues &&
           left.inboundCampaigns == right.inboundCampaigns &&
           left.outboundCampaigns == right.outboundCampaigns && left.customers == right.customers;
}

ClientOperatorCallHistoryController::ClientOperatorCallHistoryController(Inputs inputs)
    : repository_(std::move(inputs.repository)),
      directory_(std::move(inputs.directory)),
      operatorUserId_(inputs.operatorUserId.trimmed()),
      onFailure_(std::move(inputs.onFailure)),
      state_{.filter = inputs.initialFilter,
             .sortOrder = inputs.sortOrder,
             .hasSearched = inputs.hasSearched,
             .updatedAt = inputs.updatedAt},
      states_(async::StreamController<ClientOperatorCallHistoryState>::replayLatest(
          async::Delivery::synchronous, state_)) {
    for (const OperatorCallRecord &record : inputs.initialRecords)
        records_.insert_or_assign(record.callId(), record);
}

ClientOperatorCallHistoryController::~ClientOperatorCallHistoryController() {
    dispose();
}

void ClientOperatorCallHistoryController::start() {
    if (disposed_) return;
    directorySubscription_ =
        directory_->snapshots().listen(alive_.guard([this](const DirectorySnapshot &) { refreshRows(); }));
    refreshRows();
}

async::Future<void> ClientOperatorCallHistoryController::search(OperatorCallHistoryFilter filter) {
    if (disposed_) co_return;
    const qint64 serial = ++serial_;
    records_.clear();
    publish({.filter = filter,
             .sortOrder = state_.sortOrder,
             .loading = true,
             .hasSearched = true,
             .updatedAt = state_.updatedAt});

    const auto alive = alive_.token();
    auto repository = repository_;
    auto loading = repository->load(std::move(filter));
    const auto result = co_await std::move(loading);
    if (!alive || disposed_ || serial != serial_) co_return;

    if (result.isSuccess()) {
        for (const OperatorCallRecord &record : result.value().records())
            records_.insert_or_assign(record.callId(), record);
        state_.updatedAt = async::Scheduler::current().now();  // resumed on the scheduler
    } else {
        fail(result.failure());
        if (!alive || disposed_ || serial != serial_) co_return;
    }
    refreshRows(false);
}

void ClientOperatorCallHistoryController::reset(OperatorCallHistoryFilter filter) {
    if (disposed_) return;
    ++serial_;
    records_.clear();
    publish({.filter = std::move(filter), .sortOrder = state_.sortOrder});
}

void ClientOperatorCallHistoryController::setSortOrder(ClientOperatorCallHistorySortOrder order) {
    if (disposed_ || order == state_.sortOrder) return;
    state_.sortOrder = order;
    refreshRows();
}

std::optional<OperatorCallRecording> ClientOperatorCallHistoryController::recordingFor(
    const OperatorCallRecord &record) const {
    if (!record.hasRecord()) return std::nullopt;
    const auto result = repository_->recordingFor(record.callId());
    if (result.isFailure()) {
        fail(result.failure());
        return std::nullopt;
    }
    return result.value();
}

QList<OperatorCallRecord> ClientOperatorCallHistoryController::recordsForStorage() const {
    QList<OperatorCallRecord> records;
    records.reserve(static_cast<qsizetype>(records_.size()));
    for (const auto &[id, record] : records_) records.append(record);
    return records;
}

void ClientOperatorCallHistoryController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    ++serial_;
    directorySubscription_ = {};
}

void ClientOperatorCallHistoryController::refreshRows(std::optional<bool> loading) {
    if (disposed_) return;
    const DirectorySnapshot snapshot = directory_->snapshot();
    if (!presentedSnapshot_ || !isSameDirectorySnapshot(*presentedSnapshot_, snapshot)) {
        presenter_.emplace(snapshot);
        presentedSnapshot_ = snapshot;
    }

    std::vector<const OperatorCallRecord *> sorted;
    sorted.reserve(records_.size());
    for (const auto &[id, record] : records_) sorted.push_back(&record);
    const bool oldestFirst = state_.sortOrder == ClientOperatorCallHistorySortOrder::oldestFirst;
    std::ranges::sort(sorted, [oldestFirst](const OperatorCallRecord *a, const OperatorCallRecord *b) {
        return oldestFirst ? compareOperatorCallRecords(*a, *b) < 0 : compareOperatorCallRecords(*b, *a) < 0;
    });

    std::vector<std::shared_ptr<const VexoCallHistoryRow>> rows;
    rows.reserve(sorted.size());
    for (const OperatorCallRecord *record : sorted)
        rows.push_back(
            std::make_shared<const VexoCallHistoryRow>(presenter_->present(*record, operatorUserId_)));

    publish({.filter = state_.filter,
             .rows = std::move(rows),
             .sortOrder = state_.sortOrder,
             .loading = loading.value_or(state_.loading),
             .hasSearched = state_.hasSearched,
             .updatedAt = state_.updatedAt});
}

void ClientOperatorCallHistoryController::publish(ClientOperatorCallHistoryState next) {
    if (disposed_) return;
    state_ = std::move(next);
    states_.add(state_);
}

void ClientOperatorCallHistoryController::fail(const VexoClientFailure &failure) const {
    if (onFailure_) onFailure_(failure);
}

}  // namespace vexo
