#include "client_supervisor/shell/client_supervisor_shell.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "client_supervisor/shell/client_supervisor_destination.h"
#include "client_supervisor/shell/client_supervisor_route_aware.h"
#include "vexo_ui/controls/vexo_page_content.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

namespace {

bool isEditorKind(ClientSupervisorRouteKind kind) {
    return kind == ClientSupervisorRouteKind::create || kind == ClientSupervisorRouteKind::edit;
}

}  // namespace

// A creator's or an editor's ground: the page alone in the page frame, on the surface colour.
class ClientSupervisorShell::EditorSurface : public QWidget {
public:
    explicit EditorSurface(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("client-supervisor-editor-surface"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        content_ = new VexoPageContent(nullptr, this);
        layout->addWidget(content_);
    }
    VexoPageContent *content() const { return content_; }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().surface);
    }

private:
    VexoThemeCache theme_{this};
    VexoPageContent *content_;
};

ClientSupervisorShell::ClientSupervisorShell(Props props, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("client-supervisor-shell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setProps(std::move(props));
}

ClientSupervisorShell::~ClientSupervisorShell() = default;

ClientSupervisorRoute ClientSupervisorShell::shownRoute() const {
    if (clientSupervisorDestinationIndex(props_.route.section())) return props_.route;
    return ClientSupervisorRoute::fallback();
}

int ClientSupervisorShell::selectedIndex() const {
    return clientSupervisorDestinationIndex(shownRoute().section()).value_or(0);
}

QString ClientSupervisorShell::pageKey(const ClientSupervisorRoute &route) {
    // The departments page follows the list, a department and a user without losing its state.
    if (route.section() == ClientSupervisorSection::departments)
        return QStringLiteral("supervisor/departments");
    return route.toApplicationRoute().toUri();
}

bool ClientSupervisorShell::editorShown() const {
    return isEditorKind(shownRoute().kind());
}

void ClientSupervisorShell::setProps(Props props) {
    props_ = std::move(props);
    const ClientSupervisorRoute route = shownRoute();
    const QString key = pageKey(route);
    const bool editor = editorShown();
    const bool kept = page_ != nullptr && pageKey_ == key && (editor_ != nullptr) == editor;
    if (kept) {
        if (navigation_) navigation_->setProps(navigationProps(page_));
        // The page may have been built for the previous route of the same key.
        if (auto *aware = dynamic_cast<ClientSupervisorRouteAware *>(page_)) aware->setRoute(route);
        return;
    }
    // The old page goes before the new one is built: its destructor may write what the next reads.
    releasePage();
    if (editor && navigation_ != nullptr) {
        // A pick on the navigation may have led here: it goes once its press has returned.
        navigation_->hide();
        navigation_->deleteLater();
        navigation_ = nullptr;
    } else if (!editor && editor_ != nullptr) {
        editor_->hide();
        editor_->deleteLater();
        editor_ = nullptr;
    }
    if (editor && editor_ == nullptr) {
        editor_ = new EditorSurface(this);
        layout()->addWidget(editor_);
    } else if (!editor && navigation_ == nullptr) {
        navigation_ = new VexoAdaptiveNavigationLayout(navigationProps(nullptr), this);
        layout()->addWidget(navigation_);
    }
    QWidget *parent =
        editor_ != nullptr ? static_cast<QWidget *>(editor_->content()) : navigation_->content();
    QWidget *page = props_.buildPage ? props_.buildPage(parent, route) : nullptr;
    pageKey_ = key;
    place(page);
}

void ClientSupervisorShell::releasePage() {
    pageKey_.reset();
    if (page_ == nullptr) return;
    page_ = nullptr;
    if (navigation_ != nullptr) navigation_->setProps(navigationProps(nullptr));
    if (editor_ != nullptr) editor_->content()->setChild(nullptr);
}

void ClientSupervisorShell::place(QWidget *page) {
    page_ = page;
    if (navigation_ != nullptr) navigation_->setProps(navigationProps(page_));
    if (editor_ != nullptr) editor_->content()->setChild(page_);
}

VexoAdaptiveNavigationLayout::Props ClientSupervisorShell::navigationProps(QWidget *body) const {
    VexoAdaptiveNavigationLayout::Props props;
    for (const ClientSupervisorDestination &destination : clientSupervisorDestinations())
        props.destinations.push_back(
            {.id = destination.id, .label = destination.label, .icon = destination.icon});
    props.selectedIndex = selectedIndex();
    props.onDestinationSelected = [this](int index) { pick(index); };
    props.body = body;
    props.expandedBreakpoint = props_.expandedBreakpoint;
    props.compactBreakpoint = style_.compactBreakpoint;
    props.expandedWidth = props_.expandedPaneWidth;
    props.collapsedWidth = props_.compactRailWidth;
    props.itemHeight = style_.itemHeight;
    props.actions = props_.actions;
    return props;
}

void ClientSupervisorShell::pick(int index) const {
    const auto destinations = clientSupervisorDestinations();
    if (index < 0 || static_cast<std::size_t>(index) >= destinations.size()) return;
    const QString id = destinations[static_cast<std::size_t>(index)].id;
    const ClientSupervisorRoute route = shownRoute();
    // The host answers with new props, which replace the callbacks: each is called from a copy.
    if (id != route.section()) {
        if (auto open = props_.onOpenDestination) open(id);
        return;
    }
    if (route.kind() == ClientSupervisorRouteKind::root) return;
    // The selected entry below its list leads back to the list.
    if (auto navigate = props_.onNavigate) navigate(ClientSupervisorRoute::root(id).toApplicationRoute());
}

}  // namespace vexo
