#include "vexo_client_services/supervisor/vexo_api_supervisor_outbound_campaigns_repository.h"

#include "platform/async/scheduler.h"
#include "platform/text/text.h"
#include "vexo_client_services/supervisor/supervisor_outbound_wire_mapping.h"

namespace vexo {

namespace {

namespace wire = ::vexo::v1alpha6;

// The operation's options: refused-stream retry for all, the trimmed id checked when it has one.
VexoRepositoryOperation operationNamed(const char *name) {
    return {.operation = QString::fromLatin1(name), .refusedStreamRetry = true};
}

VexoRepositoryOperation operationOnId(const char *name, const QString &trimmedId) {
    VexoRepositoryOperation operation = operationNamed(name);
    const bool blank = trimmedId.isEmpty();
    operation.validate = [blank]() -> std::optional<VexoClientFailure> {
        if (!blank) return std::nullopt;
        return VexoClientFailure(QStringLiteral("supervisor.outbound.invalid_outbound_id"),
                                 QStringLiteral("The outbound campaign id must not be empty."),
                                 QStringLiteral("supervisor.outbound.validate"),
                                 QStringLiteral("supervisor_outbound_campaigns"));
    };
    return operation;
}

}  // namespace

VexoApiSupervisorOutboundCampaignsRepository::VexoApiSupervisorOutboundCampaignsRepository(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : clock_([&scheduler] { return scheduler.now(); }),
      core_(scheduler, {.transport = transport,
                        .requestTimeout = requestTimeout,
                        .timeoutReason = QStringLiteral("Supervisor outbound campaign request timed out."),
                        .closeReason = QStringLiteral("Supervisor outbound campaigns repository closed."),
                        .closedFailure = VexoClientClosedFailures::supervisorOutboundCampaigns(),
                        .retryClass = VexoClientRetryClasses::supervisorOutboundCampaigns(),
                        .clock = clock_}),
      outbound_(transport) {}

async::Future<VexoClientResult<SupervisorOutboundCampaignsSnapshot>>
VexoApiSupervisorOutboundCampaignsRepository::loadCampaigns() {
    return core_.run(
        operationNamed("supervisor.outbound.list_campaigns"),
        [outbound = outbound_](api::ConnectCallOptions options) {
            return outbound.listCampaigns({}, std::move(options));
        },
        [clock = clock_](const wire::OutboundServiceListCampaignsResponse &response) {
            return SupervisorOutboundCampaignsSnapshot(supervisorOutboundCampaignsFromWire(response), clock());
        });
}

async::Future<VexoClientResult<SupervisorOutboundAgentsSnapshot>>
VexoApiSupervisorOutboundCampaignsRepository::loadAgents(QString outboundId) {
    const QString id = text::trim(outboundId);
    wire::OutboundServiceListAgentsRequest request;
    request.set_outbound_id(id.toStdString());
    return core_.run(
        operationOnId("supervisor.outbound.list_agents", id),
        [outbound = outbound_, request](api::ConnectCallOptions options) {
            return outbound.listAgents(request, std::move(options));
        },
        [clock = clock_, id](const wire::OutboundServiceListAgentsResponse &response) {
            return SupervisorOutboundAgentsSnapshot(id, QString::fromStdString(response.queue_id()),
                                                    supervisorOutboundAgentsFromWire(response), response.active(),
                                                    clock());
        });
}

async::Future<VexoClientResult<SupervisorOutboundCustomersSnapshot>>
VexoApiSupervisorOutboundCampaignsRepository::loadCustomers(QString outboundId) {
    const QString id = text::trim(outboundId);
    wire::OutboundServiceListCustomersRequest request;
    request.set_outbound_id(id.toStdString());
    return core_.run(
        operationOnId("supervisor.outbound.list_customers", id),
        [outbound = outbound_, request](api::ConnectCallOptions options) {
            return outbound.listCustomers(request, std::move(options));
        },
        [clock = clock_, id](const wire::OutboundServiceListCustomersResponse &response) {
            return SupervisorOutboundCustomersSnapshot(id, supervisorOutboundCustomersFromWire(response), clock());
        });
}

async::Future<VexoClientResult<void>> VexoApiSupervisorOutboundCampaignsRepository::addCustomers(
    SupervisorOutboundAddCustomersRequest request) {
    if (core_.isClosed()) {
        return async::Future<VexoClientResult<void>>::completed(VexoClientFailureResult(core_.closedFailure()));
    }
    if (request.customers().isEmpty()) {
        return async::Future<VexoClientResult<void>>::completed(VexoClientResult<void>(vexoClientSuccessWithoutValue));
    }
    return core_.run(
        operationNamed("supervisor.outbound.add_customers"),
        [outbound = outbound_, message = supervisorOutboundAddCustomersToWire(request)](api::ConnectCallOptions options) {
            return outbound.addCustomers(message, std::move(options));
        },
        [](const wire::OutboundServiceAddCustomersResponse &) {});
}

async::Future<VexoClientResult<void>> VexoApiSupervisorOutboundCampaignsRepository::removeCustomers(
    SupervisorOutboundRemoveCustomersRequest request) {
    wire::OutboundServiceRemoveCustomersRequest message;
    message.set_outbound_id(request.outboundId().toStdString());
    for (const QString &id : request.customerIds()) message.add_customer_ids(id.toStdString());
    return core_.run(
        operationNamed("supervisor.outbound.remove_customers"),
        [outbound = outbound_, message](api::ConnectCallOptions options) {
            return outbound.removeCustomers(message, std::move(options));
        },
        [](const wire::OutboundServiceRemoveCustomersResponse &) {});
}

async::Future<VexoClientResult<SupervisorOutboundActivity>> VexoApiSupervisorOutboundCampaignsRepository::setActivity(
    SupervisorOutboundSetActivityRequest request) {
    wire::OutboundServiceSetActivityRequest message;
    message.set_outbound_id(request.outboundId().toStdString());
    message.set_active(request.active());
    return core_.run(
        operationNamed("supervisor.outbound.set_activity"),
        [outbound = outbound_, message](api::ConnectCallOptions options) {
            return outbound.setActivity(message, std::move(options));
        },
        [id = request.outboundId()](const wire::OutboundServiceSetActivityResponse &response) {
            return SupervisorOutboundActivity{.outboundId = id, .active = response.active()};
        });
}

async::Future<VexoClientResult<SupervisorOutboundSettingsSnapshot>>
VexoApiSupervisorOutboundCampaignsRepository::loadSettings(QString outboundId) {
    const QString id = text::trim(outboundId);
    wire::OutboundServiceGetSettingsRequest request;
    request.set_outbound_id(id.toStdString());
    return core_.run(
        operationOnId("supervisor.outbound.get_settings", id),
        [outbound = outbound_, request](api::ConnectCallOptions options) {
            return outbound.getSettings(request, std::move(options));
        },
        [id](const wire::OutboundServiceGetSettingsResponse &response) {
            std::optional<SupervisorOutboundSettings> settings;
            if (response.has_settings()) settings = supervisorOutboundSettingsFromWire(response.settings());
            return SupervisorOutboundSettingsSnapshot(id, std::move(settings));
        });
}

async::Future<VexoClientResult<void>> VexoApiSupervisorOutboundCampaignsRepository::saveSettings(
    SupervisorOutboundSaveSettingsRequest request) {
    wire::OutboundServiceSaveSettingsRequest message;
    message.set_outbound_id(request.outboundId().toStdString());
    *message.mutable_settings() = supervisorOutboundSettingsToWire(request.settings());
    return core_.run(
        operationNamed("supervisor.outbound.save_settings"),
        [outbound = outbound_, message](api::ConnectCallOptions options) {
            return outbound.saveSettings(message, std::move(options));
        },
        [](const wire::OutboundServiceSaveSettingsResponse &) {});
}

async::Future<VexoClientResult<SupervisorOutboundSchedulerSnapshot>>
VexoApiSupervisorOutboundCampaignsRepository::loadScheduler(QString outboundId) {
    const QString id = text::trim(outboundId);
    wire::OutboundServiceGetSchedulerRequest request;
    request.set_outbound_id(id.toStdString());
    return core_.run(
        operationOnId("supervisor.outbound.get_scheduler", id),
        [outbound = outbound_, request](api::ConnectCallOptions options) {
            return outbound.getScheduler(request, std::move(options));
        },
        [id](const wire::OutboundServiceGetSchedulerResponse &response) {
            std::optional<SupervisorOutboundScheduler> scheduler;
            if (response.has_scheduler()) scheduler = supervisorOutboundSchedulerFromWire(response.scheduler());
            return SupervisorOutboundSchedulerSnapshot(id, std::move(scheduler));
        });
}

async::Future<VexoClientResult<void>> VexoApiSupervisorOutboundCampaignsRepository::saveScheduler(
    SupervisorOutboundSaveSchedulerRequest request) {
    wire::OutboundServiceSaveSchedulerRequest message;
    message.set_outbound_id(request.outboundId().toStdString());
    *message.mutable_scheduler() = supervisorOutboundSchedulerToWire(request.scheduler());
    return core_.run(
        operationNamed("supervisor.outbound.save_scheduler"),
        [outbound = outbound_, message](api::ConnectCallOptions options) {
            return outbound.saveScheduler(message, std::move(options));
        },
        [](const wire::OutboundServiceSaveSchedulerResponse &) {});
}

async::Future<VexoClientResult<void>> VexoApiSupervisorOutboundCampaignsRepository::archive(QString outboundId) {
    const QString id = text::trim(outboundId);
    wire::OutboundServiceArchiveRequest request;
    request.set_outbound_id(id.toStdString());
    return core_.run(
        operationOnId("supervisor.outbound.archive", id),
        [outbound = outbound_, request](api::ConnectCallOptions options) {
            return outbound.archive(request, std::move(options));
        },
        [](const wire::OutboundServiceArchiveResponse &) {});
}

}  // namespace vexo
