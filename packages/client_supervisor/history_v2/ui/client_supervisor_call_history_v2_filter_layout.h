#pragma once

// The call-history form's arrangement, built for VexoFilterPanel's layout builder. With the form's
// nine controls: three rows of three in schema order, the third headed "Источники" and "Любой из
// выбранных источников"; in each row the controls wrap in c = floor((width + 16) / 216) columns
// (1 to 3) of equal width, 16 px apart, lines 8 px apart, 8 px after each row; the buttons last,
// right-aligned, 8 px apart. Any other number of controls simply wraps with 8 px gaps.
//
//     panel = new VexoFilterPanel({..., .layoutBuilder =
//     ClientSupervisorCallHistoryV2FilterLayout::builder()});

#include <QList>
#include <QWidget>

#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_style.h"
#include "vexo_ui/filters/vexo_filter_panel.h"

namespace vexo {

class ClientSupervisorTextBlock;

class ClientSupervisorCallHistoryV2FilterLayout : public QWidget {
    Q_OBJECT
public:
    ClientSupervisorCallHistoryV2FilterLayout(const QList<QWidget *> &fields, const QList<QWidget *> &buttons,
                                              QWidget *parent = nullptr);

    static VexoFilterPanel::LayoutBuilder builder();
    // The columns of a row `width` pixels wide.
    static int columnsFor(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places every child for `width` when `apply`; the height it takes either way.
    int arrange(int width, bool apply) const;
    int flow(const QList<QWidget *> &widgets, int top, int width, bool apply) const;

    ClientSupervisorCallHistoryV2FilterLayoutStyle style_;
    QList<QWidget *> fields_;
    QList<QWidget *> buttons_;
    ClientSupervisorTextBlock *sourcesTitle_ = nullptr;
    ClientSupervisorTextBlock *sourcesHint_ = nullptr;
};

}  // namespace vexo
