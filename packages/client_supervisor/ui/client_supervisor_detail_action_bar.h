#pragma once

// ClientSupervisorDetailActionBar: the thin bar at the top of a detail body, 36 high on the surface
// colour with insets of 4. The leading views fill the start side, the trailing ones sit at the end
// at their natural width; within each list neighbours are 4 apart. While busy, an indeterminate
// progress bar 2 high runs along the bottom edge over the full width.
//
//     auto *bar = new ClientSupervisorDetailActionBar({.leading = {taskLink}, .trailing = {refresh}, .busy =
//     true});

#include <QWidget>
#include <vector>

#include "client_supervisor/ui/client_supervisor_detail_views_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QHBoxLayout;

namespace vexo {

class VexoProgressBar;

class ClientSupervisorDetailActionBar : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::vector<QWidget *> leading = {};   // the bar takes them as children
        std::vector<QWidget *> trailing = {};  // likewise
        bool busy = false;
        QString key = {};
    };

    explicit ClientSupervisorDetailActionBar(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The busy bar, or null while idle.
    VexoProgressBar *progress() const { return progress_; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyProps(const Props *previous);
    void placeProgress();

    Props props_;
    ClientSupervisorDetailActionBarStyle style_;
    VexoThemeCache theme_{this};
    QHBoxLayout *leadingRow_;
    QHBoxLayout *trailingRow_;
    VexoProgressBar *progress_ = nullptr;
};

}  // namespace vexo
