#pragma once

// VexoChoiceText: a text of the choice pickers (titles, headings, labels, messages): 12 px, weight
// 600 when strong, muted texts in `textMuted`; at most `lines` lines with an ellipsis and the whole
// text as tooltip. With onPressed it shows the click cursor and runs it on a click.

#include <QWidget>
#include <functional>

#include "vexo_ui/filters/vexo_choice_picker_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoChoiceText : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString text;
        bool strong = false;
        bool muted = false;
        int lines = 2;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        std::function<void()> onPressed = {};
        QString key = {};
    };

    explicit VexoChoiceText(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    QFont textFont() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Props props_;
    VexoChoicePickerStyle style_;
    VexoThemeCache theme_{this};
};

}  // namespace vexo
