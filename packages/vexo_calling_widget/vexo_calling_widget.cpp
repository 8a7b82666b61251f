#include "vexo_calling_widget/vexo_calling_widget.h"

#include <QPainter>
#include <algorithm>

#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling_integration/context/dial_destination.h"
#include "vexo_calling_integration/presentation/vexo_call_business_context_presentation.h"
#include "vexo_calling_overlay/vexo_calling_call_overlay_data.h"
#include "vexo_calling_widget/call_action_icon_button.h"
#include "vexo_calling_widget/call_area.h"
#include "vexo_calling_widget/call_attempt_presentation.h"
#include "vexo_calling_widget/calling_session_timer.h"
#include "vexo_calling_widget/dial_pad.h"
#include "vexo_calling_widget/dtmf_flyout_button.h"
#include "vexo_calling_widget/hover_zoom_button.h"
#include "vexo_calling_widget/microphone_button.h"
#include "vexo_calling_widget/vexo_calling_widget_style.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

namespace {

const QString commandFailedCode = QStringLiteral("calling_widget.command_failed");
const QString commandFailedMessage = QStringLiteral("Не удалось выполнить действие со звонком.");

VexoCallBusinessContextPresentation partyOf(const VexoCallCardSnapshot &card) {
    return buildCallBusinessContextPresentation(
        card.direction, card.displayInfo,
        card.direction == CallDirection::incoming ? card.subtitle : card.address, card.title);
}

QSizeF overlaySize(const VexoCallBusinessContextPresentation &party) {
    return party.contextLabel ? QSizeF(360, 280) : QSizeF(360, 260);
}

QString firstLabel(const VexoCallBusinessContextPresentation &party) {
    return party.partyLabels.isEmpty() ? QString() : party.partyLabels.first();
}

QString otherLabels(const VexoCallBusinessContextPresentation &party) {
    return party.partyLabels.mid(1).join(QLatin1Char('\n'));
}

// Content of ours, which the console may hide; anything else (a preview) belongs to the host.
bool isCallContent(const VexoCallOverlayData *data) {
    return dynamic_cast<const VexoIncomingCallOverlayData *>(data) != nullptr ||
           dynamic_cast<const VexoOutgoingCallOverlayData *>(data) != nullptr ||
           dynamic_cast<const VexoCallResultOverlayData *>(data) != nullptr;
}

}  // namespace

