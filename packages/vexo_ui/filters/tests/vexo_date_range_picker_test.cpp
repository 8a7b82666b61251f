#include "vexo_ui/filters/vexo_date_range_picker.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/filters/vexo_filter_field.h"
#include "vexo_ui/testing/render.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// The grid's first Monday: the one on or before 1 January 1925, a hundred years before now.
const QDate kFirstRow(1924, 12, 29);
constexpr int kRow = 36;

DateTime day(int year, int month, int dayOfMonth) {
    return DateTime::local(year, month, dayOfMonth);
}

QString dayKey(const char *prefix, int year, int month, int dayOfMonth) {
    return QStringLiteral("%1%2-%3-%4").arg(QLatin1String(prefix)).arg(year).arg(month).arg(dayOfMonth);
}

// A date-range field 260 px wide in a shown window, whose owner takes every applied period as the
// new value; "now" is 2025-03-15 12:00 local.
struct Stage {
    explicit Stage(std::optional<ClientDateRangeFilterValue> value, std::optional<DateTime> lastDate = {}) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        field = new VexoDateRangePickerField({.label = QStringLiteral("Период"),
                                              .value = std::move(value),
                                              .lastDate = lastDate,
                                              .onChanged =
                                                  [this](const ClientDateRangeFilterValue &next) {
                                                      changes.push_back(next);
                                                      auto props = field->props();
                                                      props.value = next;
                                                      field->setProps(props);
                                                  }},
                                             scope);
        field->setGeometry(10, 10, 260, field->sizeHint().height());
        scope->resize(700, 700);
        window.resize(700, 700);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    DateRangeFlyout *open() {
        QTest::mouseClick(field->picker()->button(), Qt::LeftButton);
        scheduler.advance(500ms);
        EXPECT_NE(field->flyout(), nullptr);
        return field->flyout();
    }
    CompactDateRangeCalendar *calendar() const { return field->flyout()->calendar(); }
    QWidget *find(const QString &key) const { return window.findChild<QWidget *>(key); }
    QWidget *cell(int year, int month, int dayOfMonth) const {
        return find(dayKey("vexo-date-range-day-", year, month, dayOfMonth));
    }
    void click(int year, int month, int dayOfMonth) {
        QWidget *target = cell(year, month, dayOfMonth);
        ASSERT_NE(target, nullptr) << year << "-" << month << "-" << dayOfMonth;
        QTest::mouseClick(target, Qt::LeftButton);
    }
    void press(const char *key) {
        QTest::mouseClick(find(QString::fromLatin1(key)), Qt::LeftButton);
        scheduler.advance(500ms);
    }
    // The darkest grey level among the cell's pixels: the day number's ink.
    int ink(int year, int month, int dayOfMonth) const {
        QWidget *target = cell(year, month, dayOfMonth);
        EXPECT_NE(target, nullptr);
        if (!target) return 0;
        const QImage image = testing::renderWidget(calendar());
        const QRect box(target->mapTo(calendar(), QPoint(0, 0)), target->size());
        int darkest = 255;
        for (int x = box.left() + 8; x < box.right() - 8; ++x)
            for (int y = box.top() + 8; y < box.bottom() - 8; ++y)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
        return darkest;
    }

    async::FakeScheduler scheduler{DateTime::local(2025, 3, 15, 12)};
    QWidget window;
    VexoThemeScope *scope;
    VexoDateRangePickerField *field;
    std::vector<ClientDateRangeFilterValue> changes;
};

