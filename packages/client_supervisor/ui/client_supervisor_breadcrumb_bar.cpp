#include "client_supervisor/ui/client_supervisor_breadcrumb_bar.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include "vexo_ui/controls/vexo_breadcrumb_bar.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

namespace {

// The label with the cursor region laid over it, in one cell.
QWidget *crumbContent(int index, const QString &label, bool current, int maxLines) {
    auto *content = new QWidget;
    auto *cell = new QGridLayout(content);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->addWidget(new VexoBreadcrumbLabel({.text = label, .current = current, .maxLines = maxLines}), 0, 0);
    auto *cursor = new QWidget;
    cursor->setObjectName(QStringLiteral("client-supervisor-breadcrumb-cursor-%1").arg(index));
    cursor->setCursor(current ? Qt::ArrowCursor : Qt::PointingHandCursor);
    cell->addWidget(cursor, 0, 0);
    return content;
}

}  // namespace

ClientSupervisorBreadcrumbBar::ClientSupervisorBreadcrumbBar(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("client-supervisor-breadcrumbs"));
    setFixedHeight(style_.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    bar_ = new VexoBreadcrumbBar({});
    row->addWidget(bar_, 1, Qt::AlignVCenter);
    apply();
}

void ClientSupervisorBreadcrumbBar::setProps(Props props) {
    props_ = std::move(props);
    apply();
}

void ClientSupervisorBreadcrumbBar::apply() {
    std::vector<VexoBreadcrumbItem> items;
    items.reserve(props_.breadcrumbs.size());
    for (int i = 0; i < int(props_.breadcrumbs.size()); ++i) {
        items.push_back({.label = props_.breadcrumbs[i].label,
                         .key = QStringLiteral("client-supervisor-breadcrumb-%1").arg(i)});
    }
    const int last = int(items.size()) - 1;
    const int maxLines = style_.labelMaxLines;
    bar_->setProps({.items = std::move(items),
                    .itemBuilder =
                        [last, maxLines](int index, const VexoBreadcrumbItem &item) {
                            return crumbContent(index, item.label, index == last, maxLines);
                        },
                    .onItemPressed = [this](int index) { pressed(index); }});
}

void ClientSupervisorBreadcrumbBar::pressed(int index) {
    if (index < 0 || index >= int(props_.breadcrumbs.size())) return;
    const ClientApplicationRoute route = props_.breadcrumbs[index].route;
    // The current page is not navigated to again, whichever item names it.
    if (route.toUri() == props_.breadcrumbs.back().route.toUri()) return;
    const auto onNavigate = props_.onNavigate;
    invokeCallback(onNavigate, route);
}

}  // namespace vexo