class VexoCallingWidget::Toolbar : public QWidget {
public:
    explicit Toolbar(VexoCallingWidget *owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("vexo-calling-toolbar"));
        timer_ = new CallingSessionTimer({.clock = &owner->clockNow_}, this);
        timer_->setAttribute(Qt::WA_TransparentForMouseEvents);
        sosGlyph_ = new VexoGlyph(
            {.glyph = VexoIcon::sos, .size = style_.sosSize, .key = QStringLiteral("vexo-calling-sos")});
        sos_ =
            new HoverZoomButton({.child = sosGlyph_, .key = QStringLiteral("vexo-calling-sos-hover")}, this);
        dtmf_ = new DtmfFlyoutButton({}, this);
        microphone_ = new MicrophoneButton({.level = &owner->microphoneLevel_}, this);
        transfer_ = new CallActionIconButton({.key = QStringLiteral("vexo-calling-transfer"),
                                              .glyph = VexoIcon::transfer,
                                              .tooltip = QStringLiteral("Соединить вызовы")},
                                             this);
        hangup_ = new CallActionIconButton(
            {.key = QStringLiteral("vexo-calling-hangup"), .glyph = VexoIcon::callEnd}, this);
        setFixedHeight(style_.height);
    }

    // The controls side by side with their gaps, the timer between the two groups.
    int minimumWidth() const {
        return style_.padding + sos_->sizeHint().width() + style_.sosGap + dtmf_->sizeHint().width() +
               style_.dtmfGap + microphone_->sizeHint().width() + style_.actionGap +
               timer_->sizeHint().width() + style_.actionGap + transfer_->sizeHint().width() +
               style_.actionGap + hangup_->sizeHint().width() + style_.padding;
    }

    void render() {
        const VexoCallingViewState &state = owner_->state_;
        const VexoColorScheme &scheme = theme_.data().colorScheme();
        VexoCallingWidget *owner = owner_;
        timer_->setProps({.timing = state.timing, .clock = &owner->clockNow_});
        const bool canSos = static_cast<bool>(owner->props_.onSos);
        // Without an action the button is disabled, and shows it as the toolbar's other buttons do.
        sosGlyph_->setProps({.glyph = VexoIcon::sos,
                             .size = style_.sosSize,
                             .color = canSos ? scheme.textPrimary : scheme.textDisabled,
                             .key = QStringLiteral("vexo-calling-sos")});
        sos_->setProps({.child = sosGlyph_,
                        .enabled = canSos,
                        .onTap = canSos ? owner->props_.onSos : std::function<void()>(),
                        .key = QStringLiteral("vexo-calling-sos-hover")});
        sos_->setToolTip(canSos ? QStringLiteral("Отправить SOS") : QStringLiteral("SOS недоступен"));
        const bool canDtmf =
            std::any_of(state.calls.begin(), state.calls.end(),
                        [](const VexoCallCardSnapshot &c) { return c.isSelected && c.canSendDtmf; });
        dtmf_->setProps({.enabled = canDtmf, .onTone = [owner](const QString &tones) {
                             owner
                                 ->runVoid([owner, tones] {
                                     return owner->props_.controller->sendDtmfToSelectedCall(tones);
                                 })
                                 .ignore();
                         }});
        microphone_->setProps(
            {.muted = state.actions.microphoneMuted,
             .enabled = state.actions.canToggleMicrophone,
             .level = &owner->microphoneLevel_,
             .onToggle = [owner] {
                 owner->runVoid([owner] { return owner->props_.controller->toggleMicrophoneMuted(); })
                     .ignore();
             }});
        transfer_->setProps(
            {.key = QStringLiteral("vexo-calling-transfer"),
             .glyph = VexoIcon::transfer,
             .fill = scheme.violet,
             .action = state.actions.canTransfer ? std::function<void()>([owner] {
                 owner->runVoid([owner] { return owner->props_.controller->transferHeldAndActiveCalls(); })
                     .ignore();
             })
                                                 : std::function<void()>(),
             .tooltip = QStringLiteral("Соединить вызовы")});
        const bool canHangup = state.actions.canHangupActiveCall;
        hangup_->setProps(
            {.key = QStringLiteral("vexo-calling-hangup"),
             .glyph = VexoIcon::callEnd,
             .fill = scheme.danger,
             .action = canHangup ? std::function<void()>([owner] {
                 owner->runVoid([owner] { return owner->props_.controller->hangupActiveCall(); }).ignore();
             })
                                 : std::function<void()>(),
             .tooltip = canHangup ? QStringLiteral("Завершить активный вызов")
                                  : QStringLiteral("Нет активного вызова")});
        arrange();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &scheme = theme_.data().colorScheme();
        QPainter painter(this);
        painter.fillRect(rect(), scheme.surface);
        painter.fillRect(QRect(0, height() - style_.dividerWidth, width(), style_.dividerWidth),
                         scheme.divider);
    }
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        arrange();
    }
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) render();
        return QWidget::event(event);
    }

private:
    void arrange() {
        const int middle = (height() - style_.dividerWidth) / 2;
        const auto place = [middle](QWidget *widget, int x) {
            const QSize size = widget->sizeHint();
            widget->setGeometry(x, middle - size.height() / 2, size.width(), size.height());
            return x + size.width();
        };
        const QSize timerSize = timer_->sizeHint();
        timer_->setGeometry((width() - timerSize.width()) / 2, middle - timerSize.height() / 2,
                            timerSize.width(), timerSize.height());
        int x = place(sos_, style_.padding) + style_.sosGap;
        x = place(dtmf_, x) + style_.dtmfGap;
        place(microphone_, x);
        const int hangupX = width() - style_.padding - hangup_->sizeHint().width();
        place(hangup_, hangupX);
        place(transfer_, hangupX - style_.actionGap - transfer_->sizeHint().width());
    }

    VexoCallingWidget *owner_;
    VexoCallingToolbarStyle style_;
    VexoThemeCache theme_{this};
    CallingSessionTimer *timer_;
    VexoGlyph *sosGlyph_;
    HoverZoomButton *sos_;
    DtmfFlyoutButton *dtmf_;
    MicrophoneButton *microphone_;
    CallActionIconButton *transfer_;
    CallActionIconButton *hangup_;
};