TEST(DateRangePickerTest, ClicksMakeOrderedPeriods) {
    struct Case {
        const char *name;
        std::optional<ClientDateRangeFilterValue> value;
        std::vector<int> clicks;  // days of March 2025
        std::optional<int> start, end;
        const char *summary;
        bool applies;
    };
    const std::vector<Case> cases = {
        {"one click", std::nullopt, {5}, 5, 5, "05.03.2025 — 05.03.2025", true},
        {"second before the first", std::nullopt, {12, 5}, 5, 12, "05.03.2025 — 12.03.2025", true},
        {"second after the first", std::nullopt, {5, 12}, 5, 12, "05.03.2025 — 12.03.2025", true},
        {"third starts over", std::nullopt, {5, 12, 20}, 20, 20, "20.03.2025 — 20.03.2025", true},
        {"the start again", std::nullopt, {5, 5}, 5, 5, "05.03.2025 — 05.03.2025", true},
        {"a value's first click starts over",
         ClientDateRangeFilterValue(day(2025, 3, 1), day(2025, 3, 3)),
         {10},
         10,
         10,
         "10.03.2025 — 10.03.2025",
         true},
        {"only a start, no click",
         ClientDateRangeFilterValue(day(2025, 3, 5)),
         {},
         5,
         std::nullopt,
         "05.03.2025 — Не выбрано",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(c.value);
        DateRangeFlyout *flyout = stage.open();
        ASSERT_NE(flyout, nullptr);
        for (int clicked : c.clicks) stage.click(2025, 3, clicked);
        const auto march = [](std::optional<int> d) -> std::optional<QDate> {
            if (!d) return std::nullopt;
            return QDate(2025, 3, *d);
        };
        EXPECT_EQ(flyout->start(), march(c.start));
        EXPECT_EQ(flyout->end(), march(c.end));
        EXPECT_EQ(stage.find(QStringLiteral("vexo-date-range-summary"))->property("text").toString(),
                  QString::fromUtf8(c.summary));
        EXPECT_EQ(flyout->applyButton()->isEnabled(), c.applies);
    }
}

TEST(DateRangePickerTest, TheFieldWritesThePeriod) {
    struct Case {
        std::optional<ClientDateRangeFilterValue> value;
        const char *text;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "Не выбрано"},
        {ClientDateRangeFilterValue(), "Не выбрано"},
        {ClientDateRangeFilterValue(day(2025, 3, 5), DateTime::local(2025, 3, 5, 18, 30)), "05.03.2025"},
        {ClientDateRangeFilterValue(day(2025, 3, 5), day(2025, 3, 7)), "05.03.2025 — 07.03.2025"},
        {ClientDateRangeFilterValue(day(2025, 3, 5)), "05.03.2025 — Не выбрано"},
        {ClientDateRangeFilterValue(std::nullopt, day(2025, 3, 7)), "Не выбрано — 07.03.2025"},
    };
    for (const Case &c : cases) {
        Stage stage(c.value);
        EXPECT_EQ(stage.field->picker()->shownText(), QString::fromUtf8(c.text));
    }
}

