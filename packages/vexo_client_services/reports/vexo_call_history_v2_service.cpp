#include "vexo_client_services/reports/vexo_call_history_v2_service.h"

#include <algorithm>

namespace vexo {

namespace {

struct ServiceFailure {
    const char *word;
    const char *message;
};

constexpr ServiceFailure serviceFailures[]{
    {"closed", "The call-history service is closed."},
    {"superseded", "A newer call-history request replaced this request."},
    {"canceled", "The call-history request was canceled."},
    {"stream_failed", "The call-history request failed."},
    {"progress_failed", "The result could not be prepared."},
    {"result_failed", "The call-history result could not be prepared."},
};

VexoClientFailure serviceFailure(const QString &word) {
    QString message;
    for (const ServiceFailure &failure : serviceFailures) {
        if (word == QLatin1String(failure.word)) message = QString::fromLatin1(failure.message);
    }
    return VexoClientFailure(QStringLiteral("call_history_v2.") + word, message,
                             QStringLiteral("call_history_v2.load"), QStringLiteral("call_history_v2"));
}

}  // namespace

struct VexoCallHistoryV2Service::Load {
    Load(CallHistoryV2Filter f, Progress progress) : filter(std::move(f)), onProgress(std::move(progress)) {}
    CallHistoryV2Filter filter;
    Progress onProgress;
    async::Completer<VexoClientResult<CallHistoryV2Snapshot>> completer;
    std::shared_ptr<CallHistoryV2Query> query;
    async::StreamSubscription subscription;
    QList<CallHistoryV2Record> records;
    int received = 0;
    bool finished = false;
};

VexoCallHistoryV2Service::VexoCallHistoryV2Service(std::shared_ptr<CallHistoryV2Repository> repository,
                                                   int limit, std::function<DateTime()> clock)
    : repository_(std::move(repository)), limit_(limit), clock_(std::move(clock)) {}

VexoCallHistoryV2Service::~VexoCallHistoryV2Service() {
    *alive_ = false;
}

bool VexoCallHistoryV2Service::isLive(const std::shared_ptr<Load> &load) const {
    return !closed_ && !load->finished && current_ == load;
}

async::Future<VexoClientResult<CallHistoryV2Snapshot>> VexoCallHistoryV2Service::load(
    CallHistoryV2Filter filter, Progress onProgress) {
    if (closed_) {
        return async::Future<VexoClientResult<CallHistoryV2Snapshot>>::completed(
            VexoClientFailureResult(serviceFailure(QStringLiteral("closed"))));
    }
    auto load = std::make_shared<Load>(std::move(filter), std::move(onProgress));
    async::Future<VexoClientResult<CallHistoryV2Snapshot>> result = load->completer.future();
    std::shared_ptr<Load> previous = std::exchange(current_, load);
    if (previous) finishWith(previous, QStringLiteral("superseded"));
    if (!isLive(load)) return result;
    try {
        std::shared_ptr<CallHistoryV2Query> query = repository_->open(load->filter);
        load->query = query;
        if (!isLive(load)) {
            // Closed, finished or replaced while opening.
            load->query.reset();
            query->close().ignore();
            return result;
        }
        std::weak_ptr<bool> alive = alive_;
        std::weak_ptr<Load> weak = load;
        async::StreamSubscription subscription = query->results().listen(
            [this, alive, weak](const VexoClientResult<CallHistoryV2Chunk> &chunk) {
                const auto held = weak.lock();
                if (alive.expired() || !held) return;
                onResult(held, chunk);
            },
            [this, alive, weak](const async::AsyncError &) {
                const auto held = weak.lock();
                if (alive.expired() || !held || !isLive(held)) return;
                finishWith(held, QStringLiteral("stream_failed"));
            },
            [this, alive, weak] {
                const auto held = weak.lock();
                if (alive.expired() || !held) return;
                complete(held, false);
            });
        if (load->finished) {
            subscription.cancel().ignore();
        } else {
            load->subscription = std::move(subscription);
        }
    } catch (...) {
        if (isLive(load)) finishWith(load, QStringLiteral("stream_failed"));
    }
    return result;
}

void VexoCallHistoryV2Service::onResult(const std::shared_ptr<Load> &load,
                                        const VexoClientResult<CallHistoryV2Chunk> &result) {
    if (!isLive(load)) return;
    if (result.isFailure()) {
        finish(load, VexoClientFailureResult(result.failure()));
        return;
    }
    const QList<CallHistoryV2Record> &records = result.value().records;
    load->received += static_cast<int>(records.size());
    const int take =
        std::min<qsizetype>(std::max<qsizetype>(0, limit_ - load->records.size()), records.size());
    if (take > 0) {
        CallHistoryV2Chunk batch{records.first(take)};
        load->records.append(batch.records);
        try {
            load->onProgress(batch);
        } catch (...) {
            if (isLive(load)) finishWith(load, QStringLiteral("progress_failed"));
            return;
        }
    }
    if (isLive(load) && load->records.size() == limit_) complete(load, true);
}

void VexoCallHistoryV2Service::complete(const std::shared_ptr<Load> &load, bool reachedClientLimit) {
    if (!isLive(load)) return;
    std::optional<CallHistoryV2Snapshot> snapshot;
    try {
        snapshot.emplace(load->filter, load->records, clock_().toUtc(), reachedClientLimit,
                         load->received >= limit_);
    } catch (...) {
        finishWith(load, QStringLiteral("result_failed"));
        return;
    }
    finish(load, VexoClientSuccess<CallHistoryV2Snapshot>(std::move(*snapshot)));
}

void VexoCallHistoryV2Service::finish(std::shared_ptr<Load> load,
                                      VexoClientResult<CallHistoryV2Snapshot> result) {
    if (load->finished) return;
    load->finished = true;
    if (current_ == load) current_.reset();
    std::shared_ptr<CallHistoryV2Query> query = std::move(load->query);
    async::StreamSubscription subscription = std::move(load->subscription);
    load->records.clear();
    load->completer.complete(std::move(result));
    if (query) query->close().ignore();
    if (subscription.isActive()) subscription.cancel().ignore();
}

void VexoCallHistoryV2Service::finishWith(std::shared_ptr<Load> load, const QString &word) {
    finish(std::move(load), VexoClientFailureResult(serviceFailure(word)));
}

async::Future<void> VexoCallHistoryV2Service::cancel() {
    if (current_) finishWith(current_, QStringLiteral("canceled"));
    return async::Future<void>::completed();
}

async::Future<void> VexoCallHistoryV2Service::close() {
    if (!closed_) {
        closed_ = true;
        if (current_) finishWith(current_, QStringLiteral("closed"));
    }
    return async::Future<void>::completed();
}

}  // namespace vexo
