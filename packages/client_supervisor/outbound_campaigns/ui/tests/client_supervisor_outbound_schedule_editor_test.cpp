#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_schedule_editor.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QTest>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/filters/vexo_date_range_picker.h"
#include "vexo_ui/filters/vexo_time_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Controller = ClientSupervisorOutboundCampaignEditorController;
using Editor = ClientSupervisorOutboundScheduleEditor;
using Dialog = ScheduleIntervalDialog;
using Day = ClientSupervisorOutboundScheduleDay;
using Interval = ClientSupervisorOutboundScheduleIntervalDraft;

const QSet<Day> weekdays{Day::monday, Day::tuesday, Day::wednesday, Day::thursday, Day::friday};

// A new campaign's editor on its schedule tab, whose empty schedule is there at once.
class OutboundScheduleEditorTest : public ::testing::Test {
protected:
    OutboundScheduleEditorTest() : scope(VexoThemeData::defaultLight()) {
        controller = std::make_unique<Controller>(fixture.dependencies(), std::nullopt,
                                                  [](const VexoClientFailure &) {});
        controller->load();
        controller->setTab(1);
        settle();
    }
    ~OutboundScheduleEditorTest() override {
        lifetime.end();
        scope.setChild(nullptr);
        settle();
        controller->dispose();
    }
    void make() {
        editor = new Editor(*controller, controller->state(), enabled);
        controller->states().listen(lifetime,
                                    [this](const ClientSupervisorOutboundCampaignEditorState &state) {
                                        editor->setState(state, enabled);
                                    });
        scope.setChild(editor);
        scope.resize(1100, 700);
        scope.show();
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return scope.findChild<T *>(key);
    }
    Dialog *dialog() const { return editor->dialog(); }
    void openNew() {
        QTest::mouseClick(find(Editor::addIntervalKey), Qt::LeftButton);
        settle();
        ASSERT_NE(dialog(), nullptr);
    }
    void type(const QString &key, const QString &text) {
        find<VexoTimeInput>(key)->controller().setText(text);
    }
    void press(const QString &key) {
        auto *widget = find(key);
        ASSERT_NE(widget, nullptr) << key.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    QList<ScheduleSegmentButton *> segmentsIn(Day day) const {
        const int index = int(std::find(clientSupervisorOutboundScheduleDays.begin(),
                                        clientSupervisorOutboundScheduleDays.end(), day) -
                              clientSupervisorOutboundScheduleDays.begin());
        return editor->chart()->laneAreas()[index]->findChildren<ScheduleSegmentButton *>();
    }
    const QList<Interval> &intervals() const { return controller->state().schedule->intervals(); }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    SupervisorDependenciesFixture fixture{1};
    std::unique_ptr<Controller> controller;
    async::Lifetime lifetime;
    Editor *editor = nullptr;
    bool enabled = true;
};

TEST_F(OutboundScheduleEditorTest, TheIntervalDialogChecksTimesAndDaysBeforeTheSchedule) {
    struct Row {
        const char *name;
        QString start;
        QString end;
        bool noDays;
        std::optional<QString> error;
        int savedStart = 0;
        int savedEnd = 0;
    };
    const QList<Row> rows{
        {"a single digit completes to the hour", u"9"_s, u"18:00"_s, false, {}, 540, 1080},
        {"24:00 ends the day", u"00:00"_s, u"24:00"_s, false, {}, 0, 1440},
        {"24:00 cannot start", u"24:00"_s, u"24:00"_s, false, u"Введите время в формате ЧЧ:ММ."_s},
        {"hour 25", u"25:00"_s, u"18:00"_s, false, u"Введите время в формате ЧЧ:ММ."_s},
        {"the start after the end", u"18:00"_s, u"09:00"_s, false,
         u"Время начала должно быть раньше окончания."_s},
        {"no day", u"09:00"_s, u"18:00"_s, true, u"Выберите хотя бы один день."_s},
    };
    make();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto &interval : intervals()) controller->removeInterval(interval.id());
        settle();
        openNew();
        type(Dialog::startKey, row.start);
        type(Dialog::endKey, row.end);
        if (row.noDays) {
            press(Dialog::allDaysKey);  // partly ticked: all
            press(Dialog::allDaysKey);  // ticked: none
        }
        press(Dialog::saveKey);
        if (row.error) {
            ASSERT_NE(dialog(), nullptr) << "the dialog stays";
            EXPECT_EQ(dialog()->error(), row.error);
            auto *error = find<ClientSupervisorTextBlock>(Dialog::errorKey);
            EXPECT_TRUE(error->isVisible());
            EXPECT_EQ(error->props().text, *row.error);
            EXPECT_TRUE(intervals().isEmpty()) << "nothing is added";
            press(Dialog::cancelKey);
            EXPECT_EQ(dialog(), nullptr);
            continue;
        }
        EXPECT_EQ(dialog(), nullptr);
        ASSERT_EQ(intervals().size(), 1);
        EXPECT_EQ(intervals()[0].startMinute(), row.savedStart);
        EXPECT_EQ(intervals()[0].endMinute(), row.savedEnd);
        EXPECT_EQ(intervals()[0].days(), weekdays) << "the proposal's days";
    }
}

