#pragma once

// ClientSupervisorAgentTransferLayout: the two panels of an editor that moves agents between the
// included list and the available one. From 760 px of width (or an unbounded width) they stand side
// by side, each half of the width; below that they are stacked, each half of the height; 6 apart
// either way, and each stretched across the other axis. The task editor puts its included agents
// ("Агенты") first and the available ones ("Доступные") second.
//
//     auto *transfer = new ClientSupervisorAgentTransferLayout({.first = included, .second = available});

#include <QWidget>
#include <optional>

#include "client_supervisor/ui/client_supervisor_detail_views_style.h"

namespace vexo {

class ClientSupervisorAgentTransferLayout : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QWidget *first = nullptr;   // the layout takes it as a child
        QWidget *second = nullptr;  // likewise
        QString key = {};
    };

    explicit ClientSupervisorAgentTransferLayout(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // Whether panels stand side by side in that width; none is an unbounded width.
    static bool sideBySide(std::optional<int> width);
    bool isSideBySide() const { return sideBySide(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void adopt(QWidget *panel, QWidget *previous);
    void place();

    Props props_;
    ClientSupervisorAgentTransferStyle style_;
};

}  // namespace vexo
