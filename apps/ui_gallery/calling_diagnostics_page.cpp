#include <QAbstractButton>
#include <QApplication>
#include <QVBoxLayout>
#include <memory>

#include "apps/ui_gallery/gallery_page.h"
#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine.h"
#include "platform/engine/method_channel.h"
#include "platform/os/testing/fake_desktop_toast_service.h"
#include "vexo_calling_diagnostics/core/vexo_calling_diagnostics_controller.h"
#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_panel.h"
#include "vexo_calling_diagnostics/views/vexo_draggable_calling_diagnostics_window.h"
#include "vexo_calling_diagnostics/views/vexo_sip_flow_view.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_notifications/local/desktop_local_notification_gateway.h"
#include "vexo_notifications/local/vexo_app_window_channel.h"
#include "vexo_notifications/local/vexo_local_notification_coordinator.h"
#include "vexo_ui/controls/vexo_content_dialog.h"

namespace vexo::gallery {

namespace {

using namespace std::chrono_literals;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// Shown times are local, so that every machine draws the same clock.
DateTime at(int second, int millisecond) {
    return DateTime::local(2026, 3, 4, 10, 15, second, millisecond);
}

CallingDiagnostic record(DateTime time, CallingDiagnosticCategory category, const char *message) {
    return {.occurredAt = time, .category = category, .message = s(message)};
}

// A SIP message as the runtime reports it: the direction and start line, then the whole frame.
CallingDiagnostic frame(DateTime time, bool outgoing, const char *startLine, const QString &text) {
    return {.occurredAt = time,
            .severity = CallingDiagnosticSeverity::trace,
            .category = CallingDiagnosticCategory::sip,
            .message = (outgoing ? s("OUTGOING ") : s("INCOMING ")) + s(startLine) + s("\n") + text};
}

const char *const headers =
    "Via: SIP/2.0/WSS 5f2c0a7b.invalid;branch=z9hG4bK6a1e\r\nMax-Forwards: 69\r\n"
    "From: <sip:7001@pbx.kordel.local>;tag=e5e005f9\r\nCall-ID: 81040a626a66d5dd\r\n";

const char *const offer =
    "INVITE sip:7002@pbx.kordel.local SIP/2.0\r\nTo: <sip:7002@pbx.kordel.local>\r\nCSeq: 2 INVITE\r\n"
    "Proxy-Authorization: <redacted>\r\nContent-Type: application/sdp\r\n\r\n"
    "v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0\r\n"
    "m=audio 52344 UDP/TLS/RTP/SAVPF 111 0 8\r\nc=IN IP4 192.168.10.21\r\n"
    "a=candidate:1467250027 1 udp 2122260223 192.168.10.21 52344 typ host generation 0\r\n"
    "a=candidate:842163049 1 udp 1686052607 203.0.113.7 52344 typ srflx raddr 192.168.10.21 rport 52344\r\n"
    "a=ice-ufrag:Xn4q\r\na=setup:actpass\r\na=mid:0\r\na=sendrecv\r\na=rtcp-mux\r\n"
    "a=rtpmap:111 opus/48000/2\r\na=fmtp:111 minptime=10;useinbandfec=1\r\n"
    "a=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n";

const char *const answer =
    "SIP/2.0 200 OK\r\nTo: <sip:7002@pbx.kordel.local>;tag=2a2f374e\r\nCSeq: 2 INVITE\r\n"
    "Content-Type: application/sdp\r\n\r\n"
    "v=0\r\no=- 1907443121 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\nm=audio 41870 UDP/TLS/RTP/SAVPF 0\r\n"
    "c=IN IP4 192.168.10.35\r\na=candidate:3170418271 1 udp 2122260223 192.168.10.35 41870 typ host\r\n"
    "a=setup:active\r\na=mid:0\r\na=sendrecv\r\na=rtcp-mux\r\na=rtpmap:0 PCMU/8000\r\n";

// A registration challenged once, a call answered, and a heartbeat that went unanswered.
std::vector<CallingDiagnostic> session() {
    using Category = CallingDiagnosticCategory;
    auto sip = [](DateTime time, bool outgoing, const char *startLine, const char *rest) {
        return frame(time, outgoing, startLine, s(startLine) + s("\r\n") + s(headers) + s(rest));
    };
    std::vector<CallingDiagnostic> records{
        record(at(1, 120), Category::lifecycle, "Calling runtime state changed to running."),
        record(at(1, 122), Category::runtime, "Calling runtime started in a dedicated isolate."),
        record(at(1, 130), Category::transport, "Signaling connection changed to connected."),
        sip(at(1, 131), true, "REGISTER sip:pbx.kordel.local SIP/2.0",
            "CSeq: 1 REGISTER\r\nExpires: 600\r\nContent-Length: 0\r\n"),
        sip(at(1, 140), false, "SIP/2.0 401 Unauthorized",
            "CSeq: 1 REGISTER\r\nWWW-Authenticate: <redacted>\r\nContent-Length: 0\r\n"),
        sip(at(1, 142), true, "REGISTER sip:pbx.kordel.local SIP/2.0",
            "CSeq: 2 REGISTER\r\nAuthorization: <redacted>\r\nExpires: 600\r\nContent-Length: 0\r\n"),
        sip(at(1, 150), false, "SIP/2.0 200 OK", "CSeq: 2 REGISTER\r\nExpires: 600\r\nContent-Length: 0\r\n"),
        record(at(1, 151), Category::registration, "Registration state changed to registered."),
        frame(at(7, 402), true, "INVITE sip:7002@pbx.kordel.local SIP/2.0", s(offer)),
        sip(at(7, 410), false, "SIP/2.0 100 Trying", "CSeq: 2 INVITE\r\nContent-Length: 0\r\n"),
        sip(at(7, 805), false, "SIP/2.0 180 Ringing", "CSeq: 2 INVITE\r\nContent-Length: 0\r\n"),
        frame(at(9, 311), false, "SIP/2.0 200 OK", s(answer)),
        record(at(9, 312), Category::call, "Call c31ec8d1 signaling changed to confirmed."),
        {.occurredAt = at(14, 500),
         .severity = CallingDiagnosticSeverity::warning,
         .category = Category::heartbeat,
         .message = s("Calling runtime heartbeat is late.")},
        {.occurredAt = at(19, 503),
         .severity = CallingDiagnosticSeverity::error,
         .category = Category::runtime,
         .message = s("Calling runtime ping failed."),
         .error = s("TimeoutError: no pong within 5000 ms"),
         .stackTrace = s("#0 IsolateCallingRuntime::ping\n#1 ApplicationCallingSession::checkRuntime")},
    };
    return records;
}

CallingRuntimePing heartbeat() {
    const DateTime sent = at(20, 0);
    return {.sequence = 12,
            .sentAt = sent,
            .receivedAt = sent.add(640us),
            .respondedAt = sent.add(880us),
            .completedAt = sent.add(2450us)};
}

// Runs what the page's presses set off (the desktop side answers through the scheduler), so that a
// specimen shows the state a user sees a moment later.
void settle() {
    if (auto *fake = dynamic_cast<async::FakeScheduler *>(async::Scheduler::currentOrNull())) {
        fake->advance(0ms);
        return;
    }
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

// What one panel reads, kept for as long as its specimen lives: the controller, the notification
// centre and the desktop side over a toast service of the gallery's own, on the gallery's scheduler.
class Stage : public QObject {
public:
    Stage() {
        // The window the tester asks about is in the background.
        window_.setMethodCallHandler([](const value::MethodCall &call, engine::MethodResult result) {
            if (call.method == QStringLiteral("getVisibility")) {
                result.success(QStringLiteral("background"));
            } else {
                result.notImplemented();
            }
        });
        for (const CallingDiagnostic &diagnostic : session()) controller.add(diagnostic);
        controller.recordRuntimePing(heartbeat());
        // Publishes at once, with the records still waiting.
        controller.updateRuntimeState(CallingRuntimeState::running, false);
        center.add(VexoNotificationDraft(s("calling.registration_failed"),
                                         s("Регистрация на АТС не удалась."), s("calling.register"),
                                         VexoNotificationSeverity::error, VexoNotificationSource::sip));
        center.add(VexoNotificationDraft(s("media.microphone_changed"), s("Микрофон переключён."),
                                         s("media.select_input"), VexoNotificationSeverity::information,
                                         VexoNotificationSource::media));
    }

    os::FakeDesktopToastService toasts;
    engine::Engine engine{async::Scheduler::current()};
    // The host side of the window channel, where the platform would answer.
    engine::MethodChannel window_{engine.registrar().messenger(), VexoAppWindowChannel::channelName()};
    VexoNotificationCenter center{async::Scheduler::current()};
    std::unique_ptr<VexoLocalNotificationGateway> gateway =
        createDesktopLocalNotificationGateway(toasts, VexoAppWindowChannel(engine.messenger()));
    VexoLocalNotificationCoordinator coordinator{center, *gateway, VexoAppWindowChannel(engine.messenger())};
    VexoCallingDiagnosticsController controller{async::Scheduler::current()};
};

constexpr QSize panelSize{500, 680};

// The panel at its window's size on `tab`, after `steps`; the stage goes with the specimen.
std::unique_ptr<QWidget> panel(const VexoThemeData &theme, VexoCallingDiagnosticsPanel::Tab tab,
                               const std::function<void(VexoCallingDiagnosticsPanel &)> &steps = {}) {
    auto stage = std::make_unique<Stage>();
    auto *view = new VexoCallingDiagnosticsPanel(stage->controller, stage->center, &stage->coordinator,
                                                 {.ping = [] { return async::Future<void>::completed(); }},
                                                 s("Kordel Call Center"), {});
    view->setFixedSize(panelSize);
    view->selectTab(tab);
    settle();
    if (steps) steps(*view);
    settle();
    auto frame = specimenFrame(theme, view, QMargins(16, 16, 16, 16));
    // A child made after the panel goes after it: the panel lets go of what it reads first.
    stage.release()->setParent(frame.get());
    return frame;
}

// The floating window over a workspace, to drag about and use in the gallery's window.
std::unique_ptr<QWidget> floatingWindow(const VexoThemeData &theme) {
    auto stage = std::make_unique<Stage>();
    auto *workspace = new QWidget;
    workspace->setFixedSize(900, 640);
    new VexoDraggableCallingDiagnosticsWindow(
        workspace, stage->controller, [] {}, stage->center, &stage->coordinator,
        {.ping = [] { return async::Future<void>::completed(); }}, s("Kordel Call Center"));
    auto frame = specimenFrame(theme, workspace);
    stage.release()->setParent(frame.get());
    return frame;
}

// The message dialog of the offer, laid into the page instead of a window of its own.
std::unique_ptr<QWidget> messageDialog(const VexoThemeData &theme) {
    const auto events = session();
    const auto event = sipFlowEventFromDiagnostic(events[8]);
    auto *holder = new QWidget;
    auto frame = specimenFrame(theme, holder, QMargins(16, 16, 16, 16));
    VexoContentDialog *dialog = openSipMessageDialog(holder, *event);
    dialog->hide();
    dialog->setParent(holder, Qt::Widget);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dialog);
    dialog->show();
    return frame;
}

}  // namespace

std::vector<GallerySpecimen> callingDiagnosticsSpecimens(const VexoThemeData &theme) {
    using Tab = VexoCallingDiagnosticsPanel::Tab;
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({QStringLiteral("logs_error_expanded"), panel(theme, Tab::logs, [](QWidget &view) {
                             const auto rows = view.findChildren<QAbstractButton *>();
                             for (QAbstractButton *row : rows)
                                 if (row->objectName() == QStringLiteral("diagnostics-log-row-14"))
                                     row->click();
                         })});
    specimens.push_back({QStringLiteral("sip_flow"), panel(theme, Tab::sipFlow)});
    specimens.push_back({QStringLiteral("sip_message_three_codecs"), messageDialog(theme)});
    specimens.push_back(
        {QStringLiteral("notifications_after_delivery"), panel(theme, Tab::notifications, [](QWidget &view) {
             auto *send = view.findChild<QAbstractButton *>(QStringLiteral("local-notification-send"));
             if (send) send->click();
         })});
    specimens.push_back({QStringLiteral("runtime_running"), panel(theme, Tab::runtime)});
    specimens.push_back({QStringLiteral("floating_window"), floatingWindow(theme), false});
    return specimens;
}

}  // namespace vexo::gallery
