#pragma once

// ClientSupervisorDetailTaskLink: the hyperlink-style button that opens a campaign's task, 28 high
// with horizontal insets of 4, its label underlined at 12 px in the accent colour, at most two lines
// with an ellipsis. Without onPressed it is disabled and its label takes the disabled text colour.
// Its tooltip and cursor are the page's to set.
//
//     auto *link = new ClientSupervisorDetailTaskLink({.label = task.name(), .onPressed = [this] {
//     openTask(); },
//                                                      .key = "client-supervisor-outbound-task-link"});

#include <QAbstractButton>
#include <functional>

#include "client_supervisor/ui/client_supervisor_detail_views_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class ClientSupervisorDetailTaskLink : public QAbstractButton {
    Q_OBJECT
public:
    struct Props {
        QString label = {};
        std::function<void()> onPressed = {};  // none: disabled
        QString key = {};
    };

    explicit ClientSupervisorDetailTaskLink(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    QFont labelFont() const;
    QColor labelColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyProps();

    Props props_;
    ClientSupervisorDetailTaskLinkStyle style_;
    VexoThemeCache theme_{this};
};

}  // namespace vexo
