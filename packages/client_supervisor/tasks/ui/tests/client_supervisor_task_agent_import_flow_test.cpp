#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <deque>
#include <memory>

#include "client_supervisor/tasks/ui/client_supervisor_task_agent_import_dialog.h"
#include "client_supervisor/tasks/ui/client_supervisor_task_editor_page.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "client_supervisor/ui/client_supervisor_agent_import_button.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/filters/vexo_combo_box.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Settings = SupervisorTaskAgentSettings;
using Mapping = ClientSupervisorTaskAgentImportMapping;

const QString prefix = QStringLiteral("client-supervisor-task-agent-import-");

QByteArray workbook(const char *name) {
    QFile file(QStringLiteral(VEXO_TEST_FILES_DIR "/data/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

class ImportTestBase : public ::testing::Test {
protected:
    void settle() {
        for (int i = 0; i < 3; ++i) {
            scheduler.flushMicrotasks();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    static AgentImportMappingDialog *dialog() {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *d = top->findChild<AgentImportMappingDialog *>(); d && !d->isClosing()) return d;
            if (auto *d = qobject_cast<AgentImportMappingDialog *>(top); d && !d->isClosing()) return d;
        }
        return nullptr;
    }
    template <class T = QWidget>
    static T *inDialog(const QString &key) {
        auto *d = dialog();
        return d ? d->findChild<T *>(key) : nullptr;
    }
    static void press(const QString &key) {
        auto *button = inDialog<VexoButton>(prefix + key);
        ASSERT_TRUE(button) << key.toStdString();
        ASSERT_TRUE(button->isEnabled()) << key.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void choose(const char *field, const QString &value) {
        auto *picker = inDialog<VexoComboBox>(prefix + "mapping-" + field + "-picker");
        ASSERT_TRUE(picker) << field;
        picker->choose(value);
    }
    static QString shown(const QString &key) {
        auto *block = inDialog<ClientSupervisorTextBlock>(prefix + key);
        return block && block->isVisibleTo(dialog()) ? block->props().text : QString();
    }

    async::FakeScheduler scheduler;
};

// The mapping dialog alone over a window, its checks held until the test answers them.
class AgentImportMappingDialogTest : public ImportTestBase {
protected:
    AgentImportMappingDialogTest() {
        window.resize(900, 640);
        window.show();
        settle();
        answer = AgentImportMappingDialog::open(
            {.parent = &window,
             .inspection = {.headers = {"Логин", "", "Комментарий"}, .rowCount = 3},
             .onPrepare = [this](const Mapping &mapping) {
                 asked.append(mapping);
                 checks.emplace_back(scheduler);
                 return checks.back().future();
             }});
        settle();
    }
    ~AgentImportMappingDialogTest() override {
        if (auto *d = dialog()) {
            while (!checks.empty() && !checks.front().isCompleted()) {
                checks.front().complete(std::nullopt);
                checks.pop_front();
            }
            d->dismiss();
        }
        settle();
    }

    QWidget window;
    async::Future<std::optional<PreparedAgentImport>> answer;
    QList<Mapping> asked;
    std::deque<async::Completer<std::optional<PreparedAgentImport>>> checks;
};

TEST_F(AgentImportMappingDialogTest, SaysWhatIsWrongWithTheChoicesAndOffersTheColumns) {
    ASSERT_TRUE(dialog());
    EXPECT_EQ(shown("intro"), QStringLiteral("Найдено строк: 3. Сопоставьте значения со столбцами файла."));
    // "Логин" is guessed as the id.
    EXPECT_EQ(dialog()->mapping(), Mapping{.userIdColumn = 0});
    EXPECT_EQ(shown("invalid"), QString());
    auto *picker = inDialog<VexoComboBox>(prefix + "mapping-full-name-picker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->props().items, (QList<VexoComboBox::Item>{{"none", "Не выбрано"},
                                                                {"0", "A — Логин"},
                                                                {"1", "B — (без заголовка)"},
                                                                {"2", "C — Комментарий"}}));

    choose("priority", "0");
    EXPECT_EQ(shown("invalid"), QStringLiteral("Одному полю должен соответствовать один столбец."));
    EXPECT_FALSE(inDialog<VexoButton>(prefix + "check")->isEnabled());
    choose("user-id", "none");
    EXPECT_EQ(shown("invalid"), QStringLiteral("Выберите столбец ID или ФИО."));
    choose("full-name", "1");
    EXPECT_EQ(shown("invalid"), QString());
    EXPECT_TRUE(inDialog<VexoButton>(prefix + "check")->isEnabled());
}

TEST_F(AgentImportMappingDialogTest, ACheckBlocksTheDialogAndItsErrorStays) {
    press("check");
    settle();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), Mapping{.userIdColumn = 0});
    EXPECT_TRUE(dialog()->isChecking());
    EXPECT_EQ(inDialog<VexoButton>(prefix + "check")->props().text, QStringLiteral("Проверка…"));
    EXPECT_FALSE(inDialog<VexoButton>(prefix + "check")->isEnabled());
    EXPECT_FALSE(inDialog<VexoButton>(prefix + "cancel")->isEnabled());
    EXPECT_FALSE(dialog()->content()->isEnabled());
    // Neither Escape nor a dismissal closes it meanwhile.
    QTest::keyClick(dialog(), Qt::Key_Escape);
    dialog()->dismiss();
    settle();
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(answer.isCompleted());

    checks.back().completeError(ClientSupervisorXlsxException(ClientSupervisorXlsxFailureKind::tooManyRows,
                                                              "В XLSX больше 20000 строк данных."));
    settle();
    EXPECT_FALSE(dialog()->isChecking());
    EXPECT_TRUE(dialog()->content()->isEnabled());
    EXPECT_EQ(shown("check-error"), QStringLiteral("В XLSX больше 20000 строк данных."));
    choose("plan", "2");
    EXPECT_EQ(shown("check-error"), QStringLiteral("В XLSX больше 20000 строк данных."));

    press("check");
    settle();
    EXPECT_EQ(shown("check-error"), QString());
    checks.back().completeError(std::runtime_error("boom"));
    settle();
    EXPECT_EQ(shown("check-error"), QStringLiteral("Не удалось прочитать выбранный Excel-файл."));
}

