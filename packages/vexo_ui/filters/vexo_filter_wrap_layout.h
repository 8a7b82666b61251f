#pragma once

// FilterWrapLayout: the filter panel's default arrangement. Items keep their preferred sizes and go
// left to right, a new run starting where the next item would pass the right edge; neighbours and
// runs are `spacing` apart, and the items of a run share its bottom edge, so that fields with a
// caption above them line up with the buttons beside them.
//
//     auto *wrap = new FilterWrapLayout(8);
//     for (QWidget *field : fields) wrap->addWidget(field);

#include <QLayout>
#include <QList>

namespace vexo {

class FilterWrapLayout : public QLayout {
public:
    explicit FilterWrapLayout(int spacing, QWidget *parent = nullptr);
    ~FilterWrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int spacing() const override { return spacing_; }

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (only measures when `place` is false); the height used.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> items_;
    int spacing_;
};

}  // namespace vexo
