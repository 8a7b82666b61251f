#include "apps/ui_gallery/gallery_page.h"
#include "client_operator/status/client_operator_call_session_report.h"
#include "client_operator/status/ui/client_operator_post_processing_view.h"
#include "client_operator/status/ui/client_operator_restricted_status_view.h"
#include "platform/async/scheduler.h"

namespace vexo::gallery {

namespace {

using namespace std::chrono_literals;

constexpr int coverWidth = 560;
constexpr int coverHeight = 460;
constexpr int postProcessingWidth = 380;
constexpr int postProcessingHeight = 420;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

std::unique_ptr<QWidget> cover(const VexoThemeData &theme, ClientOperatorRestrictedStatusView::Props props) {
    auto *view = new ClientOperatorRestrictedStatusView(std::move(props));
    view->setFixedSize(coverWidth, coverHeight);
    return specimenFrame(theme, view);
}

std::unique_ptr<QWidget> postProcessing(const VexoThemeData &theme, ClientOperatorCallAreaState area) {
    auto *view = new ClientOperatorPostProcessingView(std::move(area), [] {});
    view->setFixedSize(postProcessingWidth, postProcessingHeight);
    return specimenFrame(theme, view);
}

ClientOperatorCallSessionReport sampleReport() {
    const DateTime endedAt = DateTime::local(2024, 3, 5, 14, 32, 10);
    ClientOperatorPostProcessingCall incoming;
    incoming.callId = s("c-1");
    incoming.incoming = true;
    incoming.contact = s("Мария Иванова");
    incoming.phone = s("+7 495 123-45-67");
    incoming.connectedAt = endedAt.add(-300s);
    incoming.endedAt = endedAt.add(-40s);
    incoming.duration = 260s;
    incoming.holdDuration = 20s;
    incoming.talkDuration = 240s;
    incoming.queueName = s("Продажи");
    ClientOperatorPostProcessingCall outgoing;
    outgoing.callId = s("c-2");
    outgoing.phone = s("2002");
    outgoing.connectedAt = endedAt.add(-35s);
    outgoing.endedAt = endedAt;
    outgoing.duration = 35s;
    outgoing.talkDuration = 35s;
    return ClientOperatorCallSessionReport(endedAt.add(-312s), endedAt, {incoming, outgoing});
}

}  // namespace

std::vector<GallerySpecimen> operatorStatusSpecimens(const VexoThemeData &theme) {
    // The counts start a whole number of seconds back, so that each picture reads the same time.
    const DateTime now = async::Scheduler::current().now();
    const auto resume = [] {};
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({s("break"), cover(theme, {.mode = ClientOperatorCallAreaMode::onBreak,
                                                   .startedAt = now.add(-(1h + 23min + 45s) - 500ms),
                                                   .comment = s("  Обед, вернусь к 15:00  "),
                                                   .onResume = resume,
                                                   .onBusy = resume})});
    specimens.push_back({s("blocked"), cover(theme, {.mode = ClientOperatorCallAreaMode::blocked,
                                                     .startedAt = now.add(-(25h) - 500ms),
                                                     .comment = s("Заблокирован супервизором"),
                                                     .onResume = resume,
                                                     .onBusy = resume})});
    specimens.push_back({s("break_pending"),
                         cover(theme, {.mode = ClientOperatorCallAreaMode::onBreak,
                                       .startedAt = now.add(-(4min + 2s) - 500ms),
                                       .pending = true,
                                       .pendingColor = theme.colorScheme().statusAvailable}),
                         false});
    specimens.push_back({s("post_processing_report"),
                         postProcessing(theme, {.mode = ClientOperatorCallAreaMode::postProcessing,
                                                .postProcessingDuration = 120s,
                                                .postProcessingRemaining = 75s,
                                                .report = sampleReport()})});
    specimens.push_back({s("post_processing_empty"),
                         postProcessing(theme, {.mode = ClientOperatorCallAreaMode::postProcessing,
                                                .postProcessingDuration = 3600s,
                                                .postProcessingRemaining = 3600s})});
    return specimens;
}

}  // namespace vexo::gallery
