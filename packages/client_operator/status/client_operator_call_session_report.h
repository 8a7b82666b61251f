#pragma once

// The calls of one call session of the operator, from its first connected call until the call
// workflow resets it: who the other party was, the queue or campaign, when each call was connected
// and ended and how long it stood on hold. Once every tracked call has ended it gives the report
// that the post-processing view shows and copies.
//
//     collector.update(clock.now(), viewState);          // on every calling view state
//     if (auto report = collector.buildReport()) show(report->plainText());
//
// Single-threaded: the workflow drives it from the UI thread. Reports are immutable values.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/time/date_time.h"
#include "vexo_calling_integration/controller/vexo_calling_view_state.h"

namespace vexo {

struct ClientOperatorPostProcessingCall {
    QString callId;
    bool incoming = false;
    QString contact;
    QString phone;
    DateTime connectedAt;
    DateTime endedAt;
    Duration duration{};      // ended minus connected, never below zero
    Duration holdDuration{};  // at most the duration
    Duration talkDuration{};  // duration minus hold
    QString queueId;
    QString queueName;
    QString campaignId;
    QString campaignName;
    QString transferredFrom;

    friend bool operator==(const ClientOperatorPostProcessingCall &,
                           const ClientOperatorPostProcessingCall &) = default;
};

class ClientOperatorCallSessionReport {
public:
    // The calls are ordered here by connected time, then by call id; the text is written once.
    ClientOperatorCallSessionReport(DateTime startedAt, DateTime endedAt,
                                    std::vector<ClientOperatorPostProcessingCall> calls);

    const DateTime &startedAt() const { return startedAt_; }
    const DateTime &endedAt() const { return endedAt_; }
    Duration totalDuration() const { return totalDuration_; }
    const std::vector<ClientOperatorPostProcessingCall> &calls() const { return calls_; }
    const QString &plainText() const { return plainText_; }

    friend bool operator==(const ClientOperatorCallSessionReport &,
                           const ClientOperatorCallSessionReport &) = default;

private:
    DateTime startedAt_;
    DateTime endedAt_;
    Duration totalDuration_{};
    std::vector<ClientOperatorPostProcessingCall> calls_;
    QString plainText_;
};

// Whole seconds as "00:45", and from one hour on as "01:02:05".
QString formatCallSessionDuration(Duration duration);

struct ClientOperatorPostProcessingContext {
    QString callId;
    QString phone;

    friend bool operator==(const ClientOperatorPostProcessingContext &,
                           const ClientOperatorPostProcessingContext &) = default;
};

class ClientOperatorCallSessionCollector {
public:
    ClientOperatorCallSessionCollector();
    ~ClientOperatorCallSessionCollector();
    ClientOperatorCallSessionCollector(const ClientOperatorCallSessionCollector &) = delete;
    ClientOperatorCallSessionCollector &operator=(const ClientOperatorCallSessionCollector &) = delete;

    void update(const DateTime &now, const VexoCallingViewState &viewState);
    bool hasTracked() const;
    void clear();

    // The queue ids of the session's incoming calls, in the order the calls were first tracked;
    // outgoing calls and calls without a queue never count.
    std::vector<QString> incomingQueueIds() const;
    // The call connected first (on equal times the later one tracked), or none.
    std::optional<ClientOperatorPostProcessingContext> postProcessingContext() const;
    // None while nothing is tracked or any tracked call still lives.
    std::optional<ClientOperatorCallSessionReport> buildReport() const;

private:
    struct Calls;
    std::unique_ptr<Calls> calls_;
};

}  // namespace vexo
