#pragma once

// VexoCallingWidget: the operator's call console. A 52-pixel toolbar (SOS, DTMF and microphone on
// the left, transfer and hang-up on the right, the session timer in the middle) above a body that is
// the call area over the dial pad, or the post-processing view alone while the builder gives one.
// The console keeps no call state of its own: it draws the controller's newest view state, turns
// every action into one controller operation and reports each failure of one as an issue, never
// letting it reach Qt's event dispatch.
//
//     auto *console = new VexoCallingWidget({.controller = &controller,
//                                            .onIssue = [session](const VexoCallingIssue &i) {
//                                            session->report(i); }, .resolveOutgoingCallIntent = [](QString
//                                            d) { return intentFor(d); }});

#include <QWidget>
#include <functional>
#include <optional>
#include <variant>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/stream.h"
#include "platform/async/timer.h"
#include "vexo_calling_integration/context/vexo_outgoing_call_intent.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"
#include "vexo_calling_integration/controller/vexo_calling_issue.h"
#include "vexo_calling_overlay/vexo_call_overlay_controller.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_value_notifier.h"

namespace vexo {

class CallActionIconButton;
class CallArea;
class CallingSessionTimer;
class DialPad;
class DtmfFlyoutButton;
class HoverZoomButton;
class MicrophoneButton;

class VexoCallingWidget : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoCallingController *controller = nullptr;  // required, outliving the view
        std::function<void(const VexoCallingIssue &)> onIssue = {};
        std::function<void()> onSos = {};  // none while no SOS may be sent
        std::function<async::Future<VexoOutgoingCallIntent>(QString destination)> resolveOutgoingCallIntent =
            {};
        // Each event says the operator's call workflow changed; the body is then built again.
        std::optional<async::Stream<std::monostate>> workflow = {};
        // The post-processing view while the workflow is in post-processing; null otherwise.
        std::function<QWidget *()> postProcessingViewBuilder = {};
        // The call overlay the console drives; none: the application's own.
        VexoCallOverlayController *overlay = nullptr;
    };

    explicit VexoCallingWidget(Props props, QWidget *parent = nullptr);
    ~VexoCallingWidget() override;

    const VexoCallingViewState &state() const { return state_; }
    VexoTextController &dial() { return dial_; }
    const VexoValueNotifier<DateTime> &clockNow() const { return clockNow_; }
    bool clockRunning() const { return clockTimer_.isActive(); }
    CallArea *callArea() const { return callArea_; }
    DialPad *dialPad() const { return dialPad_; }
    QWidget *postProcessingView() const { return postProcessing_; }

    // The host hands the console the controller of another calling session: the console follows it
    // from its current state on, and the overlay shows that session's calls.
    void setController(VexoCallingController *controller);

    // What keeps every control usable: the toolbar's controls side by side, the whole dial pad, and
    // room for the call area to show the empty state's title or one call.
    QSize minimumSizeHint() const override;

    // The dial pad's actions.
    bool appendDialDigit(const QString &text);
    bool clearDial();
    async::Future<bool> makeCall();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Toolbar;

    void listenToController();
    void handleState(const VexoCallingViewState &state);
    void render();
    void rebuildBody();
    void syncClock();
    void syncOverlay();
    VexoCallOverlayController &overlay() const;
    async::Future<std::optional<CallId>> retryCall(QString address);
    void arrange();
    // Runs a controller action; a failure becomes an issue and the result none.
    template <class T>
    async::Future<std::optional<T>> runCommand(std::function<async::Future<T>()> action);
    async::Future<bool> runVoid(std::function<async::Future<void>()> action);
    void reportFailure(std::exception_ptr error);
    async::Future<std::optional<CallId>> startCall(QString dialled);

    Props props_;
    VexoThemeCache theme_{this};
    VexoCallingViewState state_;
    VexoTextController dial_;
    VexoValueNotifier<DateTime> clockNow_;
    VexoValueNotifier<double> microphoneLevel_{0.0};
    async::Timer clockTimer_;
    async::Timer firstFrame_;
    async::Lifetime subscriptions_;
    async::Lifetime controllerSubscriptions_;
    Toolbar *toolbar_;
    QWidget *body_;
    CallArea *callArea_ = nullptr;
    DialPad *dialPad_ = nullptr;
    QWidget *postProcessing_ = nullptr;
    async::Alive alive_;
};

}  // namespace vexo
