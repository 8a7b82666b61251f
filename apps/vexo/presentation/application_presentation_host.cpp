#include "apps/vexo/presentation/application_presentation_host.h"

#include <QScreen>
#include <QVBoxLayout>

#include "vexo_notifications/views/vexo_notification_host.h"
#include "vexo_ui/history/vexo_call_details_window.h"

namespace vexo {

namespace {

VexoCallOverlayBuilder overlayBuilderOf(std::vector<VexoCallOverlayBuilder> added) {
    return [calling = vexoCallingOverlayBuilder(), added = std::move(added)](
               VexoCallOverlayController &controller,
               const std::shared_ptr<const VexoCallOverlayData> &data) -> QWidget * {
        if (auto *view = calling(controller, data)) return view;
        for (const auto &builder : added)
            if (auto *view = builder(controller, data)) return view;
        return nullptr;
    };
}

}  // namespace

ApplicationPresentationHost::ApplicationPresentationHost(Props props, QWidget *parent) : QWidget(parent) {
    QWidget *content = props.content ? props.content : new QWidget;
    content_ = content;
    callDetailsHost_ = new VexoCallDetailsWindowHost({.child = content,
                                                      .controller = props.details,
                                                      .recordingController = props.recording,
                                                      .margin = callDetailsMargin});
    notificationHost_ = new VexoNotificationHost(*props.center, *props.panel, callDetailsHost_,
                                                 notificationPanelWidth, *props.scheduler);
    overlayHost_ = new VexoCallOverlayHost({.child = notificationHost_,
                                            .controller = props.overlay,
                                            .builder = overlayBuilderOf(std::move(props.overlayBuilders)),
                                            .margin = overlayMargin});
    // The layers fill the window whatever their content would ask for.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(overlayHost_);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The layers lay their children out by hand: a change of the content's least size ends here.
    callDetailsHost_->installEventFilter(this);
}

bool ApplicationPresentationHost::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) keepWindowMinimum();
    return handled;
}

bool ApplicationPresentationHost::eventFilter(QObject *watched, QEvent *event) {
    if (watched == callDetailsHost_ && event->type() == QEvent::LayoutRequest) keepWindowMinimum();
    return QWidget::eventFilter(watched, event);
}

void ApplicationPresentationHost::keepWindowMinimum() {
    QWidget *window = this->window();
    if (!isVisible() || window == nullptr) return;
    // The host fills the window: what the content needs, the window needs.
    QSize least = content_->minimumSizeHint().expandedTo(content_->minimumSize());
    // Never more than the screen holds: a window grown past it hides its own footer.
    if (const QScreen *screen = window->screen()) least = least.boundedTo(screen->availableGeometry().size());
    if (window->minimumSize() != least) window->setMinimumSize(least);
    const QSize size = window->size();
    if (size.width() < least.width() || size.height() < least.height())
        window->resize(size.expandedTo(least));
}

}  // namespace vexo