TEST_F(AgentImportMappingDialogTest, ThePreviewListsAgentsAndErrorsAndGoesBackToTheSameChoices) {
    choose("plan", "2");
    press("check");
    settle();
    ClientSupervisorTaskAgentImportResult result{
        .agentSettings = {{"maria", {.priority = 5, .planSuccessfulCalls = 10}}},
        .errors = {
            ClientSupervisorTaskAgentImportError::of(ClientSupervisorTaskAgentImportErrorCode::invalidPlan, 5,
                                                     2, "x"),
            ClientSupervisorTaskAgentImportError::of(ClientSupervisorTaskAgentImportErrorCode::noData)}};
    PreparedAgentImport prepared{
        .result = result,
        .agentSettings = {{"maria", {.managed = true, .priority = 5, .planSuccessfulCalls = 10}}},
        .rows = {{.userId = "maria",
                  .label = "Мария Иванова",
                  .settings = {.priority = 5, .planSuccessfulCalls = 10}}}};
    checks.back().complete(prepared);
    settle();
    EXPECT_EQ(dialog()->titleLabel()->text(), QStringLiteral("Проверка импорта"));
    EXPECT_EQ(shown("summary"), QStringLiteral("Корректных строк: 1. Строк с ошибками: 2."));
    EXPECT_TRUE(inDialog(prefix + "preview-maria"));
    EXPECT_EQ(inDialog<ClientSupervisorTextBlock>(prefix + "priority-maria")->props().text,
              QStringLiteral("5"));
    EXPECT_EQ(inDialog<ClientSupervisorTextBlock>(prefix + "plan-maria")->props().text, QStringLiteral("10"));
    EXPECT_EQ(shown("error-text-0"), QStringLiteral("C5 — План должен быть целым числом от 0 до 2147483647"));
    EXPECT_EQ(shown("error-value-0"), QStringLiteral("Значение: x"));
    EXPECT_EQ(shown("error-text-1"), QStringLiteral("Строка 1 — В файле нет данных для импорта"));
    EXPECT_FALSE(inDialog(prefix + "error-value-1"));
    EXPECT_EQ(inDialog<VexoButton>(prefix + "close")->props().text, QStringLiteral("Отмена"));
    EXPECT_EQ(inDialog<VexoButton>(prefix + "confirm")->props().text,
              QStringLiteral("Импортировать корректные (1)"));

    press("back");
    settle();
    EXPECT_EQ(dialog()->mapping(), (Mapping{.userIdColumn = 0, .planColumn = 2}));
    EXPECT_EQ(inDialog<VexoComboBox>(prefix + "mapping-plan-picker")->currentValue(), QStringLiteral("2"));
    press("check");
    settle();
    checks.back().complete(prepared);
    settle();
    press("confirm");
    settle();
    ASSERT_TRUE(answer.hasValue());
    ASSERT_TRUE(answer.value().has_value());
    EXPECT_EQ(answer.value()->agentSettings, prepared.agentSettings);
}

