#pragma once

// VexoSegmentedIndicator: how a total splits into coloured parts (agents by status, calls by
// outcome): an icon, then a 16 px bar in `border` holding one block per segment above 0, each as
// wide as its share. A negative value counts as 0, in the total and in its share, so no share is
// negative and the shares of a non-empty bar sum to 100 %; the value itself is written as given.
// The bar carries the whole split as its accessible name and, on hover, as a rich tooltip.
//
//     auto *agents = new VexoSegmentedIndicator({.title = "Агенты",
//                                                .segments = {{"Готов", 3, colors.statusAvailable},
//                                                             {"Вызов", 1, colors.statusOnCall}},
//                                                .icon = new PeopleGlyph,
//                                                .maxWidth = 240});

#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "vexo_ui/controls/vexo_indicator_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

struct VexoSegmentedIndicatorSegment {
    QString label;
    int value = 0;
    QColor color;
    friend bool operator==(const VexoSegmentedIndicatorSegment &,
                           const VexoSegmentedIndicatorSegment &) = default;
};

class VexoSegmentedIndicator : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title;
        std::vector<VexoSegmentedIndicatorSegment> segments = {};
        QWidget *icon = nullptr;           // the indicator takes it; replaced by another, it is deleted
        std::optional<int> maxWidth = {};  // of the bar; none: as wide as offered
        QString emptyText = QStringLiteral("Нет данных");
    };

    explicit VexoSegmentedIndicator(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The sum of the values, a negative one counting as 0.
    qint64 total() const;
    // A segment's share of `total` with one decimal and a decimal comma, a tie rounded away from
    // zero, then a space and "%": "33,3 %"; "0,0 %" when total is 0 or the value below 0.
    static QString percentage(qint64 value, qint64 total);

    // The bar, keyed "vexo-segmented-indicator-track".
    QWidget *track() const;
    QString accessibleText() const;
    QString tooltipText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Track;

    void applyProps(const Props *previous);
    void place();

    Props props_;
    VexoSegmentedIndicatorStyle style_;
    VexoThemeCache theme_{this};
    Track *track_ = nullptr;
};

}  // namespace vexo