TEST_F(OutboundScheduleEditorTest, AllTicksEveryDayHolidaysIncludedAndTheBoxesShowTheSelection) {
    make();
    openNew();
    auto *all = find<VexoCheckBox>(Dialog::allDaysKey);
    EXPECT_EQ(all->state(), Qt::PartiallyChecked) << "Monday to Friday";
    EXPECT_EQ(find<VexoCheckBox>(Dialog::dayKeyPrefix + u"saturday"_s)->state(), Qt::Unchecked);
    press(Dialog::dayKeyPrefix + u"monday"_s);
    EXPECT_FALSE(dialog()->days().contains(Day::monday));
    press(Dialog::allDaysKey);
    EXPECT_EQ(all->state(), Qt::Checked);
    EXPECT_EQ(dialog()->days().size(), 8);
    EXPECT_EQ(find<VexoCheckBox>(Dialog::dayKeyPrefix + u"holiday"_s)->state(), Qt::Checked);
    press(Dialog::allDaysKey);
    EXPECT_EQ(all->state(), Qt::Unchecked);
    EXPECT_TRUE(dialog()->days().isEmpty());
}

TEST_F(OutboundScheduleEditorTest, AnOverlapKeepsTheDialogOpenWithTheControllersMessage) {
    ASSERT_TRUE(controller->upsertInterval(Interval(u"wed"_s, 600, 720, {Day::wednesday})));
    make();
    openNew();
    press(Dialog::saveKey);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->error(), u"Интервалы одного дня не должны пересекаться."_s);
    EXPECT_EQ(intervals().size(), 1);

    // The proposal is nothing until saved.
    QTest::keyClick(dialog(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(intervals().size(), 1);
}

TEST_F(OutboundScheduleEditorTest, SegmentsLieAtTheirMinutesAndEitherLaneEditsTheSameInterval) {
    ASSERT_TRUE(controller->upsertInterval(Interval(u"tiny"_s, 0, 1, {Day::tuesday})));
    ASSERT_TRUE(controller->upsertInterval(Interval(u"full"_s, 0, 1440, {Day::sunday})));
    ASSERT_TRUE(controller->upsertInterval(Interval(u"both"_s, 540, 1080, {Day::monday, Day::holiday})));
    make();
    const int lane = editor->chart()->laneAreas()[0]->width();
    ASSERT_GE(lane, 852) << "the chart is at least 900 wide with its label column";

    ASSERT_EQ(segmentsIn(Day::tuesday).size(), 1);
    EXPECT_EQ(segmentsIn(Day::tuesday)[0]->geometry(), QRect(0, 3, 2, 18));
    ASSERT_EQ(segmentsIn(Day::sunday).size(), 1);
    EXPECT_EQ(segmentsIn(Day::sunday)[0]->geometry(), QRect(0, 3, lane, 18));

    ASSERT_EQ(segmentsIn(Day::monday).size(), 1);
    ASSERT_EQ(segmentsIn(Day::holiday).size(), 1);
    auto *monday = segmentsIn(Day::monday)[0];
    auto *holiday = segmentsIn(Day::holiday)[0];
    EXPECT_EQ(monday->accessibleName(), u"Понедельник, 09:00–18:00"_s);
    EXPECT_EQ(monday->toolTip(), u"Понедельник, 09:00–18:00"_s);
    EXPECT_EQ(monday->x(), 540 * lane / 1440);
    EXPECT_NE(monday->fill(), holiday->fill()) << "the holiday lane keeps a colour of its own";
    EXPECT_EQ(monday->focusPolicy(), Qt::StrongFocus);

    QTest::mouseClick(holiday, Qt::LeftButton);
    settle();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(find<VexoTimeInput>(Dialog::startKey)->controller().text(), u"09:00"_s);
    EXPECT_EQ(dialog()->days(), (QSet<Day>{Day::monday, Day::holiday}));
    type(Dialog::endKey, u"17:00"_s);
    press(Dialog::saveKey);
    ASSERT_EQ(controller->intervalById(u"both"_s)->endMinute(), 1020);
    EXPECT_EQ(intervals().size(), 3) << "edited in place";

    monday = segmentsIn(Day::monday)[0];
    monday->setFocus();
    QTest::keyClick(monday, Qt::Key_Return);
    settle();
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(find<VexoTimeInput>(Dialog::endKey)->controller().text(), u"17:00"_s);
}

TEST_F(OutboundScheduleEditorTest, AnEmptyScheduleShowsItsMessageOverEightEmptyLanes) {
    make();
    auto *empty = find<ClientSupervisorTextBlock>(ScheduleIntervalsTable::emptyKey);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->props().text, u"Интервалы не заданы"_s);
    EXPECT_EQ(editor->chart()->laneAreas().size(), 8);
    EXPECT_TRUE(editor->chart()->segments().isEmpty());
    EXPECT_FALSE(find<VexoIconButton>(Editor::clearDatesKey)->isEnabled()) << "no date to clear";

    ASSERT_TRUE(controller->upsertInterval(Interval(u"a"_s, 540, 600, {Day::friday})));
    settle();
    EXPECT_FALSE(empty->isVisible());
    ASSERT_EQ(editor->table()->rows().size(), 1);
    auto *row = editor->table()->rows()[0];
    EXPECT_EQ(row->accessibleName(), u"Редактировать интервал 09:00–10:00"_s);
    EXPECT_EQ(row->height(), 32);
    EXPECT_EQ(find<VexoCheckBox>(row->objectName() + u"-day-friday"_s)->state(), Qt::Checked);
    EXPECT_EQ(find<VexoCheckBox>(row->objectName() + u"-day-monday"_s)->state(), Qt::Unchecked);
}

