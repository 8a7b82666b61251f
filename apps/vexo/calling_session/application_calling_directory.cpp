#include "apps/vexo/calling_session/application_calling_directory.h"

#include "platform/text/text.h"
#include "vexo_calling_integration/context/dial_destination.h"

namespace vexo {
namespace {

// The trimmed key, or none when it is blank.
std::optional<QString> keyOf(const std::optional<QString> &value) {
    if (!value) return std::nullopt;
    QString key = text::trim(*value);
    if (key.isEmpty()) return std::nullopt;
    return key;
}

std::optional<DirectoryUser> findUserBy(const DirectoryRepository &directory, const QString &key,
                                        bool idFirst) {
    const auto byId = [&] { return directory.findUser(DirectoryLookup::id(key)); };
    const auto byPhone = [&] { return directory.findUser(DirectoryLookup::phone(key)); };
    if (auto user = idFirst ? byId() : byPhone()) return user;
    return idFirst ? byPhone() : byId();
}

VexoResolvedUser resolvedUser(const DirectoryUser &user) {
    return {.userId = user.id,
            .displayName = user.name,
            .phone = user.extension,
            .sipId = user.id,
            .agentId = user.id};
}

}  // namespace

std::optional<QString> sipUserPart(const QString &address) {
    QString text = text::trim(address);
    if (text.startsWith(u'<') && text.endsWith(u'>') && text.size() >= 2)
        text = text::trim(text.mid(1, text.size() - 2));
    for (const QString &scheme : {QStringLiteral("sips:"), QStringLiteral("sip:")}) {
        if (text.startsWith(scheme, Qt::CaseInsensitive)) {
            text = text.mid(scheme.size());
            break;
        }
    }
    if (const auto at = text.indexOf(u'@'); at >= 0) text.truncate(at);
    if (const auto semicolon = text.indexOf(u';'); semicolon >= 0) text.truncate(semicolon);
    text = text::trim(text);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<VexoResolvedUser> ApplicationCallingDirectory::findUser(const VexoUserLookup &lookup) const {
    if (!directory_) return std::nullopt;
    std::optional<DirectoryUser> user;
    if (const auto id = keyOf(lookup.id)) user = findUserBy(*directory_, *id, true);
    if (!user && lookup.sipId) {
        if (const auto sipUser = sipUserPart(*lookup.sipId)) user = findUserBy(*directory_, *sipUser, true);
    }
    if (!user) {
        if (const auto phone = keyOf(lookup.phone)) user = findUserBy(*directory_, *phone, false);
    }
    if (!user) return std::nullopt;
    return resolvedUser(*user);
}

std::optional<VexoResolvedQueue> ApplicationCallingDirectory::findQueue(const VexoQueueLookup &lookup) const {
    if (!directory_) return std::nullopt;
    std::optional<DirectoryQueue> queue;
    if (const auto id = keyOf(lookup.id)) queue = directory_->findQueue(DirectoryLookup::id(*id));
    // The name key is the queue's extension.
    if (!queue) {
        if (const auto name = keyOf(lookup.phone))
            queue = directory_->findQueue(DirectoryLookup::phone(*name));
    }
    if (!queue) return std::nullopt;
    return VexoResolvedQueue{.queueId = queue->id, .name = queue->title, .phone = queue->extension};
}

async::Future<std::optional<VexoResolvedUser>> ApplicationCallingDirectory::resolveUser(
    VexoUserLookup lookup) {
    return async::Future<std::optional<VexoResolvedUser>>::completed(findUser(lookup));
}

async::Future<std::optional<VexoResolvedQueue>> ApplicationCallingDirectory::resolveQueue(
    VexoQueueLookup lookup) {
    return async::Future<std::optional<VexoResolvedQueue>>::completed(findQueue(lookup));
}

async::Future<std::optional<VexoResolvedCampaign>> ApplicationCallingDirectory::resolveCampaign(
    VexoCampaignLookup lookup) {
    using Result = std::optional<VexoResolvedCampaign>;
    if (!directory_ || !lookup.campaignId) return async::Future<Result>::completed(std::nullopt);
    const auto snapshot = directory_->snapshot();
    // Matched as given: neither trimmed nor case-folded.
    const QString &id = *lookup.campaignId;
    if (const auto *inbound = snapshot.inboundCampaigns().find(id)) {
        return async::Future<Result>::completed(VexoResolvedCampaign{
            .campaignId = inbound->id, .name = inbound->title, .direction = VexoCampaignDirection::inbound});
    }
    if (const auto *outbound = snapshot.outboundCampaigns().find(id)) {
        return async::Future<Result>::completed(
            VexoResolvedCampaign{.campaignId = outbound->id,
                                 .name = outbound->title,
                                 .direction = VexoCampaignDirection::outbound});
    }
    return async::Future<Result>::completed(std::nullopt);
}

async::Future<std::optional<VexoResolvedCustomer>> ApplicationCallingDirectory::resolveCustomer(
    VexoCustomerLookup) {
    // The calling snapshot holds no customers.
    return async::Future<std::optional<VexoResolvedCustomer>>::completed(std::nullopt);
}

async::Future<VexoOutgoingCallIntent> ApplicationCallingDirectory::buildOutgoingIntent(QString dialText) {
    try {
        const QString destination = normalizeDialDestination(dialText);
        if (const auto user = findUser({.id = destination, .phone = destination, .sipId = destination})) {
            const VexoPartyReference party{.kind = VexoPartyKind::user,
                                           .id = user->userId,
                                           .displayName = user->displayName,
                                           .phone = user->phone,
                                           .sipId = user->sipId,
                                           .agentId = user->agentId};
            return async::Future<VexoOutgoingCallIntent>::completed(VexoOutgoingCallIntent(
                destination, {.purpose = VexoCallPurpose::standard,
                              .initialParty = party,
                              .displayInfo = VexoCallDisplayInfo::fromParty(
                                  party, VexoCallDisplaySource::applicationDirectory)}));
        }
        if (const auto queue = findQueue({.id = destination, .phone = destination})) {
            return async::Future<VexoOutgoingCallIntent>::completed(
                VexoOutgoingCallIntent::queue(destination, queue->queueId, queue->name));
        }
        return async::Future<VexoOutgoingCallIntent>::completed(VexoOutgoingCallIntent::manual(destination));
    } catch (...) {
        return async::Future<VexoOutgoingCallIntent>::failed(std::current_exception());
    }
}

}  // namespace vexo