TEST(DateRangePickerTest, OpensOnNowsMonthOrOnTheStartsMonth) {
    Stage empty(std::nullopt);
    DateRangeFlyout *flyout = empty.open();
    ASSERT_NE(flyout, nullptr);
    EXPECT_EQ(empty.calendar()->title(), QStringLiteral("март 2025 г."));
    EXPECT_EQ(flyout->summary(), QStringLiteral("Не выбрано — Не выбрано"));
    EXPECT_FALSE(flyout->applyButton()->isEnabled());
    // Today is ringed, and March's days are in view.
    EXPECT_NE(empty.cell(2025, 3, 15), nullptr);
    EXPECT_LT(empty.calendar()->rowsBuilt(), 20);
    EXPECT_GT(empty.calendar()->rowCount(), 10'000);

    Stage old(ClientDateRangeFilterValue(day(2019, 7, 10), day(2019, 7, 12)));
    old.open();
    EXPECT_EQ(old.calendar()->title(), QStringLiteral("июль 2019 г."));
    EXPECT_NE(old.find(QStringLiteral("vexo-date-range-selection-2019-7-10")), nullptr);
    EXPECT_NE(old.find(QStringLiteral("vexo-date-range-band-2019-7-11")), nullptr);
}

TEST(DateRangePickerTest, AOneDayPeriodIsACircleWithoutABandAndReadsAsTheDateAlone) {
    Stage stage(std::nullopt);
    stage.open();
    stage.click(2025, 3, 5);
    EXPECT_NE(stage.find(QStringLiteral("vexo-date-range-selection-2025-3-5")), nullptr);
    EXPECT_EQ(stage.find(QStringLiteral("vexo-date-range-band-2025-3-5")), nullptr);
    // No band pixel beside the circle: the cell's edge is as bare as an unselected day's.
    const auto edge = [&stage](const QImage &image, int dayOfMonth) {
        return testing::pixelAt(image,
                                stage.cell(2025, 3, dayOfMonth)->mapTo(stage.calendar(), QPoint(1, kRow / 2)))
            .rgb();
    };
    const QImage image = testing::renderWidget(stage.calendar());
    const QRgb surface = edge(image, 20);
    EXPECT_EQ(edge(image, 5), surface);
    // A range does paint it there.
    stage.click(2025, 3, 7);
    const QImage ranged = testing::renderWidget(stage.calendar());
    EXPECT_NE(edge(ranged, 6), surface);
    EXPECT_NE(edge(ranged, 7), surface);  // the band reaches the end circle's left edge
    stage.click(2025, 3, 5);              // a third click: one day again
    stage.press("vexo-date-range-apply");
    ASSERT_EQ(stage.changes.size(), 1u);
    EXPECT_EQ(stage.changes[0], ClientDateRangeFilterValue(day(2025, 3, 5), day(2025, 3, 5)));
    EXPECT_EQ(stage.field->picker()->shownText(), QStringLiteral("05.03.2025"));
    EXPECT_EQ(stage.field->flyout(), nullptr);
}

TEST(DateRangePickerTest, APeriodAcrossAMonthIsPickedWithTheWheelAndTheMonthButtons) {
    Stage stage(std::nullopt);
    stage.open();
    CompactDateRangeCalendar *calendar = stage.calendar();
    stage.click(2025, 3, 28);
    QTest::mouseClick(stage.find(QStringLiteral("vexo-date-range-calendar-next")), Qt::LeftButton);
    stage.scheduler.advance(200ms);
    EXPECT_EQ(calendar->title(), QStringLiteral("апрель 2025 г."));
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(calendar->grid(), &wheel);
    stage.click(2025, 4, 30);
    EXPECT_EQ(stage.field->flyout()->summary(), QStringLiteral("28.03.2025 — 30.04.2025"));
    if (!qEnvironmentVariableIsEmpty("VEXO_TRIAL_PNG"))
        testing::renderWidget(&stage.window).save(qEnvironmentVariable("VEXO_TRIAL_PNG"));
    stage.press("vexo-date-range-apply");
    ASSERT_EQ(stage.changes.size(), 1u);
    EXPECT_EQ(stage.changes[0], ClientDateRangeFilterValue(day(2025, 3, 28), day(2025, 4, 30)));
    EXPECT_EQ(stage.field->picker()->shownText(), QStringLiteral("28.03.2025 — 30.04.2025"));
}

TEST(DateRangePickerTest, DaysAfterTheLastDateCannotBePicked) {
    Stage stage(std::nullopt, DateTime::local(2025, 3, 10, 17, 45));
    DateRangeFlyout *flyout = stage.open();
    ASSERT_NE(flyout, nullptr);
    EXPECT_EQ(stage.cell(2025, 3, 11)->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(stage.cell(2025, 3, 10)->cursor().shape(), Qt::PointingHandCursor);
    // Announced as buttons with their dates; the late one is disabled.
    QAccessibleInterface *late = QAccessible::queryAccessibleInterface(stage.cell(2025, 3, 11));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->role(), QAccessible::Button);
    EXPECT_EQ(late->text(QAccessible::Name), QStringLiteral("11.03.2025"));
    EXPECT_TRUE(late->state().disabled);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(stage.cell(2025, 3, 10))->state().disabled);
    EXPECT_EQ(stage.cell(2025, 3, 10)->focusPolicy(), Qt::NoFocus);
    // Dimmed: lighter than a selectable day outside the month, which is muted already.
    EXPECT_GT(stage.ink(2025, 3, 11), stage.ink(2025, 2, 28) + 30);
    stage.click(2025, 3, 11);
    EXPECT_EQ(flyout->start(), std::nullopt);
    stage.click(2025, 3, 10);
    EXPECT_EQ(flyout->start(), QDate(2025, 3, 10));

    QWidget *next = stage.find(QStringLiteral("vexo-date-range-calendar-next"));
    EXPECT_FALSE(next->isEnabled());
    // The largest scroll shows the six weeks from the one holding 1 March.
    stage.calendar()->jumpTo(1e9);
    QWidget *first = stage.cell(2025, 2, 24);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mapTo(stage.calendar()->grid(), QPoint(0, 0)).y(), 0);
    EXPECT_NE(stage.cell(2025, 4, 6), nullptr);
    EXPECT_EQ(stage.cell(2025, 4, 7), nullptr);

    // The previous-month button at the first row leaves the list where it is.
    stage.calendar()->jumpTo(0);
    stage.press("vexo-date-range-calendar-previous");
    EXPECT_EQ(stage.calendar()->offset(), 0);
    EXPECT_NE(stage.cell(1924, 12, 29), nullptr);
}

