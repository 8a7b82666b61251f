#pragma once

// SipReinviteResponseCache: remembers each re-INVITE that a call session sent, so that
//   - its final responses reach the attempt that waits for them (and no other),
//   - the ACK for a 2xx is built once and sent again for every retransmitted 2xx, and
//   - a 2xx that arrives after the attempt gave up is still acknowledged.
// An entry lives 67 s from registration (the 35 s response deadline plus 32 s of retention), or
// 32 s from its first 2xx; a non-2xx final response removes it at once, except a 408, which stays
// until it expires so that its retransmissions are not taken. At most 128 entries are kept.
//
//     cache.registerReinvite(ackBuilder, reinvite);        // before the re-INVITE is sent
//     cache.handleResponse(response, [&](const SipMessage &r) { return attempt->handleResponse(r); });
//     co_await cache.sendAck(final2xx);                     // after the attempt got its 2xx
//
// Runs on the SIP worker's loop; not thread-safe. Background ACK sends ignore their errors.

#include <QHash>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/message/message.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"
#include "vexo_calling/sip_engine/transaction/timers.h"
#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

class SipReinviteResponseCache {
public:
    using AckBuilder = std::function<SipMessage(const SipMessage &response)>;
    using Deliver = std::function<bool(const SipMessage &response)>;

    static constexpr Duration retention = sip_timers::completedMemory;
    static constexpr Duration awaitingFinalRetention = sip_timers::operationReserve + retention;
    static constexpr int maxEntries = 128;

    SipReinviteResponseCache(CallingScheduler &scheduler, SipTransport &transport)
        : scheduler_(scheduler), transport_(transport) {}
    SipReinviteResponseCache(const SipReinviteResponseCache &) = delete;
    SipReinviteResponseCache &operator=(const SipReinviteResponseCache &) = delete;

    // Keeps the re-INVITE under its transaction key (an older entry under the same key is
    // replaced). StateError "Too many retained re-INVITE responses." while 128 entries are kept.
    void registerReinvite(AckBuilder ackBuilder, const SipMessage &request);
    // No attempt waits for this re-INVITE's final response any more.
    void markInactive(const SipMessage &request);
    // True when the response belonged to a kept re-INVITE and was taken; `deliver` hands it to the
    // waiting attempt and says whether that took it.
    bool handleResponse(const SipMessage &response, const Deliver &deliver);
    // Sends the ACK kept for this 2xx. StateError "A successful re-INVITE has no retained ACK
    // context." when none was built.
    async::Future<void> sendAck(const SipMessage &response);
    void clear();

    bool hasEntries() const { return !contexts_.isEmpty(); }
    std::size_t size() const { return static_cast<std::size_t>(contexts_.size()); }
    // The latest time at which an entry will be dropped; none without entries.
    std::optional<DateTime> latestExpiry() const;

private:
    struct ResponseContext {
        SipMessage request;
        SipTransactionKey transactionKey;
        AckBuilder ackBuilder;
        bool awaitingFinal = true;
        std::optional<QByteArray> ack;
        DateTime expiresAt;
        std::unique_ptr<ScheduledCallingTask> expiryTask;
    };
    using Context = std::shared_ptr<ResponseContext>;

    Context find(const SipMessage &response) const;
    void scheduleExpiry(const Context &context, Duration after);
    void sendInBackground(const QByteArray &bytes);

    CallingScheduler &scheduler_;
    SipTransport &transport_;
    QHash<SipTransactionKey, Context> contexts_;
    SipMessageEncoder encoder_;
    async::Alive alive_;
};

}  // namespace vexo
