#pragma once

// A department of the contacts tree on a 30 px line: a chevron (down when open), the title in at
// most two lines, and the number of its users at the right end. A click anywhere toggles it.
//
//     auto *row = new ClientOperatorDepartmentEntryRow({.row = department, .onToggle = [this] { toggle(id);
//     },
//                                                       .key = "department-" + department.id});

#include <QWidget>
#include <functional>

#include "client_operator/directory/client_operator_directory_entry.h"
#include "client_operator/directory/ui/client_operator_directory_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class ClientOperatorDepartmentEntryRow : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientOperatorDepartmentRow row = {};
        std::function<void()> onToggle = {};
        QString key = {};
    };

    explicit ClientOperatorDepartmentEntryRow(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    bool isHovered() const { return hovered_; }
    void setHovered(bool hovered);
    void setHoverChanged(std::function<void(const QString &key, bool hovered)> hoverChanged) {
        hoverChanged_ = std::move(hoverChanged);
    }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Props props_;
    ClientOperatorDirectoryRowStyle style_;
    VexoThemeCache theme_{this};
    bool hovered_ = false;
    std::function<void(const QString &, bool)> hoverChanged_;
};

}  // namespace vexo