TEST_F(OutboundScheduleEditorTest, TheClearButtonDropsBothDates) {
    controller->setValidityPeriod(false, DateTime::local(2026, 3, 1), DateTime::local(2026, 3, 31));
    make();
    EXPECT_EQ(find<VexoDateRangePickerField>(Editor::dateRangeKey)->props().value,
              ClientDateRangeFilterValue(DateTime::local(2026, 3, 1), DateTime::local(2026, 3, 31)));
    auto *clear = find<VexoIconButton>(Editor::clearDatesKey);
    EXPECT_EQ(clear->props().tooltip, u"Очистить период действия"_s);
    ASSERT_TRUE(clear->isEnabled());
    press(Editor::clearDatesKey);
    EXPECT_FALSE(controller->state().schedule->startDate());
    EXPECT_FALSE(controller->state().schedule->endDate());
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_EQ(find<VexoDateRangePickerField>(Editor::dateRangeKey)->props().value, std::nullopt);
}

TEST_F(OutboundScheduleEditorTest, WhileEditingIsOffThePickerIsDimmedAndNothingActs) {
    controller->setValidityPeriod(false, DateTime::local(2026, 3, 1), std::nullopt);
    ASSERT_TRUE(controller->upsertInterval(Interval(u"a"_s, 540, 600, {Day::friday})));
    enabled = false;
    make();
    auto *picker = find<VexoDateRangePickerField>(Editor::dateRangeKey);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(picker->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.55);
    EXPECT_FALSE(picker->isEnabled());
    for (const QString &key : {Editor::addIntervalKey, Editor::clearDatesKey})
        EXPECT_FALSE(find(key)->isEnabled()) << key.toStdString();
    auto *row = editor->table()->rows()[0];
    EXPECT_FALSE(row->deleteButton()->isEnabled());
    EXPECT_EQ(row->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(segmentsIn(Day::friday)[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(dialog(), nullptr);

    enabled = true;
    editor->setState(controller->state(), true);
    EXPECT_DOUBLE_EQ(effect->opacity(), 1.0);
    EXPECT_TRUE(find(Editor::clearDatesKey)->isEnabled());
}

TEST_F(OutboundScheduleEditorTest, TheDeleteButtonFadesInWithTheRowAndDeletes) {
    ASSERT_TRUE(controller->upsertInterval(Interval(u"a"_s, 540, 600, {Day::friday})));
    make();
    auto *row = editor->table()->rows()[0];
    EXPECT_DOUBLE_EQ(row->deleteOpacity(), 0.0);
    EXPECT_TRUE(row->deleteButton()->isVisible()) << "transparent, but in place";
    EXPECT_EQ(row->deleteButton()->props().tooltip, u"Удалить интервал"_s);

    row->setFocus();
    settle();
    scheduler.advance(50ms);
    EXPECT_GT(row->deleteOpacity(), 0.0);
    EXPECT_LT(row->deleteOpacity(), 1.0);
    scheduler.advance(70ms);
    EXPECT_DOUBLE_EQ(row->deleteOpacity(), 1.0);

    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(intervals().isEmpty());
}

}  // namespace
}  // namespace vexo
