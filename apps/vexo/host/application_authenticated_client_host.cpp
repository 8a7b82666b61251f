#include "apps/vexo/host/application_authenticated_client_host.h"

#include <QVBoxLayout>
#include <utility>

#include "apps/vexo/host/workspace_host_notices.h"
#include "apps/vexo/host/workspace_host_screen.h"
#include "apps/vexo/presentation/application_operator_hotkey_activity_reporter.h"
#include "apps/vexo/session/calling_session_controller.h"
#include "client_application/auth/default_client_auth_coordinator.h"
#include "client_application/inactivity/client_inactivity_controller.h"
#include "platform/errors/errors.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/history/vexo_notification_history_controller.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString noProfile = u"No authenticated operator profile."_s;

const OperatorProfile &requireProfile(const std::optional<OperatorProfile> &profile) {
    if (!profile) throw StateError(noProfile);
    return *profile;
}

}  // namespace

QList<ClientApplicationWorkspaceDestination> workspaceHostWorkspaces(const ApplicationAccessPolicy &granted) {
    const QStringList allowed = granted.workspaces();
    QList<ClientApplicationWorkspaceDestination> workspaces;
    for (const auto &[id, label] :
         {std::pair{u"operator"_s, u"Оператор"_s}, std::pair{u"supervisor"_s, u"Супервизор"_s}})
        if (allowed.contains(id)) workspaces.append({.id = id, .label = label, .icon = {}});
    return workspaces;
}

std::vector<ClientOperatorDestination> workspaceHostOperatorDestinations(
    const OperatorProfile &profile, std::shared_ptr<async::ValueNotifier<int>> sosUnread) {
    std::vector<ClientOperatorDestination> destinations{
        {.id = u"favorites"_s, .title = u"Избранные номера"_s},
        {.id = u"group-numbers"_s, .title = u"Групповые номера"_s},
        {.id = u"contacts"_s, .title = u"Контакты"_s},
        {.id = u"tasks"_s, .title = u"Задачи"_s},
        {.id = u"call-history"_s, .title = u"История вызовов"_s},
        {.id = u"statistics"_s, .title = u"Статистика"_s},
    };
    if (profile.queueAdmin())
        destinations.push_back({.id = u"sos"_s, .title = u"SOS сообщения"_s, .badge = std::move(sosUnread)});
    return destinations;
}

ApplicationAuthenticatedClientHost::ApplicationAuthenticatedClientHost(AuthenticatedClientHostInputs inputs,
                                                                       Options options, QWidget *parent)
    : AuthenticatedClientHost(parent),
      inputs_(std::move(inputs)),
      options_(std::move(options)),
      routeMemory_(navigation_, options_.routeModel),
      hotkeyHost_(nextOperatorHotkeyHostToken()),
      sosUnread_(std::make_shared<async::ValueNotifier<int>>(0)),
      sessionEnd_({.signOut = [this] { signOut().ignore(); },
                   .requestCallingLogout =
                       [this](const QString &reason) {
                           if (options_.requestCallingLogout) options_.requestCallingLogout(reason);
                       }}) {
    const OperatorProfile &profile = requireProfile(options_.profile);
    startInactivityController(false);
    routeMemory_.record(inputs_.route);
    operatorStatus_ = std::make_unique<ClientOperatorStatusController>(
        options_.clock,
        ClientOperatorStatusCallbacks{
            .onFailure = alive_.guard([this](const VexoClientFailure &failure) {
                if (!disposed_ && inputs_.notificationCenter)
                    inputs_.notificationCenter->publishVexoClientFailure(failure);
            }),
            .onMandatoryStatusFailure =
                alive_.guard([this](ClientOperatorStatusIntentOwner owner, const VexoClientFailure &failure) {
                    handleMandatoryOperatorStatusFailure(clientEnumName(owner), failure.code());
                }),
            .onSipRegistrationWait = alive_.guard([this](const VexoClientFailure &failure) {
                if (!disposed_ && inputs_.notificationCenter)
                    inputs_.notificationCenter->add(operatorStatusSyncPendingDraft(failure));
            })});
    bindActivityReporter();
    if (inputs_.claimHotkeyHost) inputs_.claimHotkeyHost(hotkeyHost_);
    workspaces_ = workspaceHostWorkspaces(inputs_.grantedAccessPolicy);
    destinations_ = workspaceHostOperatorDestinations(profile, sosUnread_);
    listenToCallingSessions();
    syncInactivityCallingSession();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen_ = new WorkspaceHostScreen(*this, this));
}

ApplicationAuthenticatedClientHost::~ApplicationAuthenticatedClientHost() {
    dispose();
}

void ApplicationAuthenticatedClientHost::setRoute(const ClientApplicationRoute &route) {
    auto next = inputs_;
    next.route = route;
    updateInputs(std::move(next));
}

void ApplicationAuthenticatedClientHost::updateInputs(AuthenticatedClientHostInputs next) {
    if (disposed_) return;
    auto previous = std::exchange(inputs_, std::move(next));
    if (previous.hotkeyActivityReporter != inputs_.hotkeyActivityReporter) {
        if (previous.hotkeyActivityReporter) previous.hotkeyActivityReporter->unbind();
        bindActivityReporter();
    }
    if (previous.session != inputs_.session) {
        inactivity_->dispose();
        startInactivityController(callsLive());
    }
    if (previous.callingSessionController != inputs_.callingSessionController) {
        listenToCallingSessions();
        syncInactivityCallingSession();
    }
    if (previous.route != inputs_.route) routeMemory_.record(inputs_.route);
    screen_->refresh();
}

