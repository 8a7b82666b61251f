#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "vexo_ui/controls/vexo_segmented_indicator.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo::gallery {

namespace {

// The small glyph before a bar, as the list pages put one.
class Glyph : public QWidget {
public:
    explicit Glyph(char16_t glyph) : glyph_(glyph) { setFixedSize(16, 16); }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        VexoIcon::paint(painter, QRectF(rect()), glyph_, 16, theme_.data().colorScheme().textSecondary);
    }

private:
    char16_t glyph_;
    VexoThemeCache theme_{this};
};

QWidget *bars(const VexoThemeData &theme) {
    const VexoColorScheme &colors = theme.colorScheme();
    const VexoTextTheme &text = theme.toolkitTheme().typography();
    const auto agents = [&](std::vector<int> values) {
        return std::vector<VexoSegmentedIndicatorSegment>{
            {QStringLiteral("Готов"), values[0], colors.statusAvailable},
            {QStringLiteral("Перерыв"), values[1], colors.statusBreak},
            {QStringLiteral("Вызов"), values[2], colors.statusOnCall}};
    };
    struct Case {
        QString caption;
        std::vector<int> values;
        std::optional<int> maxWidth;
    };
    const Case cases[] = {
        {QStringLiteral("0 / 0 / 0"), {0, 0, 0}, {}},
        {QStringLiteral("1 / 0 / 2"), {1, 0, 2}, {}},
        {QStringLiteral("5 / 2 / 9, maxWidth 160"), {5, 2, 9}, 160},
    };
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().xs);
    for (const Case &c : cases) {
        column->addWidget(new TextLine(c.caption, text.caption));
        auto *indicator = new VexoSegmentedIndicator({.title = QStringLiteral("Агенты"),
                                                      .segments = agents(c.values),
                                                      .icon = new Glyph(VexoIcon::consultation),
                                                      .maxWidth = c.maxWidth});
        indicator->setFixedWidth(theme.controlSizes().sidePanelWidth);
        column->addWidget(indicator);
    }
    return content;
}

// The bar's tooltip as Qt shows it (a rich-text label), without waiting for a hover.
QWidget *tooltip(const VexoThemeData &theme) {
    const VexoColorScheme &colors = theme.colorScheme();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().md);
    for (const std::vector<VexoSegmentedIndicatorSegment> &segments :
         {std::vector<VexoSegmentedIndicatorSegment>{{QStringLiteral("Отвечены"), 12, colors.success},
                                                     {QStringLiteral("Пропущены"), 4, colors.danger},
                                                     {QStringLiteral("В очереди"), -1, colors.warning}},
          std::vector<VexoSegmentedIndicatorSegment>{{QStringLiteral("Отвечены"), 0, colors.success}}}) {
        auto *indicator =
            new VexoSegmentedIndicator({.title = QStringLiteral("Вызовы"), .segments = segments});
        auto *label = new QLabel(indicator->tooltipText());
        label->setTextFormat(Qt::RichText);
        column->addWidget(label);
        indicator->setParent(content);
        indicator->hide();
    }
    return content;
}

}  // namespace

std::vector<GallerySpecimen> indicatorSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    const int pad = theme.spacing().md;
    specimens.push_back(
        {QStringLiteral("segmented_bars"), specimenFrame(theme, bars(theme), QMargins(pad, pad, pad, pad))});
    specimens.push_back({QStringLiteral("segmented_tooltip"),
                         specimenFrame(theme, tooltip(theme), QMargins(pad, pad, pad, pad))});
    return specimens;
}

}  // namespace vexo::gallery
