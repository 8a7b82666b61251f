#include "vexo_client_services/supervisor/vexo_api_supervisor_inbound_campaigns_repository.h"

#include "platform/text/text.h"
#include "vexo_api/proto/wire_entries.h"
#include "vexo_client_services/supervisor/supervisor_agent_wire_mapping.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::InboundServiceGetSettingsRequest;
using ::vexo::v1alpha6::InboundServiceGetSettingsResponse;
using ::vexo::v1alpha6::InboundServiceListAgentsRequest;
using ::vexo::v1alpha6::InboundServiceListAgentsResponse;
using ::vexo::v1alpha6::InboundServiceListCampaignsResponse;
using ::vexo::v1alpha6::InboundServiceSaveSettingsRequest;
using ::vexo::v1alpha6::InboundServiceSaveSettingsResponse;

// A blank campaign id is refused before any call.
std::function<std::optional<VexoClientFailure>()> requireInboundId(QString inboundId) {
    return [inboundId = std::move(inboundId)]() -> std::optional<VexoClientFailure> {
        if (!inboundId.isEmpty()) return std::nullopt;
        return VexoClientFailure(QStringLiteral("supervisor.inbound.invalid_inbound_id"),
                                 QStringLiteral("The inbound campaign id must not be empty."),
                                 QStringLiteral("supervisor.inbound.validate"),
                                 QStringLiteral("supervisor_inbound_campaigns"));
    };
}

SupervisorInboundCampaignSummary summaryOf(const std::string &inboundId,
                                           const ::vexo::v1alpha6::InboundCampaign &campaign) {
    return SupervisorInboundCampaignSummary({.inboundId = QString::fromStdString(inboundId),
                                             .queueId = QString::fromStdString(campaign.queue_id()),
                                             .agentsTotal = campaign.agents_total(),
                                             .agentsPaused = campaign.agents_paused(),
                                             .agentsActive = campaign.agents_active(),
                                             .agentsNoCalls = campaign.agents_no_calls(),
                                             .agentsPlanCompleted = campaign.agents_plan_completed(),
                                             .callsReceived = campaign.calls_received(),
                                             .callsLost = campaign.calls_lost(),
                                             .callsSuccessful = campaign.call_successful(),
                                             .callsTransferred = campaign.call_transferred()});
}

SupervisorInboundSettings settingsOf(const ::vexo::v1alpha6::InboundSettings &wire) {
    QMap<QString, QString> meta;
    for (const auto &[key, value] : wire.meta())
        meta.insert(QString::fromStdString(key), QString::fromStdString(value));
    return SupervisorInboundSettings({.title = QString::fromStdString(wire.title()),
                                      .description = QString::fromStdString(wire.description()),
                                      .queueId = QString::fromStdString(wire.queue_id()),
                                      .slug = QString::fromStdString(wire.slug()),
                                      .meta = std::move(meta)});
}

}  // namespace

VexoApiSupervisorInboundCampaignsRepository::VexoApiSupervisorInboundCampaignsRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : core_(scheduler, {.transport = transport,
                        .requestTimeout = requestTimeout,
                        .timeoutReason = QStringLiteral("Supervisor inbound campaign request timed out."),
                        .closeReason = QStringLiteral("Supervisor inbound campaigns repository closed."),
                        .closedFailure = VexoClientClosedFailures::supervisorInboundCampaigns(),
                        .retryClass = VexoClientRetryClasses::supervisorInboundCampaigns()}),
      inbound_(transport),
      clock_([&scheduler] { return scheduler.now(); }) {}