TEST_F(AgentImportMappingDialogTest, APreviewWithoutAgentsOnlyClosesOrGoesBack) {
    press("check");
    settle();
    checks.back().complete(
        PreparedAgentImport{.result = {.errors = {ClientSupervisorTaskAgentImportError::of(
                                           ClientSupervisorTaskAgentImportErrorCode::noData)}}});
    settle();
    EXPECT_FALSE(inDialog(prefix + "confirm"));
    EXPECT_EQ(inDialog<VexoButton>(prefix + "close")->props().text, QStringLiteral("Закрыть"));
    press("close");
    settle();
    ASSERT_TRUE(answer.hasValue());
    EXPECT_FALSE(answer.value().has_value());
}

// The import from the editor page over a loaded task. Продажи is the supervisor's: Мария
// (managed, paused) and Вера are in the task, Борис and Глеб are not; Дина of Поддержка is in the
// task but not the supervisor's.
class TaskAgentImportFlowTest : public ImportTestBase {
protected:
    TaskAgentImportFlowTest() {
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = {{.id = "maria", .name = "Мария Иванова", .departmentId = "d-sales"},
                       {.id = "boris", .name = "Борис Петров", .departmentId = "d-sales"},
                       {.id = "vera", .name = "Вера Смирнова", .departmentId = "d-sales"},
                       {.id = "gleb", .name = "Глеб Соколов", .departmentId = "d-sales"},
                       {.id = "dina", .name = "Дина Орлова", .departmentId = "d-support"}},
             .departments = {{.id = "d-sales", .title = "Продажи"},
                             {.id = "d-support", .title = "Поддержка"}},
             .queues = {{.id = "q1", .title = "Продажи"}}},
            1));
        page = std::make_unique<ClientSupervisorTaskEditorPage>(
            "q1", fixture.dependencies(), &files, [] {}, [] {}, [](const VexoClientFailure &) {});
        page->resize(1000, 640);
        page->show();
        settle();
        fixture.tasks->editorLoads.back().answer.complete(VexoClientSuccess(SupervisorTaskEditorSnapshot(
            "q1",
            SupervisorTaskSettings(
                {.title = "Продажи", .strategy = SupervisorTaskStrategy::priority, .minCallDuration = 10s}),
            {{"maria", {.managed = true, .paused = true, .priority = 3, .planSuccessfulCalls = 1}},
             {"vera", {.priority = 2}},
             {"dina", {.priority = 4, .planSuccessfulCalls = 9}}},
            {"d-sales"})));
        settle();
        page->controller().setTab(1);
        settle();
    }
    ~TaskAgentImportFlowTest() override {
        if (auto *d = dialog()) d->dismiss();
        page.reset();
        settle();
    }
    void startImport() {
        auto *button =
            page->findChild<ClientSupervisorAgentImportButton *>("client-supervisor-task-import-agents");
        ASSERT_TRUE(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    std::optional<QString> barText() const {
        auto *bar = page->findChild<VexoInfoBar *>("client-supervisor-task-editor-import-result");
        if (!bar || !bar->isVisibleTo(page.get())) return std::nullopt;
        return bar->props().content;
    }

    SupervisorDependenciesFixture fixture;
    FakeLocalFileGateway files;
    std::unique_ptr<ClientSupervisorTaskEditorPage> page;
};

TEST_F(TaskAgentImportFlowTest, AWorkbookReplacesTheEditableAgentsUntilSaved) {
    files.answerPick(VexoLocalFile("agents.xlsx", workbook("libreoffice_task_agents.xlsx")));
    startImport();
    ASSERT_EQ(files.pickRequests().size(), 1);
    EXPECT_EQ(files.pickRequests().first(),
              VexoLocalFilePickRequest("Импорт агентов из Excel", 10485760, {QStringLiteral("xlsx")}));
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(page->isImporting());
    EXPECT_EQ(shown("intro"), QStringLiteral("Найдено строк: 7. Сопоставьте значения со столбцами файла."));
    choose("full-name", "1");
    press("check");
    settle();
    EXPECT_EQ(shown("summary"), QStringLiteral("Корректных строк: 2. Строк с ошибками: 6."));
    press("confirm");
    settle();

    const ClientSupervisorTaskEditorState &state = page->controller().state();
    // Вера, not in the file, leaves; Мария keeps her flags; Борис comes in fresh; Дина stays.
    EXPECT_EQ(state.agentSettings,
              (QHash<QString, Settings>{
                  {"maria", {.managed = true, .paused = true, .priority = 5, .planSuccessfulCalls = 10}},
                  {"boris", {.priority = 1, .planSuccessfulCalls = 0}},
                  {"dina", {.priority = 4, .planSuccessfulCalls = 9}}}));
    EXPECT_TRUE(state.dirty);
    EXPECT_FALSE(page->isImporting());
    EXPECT_EQ(barText(),
              QStringLiteral("Импортировано корректных строк: 2; пропущено: 6. Нажмите «Сохранить», "
                             "чтобы применить изменения."));
    EXPECT_TRUE(fixture.tasks->saves.empty());
}

TEST_F(TaskAgentImportFlowTest, ACancelledPickIsQuietAndFailuresShowTheirMessage) {
    files.answerPick(std::nullopt);
    startImport();
    EXPECT_FALSE(dialog());
    EXPECT_FALSE(page->isImporting());
    EXPECT_EQ(barText(), std::nullopt);

    struct Case {
        std::function<void()> arrange;
        QString message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {[this] { files.failPickWith(VexoLocalFileFailureKind::unreadable); },
              QStringLiteral("Не удалось прочитать выбранный файл.")},
             {[this] { files.answerPick(VexoLocalFile("empty.xlsx", QByteArray())); },
              QStringLiteral("Файл XLSX пуст.")},
             {[this] { files.answerPick(VexoLocalFile("text.xlsx", QByteArray("not a workbook"))); },
              QStringLiteral("Не удалось прочитать XLSX: ")}}) {
        SCOPED_TRACE(c.message.toStdString());
        c.arrange();
        startImport();
        EXPECT_FALSE(dialog());
        ASSERT_TRUE(barText());
        EXPECT_TRUE(barText()->startsWith(c.message)) << barText()->toStdString();
        EXPECT_FALSE(page->isImporting());
    }
    EXPECT_FALSE(page->controller().state().dirty);
}

