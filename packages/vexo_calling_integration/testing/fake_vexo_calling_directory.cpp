#include "vexo_calling_integration/testing/fake_vexo_calling_directory.h"

#include "vexo_calling/contracts/text_rules.h"

namespace vexo::testing {

namespace {

bool sameText(const std::optional<QString> &asked, const std::optional<QString> &known) {
    const auto left = contracts_text::trimmedOrAbsent(asked);
    const auto right = contracts_text::trimmedOrAbsent(known);
    return left && right && left->toLower() == right->toLower();
}

}  // namespace

template <class T>
async::Future<T> FakeVexoCallingDirectory::answer(std::function<T()> value) {
    async::Completer<T> completer;
    auto give = [completer, value = std::move(value), failure = failure_]() mutable {
        if (failure) {
            completer.completeError(failure);
            return;
        }
        try {
            completer.complete(value());
        } catch (...) {
            completer.completeError(std::current_exception());
        }
    };
    if (holding_) {
        held_.push_back(std::move(give));
    } else {
        give();
    }
    return completer.future();
}

void FakeVexoCallingDirectory::release() {
    holding_ = false;
    auto held = std::move(held_);
    held_.clear();
    for (auto &give : held) give();
}

async::Future<std::optional<VexoResolvedUser>> FakeVexoCallingDirectory::resolveUser(VexoUserLookup lookup) {
    userLookups.push_back(lookup);
    return answer<std::optional<VexoResolvedUser>>([this, lookup]() -> std::optional<VexoResolvedUser> {
        for (const auto &user : users) {
            if (sameText(lookup.id, user.userId) || sameText(lookup.phone, user.phone) ||
                sameText(lookup.sipId, user.sipId)) {
                return user;
            }
        }
        return std::nullopt;
    });
}

async::Future<std::optional<VexoResolvedQueue>> FakeVexoCallingDirectory::resolveQueue(
    VexoQueueLookup lookup) {
    queueLookups.push_back(lookup);
    return answer<std::optional<VexoResolvedQueue>>([this, lookup]() -> std::optional<VexoResolvedQueue> {
        for (const auto &queue : queues) {
            if (sameText(lookup.id, queue.queueId) || sameText(lookup.phone, queue.phone)) return queue;
        }
        return std::nullopt;
    });
}

async::Future<std::optional<VexoResolvedCampaign>> FakeVexoCallingDirectory::resolveCampaign(
    VexoCampaignLookup lookup) {
    campaignLookups.push_back(lookup);
    return answer<std::optional<VexoResolvedCampaign>>(
        [this, lookup]() -> std::optional<VexoResolvedCampaign> {
            for (const auto &campaign : campaigns) {
                if (sameText(lookup.campaignId, campaign.campaignId)) return campaign;
            }
            return std::nullopt;
        });
}

async::Future<std::optional<VexoResolvedCustomer>> FakeVexoCallingDirectory::resolveCustomer(
    VexoCustomerLookup lookup) {
    customerLookups.push_back(lookup);
    return answer<std::optional<VexoResolvedCustomer>>([this,
                                                        lookup]() -> std::optional<VexoResolvedCustomer> {
        for (const auto &customer : customers) {
            if (sameText(lookup.customerId, customer.customerId) || sameText(lookup.phone, customer.phone)) {
                return customer;
            }
        }
        return std::nullopt;
    });
}

async::Future<VexoOutgoingCallIntent> FakeVexoCallingDirectory::buildOutgoingIntent(QString dialText) {
    dialTexts.push_back(dialText);
    return answer<VexoOutgoingCallIntent>([dialText] { return VexoOutgoingCallIntent::manual(dialText); });
}

}  // namespace vexo::testing