TEST(DateRangePickerTest, TheTitleFollowsTheThirdRowsThursday) {
    Stage stage(std::nullopt);
    stage.open();
    CompactDateRangeCalendar *calendar = stage.calendar();
    // Row of the week of 21 April third: its Thursday is 24 April.
    calendar->jumpTo((kFirstRow.daysTo(QDate(2025, 4, 21)) / 7 - 2) * kRow);
    EXPECT_EQ(calendar->title(), QStringLiteral("апрель 2025 г."));
    EXPECT_EQ(stage.find(QStringLiteral("vexo-date-range-calendar-title"))->property("text").toString(),
              QStringLiteral("апрель 2025 г."));
    const int inApril = stage.ink(2025, 4, 30);
    calendar->jumpTo((kFirstRow.daysTo(QDate(2025, 4, 28)) / 7 - 2) * kRow);  // Thursday 1 May
    EXPECT_EQ(calendar->title(), QStringLiteral("май 2025 г."));
    EXPECT_GT(stage.ink(2025, 4, 30), inApril + 30);

    // The wheel moves by whole rows.
    const double before = calendar->offset();
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(calendar->grid(), &wheel);
    EXPECT_EQ(calendar->offset(), before + kRow);
}

TEST(DateRangePickerTest, TheMonthButtonsAnimateOver167Milliseconds) {
    Stage stage(std::nullopt);
    stage.open();
    CompactDateRangeCalendar *calendar = stage.calendar();
    const double march = calendar->offset();
    // April's first row is the week of 31 March.
    const double april = march + (QDate(2025, 2, 24).daysTo(QDate(2025, 3, 31)) / 7) * kRow;
    QTest::mouseClick(stage.find(QStringLiteral("vexo-date-range-calendar-next")), Qt::LeftButton);
    stage.scheduler.advance(150ms);
    EXPECT_GT(calendar->offset(), march);
    EXPECT_LT(calendar->offset(), april);
    stage.scheduler.advance(50ms);
    EXPECT_EQ(calendar->offset(), april);
    EXPECT_EQ(calendar->title(), QStringLiteral("апрель 2025 г."));
    QTest::mouseClick(stage.find(QStringLiteral("vexo-date-range-calendar-previous")), Qt::LeftButton);
    stage.scheduler.advance(200ms);
    EXPECT_EQ(calendar->offset(), march);
    // A wheel turn during a jump stops it where the wheel put it.
    QTest::mouseClick(stage.find(QStringLiteral("vexo-date-range-calendar-next")), Qt::LeftButton);
    stage.scheduler.advance(16ms);
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(calendar->grid(), &wheel);
    const double wheeled = calendar->offset();
    stage.scheduler.advance(300ms);
    EXPECT_EQ(calendar->offset(), wheeled);
    EXPECT_EQ(wheeled, march - kRow);
}

TEST(DateRangePickerTest, ALastDateBeforeTheGridStillGivesSixRowsAndNoPickableDay) {
    Stage stage(std::nullopt, DateTime::local(1900, 1, 1));
    stage.open();
    CompactDateRangeCalendar *calendar = stage.calendar();
    EXPECT_EQ(calendar->rowCount(), 6);
    EXPECT_EQ(calendar->maxOffset(), 0);
    EXPECT_FALSE(stage.find(QStringLiteral("vexo-date-range-calendar-next"))->isEnabled());
    QWidget *first = stage.cell(1924, 12, 29);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->cursor().shape(), Qt::ArrowCursor);
    stage.click(1925, 1, 5);
    EXPECT_EQ(stage.field->flyout()->start(), std::nullopt);
}

TEST(DateRangePickerTest, CancelBarrierAndEscapeLeaveTheValue) {
    const ClientDateRangeFilterValue value(day(2025, 3, 5), day(2025, 3, 7));
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        Stage stage(value);
        stage.open();
        stage.click(2025, 3, 20);
        if (way == 0) {
            stage.press("vexo-date-range-cancel");
        } else if (way == 1) {
            QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {}, QPoint(650, 650));
        } else {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : stage.field->flyout(),
                            Qt::Key_Escape);
        }
        stage.scheduler.advance(1s);
        EXPECT_EQ(stage.field->flyout(), nullptr);
        EXPECT_TRUE(stage.changes.empty());
        EXPECT_EQ(stage.field->props().value, value);
        EXPECT_EQ(stage.field->picker()->shownText(), QStringLiteral("05.03.2025 — 07.03.2025"));
    }
}

}  // namespace
}  // namespace vexo
