#pragma once

// VexoPageContent: the body of a page. Its child is as wide as the space offered, up to 1300 px,
// centred at the top; it is as high as the space offered (the child's own height where nothing
// bounds it).
//
//     auto *page = new VexoPageContent(new TasksList);   // 1300 wide and centred in a 2000 px window

#include <QWidget>

#include "vexo_ui/controls/vexo_frame_style.h"

namespace vexo {

class VexoPageContent : public QWidget {
    Q_OBJECT
public:
    explicit VexoPageContent(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return child_; }
    // The previous child is deleted.
    void setChild(QWidget *child);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    int childWidth(int offered) const;
    void place();

    QWidget *child_ = nullptr;
    VexoPageContentStyle style_;
};

}  // namespace vexo
