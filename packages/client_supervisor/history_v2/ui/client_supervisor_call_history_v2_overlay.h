#pragma once

// ClientSupervisorCallHistoryV2Overlay wraps a supervisor page and shows an operator's calls of
// today in a floating panel above it. The views below find its ClientSupervisorCallHistoryV2Actions
// with actionsOf(): the opening of that panel, the recording player's controller, the recording
// download and the closing of the floating call-details window; actionChanges() tells them when one
// of those was replaced.
//   - While a context is shown the page takes neither input nor focus: a barrier of black at 6 %
//     ("vexo-history-context-barrier", "Закрыть историю вызовов") swallows the pointer and closes
//     the panel when pressed. The panel ("vexo-history-context-flyout") is the overlay's size less
//     48 x 96 px, at most 1120 x 680, centred, holds the focus and closes on Escape; each context
//     gets a host of its own.
//   - A new route closes the panel; the overlay itself stays with its page.
//
//     auto *overlay = new ClientSupervisorCallHistoryV2Overlay({.dependencies = dependencies,
//         .pageState = &store, .cache = &historyCache, .page = page, .recordingController = &recordings,
//         .downloadRecording = download, .closeCallDetails = hideDetails}, parent);
//
// UI thread only.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_style.h"
#include "client_supervisor/shell/client_supervisor_close_request.h"
#include "client_supervisor/shell/client_supervisor_route_aware.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/reports/call_history_v2_agent_context.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/presentation/vexo_call_recording_playback.h"
#include "vexo_ui/history/presentation/vexo_call_recording_reference.h"

namespace vexo {

class ClientSupervisorCallHistoryV2Host;

struct ClientSupervisorCallHistoryV2Actions {
    std::function<void(std::shared_ptr<const CallHistoryV2AgentContext>)> openHistory = {};
    VexoCallRecordingPlaybackController *recordingController = nullptr;
    std::function<async::Future<void>(VexoCallRecordingReference)> downloadRecording = {};
    std::function<void()> closeCallDetails = {};
};

class ClientSupervisorCallHistoryV2Overlay : public QWidget,
                                             public ClientSupervisorRouteAware,
                                             public ClientSupervisorCloseRequest {
    Q_OBJECT
public:
    struct Props {
        ClientSupervisorDependencies dependencies = {};
        MemoryClientPageStateStore *pageState = nullptr;
        ClientPageSnapshotCache *cache = nullptr;
        // The overlay takes it as a child.
        QWidget *page = nullptr;
        VexoCallRecordingPlaybackController *recordingController = nullptr;
        std::function<async::Future<void>(VexoCallRecordingReference)> downloadRecording = {};
        std::function<void()> closeCallDetails = {};
        // The route the page was built for: a later setRoute() with another one closes the panel.
        std::optional<ClientSupervisorRoute> route = {};
    };

    explicit ClientSupervisorCallHistoryV2Overlay(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorCallHistoryV2Overlay() override;

    // The nearest overlay's actions above `widget` (the widget itself included); none without one.
    static const ClientSupervisorCallHistoryV2Actions *actionsOf(const QWidget *widget);
    static ClientSupervisorCallHistoryV2Overlay *of(const QWidget *widget);

    const ClientSupervisorCallHistoryV2Actions &actions() const { return actions_; }
    async::Stream<std::monostate> actionChanges() const { return actionChanges_.stream(); }
    // The recording controller and the two callbacks may change; the page stays.
    void setRecording(VexoCallRecordingPlaybackController *controller,
                      std::function<async::Future<void>(VexoCallRecordingReference)> download,
                      std::function<void()> closeCallDetails);

    // Replaces any shown context.
    void open(std::shared_ptr<const CallHistoryV2AgentContext> context);
    void close();
    bool isOpen() const { return context_ != nullptr; }
    const std::shared_ptr<const CallHistoryV2AgentContext> &context() const { return context_; }
    QWidget *page() const { return page_; }
    // The panel's host while a context is shown.
    ClientSupervisorCallHistoryV2Host *host() const { return host_; }

    void setRoute(const ClientSupervisorRoute &route) override;
    // A back request goes to the page it holds.
    void requestClose() override { clientSupervisorRequestClose(page_.data()); }
    bool answersCloseRequest() const override { return clientSupervisorAnswersCloseRequest(page_.data()); }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Barrier;
    class Panel;

    void place();

    ClientSupervisorCallHistoryV2OverlayStyle style_;
    Props props_;
    ClientSupervisorCallHistoryV2Actions actions_;
    async::StreamController<std::monostate> actionChanges_{async::Delivery::synchronous};
    QPointer<QWidget> page_;
    std::shared_ptr<const CallHistoryV2AgentContext> context_;
    std::optional<ClientSupervisorRoute> route_;
    Barrier *barrier_ = nullptr;
    Panel *panel_ = nullptr;
    ClientSupervisorCallHistoryV2Host *host_ = nullptr;
};

}  // namespace vexo
