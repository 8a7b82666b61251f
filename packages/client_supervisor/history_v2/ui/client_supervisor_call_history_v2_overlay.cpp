#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_overlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_host.h"

namespace vexo {

// Swallows the pointer over the page; a press closes the panel.
class ClientSupervisorCallHistoryV2Overlay::Barrier final : public QWidget {
public:
    Barrier(ClientSupervisorCallHistoryV2Overlay &overlay, QColor color)
        : QWidget(&overlay), overlay_(overlay), color_(color) {
        setObjectName(QStringLiteral("vexo-history-context-barrier"));
        setAccessibleName(QStringLiteral("Закрыть историю вызовов"));
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), color_);
    }
    void mousePressEvent(QMouseEvent *event) override {
        event->accept();
        overlay_.close();
    }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

private:
    ClientSupervisorCallHistoryV2Overlay &overlay_;
    QColor color_;
};

// The floating panel: bordered, rounded, holding the focus; Escape closes it.
class ClientSupervisorCallHistoryV2Overlay::Panel final : public QWidget {
public:
    Panel(ClientSupervisorCallHistoryV2Overlay &overlay,
          const ClientSupervisorCallHistoryV2OverlayStyle &style)
        : QWidget(&overlay), overlay_(overlay), style_(style) {
        setObjectName(QStringLiteral("vexo-history-context-flyout"));
        setFocusPolicy(Qt::StrongFocus);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(style_.borderWidth, style_.borderWidth, style_.borderWidth,
                                   style_.borderWidth);
        layout_ = layout;
    }

    void hold(QWidget *content) { layout_->addWidget(content); }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape) {
                event->accept();
                return true;
            }
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            overlay_.close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(colors.border, style_.borderWidth));
        painter.setBrush(colors.background);
        painter.drawRoundedRect(box, style_.radius, style_.radius);
    }

private:
    ClientSupervisorCallHistoryV2Overlay &overlay_;
    const ClientSupervisorCallHistoryV2OverlayStyle &style_;
    QVBoxLayout *layout_ = nullptr;
    VexoThemeCache theme_{this};
};

ClientSupervisorCallHistoryV2Overlay::ClientSupervisorCallHistoryV2Overlay(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)), page_(props_.page), route_(props_.route) {
    setObjectName(QStringLiteral("client-supervisor-call-history-overlay"));
    if (page_) page_->setParent(this);
    actions_ = {
        .openHistory =
            [this](std::shared_ptr<const CallHistoryV2AgentContext> context) { open(std::move(context)); },
        .recordingController = props_.recordingController,
        .downloadRecording = props_.downloadRecording,
        .closeCallDetails = props_.closeCallDetails};
}

ClientSupervisorCallHistoryV2Overlay::~ClientSupervisorCallHistoryV2Overlay() {
    qApp->removeEventFilter(this);
    if (!actionChanges_.isClosed()) actionChanges_.close().ignore();
}

ClientSupervisorCallHistoryV2Overlay *ClientSupervisorCallHistoryV2Overlay::of(const QWidget *widget) {
    for (const QWidget *at = widget; at != nullptr; at = at->parentWidget()) {
        if (auto *overlay = qobject_cast<ClientSupervisorCallHistoryV2Overlay *>(const_cast<QWidget *>(at)))
            return overlay;
    }
    return nullptr;
}

const ClientSupervisorCallHistoryV2Actions *ClientSupervisorCallHistoryV2Overlay::actionsOf(
    const QWidget *widget) {
    const auto *overlay = of(widget);
    return overlay != nullptr ? &overlay->actions_ : nullptr;
}

void ClientSupervisorCallHistoryV2Overlay::setRecording(
    VexoCallRecordingPlaybackController *controller,
    std::function<async::Future<void>(VexoCallRecordingReference)> download,
    std::function<void()> closeCallDetails) {
    actions_.recordingController = controller;
    actions_.downloadRecording = std::move(download);
    actions_.closeCallDetails = std::move(closeCallDetails);
    if (!actionChanges_.isClosed()) actionChanges_.add(std::monostate{});
}

void ClientSupervisorCallHistoryV2Overlay::open(std::shared_ptr<const CallHistoryV2AgentContext> context) {
    if (!context || props_.pageState == nullptr || props_.cache == nullptr) return;
    close();
    context_ = std::move(context);
    barrier_ = new Barrier(*this, style_.barrier);
    panel_ = new Panel(*this, style_);
    host_ = new ClientSupervisorCallHistoryV2Host({.dependencies = props_.dependencies,
                                                   .pageState = props_.pageState,
                                                   .cache = props_.cache,
                                                   .agentContext = context_,
                                                   .onClose = [this] { close(); }},
                                                  panel_);
    panel_->hold(host_);
    place();
    barrier_->show();
    panel_->show();
    barrier_->raise();
    panel_->raise();
    qApp->installEventFilter(this);
    panel_->setFocus(Qt::PopupFocusReason);
}

void ClientSupervisorCallHistoryV2Overlay::close() {
    if (!context_) return;
    qApp->removeEventFilter(this);
    context_.reset();
    host_ = nullptr;
    // Closing may come from inside the panel or the barrier: both go once their events are over,
    // and the panel takes its host and the host's search with it.
    for (QWidget *layer : {static_cast<QWidget *>(panel_), static_cast<QWidget *>(barrier_)}) {
        layer->hide();
        layer->deleteLater();
    }
    panel_ = nullptr;
    barrier_ = nullptr;
}

void ClientSupervisorCallHistoryV2Overlay::setRoute(const ClientSupervisorRoute &route) {
    if (route_ && *route_ != route) close();
    route_ = route;
    if (auto *aware = dynamic_cast<ClientSupervisorRouteAware *>(page_.data())) aware->setRoute(route);
}

bool ClientSupervisorCallHistoryV2Overlay::event(QEvent *event) {
    return QWidget::event(event);
}

bool ClientSupervisorCallHistoryV2Overlay::eventFilter(QObject *watched, QEvent *event) {
    // The page below refuses the focus while the panel is shown.
    if (event->type() == QEvent::FocusIn && panel_ != nullptr && page_ != nullptr) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget != nullptr && (widget == page_ || page_->isAncestorOf(widget))) {
            panel_->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ClientSupervisorCallHistoryV2Overlay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void ClientSupervisorCallHistoryV2Overlay::place() {
    if (page_) page_->setGeometry(rect());
    if (barrier_ != nullptr) barrier_->setGeometry(rect());
    if (panel_ != nullptr) {
        const int w = std::clamp(width() - style_.horizontalMargin, 0, style_.maxWidth);
        const int h = std::clamp(height() - style_.verticalMargin, 0, style_.maxHeight);
        panel_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    }
}

}  // namespace vexo
