#include "client_supervisor/tasks/ui/client_supervisor_task_editor_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <memory>

#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_full_page_editor_header.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/filters/vexo_combo_box.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

const QString minCallKey = QStringLiteral("client-supervisor-task-min-call-duration");
const QString postProcessingKey = QStringLiteral("client-supervisor-task-post-processing-duration");
const QString maxWaitKey = QStringLiteral("client-supervisor-task-max-wait-duration");
const QString nextQueueKey = QStringLiteral("client-supervisor-task-next-queue");

SupervisorTaskSettings settings(std::optional<Duration> postProcessing = std::nullopt) {
    return SupervisorTaskSettings({.title = QStringLiteral("Продажи"),
                                   .strategy = SupervisorTaskStrategy::priority,
                                   .minCallDuration = 10s,
                                   .postProcessTime = postProcessing,
                                   .maxWaitDuration = 30s,
                                   .nextQueueId = QStringLiteral("q2")});
}

SupervisorTaskEditorSnapshot snapshot(SupervisorTaskSettings taskSettings = settings()) {
    return SupervisorTaskEditorSnapshot(QStringLiteral("q1"), std::move(taskSettings),
                                        {{QStringLiteral("maria"), {.priority = 1}}},
                                        {QStringLiteral("d-sales")});
}

VexoClientFailure failure() {
    return VexoClientFailure(QStringLiteral("supervisor.tasks.unavailable"),
                             QStringLiteral("Сервер недоступен."), QStringLiteral("supervisor.tasks.save"),
                             QStringLiteral("supervisor_tasks"));
}

bool shown(const QWidget *widget, const QWidget *page) {
    return widget && widget->isVisibleTo(page);
}

class TaskEditorPageTest : public ::testing::Test {
protected:
    TaskEditorPageTest() {
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = {{.id = QStringLiteral("maria"),
                        .name = QStringLiteral("Мария"),
                        .departmentId = QStringLiteral("d-sales")}},
             .departments = {{.id = QStringLiteral("d-sales"), .title = QStringLiteral("Продажи")}},
             .queues = {{.id = QStringLiteral("q1"), .title = QStringLiteral("Продажи")},
                        {.id = QStringLiteral("q2"), .title = QStringLiteral("Резерв")}}},
            1));
    }
    ~TaskEditorPageTest() override {
        page.reset();
        settle();
    }

    void open() {
        page = std::make_unique<ClientSupervisorTaskEditorPage>(
            QStringLiteral("q1"), fixture.dependencies(), nullptr, [this] { ++closed; }, [this] { ++saved; },
            [this](const VexoClientFailure &f) { reported.append(f.code()); });
        page->resize(900, 640);
        page->show();
        settle();
    }
    void openLoaded(SupervisorTaskSettings taskSettings = settings()) {
        open();
        answerLoad(std::move(taskSettings));
    }
    void answerLoad(SupervisorTaskSettings taskSettings = settings()) {
        settle();
        ASSERT_FALSE(fixture.tasks->editorLoads.empty());
        fixture.tasks->editorLoads.back().answer.complete(
            VexoClientSuccess(snapshot(std::move(taskSettings))));
        settle();
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    template <class T = QWidget>
    T *find(const QString &key) const {
        return page->findChild<T *>(key);
    }
    VexoTextInput *input(const QString &key) const { return find<VexoTextInput>(key); }
    void type(const QString &key, const QString &text) {
        auto *editor = qobject_cast<QLineEdit *>(input(key)->editor());
        ASSERT_TRUE(editor);
        editor->setText(text);
        settle();
    }
    void press(QWidget *widget) {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    void pressBox(const QString &inputKey) { press(find(inputKey + QStringLiteral("-enabled"))); }
    VexoButton *save() const {
        return find<VexoButton>(QStringLiteral("client-supervisor-task-editor-save"));
    }
    VexoButton *cancel() const {
        return find<VexoButton>(QStringLiteral("client-supervisor-task-editor-cancel"));
    }
    const ClientSupervisorTaskDraft &draft() const { return *page->controller().state().draft; }
    QString title() const {
        return find(QStringLiteral("client-supervisor-task-editor-title"))->accessibleName();
    }
    VexoInfoBar *errorBar() const {
        return find<VexoInfoBar>(QStringLiteral("client-supervisor-task-editor-error"));
    }
    static VexoContentDialog *dialog() {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<VexoContentDialog *>(widget); d && d->isVisible()) return d;
        }
        return nullptr;
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    std::unique_ptr<ClientSupervisorTaskEditorPage> page;
    int closed = 0;
    int saved = 0;
    QStringList reported;
};