VexoCallingWidget::VexoCallingWidget(Props props, QWidget *parent)
    : QWidget(parent),
      props_(std::move(props)),
      state_(props_.controller->viewState()),
      clockNow_(async::Scheduler::current().now()) {
    setObjectName(QStringLiteral("vexo-calling-widget"));
    toolbar_ = new Toolbar(this);
    body_ = new QWidget(this);
    listenToController();
    if (props_.workflow && props_.postProcessingViewBuilder)
        props_.workflow->listen(subscriptions_,
                                alive_.guard([this](const std::monostate &) { rebuildBody(); }));
    rebuildBody();
    render();
    syncClock();
    firstFrame_ = async::Scheduler::current().schedule(std::chrono::milliseconds(0),
                                                       alive_.guard([this] { syncOverlay(); }));
}

VexoCallingWidget::~VexoCallingWidget() {
    clockTimer_.cancel();
    controllerSubscriptions_.end();
    subscriptions_.end();
    // After the frame, and only if nothing replaced it meanwhile: a new console of the next session
    // may already show its own call.
    VexoCallOverlayController *overlay = &this->overlay();
    std::shared_ptr<const VexoCallOverlayData> shown = overlay->snapshot().data;
    if (overlay->snapshot().visible && isCallContent(shown.get())) {
        async::Scheduler::current()
            .schedule(std::chrono::milliseconds(0),
                      [overlay, shown] {
                          if (overlay->snapshot().visible && overlay->snapshot().data == shown)
                              overlay->hide();
                      })
            .detach();
    }
}

void VexoCallingWidget::listenToController() {
    microphoneLevel_.setValue(props_.controller->microphoneLevel());
    props_.controller->viewStates().listen(
        controllerSubscriptions_, alive_.guard([this](const VexoCallingViewState &s) { handleState(s); }));
    props_.controller->microphoneLevels().listen(
        controllerSubscriptions_,
        alive_.guard([this](const double &level) { microphoneLevel_.setValue(level); }));
}

void VexoCallingWidget::setController(VexoCallingController *controller) {
    if (controller != props_.controller) {
        controllerSubscriptions_.end();
        props_.controller = controller;
        state_ = controller->viewState();
        listenToController();
        render();
        syncOverlay();
    }
    syncClock();
}

VexoCallOverlayController &VexoCallingWidget::overlay() const {
    return props_.overlay != nullptr ? *props_.overlay : VexoCallOverlayController::instance();
}

void VexoCallingWidget::handleState(const VexoCallingViewState &state) {
    state_ = state;
    render();
    syncClock();
    syncOverlay();
}

void VexoCallingWidget::syncOverlay() {
    VexoCallOverlayController &overlay = this->overlay();
    for (const VexoCallCardSnapshot &card : state_.calls) {
        if (card.state != CallState::incoming || card.purpose == VexoCallPurpose::supervisorSpy) continue;
        const auto party = partyOf(card);
        auto data = std::make_shared<VexoIncomingCallOverlayData>();
        const CallId id = card.callId;
        data->callId = id.value();
        data->title = firstLabel(party);
        data->subtitle = otherLabels(party);
        data->contextLabel = party.contextLabel;
        data->canAnswer = card.canAnswer;
        data->canReject = card.canReject;
        data->onAnswer = alive_.guard([this, id] {
            runVoid([this, id] { return props_.controller->answerIncomingCall(id); }).ignore();
        });
        data->onReject = alive_.guard([this, id] {
            runVoid([this, id] { return props_.controller->rejectIncomingCall(id); }).ignore();
        });
        overlay.show({.data = data,
                      .modal = true,
                      .size = overlaySize(party),
                      .title = QStringLiteral("Входящий вызов"),
                      .tone = VexoCallOverlayTone::success,
                      .onCloseRequested = data->onReject});
        return;
    }
    for (const VexoCallCardSnapshot &card : state_.calls) {
        if (!card.isOutgoingInProgress() || card.purpose == VexoCallPurpose::supervisorSpy) continue;
        const auto party = partyOf(card);
        auto data = std::make_shared<VexoOutgoingCallOverlayData>();
        const CallId id = card.callId;
        data->callId = id.value();
        data->title = firstLabel(party);
        data->subtitle = otherLabels(party);
        data->statusText = card.statusLabel;
        data->contextLabel = party.contextLabel;
        data->canCancel = card.canHangup;
        data->onCancel = alive_.guard(
            [this, id] { runVoid([this, id] { return props_.controller->hangupCall(id); }).ignore(); });
        overlay.show({.data = data,
                      .modal = true,
                      .size = overlaySize(party),
                      .title = QStringLiteral("Исходящий вызов"),
                      .tone = VexoCallOverlayTone::accent,
                      .onCloseRequested = data->onCancel});
        return;
    }
    if (!overlay.snapshot().visible) return;
    const VexoCallOverlayData *shown = overlay.snapshot().data.get();
    if (const auto *outgoing = dynamic_cast<const VexoOutgoingCallOverlayData *>(shown)) {
        const auto failed =
            std::find_if(state_.endedCalls.begin(), state_.endedCalls.end(), [&](const auto &card) {
                return card.callId.value() == outgoing->callId && card.isFailedOutgoingAttempt();
            });
        if (failed == state_.endedCalls.end()) {
            overlay.hide();
            return;
        }
        const auto party = partyOf(*failed);
        auto data = std::make_shared<VexoCallResultOverlayData>();
        data->callId = failed->callId.value();
        data->title = firstLabel(party);
        data->subtitle = otherLabels(party);
        data->reasonText = callAttemptPresentation(failed->responseCode, failed->responseReason).text;
        data->contextLabel = party.contextLabel;
        data->canRetry = state_.actions.canStartCall;
        data->onRetry = alive_.guard([this, address = failed->address] {
            runCommand<std::optional<CallId>>([this, address] { return retryCall(address); }).ignore();
        });
        overlay.show({.data = data,
                      .size = overlaySize(party),
                      .title = QStringLiteral("Вызов не состоялся"),
                      .tone = VexoCallOverlayTone::accent});
        return;
    }
    if (dynamic_cast<const VexoIncomingCallOverlayData *>(shown) != nullptr) overlay.hide();
}

