#include <QCoreApplication>
#include <QMouseEvent>

#include "apps/ui_gallery/gallery_page.h"
#include "client_application/views/client_auth_view.h"
#include "platform/async/stream.h"

namespace vexo::gallery {

namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// A coordinator that holds one snapshot and runs nothing: the gallery only draws.
class StillCoordinator final : public ClientAuthCoordinator {
public:
    explicit StillCoordinator(ClientAuthSnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    const ClientAuthSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<ClientAuthSnapshot> snapshots() const override { return changes_.stream(); }
    async::Future<void> initialize() override { return async::Future<void>::completed(); }
    async::Future<void> signIn(std::shared_ptr<const ClientAuthInput>) override {
        return async::Future<void>::completed();
    }
    async::Future<void> signOut() override { return async::Future<void>::completed(); }
    async::Future<void> close() override { return async::Future<void>::completed(); }

private:
    ClientAuthSnapshot snapshot_;
    async::StreamController<ClientAuthSnapshot> changes_;
};

// What one specimen needs beside its view; it lives as long as the view does.
struct SignInStage : QObject {
    SignInStage(ClientAuthSnapshot snapshot, ClientSettings settings, std::optional<ClientAuthNotice> shown)
        : coordinator(std::move(snapshot)), settings(std::move(settings)), notice(std::move(shown)) {}
    StillCoordinator coordinator;
    async::ValueNotifier<ClientSettings> settings;
    async::ValueNotifier<std::optional<ClientAuthNotice>> notice;
};

QWidget *signIn(ClientAuthSnapshot snapshot, std::optional<ClientAuthNotice> notice = {},
                ClientSettings settings = {}, bool expandDetails = false) {
    auto *stage = new SignInStage(std::move(snapshot), std::move(settings), std::move(notice));
    auto *view = new ClientAuthView({.coordinator = &stage->coordinator,
                                     .settings = &stage->settings,
                                     .onOpenSettings = [] {},
                                     .versionText = s("Версия 2.4.1"),
                                     .notice = &stage->notice,
                                     .onMarkRead = [](const QString &) {}});
    stage->setParent(view);
    view->setFixedSize(480, 640);
    if (expandDetails) {
        // Opened the way a user opens it: a press and a release inside the link.
        if (auto *toggle = view->findChild<QWidget *>(s("client-operator-auth-failure-details-toggle"))) {
            const QPointF centre(4, 4);
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, centre, toggle->mapToGlobal(centre), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(toggle, &event);
            }
        }
    }
    return view;
}

// Parts the view keeps hidden (the cover, the empty failure, the scroll bars) were never laid out;
// they draw nothing, and are given their own size so that the page's fit check reads what is shown.
std::unique_ptr<QWidget> settled(std::unique_ptr<QWidget> frame) {
    frame->adjustSize();
    for (QWidget *child : frame->findChildren<QWidget *>()) {
        if (child->isVisibleTo(frame.get())) continue;
        child->resize(child->size().expandedTo(child->minimumSizeHint()));
    }
    return frame;
}

}  // namespace

std::vector<GallerySpecimen> signInSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back(
        {s("sign_in_empty"),
         settled(specimenFrame(theme, signIn(ClientAuthSnapshot::of(ClientAuthPhase::signedOut))))});
    specimens.push_back(
        {s("sign_in_busy"),
         settled(specimenFrame(theme, signIn(ClientAuthSnapshot::of(ClientAuthPhase::authenticating))))});
    specimens.push_back(
        {s("sign_in_failure_details"),
         settled(specimenFrame(
             theme, signIn(ClientAuthSnapshot::failed(s("auth.sign_in_failed"),
                                                      s("Файл настроек подключения имеет неверный формат."),
                                                      s("FormatError: Unexpected character at line 3")),
                           {}, {}, true)))});
    specimens.push_back(
        {s("sign_in_notice"),
         settled(specimenFrame(
             theme, signIn(ClientAuthSnapshot::of(ClientAuthPhase::signedOut),
                           ClientAuthNotice{.id = s("n-1"),
                                            .title = s("Сеанс завершён"),
                                            .message = s("Вы не работали 4 часа, поэтому "
                                                         "приложение вышло из учётной записи.")})))});
    specimens.push_back(
        {s("sign_in_local_source"),
         settled(specimenFrame(
             theme, signIn(ClientAuthSnapshot::of(ClientAuthPhase::signedOut), {},
                           ClientSettings().copyWith({.network = ClientNetworkSettings{
                                                          .source = ClientLocalFileConfigurationSource(
                                                              s("/etc/vexo/desk.json"), s("Стенд"))}}))))});
    return specimens;
}

}  // namespace vexo::gallery
