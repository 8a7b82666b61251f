#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_entry.h"

#include <QMouseEvent>
#include <QVBoxLayout>

#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_overlay.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

ClientSupervisorCallHistoryV2Entry::ClientSupervisorCallHistoryV2Entry(ContextBuilder contextBuilder,
                                                                       QWidget *child, QWidget *parent)
    : QWidget(parent), contextBuilder_(std::move(contextBuilder)), child_(child) {
    setObjectName(QStringLiteral("client-supervisor-call-history-entry"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child_ != nullptr) {
        layout->addWidget(child_);
        child_->installEventFilter(this);
    }
}

ClientSupervisorCallHistoryV2Entry::~ClientSupervisorCallHistoryV2Entry() {
    menu_.dismiss();
}

bool ClientSupervisorCallHistoryV2Entry::eventFilter(QObject *watched, QEvent *event) {
    if (watched == child_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        ClientSupervisorCallHistoryV2Overlay::actionsOf(this) != nullptr) {
        openMenu();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ClientSupervisorCallHistoryV2Entry::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton &&
        ClientSupervisorCallHistoryV2Overlay::actionsOf(this) != nullptr) {
        openMenu();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ClientSupervisorCallHistoryV2Entry::openMenu() {
    if (menu_.isOpen() || ClientSupervisorCallHistoryV2Overlay::actionsOf(this) == nullptr) return;
    const auto build = [this]() -> QWidget * {
        std::vector<VexoMenuItem> items;
        VexoMenuEntry &today = appendMenuEntry(items);
        today.text = QStringLiteral("Вызовы за сегодня");
        today.key = QStringLiteral("client-supervisor-call-history-entry-today");
        today.leading = [] { return new VexoGlyph({.glyph = VexoIcon::history, .size = 16}); };
        today.onChosen = [this] { menu_.close(true); };
        return new VexoMenuFlyout({.items = std::move(items), .padding = QMargins(4, 4, 4, 4)});
    };
    menu_.show<bool>(this, build, {.placement = VexoFlyoutPlacement::bottomLeft})
        .then(alive_.guard([this](const std::optional<bool> &chosen) {
            if (!chosen || !*chosen) return;
            // The actions of the moment, and a context of the moment ("today" is the day of the click).
            const auto *actions = ClientSupervisorCallHistoryV2Overlay::actionsOf(this);
            if (actions == nullptr || !actions->openHistory || !contextBuilder_) return;
            actions->openHistory(contextBuilder_());
        }))
        .ignore();
}

}  // namespace vexo
