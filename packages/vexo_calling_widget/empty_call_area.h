#pragma once

// EmptyCallArea: what the call area shows without calls, centred in the space it gets and reduced
// as that space shrinks: the circle, title and hint when there is room, the circle and title in a
// compact area, the bare icon in a short one.
//
//     area->addWidget(new EmptyCallArea);

#include <QWidget>
#include <optional>

#include "vexo_calling_widget/vexo_calling_widget_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

enum class EmptyCallAreaLayout { iconOnly, compact, large };
// An unknown (unbounded) height counts as large.
EmptyCallAreaLayout emptyCallAreaLayout(std::optional<int> height, const VexoEmptyCallAreaStyle &style = {});

class EmptyCallIcon : public QWidget {
    Q_OBJECT
public:
    explicit EmptyCallIcon(QWidget *parent = nullptr);
    void setLayoutKind(EmptyCallAreaLayout layout);
    EmptyCallAreaLayout layoutKind() const { return layout_; }
    QSize sizeHint() const override { return minimumSize(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VexoEmptyCallAreaStyle style_;
    VexoThemeCache theme_{this};
    EmptyCallAreaLayout layout_ = EmptyCallAreaLayout::large;
};

class EmptyCallArea : public QWidget {
    Q_OBJECT
public:
    explicit EmptyCallArea(QWidget *parent = nullptr);
    EmptyCallAreaLayout layoutKind() const { return layout_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {}; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyTheme();
    void arrange();

    VexoEmptyCallAreaStyle style_;
    VexoThemeCache theme_{this};
    EmptyCallAreaLayout layout_ = EmptyCallAreaLayout::large;
    EmptyCallIcon *icon_;
    QLabel *title_;
    QLabel *hint_;
};

}  // namespace vexo
