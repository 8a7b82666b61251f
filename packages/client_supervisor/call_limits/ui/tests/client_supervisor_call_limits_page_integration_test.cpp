// The call-limits editor and overview over the real limits, departments and cached directory
// repositories, against the node Connect test server: an operator moved in by mouse, limits typed
// and cleared, limits imported from a workbook read on a worker thread, what SaveLimits carries,
// and the overview that follows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <memory>

#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_import_dialog.h"
#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_page.h"
#include "client_supervisor/files/tests/workbook_samples.h"
#include "client_supervisor/ui/client_supervisor_agent_import_button.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_client_services/directory/cached_directory_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_call_limits_repository.h"
#include "vexo_client_services/supervisor/vexo_api_supervisor_departments_repository.h"
#include "vexo_client_services/testing/api_test_bench.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/table/vexo_data_table.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using testing::ApiTestBench;
using Json = ApiTestBench::Json;

const QString listLimits = u"/vexo.v1alpha6.GroupService/ListLimits"_s;
const QString saveLimits = u"/vexo.v1alpha6.GroupService/SaveLimits"_s;
const QString managedDepartments = u"/vexo.v1alpha6.MonitorService/ListDepartments"_s;
const QString listUsers = u"/vexo.v1alpha6.DirectoryService/ListUsers"_s;
const QString listDepartments = u"/vexo.v1alpha6.DirectoryService/ListDepartments"_s;

Json limitsOf(std::initializer_list<std::pair<const char *, int>> limits) {
    Json agents = Json::object();
    for (const auto &[id, limit] : limits) agents[id] = {{"limitCalls", limit}, {"groupCalls", 2}};
    return {{"response", {{"agents", agents}}}};
}

class CallLimitsPageIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ApiTestBench::startServer(); }
    static void TearDownTestSuite() { ApiTestBench::stopServer(); }

    CallLimitsPageIntegration() {
        // Sales (d1): u1, u2; help (d2): u3. u9 has a limit but no directory entry.
        bench.setSteps(
            listUsers,
            Json::array({{{"response",
                           {{"users",
                             {{{"key", "u1"}, {"value", {{"name", "Анна"}, {"departmentId", "d1"}}}},
                              {{"key", "u2"}, {"value", {{"name", "Борис"}, {"departmentId", "d1"}}}},
                              {{"key", "u3"}, {"value", {{"name", "Вера"}, {"departmentId", "d2"}}}}}}}}}}));
        bench.setSteps(listDepartments,
                       Json::array({{{"response",
                                      {{"departments",
                                        {{{"key", "d1"}, {"value", {{"title", "Продажи"}}}},
                                         {{"key", "d2"}, {"value", {{"title", "Поддержка"}}}}}}}}}}));
        const Json managed = {{"response", {{"departmentIds", {"d1", "d2"}}}}};
        bench.setSteps(managedDepartments, Json::array({managed, managed, managed}));
        dependencies.sessionGeneration = 1;
        dependencies.directory = directory;
        dependencies.directoryRepository = directory;
        dependencies.departments = departments;
        dependencies.callLimits = limits;
    }

    ~CallLimitsPageIntegration() override {
        page.reset();
        bench.wait(limits->close()).ignore();
        bench.wait(departments->close()).ignore();
        bench.wait(directory->close()).ignore();
    }

    void open(ClientSupervisorRoute route) {
        page.reset();
        page.reset(ClientSupervisorCallLimitsPage::create(
            {.route = std::move(route),
             .dependencies = dependencies,
             .pageStateStore = &pageState,
             .onNavigate = [this](const ClientApplicationRoute &r) { navigated.append(r); },
             .localFiles = [this]() -> VexoLocalFileGateway & { return files; },
             .onFailure = [this](const VexoClientFailure &f) { reported.append(f.code()); }}));
        page->resize(900, 600);
        page->show();
        ASSERT_TRUE(bench.runUntil([this] {
            return page->controller().state().loaded && !page->controller().state().loading;
        })) << reported.join(u", "_s).toStdString();
        QCoreApplication::processEvents();
    }

    template <class T = QWidget>
    T *find(const QString &key) const {
        for (T *widget : page->window()->findChildren<T *>(key))
            if (widget->isVisibleTo(page->window())) return widget;
        return nullptr;
    }
    void type(const QString &inputKey, const QString &text) {
        auto *input = find<VexoTextInput>(inputKey);
        ASSERT_NE(input, nullptr) << inputKey.toStdString();
        auto *line = qobject_cast<QLineEdit *>(input->editor());
        line->setFocus();
        line->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(line, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(line, text);
        }
        QCoreApplication::processEvents();
    }
    void drag(QWidget *from, QWidget *to) {
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        const QPoint start = from->rect().center();
        QTest::mousePress(from, Qt::LeftButton, {}, start);
        QPoint global;
        for (const QPoint point : {from->mapToGlobal(start + QPoint(QApplication::startDragDistance(), 0)),
                                   to->mapToGlobal(to->rect().center())}) {
            const QPointF local = from->mapFromGlobal(QPointF(point));
            QMouseEvent move(QEvent::MouseMove, local, QPointF(point), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(from, &move);
            global = point;
        }
        const QPointF local = from->mapFromGlobal(QPointF(global));
        QMouseEvent up(QEvent::MouseButtonRelease, local, QPointF(global), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(from, &up);
        QCoreApplication::processEvents();
    }

    ApiTestBench bench;
    std::shared_ptr<CachedDirectoryRepository> directory = CachedDirectoryRepository::forTransport(
        bench.scheduler(), DirectoryCachePolicy(), 15s, bench.transport());
    std::shared_ptr<VexoApiSupervisorDepartmentsRepository> departments =
        std::make_shared<VexoApiSupervisorDepartmentsRepository>(bench.scheduler(), bench.transport(), 15s);
    std::shared_ptr<VexoApiSupervisorCallLimitsRepository> limits =
        std::make_shared<VexoApiSupervisorCallLimitsRepository>(bench.scheduler(), bench.transport(), 15s);
    ClientSupervisorDependencies dependencies;
    MemoryClientPageStateStore pageState;
    FakeLocalFileGateway files;
    std::unique_ptr<ClientSupervisorCallLimitsPage> page;
    QList<ClientApplicationRoute> navigated;
    QStringList reported;
};

TEST_F(CallLimitsPageIntegration, TheEditorSavesWhatWasMovedAndTypedAndTheOverviewShowsIt) {
    bench.setSteps(listLimits, Json::array({limitsOf({{"u1", 1}, {"u3", 3}, {"u9", 9}}),
                                            limitsOf({{"u1", 1}, {"u3", 3}, {"u9", 9}}),
                                            limitsOf({{"u1", 0}, {"u2", 16}, {"u3", 3}, {"u9", 9}})}));
    bench.setSteps(saveLimits, Json::array({{{"response", Json::object()}}}));
    open(ClientSupervisorRoute::callLimitsEdit());

    drag(find(u"limit-drag-false-u2"_s), find(u"call-limits-included"_s));
    type(u"limit-input-u2-0"_s, u"0x10"_s);
    type(u"limit-input-u1-0"_s, QString());
    auto *save = find<VexoButton>(u"call-limits-save"_s);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(bench.runUntil([this] { return !navigated.isEmpty(); }))
        << reported.join(u", "_s).toStdString();
    EXPECT_EQ(navigated.back(),
              ClientSupervisorRoute::root(ClientSupervisorSection::groupNumberLimits).toApplicationRoute());
    const Json logged = bench.requests(saveLimits);
    ASSERT_EQ(logged.size(), 1u);
    // The cleared limit goes out without a value, which the wire carries as 0.
    EXPECT_EQ(logged[0]["fields"], Json({{"agents",
                                          {{"u1", {{"limitCalls", 0}}},
                                           {"u2", {{"limitCalls", 16}}},
                                           {"u3", {{"limitCalls", 3}}},
                                           {"u9", {{"limitCalls", 9}}}}}}));

    open(ClientSupervisorRoute::root(ClientSupervisorSection::groupNumberLimits));
    auto *table = find<VexoDataTable>(u"call-limits-table"_s);
    ASSERT_NE(table, nullptr);
    QStringList shown;
    for (int i = 0; i < table->props().rowCount; ++i) {
        const VexoDataTableRow row = table->props().rowBuilder(i);
        shown.append(row.key + u'=' + std::get<VexoDataTableNumericCell>(row.cells.value(u"limit"_s)).text);
    }
    // Default order: Поддержка before Продажи, the operator the directory lacks last.
    EXPECT_EQ(shown, (QStringList{u"call-limit-u3=3"_s, u"call-limit-u1=0"_s, u"call-limit-u2=16"_s,
                                  u"call-limit-u9=9"_s}));
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u", "_s).toStdString();
}

