#include "vexo_client_services/vexo_client_services_session.h"

#include <string_view>

#include "platform/errors/errors.h"
#include "vexo_client_services/directory/directory_repository_factory.h"
#include "vexo_client_services/monitoring/client_calls_factories.h"
#include "vexo_client_services/monitoring/presence_monitor_factory.h"
#include "vexo_client_services/monitoring/queue_waits_monitor_factory.h"
#include "vexo_client_services/operator/operator_account_factories.h"
#include "vexo_client_services/operator/operator_repository_factories.h"
#include "vexo_client_services/reports/report_repository_factories.h"
#include "vexo_client_services/supervisor/supervisor_outbound_campaigns_repository_factory.h"
#include "vexo_client_services/supervisor/supervisor_tasks_repository_factory.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_call_limits_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_departments_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_group_numbers_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_inbound_campaigns_repository.h"
#include "vexo_client_services/vexo_client_interceptors.h"

namespace vexo {

namespace {

constexpr std::array<std::string_view, vexoClientServicesSlotCount> slotNames{
    "passwordRepository",
    "directoryRepository",
    "operatorProfileRepository",
    "operatorStatusRepository",
    "operatorFavoritesRepository",
    "operatorQueuesRepository",
    "operatorCallHistoryRepository",
    "operatorStatisticsRepository",
    "monitorCallsRepository",
    "clientCallsMonitor",
    "presenceMonitor",
    "queueWaitsMonitor",
    "callRecordingAccessTokenProvider",
    "supervisorTasksRepository",
    "supervisorOutboundCampaignsRepository",
    "supervisorInboundCampaignsRepository",
    "supervisorGroupNumbersRepository",
    "supervisorDepartmentsRepository",
    "supervisorCallLimitsRepository",
    "supervisorCallHistoryRepository",
    "supervisorStatusHistoryRepository",
    "callHistoryV2Repository",
};
static_assert(static_cast<std::size_t>(VexoClientServicesSlot::callHistoryV2Repository) + 1 ==
              vexoClientServicesSlotCount);

QString slotName(VexoClientServicesSlot slot) {
    const std::string_view name = slotNames[static_cast<std::size_t>(slot)];
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The report queries run long and get time-outs of their own.
constexpr async::Duration reportTimeout = std::chrono::seconds(120);

}  // namespace

VexoClientServicesSession::VexoClientServicesSession(Private, async::Scheduler &scheduler,
                                                     VexoApiSessionOptions options,
                                                     std::shared_ptr<VexoClientTransportResource> transport,
                                                     Factories factories)
    : scheduler_(scheduler),
      options_(std::move(options)),
      transport_(std::move(transport)),
      factories_(std::move(factories)),
      guard_(options_.generation()) {}

async::Duration VexoClientServicesSession::timeoutOf(VexoClientServicesSlot slot,
                                                     const VexoApiSessionOptions &options) {
    switch (slot) {
        case VexoClientServicesSlot::supervisorStatusHistoryRepository:
        case VexoClientServicesSlot::callHistoryV2Repository:
            return reportTimeout;
        default:
            return options.requestTimeout();
    }
}

VexoClientServicesSession::Factories VexoClientServicesSession::defaultFactories() {
    // Each repository brings its default factory with it; a slot without one has nothing to build.
    Factories factories;
    const auto set = [&factories](VexoClientServicesSlot slot, VexoClientResourceFactory factory) {
        factories[static_cast<std::size_t>(slot)] = std::move(factory);
    };
    set(VexoClientServicesSlot::passwordRepository, passwordRepositoryFactory());
    set(VexoClientServicesSlot::directoryRepository, directoryRepositoryFactory());
    set(VexoClientServicesSlot::operatorProfileRepository, operatorProfileRepositoryFactory());
    set(VexoClientServicesSlot::operatorStatusRepository, operatorStatusRepositoryFactory());
    set(VexoClientServicesSlot::operatorFavoritesRepository, operatorFavoritesRepositoryFactory());
    set(VexoClientServicesSlot::operatorQueuesRepository, operatorQueuesRepositoryFactory());
    set(VexoClientServicesSlot::monitorCallsRepository, monitorCallsRepositoryFactory());
    set(VexoClientServicesSlot::clientCallsMonitor, clientCallsMonitorFactory());
    set(VexoClientServicesSlot::presenceMonitor, presenceMonitorFactory());
    set(VexoClientServicesSlot::queueWaitsMonitor, queueWaitsMonitorFactory());
    set(VexoClientServicesSlot::supervisorTasksRepository, supervisorTasksRepositoryFactory());
    set(VexoClientServicesSlot::supervisorOutboundCampaignsRepository,
        supervisorOutboundCampaignsRepositoryFactory());
    set(VexoClientServicesSlot::supervisorInboundCampaignsRepository,
        supervisorInboundCampaignsRepositoryFactory());
    set(VexoClientServicesSlot::supervisorGroupNumbersRepository, supervisorGroupNumbersRepositoryFactory());
    set(VexoClientServicesSlot::supervisorDepartmentsRepository, supervisorDepartmentsRepositoryFactory());
    set(VexoClientServicesSlot::supervisorCallLimitsRepository, supervisorCallLimitsRepositoryFactory());
    set(VexoClientServicesSlot::supervisorCallHistoryRepository, supervisorCallHistoryRepositoryFactory());
    set(VexoClientServicesSlot::supervisorStatusHistoryRepository,
        supervisorStatusHistoryRepositoryFactory());
    set(VexoClientServicesSlot::callHistoryV2Repository, callHistoryV2RepositoryFactory());
    set(VexoClientServicesSlot::operatorCallHistoryRepository, operatorCallHistoryRepositoryFactory());
    set(VexoClientServicesSlot::operatorStatisticsRepository, operatorStatisticsRepositoryFactory());
    set(VexoClientServicesSlot::callRecordingAccessTokenProvider, callRecordingAccessTokenProviderFactory());
    return factories;
}

async::Future<std::shared_ptr<VexoClientServicesSession>> VexoClientServicesSession::open(
    async::Scheduler &scheduler, std::shared_ptr<VexoAccessTokenSource> tokenSource,
    VexoApiSessionOptions options, Validate validate, VexoClientServicesOpenOptions factories) {
    Factories all = defaultFactories();
    if (factories.directoryFactory) {
        all[static_cast<std::size_t>(VexoClientServicesSlot::directoryRepository)] =
            std::move(factories.directoryFactory);
    }
    if (factories.presenceMonitorFactory) {
        all[static_cast<std::size_t>(VexoClientServicesSlot::presenceMonitor)] =
            std::move(factories.presenceMonitorFactory);
    }
    return openWith(scheduler, std::move(tokenSource), std::move(options), std::move(validate),
                    std::move(all), {});
}

async::Future<std::shared_ptr<VexoClientServicesSession>> VexoClientServicesSession::openWith(
    async::Scheduler &scheduler, std::shared_ptr<VexoAccessTokenSource> tokenSource,
    VexoApiSessionOptions options, Validate validate, Factories factories,
    api::ConnectTransportOptions transportOptions) {
    std::vector<api::ConnectInterceptor> interceptors;
    if (!options.headers().empty()) interceptors.push_back(staticHeadersInterceptor(options.headers()));
    interceptors.push_back(authorizationInterceptor(std::move(tokenSource)));
    auto transport = co_await VexoClientTransportResource::open(scheduler, options, std::move(interceptors),
                                                                std::move(transportOptions));
    auto session = std::make_shared<VexoClientServicesSession>(Private{}, scheduler, std::move(options),
                                                               std::move(transport), std::move(factories));
    std::exception_ptr validationError;
    try {
        co_await validate(session);
        // A validation that closed the session has not validated it.
        session->ensureOpen();
        co_return session;
    } catch (...) {
        validationError = std::current_exception();
    }
    std::exception_ptr cleanupError;
    try {
        co_await session->close();
    } catch (...) {
        cleanupError = std::current_exception();
    }
    if (!cleanupError) std::rethrow_exception(validationError);
    throw VexoClientServicesCandidateException(validationError, cleanupError);
}

std::shared_ptr<ClosableResource> VexoClientServicesSession::resource(VexoClientServicesSlot slot) {
    ensureOpen();
    const auto index = static_cast<std::size_t>(slot);
    if (slots_[index]) return slots_[index];
    const VexoClientResourceFactory &factory = factories_[index];
    if (!factory) throw StateError(slotName(slot) + QStringLiteral(" is not available in this build."));
    std::shared_ptr<ClosableResource> created = factory({.scheduler = scheduler_,
                                                         .transport = transport_->transport(),
                                                         .endpoint = options_.endpoint(),
                                                         .timeout = timeoutOf(slot, options_)});
    if (!created)
        throw StateError(QStringLiteral("The factory of ") + slotName(slot) +
                         QStringLiteral(" built nothing."));
    slots_[index] = created;
    resources_.push_back(created);
    return created;
}

async::Future<void> VexoClientServicesSession::close() {
    return closing_.run([this] {
        // Before the first await: a getter called while the resources close must not add one.
        guard_.markClosed();
        return closeResources(shared_from_this());
    });
}

async::Future<void> VexoClientServicesSession::closeResources(
    std::shared_ptr<VexoClientServicesSession> self) {
    std::exception_ptr firstError;
    const std::vector<std::shared_ptr<ClosableResource>> created = self->resources_;
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
        try {
            co_await (*it)->close();
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    self->resources_.clear();
    self->slots_ = {};
    self->transport_->release();
    if (firstError) std::rethrow_exception(firstError);
}

}  // namespace vexo
