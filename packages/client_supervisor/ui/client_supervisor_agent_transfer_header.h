#pragma once

// ClientSupervisorAgentTransferHeader: the head of an agent transfer panel, a 32 px row on the
// header colour with horizontal insets of 8: the title in 12 px semi-bold primary text (at most two
// lines, elided) takes the free width, the optional trailing view (column captions, an import
// button) follows at its natural width.
//
//     auto *header = new ClientSupervisorAgentTransferHeader({.title = "Агенты", .trailing = importButton});

#include <QWidget>

#include "client_supervisor/ui/client_supervisor_detail_views_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QHBoxLayout;

namespace vexo {

class ClientSupervisorTextBlock;

class ClientSupervisorAgentTransferHeader : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title = {};
        QWidget *trailing = nullptr;  // the header takes it as a child
        QString key = {};
    };

    explicit ClientSupervisorAgentTransferHeader(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    ClientSupervisorTextBlock *title() const { return title_; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyProps(const Props *previous);

    Props props_;
    ClientSupervisorAgentTransferStyle style_;
    VexoThemeCache theme_{this};
    QHBoxLayout *row_;
    ClientSupervisorTextBlock *title_;
};

}  // namespace vexo
