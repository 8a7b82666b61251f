// Renders the outbound campaign editor (settings with a field error, the schedule with its chart and
// table, the interval dialog with an error), light and dark, into the folder named by
// VEXO_SCREENSHOT_DIR (skipped without it), for a look by eye.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_editor_page.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_schedule_editor.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_ui/controls/vexo_full_page_editor_header.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_time_input.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using Page = ClientSupervisorOutboundCampaignEditorPage;
using Day = ClientSupervisorOutboundScheduleDay;
using Interval = ClientSupervisorOutboundScheduleIntervalDraft;

class EditorScreenshots : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        dir = qEnvironmentVariable("VEXO_SCREENSHOT_DIR");
        if (dir.isEmpty()) GTEST_SKIP() << "VEXO_SCREENSHOT_DIR is not set";
        QDir().mkpath(dir);
        fixture.directory->publish(
            DirectorySnapshot::build({.queues = {DirectoryQueue{.id = u"q-1"_s, .title = u"Общая линия"_s},
                                                 DirectoryQueue{.id = u"q-2"_s, .title = u"Продажи"_s}}},
                                     1));
    }
    void TearDown() override {
        if (scope) scope->setChild(nullptr);
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void save(const QString &name) {
        settle();
        scheduler.advance(400ms);
        settle();
        scope->grab().save(dir + u'/' + name + (GetParam() ? u"-dark.png"_s : u"-light.png"_s));
    }
    void make() {
        scope = std::make_unique<VexoThemeScope>(GetParam() ? VexoThemeData::defaultDark()
                                                            : VexoThemeData::defaultLight());
        page = new Page({.dependencies = fixture.dependencies(), .outboundId = u"c1"_s});
        scope->setChild(page);
        scope->resize(1100, 720);
        scope->show();
        settle();
        fixture.outboundCampaigns->settingsLoads.back().answer.complete(
            VexoClientSuccess(SupervisorOutboundSettingsSnapshot(
                u"c1"_s, SupervisorOutboundSettings({.title = u"Весенний обзвон"_s,
                                                     .description = u"Обзвон клиентов по акции"_s,
                                                     .queueId = u"q-1"_s,
                                                     .maxAttempts = 3,
                                                     .retryDelay = 120s,
                                                     .maxConcurrent = 4,
                                                     .concurrentCoefficient = 1.5}))));
        settle();
    }

    QString dir;
    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture{1};
    std::unique_ptr<VexoThemeScope> scope;
    Page *page = nullptr;
};

TEST_P(EditorScreenshots, SettingsScheduleAndIntervalDialog) {
    make();
    qobject_cast<QLineEdit *>(page->findChild<VexoTextInput *>(Page::linesKey)->editor())->setText(QString());
    save(u"outbound-editor-settings"_s);

    qobject_cast<QLineEdit *>(page->findChild<VexoTextInput *>(Page::linesKey)->editor())->setText(u"4"_s);
    QTest::mouseClick(page->findChild<VexoFullPageEditorHeader *>(Page::headerKey)->tabButtons()[1],
                      Qt::LeftButton);
    settle();
    fixture.outboundCampaigns->schedulerLoads.back().answer.complete(
        VexoClientSuccess(SupervisorOutboundSchedulerSnapshot(
            u"c1"_s, SupervisorOutboundScheduler(std::nullopt, std::nullopt, {}))));
    settle();
    auto &controller = page->controller();
    controller.setValidityPeriod(false, DateTime::local(2026, 3, 1), DateTime::local(2026, 5, 31));
    controller.upsertInterval(
        Interval(u"a"_s, 540, 780, {Day::monday, Day::tuesday, Day::wednesday, Day::thursday, Day::friday}));
    controller.upsertInterval(
        Interval(u"b"_s, 840, 1080, {Day::monday, Day::tuesday, Day::wednesday, Day::thursday, Day::friday}));
    controller.upsertInterval(Interval(u"c"_s, 600, 900, {Day::saturday, Day::holiday}));
    save(u"outbound-editor-schedule"_s);

    page->scheduleEditor()->openIntervalDialog(*controller.intervalById(u"c"_s));
    settle();
    auto *dialog = page->scheduleEditor()->dialog();
    dialog->findChild<VexoTimeInput *>(ScheduleIntervalDialog::startKey)->controller().setText(u"18:00"_s);
    dialog->findChild<VexoTimeInput *>(ScheduleIntervalDialog::endKey)->controller().setText(u"09:00"_s);
    dialog->submit();
    save(u"outbound-editor-interval-dialog"_s);
}

INSTANTIATE_TEST_SUITE_P(Themes, EditorScreenshots, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace vexo
