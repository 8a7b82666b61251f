#include "client_operator/shell/client_operator_shell.h"

#include <QVBoxLayout>

namespace vexo {

ClientOperatorShell::ClientOperatorShell(Props props, ClientOperatorPageStateStore &pageState,
                                         QWidget *parent)
    : QWidget(parent), pageState_(pageState) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    navigation_ = new VexoAdaptiveNavigationLayout(navigationProps(nullptr), this);
    layout->addWidget(navigation_);
    setProps(std::move(props));
}

ClientOperatorShell::~ClientOperatorShell() = default;

int ClientOperatorShell::selectedIndex() const {
    for (std::size_t i = 0; i < props_.destinations.size(); ++i)
        if (props_.destinations[i].id == props_.selectedDestinationId) return static_cast<int>(i);
    return 0;
}

void ClientOperatorShell::setProps(Props props) {
    props_ = std::move(props);
    const int index = selectedIndex();
    const ClientOperatorDestination *selected =
        props_.destinations.empty() ? nullptr : &props_.destinations[static_cast<std::size_t>(index)];
    const QString section = selected ? selected->id : QString();
    if (page_ != nullptr && section == pageSection_) {
        navigation_->setProps(navigationProps(page_));
        return;
    }
    // The old page goes first: its destructor writes the memory the next page may read.
    page_ = nullptr;
    pageSection_.clear();
    navigation_->setProps(navigationProps(nullptr));
    if (selected == nullptr || !selected->builder) return;
    page_ = selected->builder(navigation_->content(), pageState_);
    pageSection_ = section;
    navigation_->setProps(navigationProps(page_));
}

VexoAdaptiveNavigationLayout::Props ClientOperatorShell::navigationProps(QWidget *body) const {
    VexoAdaptiveNavigationLayout::Props props;
    for (const ClientOperatorDestination &destination : props_.destinations)
        props.destinations.push_back({.id = destination.id,
                                      .label = destination.title,
                                      .icon = destination.icon,
                                      .badgeCount = destination.badge});
    props.selectedIndex = selectedIndex();
    props.onDestinationSelected = [this](int index) { pick(index); };
    props.body = body;
    props.expandedBreakpoint = expandedBreakpoint;
    props.expandedWidth = expandedPaneWidth;
    props.collapsedWidth = compactPaneWidth;
    props.actions = props_.actions;
    return props;
}

void ClientOperatorShell::pick(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= props_.destinations.size()) return;
    const QString id = props_.destinations[static_cast<std::size_t>(index)].id;
    if (id == props_.selectedDestinationId || !props_.onDestinationSelected) return;
    props_.onDestinationSelected(id);
}

}  // namespace vexo