async::Future<std::optional<CallId>> VexoCallingWidget::retryCall(QString address) {
    const auto alive = alive_.token();
    VexoCallingController *controller = props_.controller;
    auto resolving = props_.resolveOutgoingCallIntent(address);
    VexoOutgoingCallIntent intent = co_await resolving;
    // Another session's controller in the meantime: the retry belonged to the one that is gone.
    if (!alive || props_.controller != controller || !controller->viewState().actions.canStartCall)
        co_return std::nullopt;
    auto starting = controller->startOutgoingCall(std::move(intent));
    const CallId callId = co_await starting;
    co_return callId;
}

void VexoCallingWidget::render() {
    toolbar_->render();
    if (callArea_ != nullptr) {
        std::vector<VexoCallCardSnapshot> connected;
        for (const VexoCallCardSnapshot &card : state_.calls)
            if (card.connectedAt) connected.push_back(card);
        callArea_->setProps(
            {.cards = std::move(connected),
             .timing = state_.timing,
             .clock = &clockNow_,
             .onActivate =
                 [this](const CallId &id) {
                     runVoid([this, id] { return props_.controller->toggleHold(id); }).ignore();
                 },
             .onHangup =
                 [this](const CallId &id) {
                     runVoid([this, id] { return props_.controller->hangupCall(id); }).ignore();
                 }});
    }
    if (dialPad_ != nullptr) {
        dialPad_->setProps({.controller = &dial_,
                            .canCall = state_.actions.canStartCall,
                            .onDigit = [this](const QString &digit) { appendDialDigit(digit); },
                            .onClear = [this] { clearDial(); },
                            .onCall = [this] { makeCall().ignore(); }});
    }
}

void VexoCallingWidget::rebuildBody() {
    QWidget *view = props_.postProcessingViewBuilder ? props_.postProcessingViewBuilder() : nullptr;
    delete postProcessing_;
    postProcessing_ = view;
    if (view != nullptr) {
        delete callArea_;
        delete dialPad_;
        callArea_ = nullptr;
        dialPad_ = nullptr;
        view->setParent(body_);
        view->show();
    } else if (callArea_ == nullptr) {
        callArea_ = new CallArea({.clock = &clockNow_}, body_);
        dialPad_ = new DialPad({.controller = &dial_}, body_);
        callArea_->show();
        dialPad_->show();
        render();
    }
    arrange();
    updateGeometry();
}

void VexoCallingWidget::syncClock() {
    if (!state_.timing.sessionStartedAt) {
        clockTimer_.cancel();
        return;
    }
    clockNow_.setValue(async::Scheduler::current().now());
    if (clockTimer_.isActive()) return;
    clockTimer_ = async::Scheduler::current().schedulePeriodic(std::chrono::seconds(1), alive_.guard([this] {
        clockNow_.setValue(async::Scheduler::current().now());
    }));
}

