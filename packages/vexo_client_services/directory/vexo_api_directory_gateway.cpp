#include "vexo_client_services/directory/vexo_api_directory_gateway.h"

#include <QHash>
#include <algorithm>

#include "platform/text/text.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/connect/connect_signals.h"

namespace vexo {

namespace {

QString trimmed(const std::string &value) {
    return text::trim(QString::fromStdString(value));
}

std::optional<QString> optionalText(const std::string &value) {
    QString text = trimmed(value);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

template <class T, class Entries, class Map>
QList<T> fromEntries(const Entries &entries, Map map) {
    QList<T> models;
    QHash<QString, qsizetype> places;
    models.reserve(entries.size());
    places.reserve(entries.size());
    for (const auto &entry : entries) {
        T model = map(entry.value());
        model.id = trimmed(entry.key());
        const auto place = places.constFind(model.id);
        if (place != places.constEnd()) {
            models[*place] = std::move(model);
        } else {
            places.insert(model.id, models.size());
            models.append(std::move(model));
        }
    }
    return models;
}

template <class Field>
void putSorted(QStringList ids, Field *field) {
    std::sort(ids.begin(), ids.end());
    for (const QString &id : ids) field->Add(id.toStdString());
}

}  // namespace

QList<DirectoryUser> directoryUsersFromWire(const v1alpha6::DirectoryServiceListUsersResponse &response) {
    return fromEntries<DirectoryUser>(response.users(), [](const v1alpha6::DirectoryUser &user) {
        return DirectoryUser{.name = trimmed(user.name()),
                             .extension = optionalText(user.extension()),
                             .departmentId = optionalText(user.department_id()),
                             .blocked = user.blocked()};
    });
}

QList<DirectoryDepartment> directoryDepartmentsFromWire(
    const v1alpha6::DirectoryServiceListDepartmentsResponse &response) {
    return fromEntries<DirectoryDepartment>(
        response.departments(), [](const v1alpha6::DirectoryDepartment &department) {
            return DirectoryDepartment{.title = trimmed(department.title()),
                                       .parentId = optionalText(department.parent_id())};
        });
}

QList<DirectoryQueue> directoryQueuesFromWire(const v1alpha6::DirectoryServiceListQueuesResponse &response) {
    return fromEntries<DirectoryQueue>(response.queues(), [](const v1alpha6::DirectoryQueue &queue) {
        return DirectoryQueue{.title = trimmed(queue.title()),
                              .extension = optionalText(queue.extension()),
                              .blocked = queue.blocked()};
    });
}

QList<DirectoryInboundCampaign> directoryInboundCampaignsFromWire(
    const v1alpha6::DirectoryServiceListInboundResponse &response) {
    return fromEntries<DirectoryInboundCampaign>(
        response.inbound(), [](const v1alpha6::DirectoryInbound &campaign) {
            return DirectoryInboundCampaign{.title = trimmed(campaign.title()),
                                            .description = optionalText(campaign.description()),
                                            .archived = campaign.archived()};
        });
}

QList<DirectoryOutboundCampaign> directoryOutboundCampaignsFromWire(
    const v1alpha6::DirectoryServiceListOutboundResponse &response) {
    return fromEntries<DirectoryOutboundCampaign>(
        response.outbound(), [](const v1alpha6::DirectoryOutbound &campaign) {
            return DirectoryOutboundCampaign{.title = trimmed(campaign.title()),
                                             .description = optionalText(campaign.description()),
                                             .archived = campaign.archived()};
        });
}

VexoApiDirectoryGateway::VexoApiDirectoryGateway(async::Scheduler &scheduler,
                                                 std::shared_ptr<api::ConnectCallTransport> transport,
                                                 async::Duration requestTimeout)
    : scheduler_(scheduler), directory_(std::move(transport)), requestTimeout_(requestTimeout) {}

api::ConnectCallOptions VexoApiDirectoryGateway::callOptions() const {
    return {.signal = api::connectDeadlineSignal(scheduler_, requestTimeout_, &root_,
                                                 QStringLiteral("Directory request timed out."))};
}

async::Future<QList<DirectoryUser>> VexoApiDirectoryGateway::listUsers(QStringList ids) {
    v1alpha6::DirectoryServiceListUsersRequest request;
    putSorted(std::move(ids), request.mutable_user_ids());
    return directory_.listUsers(request, callOptions()).then(directoryUsersFromWire);
}

async::Future<QList<DirectoryDepartment>> VexoApiDirectoryGateway::listDepartments(QStringList ids) {
    v1alpha6::DirectoryServiceListDepartmentsRequest request;
    putSorted(std::move(ids), request.mutable_department_ids());
    return directory_.listDepartments(request, callOptions()).then(directoryDepartmentsFromWire);
}

async::Future<QList<DirectoryQueue>> VexoApiDirectoryGateway::listQueues(QStringList ids) {
    v1alpha6::DirectoryServiceListQueuesRequest request;
    putSorted(std::move(ids), request.mutable_queue_ids());
    return directory_.listQueues(request, callOptions()).then(directoryQueuesFromWire);
}

async::Future<QList<DirectoryInboundCampaign>> VexoApiDirectoryGateway::listInboundCampaigns(
    QStringList ids) {
    v1alpha6::DirectoryServiceListInboundRequest request;
    putSorted(std::move(ids), request.mutable_inbound_ids());
    return directory_.listInbound(request, callOptions()).then(directoryInboundCampaignsFromWire);
}

async::Future<QList<DirectoryOutboundCampaign>> VexoApiDirectoryGateway::listOutboundCampaigns(
    QStringList ids) {
    v1alpha6::DirectoryServiceListOutboundRequest request;
    putSorted(std::move(ids), request.mutable_outbound_ids());
    return directory_.listOutbound(request, callOptions()).then(directoryOutboundCampaignsFromWire);
}

async::Future<void> VexoApiDirectoryGateway::close() {
    return closing_.run([this] {
        // A Connect error as the reason reaches the calls unchanged, so its message is the reason.
        root_.cancel(
            api::ConnectException(api::ConnectCode::canceled, QStringLiteral("Directory gateway closed.")));
        return async::Future<void>::completed();
    });
}

}  // namespace vexo
