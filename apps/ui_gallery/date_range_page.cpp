#include <QPainter>
#include <QVBoxLayout>

#include "apps/ui_gallery/gallery_page.h"
#include "vexo_ui/filters/vexo_date_range_picker.h"
#include "vexo_ui/filters/vexo_day_time_range.h"
#include "vexo_ui/foundation/vexo_flyout_panel.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo::gallery {

namespace {

// "Today" of the calendar specimens, so that the goldens do not move with the clock.
const QDate kToday(2025, 3, 15);

DateTime day(int year, int month, int dayOfMonth) {
    return DateTime::local(year, month, dayOfMonth);
}

ClientDayTimeRangeFilterValue window(std::optional<int> from, std::optional<int> to) {
    std::optional<ClientTimeOfDayValue> start, end;
    if (from) start = ClientTimeOfDayValue(*from);
    if (to) end = ClientTimeOfDayValue(*to);
    return ClientDayTimeRangeFilterValue(start, end);
}

// The filter panel's fill, on which the fields' captions sit.
class FieldColumn : public QWidget {
public:
    FieldColumn() {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(12, 12, 12, 12);
        layout_->setSpacing(14);
    }
    void add(QWidget *field) {
        field->setFixedWidth(240);
        layout_->addWidget(field);
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().surfaceSunken);
    }

private:
    QVBoxLayout *layout_;
    VexoThemeCache theme_{this};
};

QWidget *dateRangeFields() {
    auto *column = new FieldColumn;
    const auto add = [column](std::optional<ClientDateRangeFilterValue> value) {
        column->add(
            new VexoDateRangePickerField({.label = QStringLiteral("Период"), .value = std::move(value)}));
    };
    add(std::nullopt);
    add(ClientDateRangeFilterValue(day(2025, 3, 5), day(2025, 3, 5)));
    add(ClientDateRangeFilterValue(day(2025, 3, 5), day(2025, 3, 7)));
    add(ClientDateRangeFilterValue(day(2025, 3, 5)));
    return column;
}

// The open calendar: a period from March into April, today ringed, the days after 3 April dimmed.
QWidget *calendar() {
    auto *content =
        new DateRangeFlyout({.value = ClientDateRangeFilterValue(day(2025, 3, 28), day(2025, 4, 2)),
                             .lastDate = QDate(2025, 4, 3),
                             .today = kToday});
    return new VexoFlyoutPanel(
        {.title = QStringLiteral("Выберите дату или период"), .content = content, .width = 320});
}

QWidget *dayTimeFields() {
    auto *column = new FieldColumn;
    const auto add = [column](std::optional<ClientDayTimeRangeFilterValue> value) {
        column->add(new DayTimeRangeControl(
            {.label = QStringLiteral("Время"), .allowEndOfDay = true, .value = std::move(value)}));
    };
    add(std::nullopt);
    add(window(540, 1080));
    add(window(1320, 1440));
    add(window(600, std::nullopt));
    return column;
}

// The day-time flyout as it stands after a press of "Применить" on the given texts.
QWidget *dayTimeFlyout(bool allowEmpty, const QString &start, const QString &end) {
    auto *content =
        new DayTimeFlyout({.allowEmpty = allowEmpty, .allowEndOfDay = false, .onApply = [](auto &) {}});
    auto *panel =
        new VexoFlyoutPanel({.title = QStringLiteral("Выберите время"), .content = content, .width = 300});
    if (!start.isNull()) {
        content->start().setText(start);
        content->end().setText(end);
        content->apply();
    }
    return panel;
}

}  // namespace

std::vector<GallerySpecimen> dateRangeSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({QStringLiteral("date_range_fields"), specimenFrame(theme, dateRangeFields())});
    specimens.push_back({QStringLiteral("date_range_calendar"), specimenFrame(theme, calendar())});
    specimens.push_back({QStringLiteral("day_time_fields"), specimenFrame(theme, dayTimeFields())});
    specimens.push_back(
        {QStringLiteral("day_time_flyout"), specimenFrame(theme, dayTimeFlyout(true, {}, {}))});
    specimens.push_back(
        {QStringLiteral("day_time_flyout_format"),
         specimenFrame(theme, dayTimeFlyout(false, QStringLiteral("09:00"), QStringLiteral("24:00")))});
    specimens.push_back(
        {QStringLiteral("day_time_flyout_order"),
         specimenFrame(theme, dayTimeFlyout(false, QStringLiteral("18:00"), QStringLiteral("09:00")))});
    return specimens;
}

}  // namespace vexo::gallery
