#pragma once

// ApiSessionPage<Session, Dependencies>: a page that lives behind the signed-in user's current
// API session. Without a session it shows a progress ring in its middle; with one it shows what
// the page builder makes from the session's dependencies, and makes it anew, with fresh state,
// when a session of another generation becomes current. While a replacement opens, the snapshot
// still carries the old session, so the old page stays.
//
//     auto *page = new ApiSessionPage<ApplicationApiSession, ClientOperatorDependencies>(
//         controller, &ApplicationApiSession::operatorDependencies,
//         [](QWidget *parent, const ClientOperatorDependencies &deps) { return new FavoritesPage(deps,
//         parent); });
//
// Session needs `qint64 generation() const`. The controller outlives the page. Use on the
// scheduler's thread only.

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/session/client_api_session_controller.h"
#include "platform/async/lifetime.h"

namespace vexo {

class VexoProgressRing;

// What every API-bound page shows, without the session's type.
class ApiSessionPageFrame : public QWidget {
    Q_OBJECT
public:
    explicit ApiSessionPageFrame(QWidget *parent = nullptr);
    ~ApiSessionPageFrame() override;

    // The built page; null while the ring shows.
    QWidget *page() const { return page_; }
    VexoProgressRing *ring() const { return ring_; }
    // The generation the page was built for; none while the ring shows.
    std::optional<qint64> generation() const { return generation_; }

protected:
    void showRing();
    // Takes `page` (built as a child of this frame) in place of what was shown.
    void showPage(QWidget *page, qint64 generation);

private:
    QWidget *page_ = nullptr;
    VexoProgressRing *ring_ = nullptr;
    std::optional<qint64> generation_;
};

template <class Session, class Dependencies>
class ApiSessionPage : public ApiSessionPageFrame {
public:
    using Controller = ClientApiSessionController<Session>;
    using Snapshot = ClientApiSessionSnapshot<Session>;
    using DependenciesOf = std::function<const Dependencies &(Session &)>;
    using PageBuilder = std::function<QWidget *(QWidget *parent, const Dependencies &dependencies)>;

    ApiSessionPage(Controller &controller, DependenciesOf dependencies, PageBuilder builder,
                   QWidget *parent = nullptr)
        : ApiSessionPageFrame(parent), dependencies_(std::move(dependencies)), builder_(std::move(builder)) {
        follow(controller.snapshot());
        controller.snapshots().listen(lifetime_, [this](const Snapshot &snapshot) { follow(snapshot); });
    }

private:
    void follow(const Snapshot &snapshot) {
        if (!snapshot.session) {
            session_.reset();
            showRing();
            return;
        }
        if (snapshot.session == session_.lock() && generation() == snapshot.session->generation()) return;
        session_ = snapshot.session;
        showPage(builder_(this, dependencies_(*snapshot.session)), snapshot.session->generation());
    }

    DependenciesOf dependencies_;
    PageBuilder builder_;
    std::weak_ptr<Session> session_;
    async::Lifetime lifetime_;
};

}  // namespace vexo