bool VexoCallingWidget::appendDialDigit(const QString &text) {
    const VexoTextValue value = dial_.value();
    const int length = static_cast<int>(value.text.size());
    int base = value.selection.base < 0 ? length : std::min(value.selection.base, length);
    int extent = value.selection.extent < 0 ? length : std::min(value.selection.extent, length);
    if (value.selection.base < 0 || value.selection.extent < 0) base = extent = length;
    const int start = std::min(base, extent);
    const int end = std::max(base, extent);
    const int caret = start + static_cast<int>(text.size());
    dial_.setValue({value.text.left(start) + text + value.text.mid(end), {caret, caret}});
    return true;
}

bool VexoCallingWidget::clearDial() {
    if (dial_.text().isEmpty()) return false;
    dial_.clear();
    return true;
}

async::Future<bool> VexoCallingWidget::makeCall() {
    const QString dialled = dial_.text();
    if (dialled.trimmed().isEmpty() || !props_.controller->viewState().actions.canStartCall) co_return false;
    const auto alive = alive_.token();
    auto starting = runCommand<std::optional<CallId>>([this, dialled]() { return startCall(dialled); });
    const std::optional<std::optional<CallId>> started = co_await starting;
    const bool callStarted = started && *started;
    if (!callStarted) co_return false;
    // The operator may have typed on while the call was being set up: keep what is there then.
    if (alive && dial_.text() == dialled) dial_.clear();
    co_return true;
}

async::Future<std::optional<CallId>> VexoCallingWidget::startCall(QString dialled) {
    const auto alive = alive_.token();
    VexoCallingController *controller = props_.controller;
    const QString destination = normalizeDialDestination(dialled);
    auto resolving = props_.resolveOutgoingCallIntent(destination);
    VexoOutgoingCallIntent intent = co_await resolving;
    // Another session's controller in the meantime: the number was dialled on the one that is gone.
    if (!alive || props_.controller != controller || !controller->viewState().actions.canStartCall)
        co_return std::nullopt;
    auto starting = controller->startOutgoingCall(std::move(intent));
    const CallId callId = co_await starting;
    co_return callId;
}

template <class T>
async::Future<std::optional<T>> VexoCallingWidget::runCommand(std::function<async::Future<T>()> action) {
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        auto running = action();
        T result = co_await running;
        co_return std::optional<T>(std::move(result));
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) reportFailure(failure);
    co_return std::nullopt;
}

async::Future<bool> VexoCallingWidget::runVoid(std::function<async::Future<void>()> action) {
    const auto alive = alive_.token();
    std::exception_ptr failure;
    try {
        auto running = action();
        co_await running;
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) reportFailure(failure);
    co_return false;
}

void VexoCallingWidget::reportFailure(std::exception_ptr error) {
    if (!props_.onIssue) return;
    const DateTime now = async::Scheduler::current().now();
    try {
        std::rethrow_exception(error);
    } catch (const CallingException &exception) {
        props_.onIssue({.occurredAt = now,
                        .source = VexoCallingIssueSource::integration,
                        .failure = exception.failure()});
        return;
    } catch (...) {
    }
    props_.onIssue(
        {.occurredAt = now,
         .source = VexoCallingIssueSource::integration,
         .failure = CallingFailure(commandFailedCode, CallingFailureKind::internal, commandFailedMessage,
                                   false, {{QStringLiteral("error"), async::errorText(error)}})});
}

void VexoCallingWidget::arrange() {
    toolbar_->setGeometry(0, 0, width(), toolbar_->height());
    body_->setGeometry(0, toolbar_->height(), width(), std::max(0, height() - toolbar_->height()));
    if (postProcessing_ != nullptr) postProcessing_->setGeometry(body_->rect());
    if (dialPad_ != nullptr) {
        const int padHeight = std::min(body_->height(), dialPad_->sizeHint().height());
        dialPad_->setGeometry(0, body_->height() - padHeight, body_->width(), padHeight);
        callArea_->setGeometry(0, 0, body_->width(), body_->height() - padHeight);
    }
}

QSize VexoCallingWidget::minimumSizeHint() const {
    // Below this the empty call area shows its icon alone.
    const int callArea = VexoEmptyCallAreaStyle{}.iconOnlyBelow;
    if (postProcessing_ != nullptr)
        return {toolbar_->minimumWidth(), toolbar_->height() + postProcessing_->minimumSizeHint().height()};
    const int pad = dialPad_ != nullptr ? dialPad_->sizeHint().height() : 0;
    return {toolbar_->minimumWidth(), toolbar_->height() + pad + callArea};
}

void VexoCallingWidget::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), theme_.data().colorScheme().surface);
}

void VexoCallingWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

bool VexoCallingWidget::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

}  // namespace vexo
