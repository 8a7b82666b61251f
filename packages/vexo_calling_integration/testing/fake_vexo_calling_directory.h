#pragma once

// A directory that answers from tables, for the tests of the calling controller. It records every
// lookup, can fail every answer with one error, and can hold its answers until the test releases
// them (to race an enrichment against a call that moves on).
//
//     FakeVexoCallingDirectory directory;
//     directory.users.push_back({.userId = "u1", .displayName = "Anna", .phone = "2001"});
//     directory.hold();
//     auto user = directory.resolveUser({.phone = "2001"});   // pending
//     directory.release();                                    // completes with Anna

#include <deque>
#include <exception>
#include <functional>
#include <vector>

#include "vexo_calling_integration/context/vexo_calling_directory.h"

namespace vexo::testing {

class FakeVexoCallingDirectory : public VexoCallingDirectory {
public:
    // A user matches on any of id, phone and sip id that the lookup gives; a queue on id or phone;
    // a campaign on its id; a customer on id or phone.
    std::vector<VexoResolvedUser> users;
    std::vector<VexoResolvedQueue> queues;
    std::vector<VexoResolvedCampaign> campaigns;
    std::vector<VexoResolvedCustomer> customers;

    std::vector<VexoUserLookup> userLookups;
    std::vector<VexoQueueLookup> queueLookups;
    std::vector<VexoCampaignLookup> campaignLookups;
    std::vector<VexoCustomerLookup> customerLookups;
    std::vector<QString> dialTexts;

    // Every answer from now on fails with this error; clear with failWith(nullptr).
    void failWith(std::exception_ptr error) { failure_ = std::move(error); }
    // Answers wait until release(); answers already held stay held.
    void hold() { holding_ = true; }
    // Gives every held answer, in the order asked, and stops holding.
    void release();
    std::size_t heldCount() const { return held_.size(); }

    async::Future<std::optional<VexoResolvedUser>> resolveUser(VexoUserLookup lookup) override;
    async::Future<std::optional<VexoResolvedQueue>> resolveQueue(VexoQueueLookup lookup) override;
    async::Future<std::optional<VexoResolvedCampaign>> resolveCampaign(VexoCampaignLookup lookup) override;
    async::Future<std::optional<VexoResolvedCustomer>> resolveCustomer(VexoCustomerLookup lookup) override;
    async::Future<VexoOutgoingCallIntent> buildOutgoingIntent(QString dialText) override;

private:
    template <class T>
    async::Future<T> answer(std::function<T()> value);

    std::exception_ptr failure_;
    bool holding_ = false;
    std::deque<std::function<void()>> held_;
};

}  // namespace vexo::testing