void ApplicationAuthenticatedClientHost::dispose() {
    if (disposed_) return;
    disposed_ = true;
    callingSessionListeners_.end();
    inactivitySubscription_.end();
    sessionEnd_.dispose();
    if (inputs_.hotkeyActivityReporter) inputs_.hotkeyActivityReporter->unbind();
    if (inactivity_) inactivity_->dispose();
    sosUnread_->setValue(0);
    if (operatorStatus_) operatorStatus_->dispose();
    navigation_ = {};
    if (inputs_.onRecordingAccessChanged) inputs_.onRecordingAccessChanged(nullptr);
}

void ApplicationAuthenticatedClientHost::handlePresenceExhausted() {
    requestLogout(u"presence recovery exhausted"_s);
}

void ApplicationAuthenticatedClientHost::handleMandatoryOperatorStatusFailure(const QString &ownerName,
                                                                              const QString &failureCode) {
    requestLogout(mandatoryOperatorStatusLogoutReason(ownerName, failureCode));
}

async::Future<bool> ApplicationAuthenticatedClientHost::prepareUpdate() {
    if (disposed_) co_return false;
    if (callsLive()) {
        if (inputs_.notificationCenter) inputs_.notificationCenter->add(updateCallsActiveDraft());
        co_return false;
    }
    auto *coordinator = inputs_.authCoordinator;
    auto signedOut = signOut();
    co_await signedOut;
    co_return !coordinator || coordinator->snapshot().phase == ClientAuthPhase::signedOut;
}

void ApplicationAuthenticatedClientHost::startInactivityController(bool busy) {
    inactivity_ = std::make_unique<ClientInactivityController>(
        inputs_.session.idleTimeout, [this] { return performInactivityAction(); }, options_.clock);
    inactivity_->start(busy);
}

void ApplicationAuthenticatedClientHost::bindActivityReporter() {
    if (!inputs_.hotkeyActivityReporter) return;
    // Hotkey presses count like key presses, however often they come.
    inputs_.hotkeyActivityReporter->bind(alive_.guard([this] {
        if (!disposed_ && inactivity_) inactivity_->reportActivity(/*force=*/true);
    }));
}

void ApplicationAuthenticatedClientHost::listenToCallingSessions() {
    callingSessionListeners_.end();
    if (!inputs_.callingSessionController) return;
    inputs_.callingSessionController->sessions().listen(
        callingSessionListeners_,
        alive_.guard([this](const std::shared_ptr<CallingSession> &) { syncInactivityCallingSession(); }));
}

void ApplicationAuthenticatedClientHost::syncInactivityCallingSession() {
    if (disposed_) return;
    auto session = inputs_.callingSessionController ? inputs_.callingSessionController->session() : nullptr;
    if (session == inactivitySession_) return;
    inactivitySubscription_.end();
    inactivitySession_ = session;
    if (!session) {
        inactivity_->setBusy(false);
        sessionEnd_.setCallsLive(false);
        return;
    }
    const bool live = !session->controllerEvents().viewState().calls.empty();
    inactivity_->setBusy(live);
    sessionEnd_.setCallsLive(live);
    std::weak_ptr<CallingSession> watched = session;
    session->controllerEvents().viewStates().listen(
        inactivitySubscription_, alive_.guard([this, watched](const VexoCallingViewState &state) {
            if (disposed_ || watched.lock() != inactivitySession_) return;
            const bool busy = !state.calls.empty();
            inactivity_->setBusy(busy);
            sessionEnd_.setCallsLive(busy);
        }));
}

void ApplicationAuthenticatedClientHost::requestLogout(const QString &reason) {
    if (disposed_) return;
    auto session = inputs_.callingSessionController ? inputs_.callingSessionController->session() : nullptr;
    const bool hasLogoutAction = session && options_.hasLogoutAction && options_.hasLogoutAction(*session);
    sessionEnd_.request(reason, {.exists = session != nullptr, .hasLogoutAction = hasLogoutAction},
                        callsLive());
}

async::Future<void> ApplicationAuthenticatedClientHost::signOut() {
    if (options_.signOut) return options_.signOut();
    if (inputs_.authCoordinator) return inputs_.authCoordinator->signOut();
    return async::Future<void>::completed();
}

bool ApplicationAuthenticatedClientHost::callsLive() const {
    auto session = inputs_.callingSessionController ? inputs_.callingSessionController->session() : nullptr;
    return session && !session->controllerEvents().viewState().calls.empty();
}

async::Future<void> ApplicationAuthenticatedClientHost::performInactivityAction() {
    if (disposed_) co_return;
    const bool closeApp =
        options_.inactivityAction && options_.inactivityAction() == ClientDesktopInactivityAction::closeApp;
    const auto alive = alive_.token();
    if (inputs_.notificationCenter)
        inputs_.notificationCenter->add(inactivityNoticeDraft(closeApp, inputs_.session.idleTimeout));
    if (auto *history = inputs_.notificationHistory) {
        auto flushed = history->flush();
        co_await flushed;
        if (!alive) co_return;
    }
    // The root drops this host once signed out: nothing of it is touched afterwards.
    auto close = options_.closeApplicationWindow;
    auto signedOut = signOut();
    co_await signedOut;
    if (closeApp && close) {
        auto closed = close();
        co_await closed;
    }
}

}  // namespace vexo
