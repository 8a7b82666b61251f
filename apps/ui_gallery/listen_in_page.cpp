// The listen-in views: the preview of a colleague with two live calls, with the stale banner over
// them, with a first load that failed, and while the operator is in a call; and the call view of
// the calling pane while the listener talks to the colleague.
//
// Each controller is driven to its state on a virtual clock of its own that starts at the current
// time, then disposed before its view is built, so that the specimen stays as it was left.

#include "apps/ui_gallery/gallery_page.h"
#include "client_operator/spy/client_operator_spy_controller.h"
#include "client_operator/spy/ui/client_operator_spy_calling_view.h"
#include "client_operator/spy/ui/client_operator_spy_preview_overlay.h"
#include "platform/async/fake_scheduler.h"

namespace vexo::gallery {

namespace {

using namespace std::chrono_literals;

constexpr int overlayWidth = 460;
constexpr int overlayContentHeight = 390;
constexpr int paneWidth = 340;
constexpr int paneHeight = 520;

// Calling as the listen-in sees it: the listen-in call is placed at once and connected 83 s ago;
// with `busy` the operator is in a call of their own.
class GalleryCallingPort final : public ClientOperatorSpyCallingPort {
public:
    explicit GalleryCallingPort(bool busy) {
        state_.actions.canStartCall = true;
        if (busy)
            state_.calls.push_back({.callId = CallId(QStringLiteral("own")),
                                    .direction = CallDirection::incoming,
                                    .state = CallState::active,
                                    .title = QStringLiteral("Клиент")});
    }

    async::Future<CallId> startSpy(VexoSupervisorSpyPlan) override {
        const CallId callId(QStringLiteral("spy-1"));
        state_.calls.push_back({.callId = callId,
                                .direction = CallDirection::outgoing,
                                .state = CallState::active,
                                .title = QStringLiteral("Прослушивание"),
                                .connectedAt = async::Scheduler::current().now().add(-83s)});
        states_.add(state_);
        return async::Future<CallId>::completed(callId);
    }
    async::Future<void> end(CallId) override { return async::Future<void>::completed(); }
    async::Future<void> setMode(CallId, VexoSupervisorSpyMode) override {
        return async::Future<void>::completed();
    }
    double microphoneLevel() const override { return 0.6; }
    async::Stream<double> microphoneLevels() const override { return levels_.stream(); }
    const VexoCallingViewState &viewState() const override { return state_; }
    async::Stream<VexoCallingViewState> viewStates() const override { return states_.stream(); }

private:
    VexoCallingViewState state_;
    async::StreamController<VexoCallingViewState> states_{async::Delivery::synchronous};
    async::StreamController<double> levels_{async::Delivery::synchronous};
};

// Answers each load as listed, the last answer again when the list is used up.
class GalleryCalls final : public ClientMonitorCallsRepository {
public:
    explicit GalleryCalls(std::vector<std::optional<QList<ClientMonitoredCall>>> answers)
        : answers_(std::move(answers)) {}

    async::Future<VexoClientResult<QList<ClientMonitoredCall>>> listUserActiveCalls(QString) override {
        const auto &answer = answers_.at(std::min(next_++, answers_.size() - 1));
        if (answer)
            return async::Future<VexoClientResult<QList<ClientMonitoredCall>>>::completed(
                VexoClientSuccess(*answer));
        return async::Future<VexoClientResult<QList<ClientMonitoredCall>>>::completed(
            VexoClientFailureResult(VexoClientFailure(
                QStringLiteral("monitor.unavailable"), QStringLiteral("The monitor service is unavailable."),
                QStringLiteral("monitor.list_user_active_calls"), QStringLiteral("monitor"))));
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }

private:
    std::vector<std::optional<QList<ClientMonitoredCall>>> answers_;
    std::size_t next_ = 0;
};

class GalleryDirectory final : public DirectoryRepository {
public:
    GalleryDirectory()
        : snapshot_(DirectorySnapshot::build(
              {.users = {{.id = QStringLiteral("u12"), .name = QStringLiteral("Пётр Васильев")}},
               .queues = {{.id = QStringLiteral("q-sales"), .title = QStringLiteral("Продажи")}},
               .inboundCampaigns = {{.id = QStringLiteral("spring"),
                                     .title = QStringLiteral("Весенняя акция")}}},
              1)) {}