TEST_F(TaskEditorPageTest, TheTitleShowsTheQueueIdUntilTheDraftThenFollowsEveryKeystroke) {
    open();
    EXPECT_EQ(title(), QStringLiteral("Задача:  q1"));
    EXPECT_TRUE(shown(find(QStringLiteral("client-supervisor-task-editor-loading")), page.get()));
    EXPECT_TRUE(
        find<VexoFullPageEditorHeader>(QStringLiteral("client-supervisor-task-editor-header"))->props().busy);

    answerLoad();
    EXPECT_EQ(title(), QStringLiteral("Задача:  Продажи"));
    EXPECT_FALSE(
        find<VexoFullPageEditorHeader>(QStringLiteral("client-supervisor-task-editor-header"))->props().busy);
    EXPECT_EQ(input(minCallKey)->controller().text(), QStringLiteral("00:10"));
    type(QStringLiteral("client-supervisor-task-title"), QStringLiteral("Прод"));
    EXPECT_EQ(title(), QStringLiteral("Задача:  Прод"));
    type(QStringLiteral("client-supervisor-task-title"), QStringLiteral("Продажи 2"));
    EXPECT_EQ(title(), QStringLiteral("Задача:  Продажи 2"));
    EXPECT_EQ(draft().title(), QStringLiteral("Продажи 2"));

    // A later draft (here a reload) leaves the inputs alone.
    page->controller().load().ignore();
    answerLoad(settings(30s));
    EXPECT_EQ(input(QStringLiteral("client-supervisor-task-title"))->controller().text(),
              QStringLiteral("Продажи 2"));
    EXPECT_EQ(input(postProcessingKey)->controller().text(), QStringLiteral("00:05"));
}

TEST_F(TaskEditorPageTest, AFailedFirstLoadOffersARetry) {
    open();
    fixture.tasks->editorLoads.back().answer.complete(VexoClientFailureResult(failure()));
    settle();
    auto *retry = find<VexoButton>(QStringLiteral("client-supervisor-task-editor-retry"));
    ASSERT_TRUE(shown(retry, page.get()));
    EXPECT_EQ(retry->props().text, QStringLiteral("Повторить загрузку"));
    press(retry);
    EXPECT_EQ(fixture.tasks->editorLoads.size(), 2u);
}

TEST_F(TaskEditorPageTest, AMissingOptionalDurationShowsItsMinimumUntickedAndTickingSetsIt) {
    openLoaded();
    auto *postProcessing = input(postProcessingKey);
    EXPECT_EQ(postProcessing->controller().text(), QStringLiteral("00:05"));
    EXPECT_FALSE(postProcessing->props().enabled);
    EXPECT_EQ(find<VexoCheckBox>(postProcessingKey + QStringLiteral("-enabled"))->state(), Qt::Unchecked);
    EXPECT_EQ(
        input(QStringLiteral("client-supervisor-task-min-transferred-call-duration"))->controller().text(),
        QStringLiteral("00:00"));

    pressBox(postProcessingKey);
    EXPECT_EQ(draft().postProcessingDuration(), std::optional<Duration>(5s));
    EXPECT_TRUE(postProcessing->props().enabled);
    EXPECT_TRUE(page->controller().state().dirty);
}

TEST_F(TaskEditorPageTest, TickingAgainKeepsTheValueTheInputShows) {
    openLoaded(settings(120s));
    EXPECT_EQ(input(postProcessingKey)->controller().text(), QStringLiteral("02:00"));
    pressBox(postProcessingKey);
    EXPECT_EQ(draft().postProcessingDuration(), std::nullopt);
    pressBox(postProcessingKey);
    EXPECT_EQ(draft().postProcessingDuration(), std::optional<Duration>(120s));
    EXPECT_EQ(input(postProcessingKey)->controller().text(), QStringLiteral("02:00"));
}

