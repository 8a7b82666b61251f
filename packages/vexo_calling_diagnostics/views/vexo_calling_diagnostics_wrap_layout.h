#pragma once

// VexoCallingDiagnosticsWrapLayout: lays its widgets out left to right at their size hints, going
// on to a new line where the width runs out, with `gap` between them both ways. Its height follows
// its width, so a column around it makes room for every line.
//
//     auto *wrap = new VexoCallingDiagnosticsWrapLayout(chips, 4);
//     wrap->addWidget(new QLabel("SDP offer"));

#include <QLayout>
#include <QList>

namespace vexo {

class VexoCallingDiagnosticsWrapLayout : public QLayout {
public:
    VexoCallingDiagnosticsWrapLayout(QWidget *parent, int gap);
    ~VexoCallingDiagnosticsWrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // The height the items take in `rect`'s width; places them there when `place`.
    int arrange(const QRect &rect, bool place) const;

    int gap_;
    QList<QLayoutItem *> items_;
};

}  // namespace vexo
