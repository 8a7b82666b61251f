#include "apps/vexo/navigation/next_application_router_delegate.h"

#include <QVBoxLayout>

#include "platform/errors/assert.h"

namespace vexo {

NextApplicationRouterDelegate::NextApplicationRouterDelegate(Props props) : props_(std::move(props)) {
    VEXO_ASSERT(props_.coordinator && props_.navigation && props_.normalizeRoute, return );
    props_.coordinator->snapshots().listen(lifetime_,
                                           [this](const ClientAuthSnapshot &) { handleStateChanged(); });
    props_.navigation->changes().listen(lifetime_,
                                        [this](const ClientApplicationRoute &) { handleStateChanged(); });
}

NextApplicationRouterDelegate::~NextApplicationRouterDelegate() {
    dispose();
}

bool NextApplicationRouterDelegate::isSignedIn() const {
    const auto &snapshot = props_.coordinator->snapshot();
    return snapshot.phase == ClientAuthPhase::authenticated && snapshot.session.has_value();
}

ClientApplicationRoute NextApplicationRouterDelegate::currentConfiguration() const {
    if (!isSignedIn()) return ClientApplicationRoute::signIn();
    return props_.normalizeRoute(props_.navigation->route());
}

void NextApplicationRouterDelegate::setNewRoutePath(const ClientApplicationRoute &route) {
    if (disposed_) return;
    navigation_ = false;
    if (route.isSignIn()) {
        if (isSignedIn()) navigateNormalized(operatorDefaultRoute());
        return;
    }
    const auto normalized = props_.normalizeRoute(route);
    if (isSignedIn())
        props_.navigation->navigate(normalized);
    else
        pendingRoute_ = normalized;
}

bool NextApplicationRouterDelegate::popRoute() {
    // The window holds one page, so there is never a page to go back to: the back request only
    // ever leads to the default start page.
    if (disposed_ || !isSignedIn()) return false;
    if (props_.onBackRequest && props_.onBackRequest()) return true;
    const auto start = props_.normalizeRoute(operatorDefaultRoute());
    if (props_.normalizeRoute(props_.navigation->route()) == start) return false;
    navigation_ = false;
    props_.navigation->navigate(start);
    return true;
}

void NextApplicationRouterDelegate::navigate(const ClientApplicationRoute &route) {
    if (disposed_) return;
    navigation_ = true;
    navigateNormalized(route);
}

void NextApplicationRouterDelegate::navigateNormalized(const ClientApplicationRoute &route) {
    props_.navigation->navigate(props_.normalizeRoute(route));
}

void NextApplicationRouterDelegate::handleStateChanged() {
    if (disposed_) return;
    if (isSignedIn()) {
        if (pendingRoute_) {
            const auto pending = *std::exchange(pendingRoute_, std::nullopt);
            navigateNormalized(pending);
        } else if (props_.navigation->route().isSignIn()) {
            navigateNormalized(operatorDefaultRoute());
        }
    }
    if (disposed_) return;
    reports_.add(currentConfiguration());
}

QWidget *NextApplicationRouterDelegate::build(QWidget *parent) {
    auto *page = new QWidget(parent);
    page->setObjectName(pageKey);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (props_.buildSessionGate) layout->addWidget(props_.buildSessionGate(page));
    return page;
}

void NextApplicationRouterDelegate::dispose() {
    if (disposed_) return;
    disposed_ = true;
    lifetime_.end();
    reports_.close().ignore();
}

}  // namespace vexo
