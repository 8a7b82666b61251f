#pragma once

// VexoCheckBox: the toolkit checkbox, unticked, ticked or indeterminate, with an optional text
// beside it. It only shows the state its owner gives: a press or Space runs onPressed whatever the
// state, and the owner decides what the box shows next. The text keeps to `textLines` lines with an
// ellipsis and has the whole text as tooltip; a second, muted line may follow it. A row-wide box may
// carry a leading widget between the box and the text (a status mark) and a background.
//
//     auto *all = new VexoCheckBox({.state = Qt::PartiallyChecked, .text = "Все",
//                                   .onPressed = [this] { toggleAll(); }, .key =
//                                   "vexo-filter-multiple-all"});

#include <QWidget>
#include <functional>

#include "vexo_ui/filters/vexo_choice_picker_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

enum class VexoCheckBoxBackground { none, sunken, accentSoft };

class VexoCheckBox : public QWidget {
    Q_OBJECT
public:
    struct Props {
        Qt::CheckState state = Qt::Unchecked;
        QString text = {};
        QString secondLine = {};  // muted, below the text; empty: none
        int textLines = 1;
        bool strong = false;
        QWidget *leading = nullptr;  // the box takes it as a child
        int leadingWidth = 0;
        VexoCheckBoxBackground background = VexoCheckBoxBackground::none;
        int horizontalPadding = 0;
        std::function<void()> onPressed = {};
        QString semanticLabel = {};  // empty: the text
        QString key = {};
    };

    explicit VexoCheckBox(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    Qt::CheckState state() const { return props_.state; }
    void setState(Qt::CheckState state);
    void setText(const QString &text);

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void press();
    QRect boxRect() const;

    Props props_;
    VexoChoicePickerStyle style_;
    VexoThemeCache theme_{this};
    bool pressed_ = false;
};

}  // namespace vexo