async::Future<VexoClientResult<SupervisorInboundCampaignsSnapshot>>
VexoApiSupervisorInboundCampaignsRepository::loadCampaigns() {
    return core_.run(
        {.operation = QStringLiteral("supervisor.inbound.list_campaigns"), .refusedStreamRetry = true},
        [inbound = inbound_](api::ConnectCallOptions options) {
            return inbound.listCampaigns({}, std::move(options));
        },
        [clock = clock_](const InboundServiceListCampaignsResponse &response) {
            QList<SupervisorInboundCampaignSummary> campaigns;
            for (const auto &[inboundId, campaign] : api::readEntries(response.inbound())) {
                campaigns.append(summaryOf(inboundId, campaign));
            }
            return SupervisorInboundCampaignsSnapshot(std::move(campaigns), clock());
        });
}

async::Future<VexoClientResult<SupervisorInboundAgentsSnapshot>>
VexoApiSupervisorInboundCampaignsRepository::loadAgents(QString inboundId) {
    const QString id = text::trim(inboundId);
    InboundServiceListAgentsRequest request;
    request.set_inbound_id(id.toStdString());
    return core_.run(
        {.operation = QStringLiteral("supervisor.inbound.list_agents"),
         .refusedStreamRetry = true,
         .validate = requireInboundId(id)},
        [inbound = inbound_, request = std::move(request)](api::ConnectCallOptions options) {
            return inbound.listAgents(request, std::move(options));
        },
        [clock = clock_, id](const InboundServiceListAgentsResponse &response) {
            QList<SupervisorCampaignAgent> agents;
            for (const auto &[userId, statistics] : api::readEntries(response.agents())) {
                agents.append(supervisorCampaignAgentFromWire(userId, statistics));
            }
            return SupervisorInboundAgentsSnapshot(id, QString::fromStdString(response.queue_id()),
                                                   std::move(agents), clock());
        });
}

async::Future<VexoClientResult<SupervisorInboundSettingsSnapshot>>
VexoApiSupervisorInboundCampaignsRepository::loadSettings(QString inboundId) {
    const QString id = text::trim(inboundId);
    InboundServiceGetSettingsRequest request;
    request.set_inbound_id(id.toStdString());
    return core_.run(
        {.operation = QStringLiteral("supervisor.inbound.get_settings"),
         .refusedStreamRetry = true,
         .validate = requireInboundId(id)},
        [inbound = inbound_, request = std::move(request)](api::ConnectCallOptions options) {
            return inbound.getSettings(request, std::move(options));
        },
        [clock = clock_, id](const InboundServiceGetSettingsResponse &response) {
            std::optional<SupervisorInboundSettings> settings;
            if (response.has_settings()) settings.emplace(settingsOf(response.settings()));
            return SupervisorInboundSettingsSnapshot(id, std::move(settings), clock());
        });
}

async::Future<VexoClientResult<void>> VexoApiSupervisorInboundCampaignsRepository::saveSettings(
    SupervisorInboundSaveSettingsRequest request) {
    InboundServiceSaveSettingsRequest wire;
    wire.set_inbound_id(request.inboundId().toStdString());
    const SupervisorInboundSettings &settings = request.settings();
    auto &sent = *wire.mutable_settings();
    sent.set_title(settings.title().toStdString());
    sent.set_description(settings.description().toStdString());
    sent.set_queue_id(settings.queueId().toStdString());
    sent.set_slug(settings.slug().toStdString());
    for (auto entry = settings.meta().cbegin(); entry != settings.meta().cend(); ++entry) {
        (*sent.mutable_meta())[entry.key().toStdString()] = entry.value().toStdString();
    }
    return core_.run(
        {.operation = QStringLiteral("supervisor.inbound.save_settings"), .refusedStreamRetry = true},
        [inbound = inbound_, wire = std::move(wire)](api::ConnectCallOptions options) {
            return inbound.saveSettings(wire, std::move(options));
        },
        [](const InboundServiceSaveSettingsResponse &) {});
}

VexoClientResourceFactory supervisorInboundCampaignsRepositoryFactory() {
    return [](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoApiSupervisorInboundCampaignsRepository>(
            arguments.scheduler, arguments.transport, arguments.timeout);
    };
}

}  // namespace vexo