    DirectorySnapshot snapshot() const override { return snapshot_; }
    async::Stream<DirectorySnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest) override {
        return async::Future<VexoClientResult<DirectorySnapshot>>::completed(VexoClientSuccess(snapshot_));
    }
    std::optional<DirectoryUser> findUser(const DirectoryLookup &) const override { return {}; }
    std::optional<DirectoryQueue> findQueue(const DirectoryLookup &) const override { return {}; }
    std::optional<DirectoryCustomer> findCustomer(const DirectoryCustomerKey &) const override { return {}; }
    async::Future<void> close() override { return async::Future<void>::completed(); }

private:
    DirectorySnapshot snapshot_;
    async::StreamController<DirectorySnapshot> snapshots_{async::Delivery::synchronous};
};

QList<ClientMonitoredCall> twoCalls(const DateTime &now) {
    return {ClientMonitoredCall({.callId = QStringLiteral("c1"),
                                 .inbound = true,
                                 .party = ClientMonitoredParty::phone(QStringLiteral("+7 912 345-67-89")),
                                 .queueId = QStringLiteral("q-sales"),
                                 .campaign = ClientMonitoredCampaign::inbound(QStringLiteral("spring")),
                                 .createdAt = now.add(-(4min + 12s)),
                                 .answeredAt = now.add(-(3min + 58s))}),
            ClientMonitoredCall({.callId = QStringLiteral("c2"),
                                 .party = ClientMonitoredParty::user(QStringLiteral("u12")),
                                 .queueId = QStringLiteral("q-unknown"),
                                 .createdAt = now.add(-(1h + 2min + 5s))})};
}

// A controller driven by `steps` on a clock of its own, disposed once they are done.
std::shared_ptr<ClientOperatorSpyController> frozen(
    bool busy,
    std::function<std::vector<std::optional<QList<ClientMonitoredCall>>>(const DateTime &)> answers,
    const std::function<void(ClientOperatorSpyController &, async::FakeScheduler &)> &steps) {
    std::shared_ptr<ClientOperatorSpyController> spy;
    {
        async::FakeScheduler clock(async::Scheduler::current().now());
        spy = std::make_shared<ClientOperatorSpyController>(
            std::make_shared<GalleryCallingPort>(busy), std::make_shared<GalleryCalls>(answers(clock.now())),
            [](const VexoClientFailure &) {});
        spy->openPreview(ClientOperatorSpyTarget(QStringLiteral("op_7"), QStringLiteral("Анна Смирнова"),
                                                 QStringLiteral("107")));
        clock.flushMicrotasks();
        steps(*spy, clock);
        clock.flushMicrotasks();
        spy->dispose();
    }
    return spy;
}

std::unique_ptr<QWidget> preview(const VexoThemeData &theme,
                                 std::shared_ptr<ClientOperatorSpyController> spy) {
    auto *view = new ClientOperatorSpyPreviewOverlay(std::move(spy), std::make_shared<GalleryDirectory>());
    view->setFixedSize(overlayWidth, overlayContentHeight);
    return specimenFrame(theme, view);
}

}  // namespace

std::vector<GallerySpecimen> listenInSpecimens(const VexoThemeData &theme) {
    const auto calls = [](const DateTime &now) {
        return std::vector<std::optional<QList<ClientMonitoredCall>>>{twoCalls(now)};
    };
    const auto none = [](ClientOperatorSpyController &, async::FakeScheduler &) {};
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({QStringLiteral("preview_two_calls"), preview(theme, frozen(false, calls, none))});
    specimens.push_back({QStringLiteral("preview_stale"),
                         preview(theme, frozen(
                                            false,
                                            [](const DateTime &now) {
                                                return std::vector<std::optional<QList<ClientMonitoredCall>>>{
                                                    twoCalls(now), std::nullopt};
                                            },
                                            [](ClientOperatorSpyController &, async::FakeScheduler &clock) {
                                                clock.advance(5s);
                                            }))});
    specimens.push_back({QStringLiteral("preview_failed"),
                         preview(theme, frozen(
                                            false,
                                            [](const DateTime &) {
                                                return std::vector<std::optional<QList<ClientMonitoredCall>>>{
                                                    std::nullopt};
                                            },
                                            none))});
    specimens.push_back({QStringLiteral("preview_operator_busy"), preview(theme, frozen(true, calls, none))});

    auto whispering = frozen(false, calls, [](ClientOperatorSpyController &spy, async::FakeScheduler &clock) {
        spy.start().ignore();
        clock.flushMicrotasks();
        spy.toggleMicrophoneMode().ignore();
    });
    auto *view =
        new ClientOperatorSpyCallingView(std::move(whispering), std::make_shared<GalleryDirectory>());
    view->setFixedSize(paneWidth, paneHeight);
    specimens.push_back({QStringLiteral("calling_whisper"), specimenFrame(theme, view)});
    return specimens;
}

}  // namespace vexo::gallery
