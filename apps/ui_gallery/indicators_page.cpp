#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "vexo_ui/controls/vexo_operator_status_catalog.h"
#include "vexo_ui/controls/vexo_segmented_indicator.h"
#include "vexo_ui/controls/vexo_status_indicators.h"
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

// Every work status, with its label, at the two sizes the lists and menus use.
QWidget *statusIndicators(const VexoThemeData &theme) {
    const VexoTextTheme &text = theme.toolkitTheme().typography();
    const OperatorWorkStatus statuses[] = {OperatorWorkStatus::unknown,        OperatorWorkStatus::available,
                                           OperatorWorkStatus::postProcessing, OperatorWorkStatus::onBreak,
                                           OperatorWorkStatus::notDisturb,     OperatorWorkStatus::blocked,
                                           OperatorWorkStatus::offline,        OperatorWorkStatus::onCall};
    const int sizes[] = {12, 16};
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(theme.spacing().md);
    grid->setVerticalSpacing(theme.spacing().xs);
    for (int column = 0; column < 2; ++column) {
        grid->addWidget(new TextLine(QStringLiteral("%1 px").arg(sizes[column]), text.caption), 0, column + 1,
                        Qt::AlignCenter);
    }
    int row = 1;
    for (const OperatorWorkStatus status : statuses) {
        grid->addWidget(new TextLine(VexoOperatorStatusCatalog::labelOf(status), text.body), row, 0,
                        Qt::AlignVCenter);
        for (int column = 0; column < 2; ++column) {
            grid->addWidget(new VexoOperatorStatusIndicator({.status = status, .size = qreal(sizes[column])}),
                            row, column + 1, Qt::AlignCenter);
        }
        ++row;
    }
    return content;
}

// The user status button's two-colour mark and the presence dot, each beside what it shows.
QWidget *statusMarks(const VexoThemeData &theme) {
    const VexoColorScheme &colors = theme.colorScheme();
    const VexoTextTheme &text = theme.toolkitTheme().typography();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().xs);
    const auto line = [&](QWidget *mark, const QString &caption) {
        auto *row = new QHBoxLayout;
        row->setSpacing(theme.spacing().xs);
        row->addWidget(mark, 0, Qt::AlignVCenter);
        row->addWidget(new TextLine(caption, text.caption), 1, Qt::AlignVCenter);
        column->addLayout(row);
    };
    line(new VexoLayeredStatusIndicator(
             {.outerColor = colors.statusAvailable, .innerColor = colors.statusAvailable}),
         QStringLiteral("Готов"));
    line(new VexoLayeredStatusIndicator(
             {.outerColor = colors.statusOnCall, .innerColor = colors.statusAvailable}),
         QStringLiteral("Готов, вызов"));
    line(new VexoLayeredStatusIndicator(
             {.outerColor = colors.statusPostProcessing, .innerColor = colors.statusBreak}),
         QStringLiteral("Перерыв, обработка"));
    line(new VexoStatusDot({.color = colors.statusAvailable, .tooltip = QStringLiteral("В сети")}),
         QStringLiteral("В сети"));
    line(new VexoStatusDot({.color = colors.statusOffline}), QStringLiteral("Не в сети"));
    line(new VexoStatusDot({}), QStringLiteral("Без цвета"));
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
    specimens.push_back({QStringLiteral("status_indicators"),
                         specimenFrame(theme, statusIndicators(theme), QMargins(pad, pad, pad, pad))});
    specimens.push_back({QStringLiteral("status_marks"),
                         specimenFrame(theme, statusMarks(theme), QMargins(pad, pad, pad, pad))});
    return specimens;
}

}  // namespace vexo::gallery
