#pragma once

// VexoFullPageEditorHeader: the head of a full-page editor (tasks, campaigns): the title on the
// left and a tab button per section on the right, on a 40 px band, with a thin indeterminate bar
// under it while busy. Without onTabSelected the tabs are inert: dimmed to 0.4, the basic arrow,
// and no input at all; the selected tab still shows as selected.
//
//     auto *header = new VexoFullPageEditorHeader({.title = titleLabel,
//                                                  .tabs = {{"Основное", "vexo-task-tab-main"},
//                                                           {"Операторы", "vexo-task-tab-agents"}},
//                                                  .selectedIndex = 0,
//                                                  .onTabSelected = [this](int i) { showSection(i); }});

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "vexo_ui/controls/vexo_frame_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QHBoxLayout;

namespace vexo {

class VexoProgressBar;

struct VexoEditorTabItem {
    QString label;
    QString key;  // the key of its tab button
    friend bool operator==(const VexoEditorTabItem &, const VexoEditorTabItem &) = default;
};

// One tab of the header: 150 x 30, its top corners rounded at the ends of the row.
class VexoEditorTabButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Props {
        VexoEditorTabItem item;
        bool selected = false;
        bool first = false;
        bool last = false;
        std::function<void()> onPressed = {};  // none: inert
    };

    explicit VexoEditorTabButton(Props props, QWidget *parent = nullptr);
    void setProps(Props props);
    const Props &props() const { return props_; }
    QColor fill() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyProps();

    Props props_;
    VexoEditorHeaderStyle style_;
    VexoThemeCache theme_{this};
    bool hovered_ = false;
};

class VexoFullPageEditorHeader : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QWidget *title = nullptr;  // the header takes it as a child
        std::vector<VexoEditorTabItem> tabs = {};
        int selectedIndex = 0;
        std::function<void(int index)> onTabSelected = {};  // none: the tabs are inert
        bool busy = false;
        QString key = {};
    };

    explicit VexoFullPageEditorHeader(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    QWidget *surface() const { return surface_; }
    const std::vector<VexoEditorTabButton *> &tabButtons() const { return tabButtons_; }

private:
    void applyProps(const Props *previous);

    Props props_;
    VexoEditorHeaderStyle style_;
    QWidget *surface_;
    QHBoxLayout *row_;
    std::vector<VexoEditorTabButton *> tabButtons_;
    VexoProgressBar *busy_ = nullptr;
};

}  // namespace vexo