// A gateway whose picks wait for the test.
class HeldFileGateway : public VexoLocalFileGateway {
public:
    async::Future<std::optional<VexoLocalFile>> pickFile(VexoLocalFilePickRequest) override {
        picks.emplace_back(async::Scheduler::current());
        return picks.back().future();
    }
    std::deque<async::Completer<std::optional<VexoLocalFile>>> picks;
};

using TaskAgentImportClosingTest = ImportTestBase;

TEST_F(TaskAgentImportClosingTest, APageClosedDuringTheInspectionLeavesTheEditorAlone) {
    SupervisorDependenciesFixture fixture;
    HeldFileGateway files;
    auto page = std::make_unique<ClientSupervisorTaskEditorPage>(
        "q1", fixture.dependencies(), &files, [] {}, [] {}, [](const VexoClientFailure &) {});
    page->show();
    settle();
    fixture.tasks->editorLoads.back().answer.complete(VexoClientSuccess(SupervisorTaskEditorSnapshot(
        "q1", SupervisorTaskSettings({.title = "Продажи", .minCallDuration = 10s}), {}, {})));
    settle();
    page->importAgents().ignore();
    settle();
    ASSERT_EQ(files.picks.size(), 1u);
    // The pick answers; the page goes before the inspection's answer comes back.
    files.picks.front().complete(VexoLocalFile("agents.xlsx", workbook("libreoffice_task_agents.xlsx")));
    bool importingWhenClosed = false;
    async::Scheduler::current().postMicrotask([&] {
        importingWhenClosed = page->isImporting();
        page.reset();
    });
    settle();
    EXPECT_TRUE(importingWhenClosed);
    EXPECT_FALSE(page);
    EXPECT_FALSE(dialog());
}

TEST_F(TaskAgentImportClosingTest, AnOpenDialogGoesWithThePage) {
    SupervisorDependenciesFixture fixture;
    FakeLocalFileGateway files;
    files.answerPick(VexoLocalFile("agents.xlsx", workbook("libreoffice_task_agents.xlsx")));
    QWidget window;
    window.resize(900, 640);
    auto *page = new ClientSupervisorTaskEditorPage(
        "q1", fixture.dependencies(), &files, [] {}, [] {}, [](const VexoClientFailure &) {}, &window);
    page->resize(900, 640);
    window.show();
    settle();
    fixture.tasks->editorLoads.back().answer.complete(VexoClientSuccess(SupervisorTaskEditorSnapshot(
        "q1", SupervisorTaskSettings({.title = "Продажи", .minCallDuration = 10s}), {}, {})));
    settle();
    auto import = page->importAgents();
    settle();
    ASSERT_TRUE(dialog());
    delete page;
    settle();
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(import.isCompleted());
}

}  // namespace
}  // namespace vexo
