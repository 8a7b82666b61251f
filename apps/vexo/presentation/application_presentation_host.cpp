#include "apps/vexo/presentation/application_presentation_host.h"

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
}

}  // namespace vexo
