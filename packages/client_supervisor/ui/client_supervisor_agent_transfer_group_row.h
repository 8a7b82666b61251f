#pragma once

// ClientSupervisorAgentTransferGroupRow: a department in an agent transfer list, a 30 px row on the
// header colour with horizontal insets of 8: a 12 px glyph (the drag handle when the whole group can
// be dragged, the lock otherwise), 4 of space, the department's name in 12 px semi-bold (at most two
// lines, elided, the name as tooltip) taking the free width, and the number of its agents in 12 px.
//
//     auto *row = new ClientSupervisorAgentTransferGroupRow({.label = "Продажи", .count = 12, .draggable =
//     true});

#include <QWidget>

#include "client_supervisor/ui/client_supervisor_detail_views_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class ClientSupervisorTextBlock;
class VexoGlyph;

class ClientSupervisorAgentTransferGroupRow : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString label = {};
        int count = 0;
        bool draggable = false;
        QString key = {};
    };

    explicit ClientSupervisorAgentTransferGroupRow(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    VexoGlyph *icon() const { return icon_; }
    ClientSupervisorTextBlock *label() const { return label_; }
    ClientSupervisorTextBlock *count() const { return count_; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyProps();

    Props props_;
    ClientSupervisorAgentTransferStyle style_;
    VexoThemeCache theme_{this};
    VexoGlyph *icon_;
    ClientSupervisorTextBlock *label_;
    ClientSupervisorTextBlock *count_;
};

}  // namespace vexo
