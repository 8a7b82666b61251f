#pragma once

// The listen-in preview, the content of the call overlay titled "Суфлирование": the chosen colleague,
// their live calls (refreshed on request and by the controller), and the button that starts the
// listen-in. The overlay host builds it for ClientOperatorSpyPreviewOverlayData through
// clientOperatorSpyOverlayBuilder().
//
//     auto data = std::make_shared<ClientOperatorSpyPreviewOverlayData>();
//     data->controller = spy;
//     data->directory = dependencies.directory;
//     overlay.show({.data = data, .title = "Суфлирование", .tone = VexoCallOverlayTone::accent, ...});
//
// The view follows the controller's states and the directory's snapshots for as long as it lives;
// ids are shown through the directory's names and titles. UI thread only.

#include <QWidget>
#include <memory>

#include "vexo_calling_overlay/vexo_call_overlay_controller.h"
#include "vexo_calling_overlay/vexo_call_overlay_host.h"
#include "vexo_client_contracts/directory/directory_repository.h"

namespace vexo {

class ClientOperatorSpyController;

class ClientOperatorSpyPreviewOverlayData final : public VexoCallOverlayData {
public:
    std::shared_ptr<ClientOperatorSpyController> controller;
    std::shared_ptr<DirectoryRepository> directory;
};

class ClientOperatorSpyPreviewOverlay : public QWidget {
    Q_OBJECT
public:
    ClientOperatorSpyPreviewOverlay(std::shared_ptr<ClientOperatorSpyController> controller,
                                    std::shared_ptr<DirectoryRepository> directory,
                                    QWidget *parent = nullptr);
    ~ClientOperatorSpyPreviewOverlay() override;

    struct Impl;

protected:
    bool event(QEvent *event) override;

private:
    std::unique_ptr<Impl> impl_;
};

// The preview for its own data, nothing for any other; the host's builder asks it first.
VexoCallOverlayBuilder clientOperatorSpyOverlayBuilder();

}  // namespace vexo