TEST_F(CallLimitsPageIntegration, ImportedLimitsJoinTheDraftAndAreSaved) {
    bench.setSteps(listLimits, Json::array({limitsOf({{"u1", 1}, {"u3", 3}, {"u9", 9}}),
                                            limitsOf({{"u1", 1}, {"u3", 3}, {"u9", 9}})}));
    bench.setSteps(saveLimits, Json::array({{{"response", Json::object()}}}));
    // u2 by id, Вера (u3) by name with capitals, u1 with an empty limit.
    const QByteArray workbook = testing::workbookWith(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>ID</t></is></c>"
        "<c r=\"B1\" t=\"inlineStr\"><is><t>ФИО</t></is></c><c r=\"C1\" "
        "t=\"inlineStr\"><is><t>Лимит</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>U2</t></is></c><c r=\"C2\"><v>7</v></c></row>"
        "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>ВЕРА</t></is></c><c r=\"C3\"><v>5</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>u1</t></is></c></row>");
    files.answerPick(VexoLocalFile(u"limits.xlsx"_s, workbook));
    open(ClientSupervisorRoute::callLimitsEdit());

    using Dialog = ClientSupervisorCallLimitsImportMappingDialog;
    using Preview = ClientSupervisorCallLimitsImportPreviewDialog;
    find<ClientSupervisorAgentImportButton>(u"call-limits-import"_s)->click();
    ASSERT_TRUE(bench.runUntil([this] { return find(QString::fromLatin1(Dialog::checkKey)) != nullptr; }));
    find<VexoButton>(QString::fromLatin1(Dialog::checkKey))->click();
    ASSERT_TRUE(bench.runUntil([this] { return find(QString::fromLatin1(Preview::confirmKey)) != nullptr; }));
    EXPECT_EQ(find<VexoButton>(QString::fromLatin1(Preview::confirmKey))->props().text,
              u"Импортировать (3)"_s);
    find<VexoButton>(QString::fromLatin1(Preview::confirmKey))->click();
    ASSERT_TRUE(bench.runUntil([this] { return !page->isImporting(); }));
    EXPECT_EQ(page->importNotice(), u"Добавлено или обновлено: 3. Нажмите «Сохранить» для применения."_s);

    auto *save = find<VexoButton>(u"call-limits-save"_s);
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(bench.runUntil([this] { return !navigated.isEmpty(); }))
        << reported.join(u", "_s).toStdString();
    const Json logged = bench.requests(saveLimits);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["fields"], Json({{"agents",
                                          {{"u1", {{"limitCalls", 0}}},
                                           {"u2", {{"limitCalls", 7}}},
                                           {"u3", {{"limitCalls", 5}}},
                                           {"u9", {{"limitCalls", 9}}}}}}));
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u", "_s).toStdString();
}

}  // namespace
}  // namespace vexo
