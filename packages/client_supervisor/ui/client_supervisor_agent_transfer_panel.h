#pragma once

// ClientSupervisorAgentTransferPanel: one side of the agent transfer layout, its header above its
// body (the list, or an empty-state text, taking the remaining height), on the surface colour with a
// 1 px border on the top, left and right in the border colour. While a dragged item hovers over it
// the page sets `highlighted`: the ground becomes the subtle accent and the border the accent.
//
//     auto *panel = new ClientSupervisorAgentTransferPanel({.header = header, .body = list, .highlighted =
//     hovering});

#include <QWidget>

#include "client_supervisor/ui/client_supervisor_detail_views_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QVBoxLayout;

namespace vexo {

class ClientSupervisorAgentTransferHeader;

class ClientSupervisorAgentTransferPanel : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientSupervisorAgentTransferHeader *header = nullptr;  // the panel takes it as a child
        QWidget *body = nullptr;                                // likewise
        bool highlighted = false;
        QString key = {};
    };

    explicit ClientSupervisorAgentTransferPanel(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    QColor groundColor() const;
    QColor borderColor() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyProps(const Props *previous);

    Props props_;
    ClientSupervisorAgentTransferStyle style_;
    VexoThemeCache theme_{this};
    QVBoxLayout *column_;
};

}  // namespace vexo
