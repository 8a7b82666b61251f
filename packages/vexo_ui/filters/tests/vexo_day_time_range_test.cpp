#include "vexo_ui/filters/vexo_day_time_range.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "platform/async/fake_scheduler.h"
#include "vexo_ui/filters/vexo_filter_field.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

ClientDayTimeRangeFilterValue window(std::optional<int> from, std::optional<int> to) {
    std::optional<ClientTimeOfDayValue> start, end;
    if (from) start = ClientTimeOfDayValue(*from);
    if (to) end = ClientTimeOfDayValue(*to);
    return ClientDayTimeRangeFilterValue(start, end);
}

// A day-time control whose owner takes every reported window (or none) as its new value.
struct Stage {
    Stage(bool allowEmpty, bool allowEndOfDay, std::optional<ClientDayTimeRangeFilterValue> value = {}) {
        scope = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &host);
        control =
            new DayTimeRangeControl({.label = QStringLiteral("Время"),
                                     .allowEmpty = allowEmpty,
                                     .allowEndOfDay = allowEndOfDay,
                                     .value = std::move(value),
                                     .onChanged =
                                         [this](const std::optional<ClientDayTimeRangeFilterValue> &next) {
                                             reports.push_back(next);
                                             auto props = control->props();
                                             props.value = next;
                                             control->setProps(props);
                                         }},
                                    scope);
        control->setGeometry(10, 10, 220, control->sizeHint().height());
        scope->resize(500, 400);
        host.resize(500, 400);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    DayTimeFlyout *open() {
        QTest::mouseClick(control->picker()->button(), Qt::LeftButton);
        scheduler.advance(500ms);
        EXPECT_NE(control->flyout(), nullptr);
        return control->flyout();
    }
    QLineEdit *editor(const char *key) const {
        return host.findChild<QWidget *>(QString::fromLatin1(key))->findChild<QLineEdit *>();
    }
    // Digits are typed; a text starting with "=" is put into the input's controller as it is (the
    // formatter refuses 24 hours as they are typed where they are not allowed).
    void enter(DayTimeFlyout *flyout, bool start, const char *text) {
        if (text[0] == '=') {
            (start ? flyout->start() : flyout->end()).setText(QString::fromLatin1(text + 1));
        } else {
            type(start ? "vexo-day-time-start" : "vexo-day-time-end", text);
        }
    }
    void type(const char *key, const char *digits) {
        QLineEdit *line = editor(key);
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QString::fromLatin1(digits));
    }
    void press(const char *key) {
        QTest::mouseClick(host.findChild<QWidget *>(QString::fromLatin1(key)), Qt::LeftButton);
        scheduler.advance(500ms);
    }
    QString shownError() const {
        auto *label = host.findChild<QLabel *>(QStringLiteral("vexo-day-time-error"));
        return label && label->isVisible() ? label->text() : QString();
    }

    async::FakeScheduler scheduler;
    QWidget host;
    VexoThemeScope *scope;
    DayTimeRangeControl *control;
    std::vector<std::optional<ClientDayTimeRangeFilterValue>> reports;
};

