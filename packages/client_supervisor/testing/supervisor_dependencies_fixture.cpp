#include "client_supervisor/testing/supervisor_dependencies_fixture.h"

#include <QUrl>

namespace vexo {
namespace {

VexoClientResult<CallHistoryV2Recording> recordingOf(const QString &recordingId) {
    bool ok = false;
    const qint64 id = recordingId.toLongLong(&ok);
    if (!ok || id < 1 || recordingId != QString::number(id))
        return VexoClientFailureResult(VexoClientFailure(
            QStringLiteral("call_history_v2.invalid_recording_id"), QStringLiteral("No such recording."),
            QStringLiteral("call_history_v2.recording"), QStringLiteral("call_history_v2")));
    return VexoClientSuccess(
        CallHistoryV2Recording(id, QUrl(QStringLiteral("https://recordings.test/records/") + recordingId)));
}

}  // namespace

SupervisorDependenciesFixture::SupervisorDependenciesFixture(qint64 sessionGeneration)
    : sessionGeneration(sessionGeneration), recordingAnswer(recordingOf) {}

ClientSupervisorDependencies SupervisorDependenciesFixture::dependencies() {
    ClientSupervisorDependencies bundle;
    bundle.callHistoryServiceFactory = [this]() -> std::shared_ptr<CallHistoryV2Service> {
        callHistoryServices.append(std::make_shared<FakeCallHistoryV2Service>());
        return callHistoryServices.back();
    };
    bundle.recordingResolver = [this](const QString &recordingId) {
        resolvedRecordings.append(recordingId);
        return async::Future<VexoClientResult<CallHistoryV2Recording>>::completed(
            recordingAnswer(recordingId));
    };
    bundle.sessionGeneration = sessionGeneration;
    bundle.directory = directory;
    bundle.directoryRepository = directory;
    bundle.tasks = tasks;
    bundle.outboundCampaigns = outboundCampaigns;
    bundle.inboundCampaigns = inboundCampaigns;
    bundle.queueWaits = queueWaits;
    bundle.departments = departments;
    bundle.clientCalls = clientCalls;
    bundle.statusHistory = statusHistory;
    bundle.groupNumbers = groupNumbers;
    return bundle;
}

}  // namespace vexo