TEST_F(TaskEditorPageTest, TypedDurationsParseOrMarkTheFieldInvalid) {
    openLoaded();
    type(minCallKey, QStringLiteral("1:5"));
    EXPECT_EQ(draft().minCallDuration(), 65s);
    EXPECT_TRUE(page->invalidDurations().isEmpty());

    for (const QString &text : {QStringLiteral("1:60"), QStringLiteral("90"), QStringLiteral("1:2:3")}) {
        SCOPED_TRACE(text.toStdString());
        // Back to what was loaded, so that only the invalid text enables saving.
        type(minCallKey, QStringLiteral("00:10"));
        ASSERT_FALSE(page->controller().state().dirty);
        ASSERT_FALSE(save()->isEnabled());
        type(minCallKey, text);
        EXPECT_EQ(draft().minCallDuration(), 10s);
        EXPECT_TRUE(page->invalidDurations().contains(QStringLiteral("minCallDuration")));
        EXPECT_TRUE(save()->isEnabled());
        press(save());
        EXPECT_TRUE(shown(errorBar(), page.get()));
        EXPECT_EQ(errorBar()->props().title,
                  QStringLiteral("Исправьте длительность: используйте формат ММ:СС."));
        EXPECT_TRUE(fixture.tasks->saves.empty());
    }
}

TEST_F(TaskEditorPageTest, UntickingARowWithAnInvalidTextClearsItsMark) {
    openLoaded();
    type(maxWaitKey, QStringLiteral("abc"));
    ASSERT_TRUE(page->invalidDurations().contains(QStringLiteral("maxWaitDuration")));
    pressBox(maxWaitKey);
    EXPECT_TRUE(page->invalidDurations().isEmpty());
    EXPECT_EQ(draft().maxWaitDuration(), std::nullopt);
}

TEST_F(TaskEditorPageTest, UntickingTheMaximumWaitHidesTheQueueRowAndDropsItsChoice) {
    openLoaded();
    auto *queue = find<VexoComboBox>(nextQueueKey);
    ASSERT_TRUE(shown(queue, page.get()));
    EXPECT_EQ(queue->currentValue(), QStringLiteral("q2"));

    pressBox(maxWaitKey);
    EXPECT_FALSE(shown(queue, page.get()));
    EXPECT_EQ(draft().nextQueueId(), std::nullopt);

    pressBox(maxWaitKey);
    EXPECT_EQ(draft().maxWaitDuration(), std::optional<Duration>(30s));
    EXPECT_TRUE(shown(queue, page.get()));
    EXPECT_EQ(queue->currentText(), QStringLiteral("Не переводить"));
    queue->choose(QStringLiteral("q2"));
    settle();
    EXPECT_EQ(draft().nextQueueId(), std::optional<QString>(QStringLiteral("q2")));
}

TEST_F(TaskEditorPageTest, TheStrategyBoxListsTheEightStrategiesAndSetsTheChosenOne) {
    openLoaded(SupervisorTaskSettings({.title = QStringLiteral("Новая"), .minCallDuration = 10s}));
    auto *strategy = find<VexoComboBox>(QStringLiteral("client-supervisor-task-strategy"));
    ASSERT_TRUE(strategy);
    ASSERT_EQ(strategy->props().items.size(), 8);
    EXPECT_EQ(strategy->props().items.first().label, QStringLiteral("Случайное распределение"));
    EXPECT_EQ(strategy->props().items.last().label, QStringLiteral("По последнему звонку во всех задачах"));
    EXPECT_TRUE(strategy->props().selected.isEmpty());
    strategy->choose(strategy->props().items[1].value);
    settle();
    EXPECT_EQ(draft().strategy(), SupervisorTaskStrategy::priority);
}