TEST(DayTimeRangeTest, TypedWindowsApplyOrSayWhyNot) {
    struct Case {
        const char *name;
        bool allowEndOfDay;
        const char *start;  // digits typed, or null to keep the default
        const char *end;
        std::optional<ClientDayTimeRangeFilterValue> reported;
        const char *error;
        const char *fieldText;
    };
    const std::vector<Case> cases = {
        {"the defaults at once", false, nullptr, nullptr, window(540, 1080), "", "09:00–18:00"},
        {"start equal to end", false, "1000", "1000", std::nullopt, "Окончание должно быть позже начала",
         "Не выбрано"},
        {"end before start", false, "1800", "0900", std::nullopt, "Окончание должно быть позже начала",
         "Не выбрано"},
        {"end of day allowed", true, "2200", "2400", window(1320, 1440), "", "22:00–24:00"},
        {"end of day refused", false, "2200", "=24:00", std::nullopt, "Формат ЧЧ:ММ", "Не выбрано"},
        {"a start of 24:00", true, "=24:00", "2400", std::nullopt, "Формат ЧЧ:ММ", "Не выбрано"},
        {"an hour completed", false, "7", "1930", window(420, 1170), "", "07:00–19:30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage(false, c.allowEndOfDay);
        DayTimeFlyout *flyout = stage.open();
        ASSERT_NE(flyout, nullptr);
        if (c.start) stage.enter(flyout, true, c.start);
        if (c.end) stage.enter(flyout, false, c.end);
        stage.press("vexo-day-time-apply");
        if (c.reported) {
            ASSERT_EQ(stage.reports.size(), 1u);
            EXPECT_EQ(stage.reports[0], c.reported);
            EXPECT_EQ(stage.control->flyout(), nullptr);
        } else {
            EXPECT_TRUE(stage.reports.empty());
            EXPECT_NE(stage.control->flyout(), nullptr);
        }
        EXPECT_EQ(stage.shownError(), QString::fromUtf8(c.error));
        EXPECT_EQ(stage.control->picker()->shownText(), QString::fromUtf8(c.fieldText));
    }
}

TEST(DayTimeRangeTest, AHalfWindowReadsAsNothingAndTheFlyoutFillsTheMissingSide) {
    Stage stage(false, false, window(600, std::nullopt));
    EXPECT_EQ(stage.control->picker()->shownText(), QStringLiteral("Не выбрано"));
    stage.open();
    EXPECT_EQ(stage.editor("vexo-day-time-start")->text(), QStringLiteral("10:00"));
    EXPECT_EQ(stage.editor("vexo-day-time-end")->text(), QStringLiteral("18:00"));
    Stage other(false, true, window(std::nullopt, 1440));
    other.open();
    EXPECT_EQ(other.editor("vexo-day-time-start")->text(), QStringLiteral("09:00"));
    EXPECT_EQ(other.editor("vexo-day-time-end")->text(), QStringLiteral("24:00"));
}

TEST(DayTimeRangeTest, TheLeftButtonClearsWithAllowEmptyAndOtherwiseCancels) {
    Stage empty(true, false, window(540, 1080));
    empty.open();
    empty.press("vexo-day-time-clear");
    ASSERT_EQ(empty.reports.size(), 1u);
    EXPECT_EQ(empty.reports[0], std::nullopt);
    EXPECT_EQ(empty.control->picker()->shownText(), QStringLiteral("Не выбрано"));

    Stage required(false, false, window(540, 1080));
    required.open();
    EXPECT_EQ(required.host.findChild<QWidget *>(QStringLiteral("vexo-day-time-clear")), nullptr);
    required.type("vexo-day-time-start", "1000");
    required.press("vexo-day-time-cancel");
    EXPECT_TRUE(required.reports.empty());
    EXPECT_EQ(required.control->flyout(), nullptr);
    EXPECT_EQ(required.control->picker()->shownText(), QStringLiteral("09:00–18:00"));
    // Dismissing by Escape reports nothing either.
    QTest::keyClick(required.open(), Qt::Key_Escape);
    required.scheduler.advance(1s);
    EXPECT_EQ(required.control->flyout(), nullptr);
    EXPECT_TRUE(required.reports.empty());
}

TEST(DayTimeRangeTest, AnErrorStaysWhileTypingAndGoesOnTheNextGoodApply) {
    Stage stage(false, false);
    stage.open();
    stage.type("vexo-day-time-end", "0900");
    stage.press("vexo-day-time-apply");
    EXPECT_EQ(stage.shownError(), QStringLiteral("Окончание должно быть позже начала"));
    // The open flyout grows for the message: it and the buttons below it stay whole on screen.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget *panel = stage.control->flyout()->parentWidget();
    for (const char *key : {"vexo-day-time-error", "vexo-day-time-apply", "vexo-day-time-cancel"}) {
        QWidget *part = stage.host.findChild<QWidget *>(QString::fromLatin1(key));
        const QRect box(part->mapTo(panel, QPoint(0, 0)), part->size());
        EXPECT_TRUE(panel->rect().contains(box)) << key;
        EXPECT_TRUE(part->visibleRegion().boundingRect().size() == part->size()) << key;
    }
    stage.type("vexo-day-time-end", "1");
    EXPECT_EQ(stage.shownError(), QStringLiteral("Окончание должно быть позже начала"));
    stage.type("vexo-day-time-start", "25");  // refused as it is typed: "2" stays
    stage.press("vexo-day-time-apply");       // 02:00 to 01:00
    EXPECT_EQ(stage.shownError(), QStringLiteral("Окончание должно быть позже начала"));
    stage.type("vexo-day-time-end", "2");
    stage.type("vexo-day-time-start", "");
    stage.press("vexo-day-time-apply");  // an empty start
    EXPECT_EQ(stage.shownError(), QStringLiteral("Формат ЧЧ:ММ"));
    stage.type("vexo-day-time-start", "0830");
    stage.type("vexo-day-time-end", "1700");
    EXPECT_EQ(stage.shownError(), QStringLiteral("Формат ЧЧ:ММ"));
    stage.press("vexo-day-time-apply");
    ASSERT_EQ(stage.reports.size(), 1u);
    EXPECT_EQ(stage.reports[0], window(510, 1020));
    EXPECT_EQ(stage.control->picker()->shownText(), QStringLiteral("08:30–17:00"));
}

}  // namespace
}  // namespace vexo
