#pragma once

// ClientSupervisorAgentImportButton: the outlined square button that imports agents from a file,
// 28 × 28 with corners of radius 4 and a border in the control border colour, no insets. At rest it
// shows the 18 px import/export glyph; while busy a 14 px progress ring, and it cannot be pressed.
// Without onPressed it is disabled too. The tooltip shows on hover.
//
//     auto *button = new ClientSupervisorAgentImportButton({.onPressed = [this] { importAgents(); },
//                                                           .tooltip = "Импорт агентов", .busy = importing});

#include <QAbstractButton>
#include <functional>

#include "client_supervisor/ui/client_supervisor_detail_views_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoProgressRing;

class ClientSupervisorAgentImportButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Props {
        std::function<void()> onPressed = {};
        QString tooltip = {};
        bool busy = false;
        QString key = {};
    };

    explicit ClientSupervisorAgentImportButton(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The ring while busy, else null.
    VexoProgressRing *ring() const { return ring_; }
    QSize sizeHint() const override { return {style_.size, style_.size}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyProps();

    Props props_;
    ClientSupervisorAgentImportButtonStyle style_;
    VexoThemeCache theme_{this};
    VexoProgressRing *ring_ = nullptr;
    bool hovered_ = false;
};

}  // namespace vexo
