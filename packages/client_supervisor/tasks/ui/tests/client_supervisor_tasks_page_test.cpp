#include "client_supervisor/tasks/ui/client_supervisor_tasks_page.h"

#include <gtest/gtest.h>

#include <QTest>

#include "client_supervisor/tasks/ui/client_supervisor_task_detail_page.h"
#include "client_supervisor/tasks/ui/client_supervisor_task_editor_page.h"
#include "client_supervisor/tasks/ui/client_supervisor_tasks_list_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"

namespace vexo {
namespace {

ClientSupervisorRoute parsed(const QStringList &path) {
    const QString section = path.value(0);
    return ClientSupervisorRoute::fromApplicationRoute(
        ClientApplicationRoute(QStringLiteral("supervisor"), section, path.mid(1)));
}

// An editor that answers a back request with its own leave flow.
class LeavingEditor : public QWidget, public ClientSupervisorCloseRequest {
public:
    explicit LeavingEditor(QWidget *parent) : QWidget(parent) {}
    void requestClose() override { ++asked; }
    int asked = 0;
};

class TasksPageTest : public ::testing::Test {
protected:
    std::unique_ptr<ClientSupervisorTasksPage> open(const ClientSupervisorRoute &route,
                                                    ClientSupervisorTasksPage::EditorFactory editor = {}) {
        auto page = std::make_unique<ClientSupervisorTasksPage>(ClientSupervisorTasksPage::Props{
            .route = route,
            .dependencies = fixture.dependencies(),
            .pageStateStore = &pageState,
            .snapshotCache = &cache,
            .onNavigate = [this](const ClientApplicationRoute &to) { navigated.append(to.toUri()); },
            .onBack = [this] { ++backs; },
            .editorFileGateway = &files,
            .exportFileGateway = &files,
            .onFailure = {},
            .createEditor = std::move(editor)});
        page->resize(900, 600);
        page->show();
        scheduler.flushMicrotasks();
        QCoreApplication::processEvents();
        return page;
    }

    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    MemoryClientPageStateStore pageState;
    ClientPageSnapshotCache cache{scheduler};
    FakeLocalFileGateway files;
    QStringList navigated;
    int backs = 0;
};

TEST_F(TasksPageTest, EveryFormThatIsNotADetailEditorOrCreatorShowsTheList) {
    for (const QStringList &path :
         {QStringList{"tasks"}, QStringList{"queues"}, QStringList{"tasks", "queue"},
          QStringList{"tasks", "queue", " "}, QStringList{"tasks", "group", "7"},
          QStringList{"tasks", "queue", "7", "more", "x"}}) {
        SCOPED_TRACE(path.join('/').toStdString());
        auto page = open(parsed(path));
        EXPECT_TRUE(qobject_cast<ClientSupervisorTasksListPage *>(page->content()));
    }
}

TEST_F(TasksPageTest, TheListOpensATasksDetailWhoseEditButtonOpensItsEditor) {
    {
        auto list = open(parsed({"tasks"}));
        qobject_cast<ClientSupervisorTasksListPage *>(list->content())->openTask(QStringLiteral("q-7"));
    }
    auto page = open(parsed({"tasks", "queue", "q-7"}));
    auto *detail = qobject_cast<ClientSupervisorTaskDetailPage *>(page->content());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->controller().queueId(), QStringLiteral("q-7"));
    ASSERT_EQ(fixture.tasks->agentLoads.size(), 1u);
    fixture.tasks->agentLoads.back().answer.complete(
        VexoClientSuccess(SupervisorTaskAgentsSnapshot(QStringLiteral("q-7"), {}, true, scheduler.now())));
    scheduler.flushMicrotasks();
    QCoreApplication::processEvents();
    QTest::mouseClick(page->findChild<QWidget *>(QStringLiteral("client-supervisor-task-edit")),
                      Qt::LeftButton);
    EXPECT_EQ(navigated,
              (QStringList{"/app/supervisor/tasks/queue/q-7", "/app/supervisor/tasks/queue/q-7/edit"}));
}

TEST_F(TasksPageTest, TheEditorsSaveShowsTheDetailAndItsCloseGoesBack) {
    std::optional<ClientSupervisorTaskEditorInputs> given;
    auto page = open(parsed({"tasks", "queue", "q-7", "edit"}),
                     [&given](ClientSupervisorTaskEditorInputs inputs, QWidget *parent) -> QWidget * {
                         given = std::move(inputs);
                         return new LeavingEditor(parent);
                     });
    ASSERT_TRUE(given);
    EXPECT_EQ(given->queueId, QStringLiteral("q-7"));
    EXPECT_EQ(given->fileGateway, &files);
    given->onSaved();
    EXPECT_EQ(navigated, QStringList{"/app/supervisor/tasks/queue/q-7"});
    given->onClose();
    EXPECT_EQ(backs, 1);
    // A back request goes to the editor's own leave flow.
    page->requestClose();
    EXPECT_EQ(static_cast<LeavingEditor *>(page->content())->asked, 1);
    EXPECT_EQ(backs, 1);

    // Without a factory of its own the section shows the task editor page itself.
    auto editorPage = open(parsed({"tasks", "queue", "q-7", "edit"}));
    EXPECT_TRUE(qobject_cast<ClientSupervisorTaskEditorPage *>(editorPage->content()));
}

TEST_F(TasksPageTest, TheCreateRouteExplainsThatTasksCannotBeCreatedAndClosesBack) {
    auto page = open(parsed({"tasks", "new"}));
    auto *creation = qobject_cast<TaskCreationUnavailablePage *>(page->content());
    ASSERT_TRUE(creation);
    auto *title = creation->findChild<QWidget *>(QStringLiteral("client-supervisor-task-create-title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->height(), 36);
    auto *notice = creation->findChild<VexoInfoBar *>(QStringLiteral("client-supervisor-task-create-notice"));
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->props().title, QStringLiteral("Создание пока недоступно"));
    EXPECT_EQ(notice->props().severity, VexoInfoBarSeverity::information);
    EXPECT_FALSE(notice->closeButton() && notice->closeButton()->isVisibleTo(notice));
    EXPECT_LE(notice->width(), 520);
    EXPECT_TRUE(notice->props().content.startsWith(QStringLiteral("Текущий QueueService")));

    QTest::mouseClick(creation->findChild<QWidget *>(TaskCreationUnavailablePage::closeKey), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
    // Not an editor: a back request goes back too.
    page->requestClose();
    EXPECT_EQ(backs, 2);
}

TEST_F(TasksPageTest, AUserRouteShowsAnEmptyBox) {
    auto page = open(ClientSupervisorRoute::userDetail(QStringLiteral("d1"), QStringLiteral("u1")));
    ASSERT_TRUE(page->content());
    EXPECT_EQ(page->content()->objectName(), QStringLiteral("client-supervisor-tasks-empty-route"));
    EXPECT_TRUE(page->content()->children().isEmpty());
}

}  // namespace
}  // namespace vexo
