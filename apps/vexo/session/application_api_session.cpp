#include "apps/vexo/session/application_api_session.h"

#include "client_application/session/client_access_token_source_adapter.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/monitoring/vexo_api_presence_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_presence_monitor.h"
#include "vexo_client_services/reports/vexo_call_history_v2_service.h"

namespace vexo {
namespace {

// The most records one call-history search gathers.
constexpr int callHistoryLimit = 5000;

async::Future<void> check(ApplicationApiSession::ProfileSlot profile,
                          std::shared_ptr<VexoClientServicesSession> session) {
    if (!*profile) {
        const auto loaded = co_await session->operatorProfileRepository()->loadProfile();
        *profile = loaded.orThrow();
    }
    // Named first: GCC 12 miscompiles an aggregate temporary inside a co_await expression.
    DirectoryLoadRequestFields fields;
    fields.refreshPolicy = VexoClientRefreshPolicy::forceRefresh;
    DirectoryLoadRequest request(std::move(fields));
    const auto directory = co_await session->directoryRepository()->load(std::move(request));
    directory.orThrow();
}

}  // namespace

VexoClientServicesSession::Validate ApplicationApiSession::validate(ProfileSlot profile) {
    return [profile = std::move(profile)](std::shared_ptr<VexoClientServicesSession> session) {
        return check(profile, std::move(session));
    };
}

VexoClientResourceFactory ApplicationApiSession::directoryFactory(std::chrono::seconds ttl) {
    return [ttl](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return CachedDirectoryRepository::forTransport(arguments.scheduler,
                                                       DirectoryCachePolicy(ttl, ttl, ttl, ttl, ttl),
                                                       arguments.timeout, arguments.transport);
    };
}

VexoClientResourceFactory ApplicationApiSession::presenceFactory(const ClientRecoveryPolicy &recovery) {
    const PresenceRecoveryPolicy policy({.maxAttempts = recovery.presenceRecoveryMaxAttempts,
                                         .initialDelay = recovery.initialDelay,
                                         .maxDelay = recovery.maxDelay,
                                         .backoffMultiplier = recovery.backoffMultiplier,
                                         .jitterRatio = recovery.jitterRatio});
    return [policy](const VexoClientResourceArguments &arguments) -> std::shared_ptr<ClosableResource> {
        return std::make_shared<VexoManagedPresenceMonitor>(
            std::make_shared<VexoApiPresenceGateway>(arguments.transport), arguments.scheduler,
            VexoManagedPresenceMonitorOptions{.policy = policy});
    };
}

async::Future<std::shared_ptr<ApplicationApiSession>> ApplicationApiSession::open(
    async::Scheduler &scheduler, std::shared_ptr<SingleFlightClientAccessTokenProvider> tokenProvider,
    std::optional<OperatorProfile> knownProfile, ClientRuntimeConfiguration configuration, qint64 generation,
    PresenceRecoveryHandler onPresenceRecovery, PresenceExhaustedHandler onPresenceExhausted) {
    auto profile = std::make_shared<std::optional<OperatorProfile>>(std::move(knownProfile));
    VexoApiSessionOptions options(configuration.apiUri(), VexoSessionGeneration(generation));
    VexoClientServicesOpenOptions factories;
    factories.directoryFactory = directoryFactory(configuration.directoryCacheTtl());
    factories.presenceMonitorFactory = presenceFactory(configuration.recovery());
    auto services = co_await VexoClientServicesSession::open(
        scheduler, std::make_shared<ClientAccessTokenSourceAdapter>(std::move(tokenProvider)),
        std::move(options), validate(profile), std::move(factories));
    auto session =
        std::make_shared<ApplicationApiSession>(scheduler, std::move(configuration), services, **profile);
    session->recovery_ = services->presenceMonitor()->recoveryEvents().listen(
        [generation, onPresenceRecovery = std::move(onPresenceRecovery),
         onPresenceExhausted = std::move(onPresenceExhausted)](const PresenceRecoveryEvent &event) {
            // Copies: a handler may close this session and with it the subscription.
            const auto recovered = onPresenceRecovery;
            const auto exhausted = onPresenceExhausted;
            if (recovered) recovered(generation, event);
            if (event.type() == PresenceRecoveryEventType::exhausted && exhausted) exhausted(event);
        });
    co_return session;
}

ApplicationApiSession::ApplicationApiSession(async::Scheduler &scheduler,
                                             ClientRuntimeConfiguration configuration,
                                             std::shared_ptr<VexoClientServicesSession> services,
                                             OperatorProfile profile)
    : scheduler_(scheduler),
      configuration_(std::move(configuration)),
      services_(std::move(services)),
      profile_(std::move(profile)) {}

const ClientOperatorDependencies &ApplicationApiSession::operatorDependencies() {
    services_->ensureOpen();
    if (!operatorDependencies_) {
        // Created in this order, so that the session closes them in the reverse one.
        ClientOperatorDependencies bundle;
        bundle.directory = services_->directoryRepository();
        bundle.directoryAlias = bundle.directory;
        bundle.statusRepository = services_->operatorStatusRepository();
        bundle.favoritesRepository = services_->operatorFavoritesRepository();
        bundle.queuesRepository = services_->operatorQueuesRepository();
        bundle.queueWaitsMonitor = services_->queueWaitsMonitor();
        bundle.callHistoryRepository = services_->operatorCallHistoryRepository();
        bundle.statisticsRepository = services_->operatorStatisticsRepository();
        bundle.monitorCallsRepository = services_->monitorCallsRepository();
        bundle.presenceMonitor = services_->presenceMonitor();
        operatorDependencies_ = std::move(bundle);
    }
    return *operatorDependencies_;
}

const ClientSupervisorDependencies &ApplicationApiSession::supervisorDependencies() {
    services_->ensureOpen();
    if (!supervisorDependencies_) {
        ClientSupervisorDependencies bundle;
        bundle.directory = services_->directoryRepository();
        bundle.directoryRepository = bundle.directory;
        bundle.sessionGeneration = generation();
        bundle.tasks = services_->supervisorTasksRepository();
        bundle.outboundCampaigns = services_->supervisorOutboundCampaignsRepository();
        bundle.inboundCampaigns = services_->supervisorInboundCampaignsRepository();
        bundle.groupNumbers = services_->supervisorGroupNumbersRepository();
        bundle.queueWaits = services_->queueWaitsMonitor();
        bundle.departments = services_->supervisorDepartmentsRepository();
        bundle.clientCalls = services_->clientCallsMonitor();
        bundle.callLimits = services_->supervisorCallLimitsRepository();
        bundle.statusHistory = services_->supervisorStatusHistoryRepository();
        services_->supervisorCallHistoryRepository();
        const std::shared_ptr<CallHistoryV2Repository> callHistory = services_->callHistoryV2Repository();
        async::Scheduler *scheduler = &scheduler_;
        bundle.callHistoryServiceFactory = [callHistory,
                                            scheduler]() -> std::shared_ptr<CallHistoryV2Service> {
            return std::make_shared<VexoCallHistoryV2Service>(callHistory, callHistoryLimit,
                                                              [scheduler] { return scheduler->now(); });
        };
        bundle.recordingResolver = [callHistory](const QString &recordingId) {
            return async::Future<VexoClientResult<CallHistoryV2Recording>>::completed(
                callHistory->recordingFor(recordingId));
        };
        supervisorDependencies_ = std::move(bundle);
    }
    return *supervisorDependencies_;
}

async::Future<void> ApplicationApiSession::close() {
    operatorDependencies_.reset();
    supervisorDependencies_.reset();
    recovery_ = async::StreamSubscription();
    return services_->close();
}

}  // namespace vexo