TEST_F(TaskEditorPageTest, WhileSavingEveryControlIsInertAndTheHeaderIsBusy) {
    openLoaded();
    type(QStringLiteral("client-supervisor-task-title"), QStringLiteral("Продажи 2"));
    press(save());
    ASSERT_EQ(fixture.tasks->saves.size(), 1u);

    auto *header = find<VexoFullPageEditorHeader>(QStringLiteral("client-supervisor-task-editor-header"));
    EXPECT_TRUE(header->props().busy);
    EXPECT_FALSE(header->props().onTabSelected);
    EXPECT_FALSE(save()->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("client-supervisor-task-editor-saving")));
    EXPECT_FALSE(cancel()->isEnabled());
    for (const QString &key :
         {QStringLiteral("client-supervisor-task-title"), minCallKey, postProcessingKey, maxWaitKey}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(input(key)->props().enabled);
    }
    for (const QString &key :
         {QStringLiteral("client-supervisor-task-strategy"), nextQueueKey,
          postProcessingKey + QStringLiteral("-enabled"), maxWaitKey + QStringLiteral("-enabled")}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(find(key)->isEnabled());
    }
    press(header->tabButtons()[1]);
    EXPECT_EQ(page->controller().state().tabIndex, 0);
}

TEST_F(TaskEditorPageTest, ASuccessfulSaveCallsOnSavedAndAFailedOneKeepsThePageDirty) {
    openLoaded();
    type(QStringLiteral("client-supervisor-task-title"), QStringLiteral("Продажи 2"));
    press(save());
    fixture.tasks->saves.back().answer.complete(VexoClientFailureResult(failure()));
    settle();
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(page->controller().state().dirty);
    EXPECT_TRUE(save()->isEnabled());
    ASSERT_TRUE(shown(errorBar(), page.get()));
    EXPECT_EQ(errorBar()->props().title, QStringLiteral("Не удалось сохранить задачу"));
    EXPECT_EQ(errorBar()->props().content, QStringLiteral("Сервер недоступен."));
    EXPECT_FALSE(errorBar()->closeButton()->isVisibleTo(page.get()));

    press(save());
    ASSERT_EQ(fixture.tasks->saves.size(), 2u);
    fixture.tasks->saves.back().answer.complete(vexoClientSuccessWithoutValue);
    settle();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(closed, 0);
}

TEST_F(TaskEditorPageTest, CancelWithoutEditsClosesAtOnce) {
    openLoaded();
    press(cancel());
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(dialog());
}

TEST_F(TaskEditorPageTest, CancelWithEditsAsksAndOnlyCloseLeaves) {
    openLoaded();
    type(QStringLiteral("client-supervisor-task-title"), QStringLiteral("Продажи 2"));
    press(cancel());
    auto *asked = dialog();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->props().title, QStringLiteral("Закрыть редактор?"));
    EXPECT_EQ(asked->cancelButton()->props().text, QStringLiteral("Остаться"));
    EXPECT_EQ(asked->confirmButton()->props().text, QStringLiteral("Закрыть"));
    press(asked->cancelButton());
    EXPECT_FALSE(dialog());
    EXPECT_EQ(closed, 0);

    press(cancel());
    ASSERT_TRUE(dialog());
    QTest::keyClick(dialog(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(closed, 0);

    press(cancel());
    ASSERT_TRUE(dialog());
    press(dialog()->confirmButton());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(fixture.tasks->saves.empty());
}

TEST_F(TaskEditorPageTest, ABackRequestWithEditsAsksFirst) {
    openLoaded();
    type(minCallKey, QStringLiteral("9:99"));
    static_cast<ClientSupervisorCloseRequest &>(*page).requestClose();
    settle();
    ASSERT_TRUE(dialog());
    EXPECT_EQ(closed, 0);
    // A second back request while asking opens no second question.
    page->requestClose();
    settle();
    press(dialog()->confirmButton());
    EXPECT_EQ(closed, 1);
}

TEST_F(TaskEditorPageTest, AnAnswerAfterThePageWentAwayIsIgnored) {
    openLoaded();
    type(QStringLiteral("client-supervisor-task-title"), QStringLiteral("Продажи 2"));
    press(cancel());
    QPointer<VexoContentDialog> asked = dialog();
    ASSERT_TRUE(asked);
    page.reset();
    settle();
    if (asked) press(asked->confirmButton());
    EXPECT_EQ(closed, 0);
}

}  // namespace
}  // namespace vexo
