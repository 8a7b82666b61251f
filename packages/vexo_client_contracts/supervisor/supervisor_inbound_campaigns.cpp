#include "vexo_client_contracts/supervisor/supervisor_inbound_campaigns.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/supervisor/supervisor_group_numbers.h"
#include "vexo_client_contracts/supervisor/supervisor_sorted_ids.h"

namespace vexo {

namespace {

QString requireText(const QString &text, const char *field) {
    QString trimmed = text::trim(text);
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QString::fromLatin1(field));
    return trimmed;
}

const QString pagesSource = QStringLiteral("supervisor.inbound_campaigns");

}  // namespace

SupervisorInboundCampaignSummary::SupervisorInboundCampaignSummary(
    SupervisorInboundCampaignSummaryFields fields)
    : fields_(std::move(fields)) {
    fields_.inboundId = requireText(fields_.inboundId, "inboundId");
    fields_.queueId = text::trim(fields_.queueId);
}

int SupervisorInboundCampaignSummary::agentsAbsent() const {
    return static_cast<int>(supervisorAgentsAbsent(agentsTotal(), agentsActive(), agentsPaused()));
}

SupervisorInboundCampaignsSnapshot::SupervisorInboundCampaignsSnapshot(
    QList<SupervisorInboundCampaignSummary> campaigns, DateTime fetchedAt) {
    auto data = std::make_shared<Data>(
        Data{sortedByCanonicalId(
                 std::move(campaigns),
                 [](const SupervisorInboundCampaignSummary &campaign) { return campaign.inboundId(); },
                 QStringLiteral("campaigns"), QStringLiteral("Duplicate inbound campaign id.")),
             {},
             fetchedAt.toUtc()});
    for (const SupervisorInboundCampaignSummary &campaign : data->campaigns) {
        data->byId.insert(text::toLowerCase(campaign.inboundId()), campaign);
    }
    data_ = std::move(data);
}

SupervisorInboundAgentsSnapshot::SupervisorInboundAgentsSnapshot(const QString &inboundId,
                                                                 const QString &queueId,
                                                                 QList<SupervisorCampaignAgent> agents,
                                                                 DateTime fetchedAt)
    : data_(std::make_shared<const Data>(
          Data{requireText(inboundId, "inboundId"), text::trim(queueId),
               sortedByCanonicalId(
                   std::move(agents), [](const SupervisorCampaignAgent &agent) { return agent.userId(); },
                   QStringLiteral("agents"), QStringLiteral("Duplicate user id.")),
               fetchedAt.toUtc()})) {}

SupervisorInboundSettings::SupervisorInboundSettings(SupervisorInboundSettingsFields fields)
    : fields_(std::move(fields)) {
    fields_.title = requireText(fields_.title, "title");
    fields_.queueId = requireText(fields_.queueId, "queueId");
}

bool operator==(const SupervisorInboundSettings &left, const SupervisorInboundSettings &right) {
    return left.title() == right.title() && left.description() == right.description() &&
           left.queueId() == right.queueId() && left.slug() == right.slug() && left.meta() == right.meta();
}

size_t qHash(const SupervisorInboundSettings &settings, size_t seed) {
    // A sum of per-entry hashes does not depend on the order the entries are met in.
    size_t meta = 0;
    for (auto entry = settings.meta().cbegin(); entry != settings.meta().cend(); ++entry) {
        meta += qHashMulti(0, entry.key(), entry.value());
    }
    return qHashMulti(seed, settings.title(), settings.description(), settings.queueId(), settings.slug(),
                      meta);
}

SupervisorInboundSettingsSnapshot::SupervisorInboundSettingsSnapshot(
    const QString &inboundId, std::optional<SupervisorInboundSettings> settings, DateTime fetchedAt)
    : inboundId_(requireText(inboundId, "inboundId")),
      settings_(std::move(settings)),
      fetchedAt_(fetchedAt.toUtc()) {}

SupervisorInboundSaveSettingsRequest::SupervisorInboundSaveSettingsRequest(const QString &inboundId,
                                                                           SupervisorInboundSettings settings)
    : inboundId_(requireText(inboundId, "inboundId")), settings_(std::move(settings)) {}

VexoClientFailure inboundCampaignIdentityMismatchFailure(const QString &actualInboundId) {
    return VexoClientFailure(
        QStringLiteral("inbound_campaign_identity_mismatch"),
        QStringLiteral("Сервер вернул данные другой входящей кампании."),
        QStringLiteral("supervisor.inbound_campaigns.list_agents"), pagesSource,
        {.details = value::ValueMap({{QStringLiteral("actual_inbound_id"), actualInboundId}})});
}

VexoClientFailure inboundSettingsMissingFailure() {
    return VexoClientFailure(QStringLiteral("missing_settings"),
                             QStringLiteral("Сервер не вернул настройки входящей кампании."),
                             QStringLiteral("supervisor.inbound_campaigns.get_settings"), pagesSource);
}

VexoClientFailure inboundSavedStateNotVisibleFailure() {
    return VexoClientFailure(QStringLiteral("saved_state_not_visible"),
                             QStringLiteral("Настройки сохранены, но справочник ещё не обновился."),
                             QStringLiteral("supervisor.inbound_campaigns.refresh_directory"), pagesSource);
}

}  // namespace vexo
