// Renders the call-limits overview with forty operators, the editor in the middle of a drag (the
// included list lit, the dragged operator dimmed, one invalid limit) and the import's mapping and
// preview with rejected rows, light and dark, into the
// folder named by VEXO_SCREENSHOT_DIR (skipped without it), for a look by eye.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_import_dialog.h"
#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_page.h"
#include "client_supervisor/files/tests/workbook_samples.h"
#include "client_supervisor/testing/fake_supervisor_call_limits_repository.h"
#include "client_supervisor/testing/supervisor_dependencies_fixture.h"
#include "platform/async/fake_scheduler.h"
#include "vexo_client_contracts/testing/fake_local_file_gateway.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/dnd/vexo_drag_session.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;

const QStringList surnames = {u"Иванов"_s, u"Петрова"_s,  u"Сидоров"_s,  u"Смирнова"_s, u"Кузнецов"_s,
                              u"Попова"_s, u"Васильев"_s, u"Соколова"_s, u"Михайлов"_s, u"Новикова"_s};
const QStringList names = {u"Алексей"_s, u"Мария"_s, u"Дмитрий"_s, u"Елена"_s,  u"Игорь"_s,
                           u"Ольга"_s,   u"Павел"_s, u"Татьяна"_s, u"Сергей"_s, u"Юлия"_s};

class Screenshots : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        dir = qEnvironmentVariable("VEXO_SCREENSHOT_DIR");
        if (dir.isEmpty()) GTEST_SKIP() << "VEXO_SCREENSHOT_DIR is not set";
        QDir().mkpath(dir);
        QList<DirectoryUser> users;
        for (int i = 0; i < 56; ++i) {
            users.append({.id = u"op-%1"_s.arg(i, 2, 10, QLatin1Char('0')),
                          .name = surnames[i % 10] + u' ' + names[(i / 10 + i) % 10],
                          .extension = QString::number(200 + i),
                          .departmentId = i % 3 == 0   ? u"d-sales-north"_s
                                          : i % 3 == 1 ? u"d-support"_s
                                                       : u"d-sales"_s});
        }
        users.append({.id = u"op-audit"_s, .name = u"Ревизор Аудитов"_s, .departmentId = u"d-audit"_s});
        fixture.directory->publish(DirectorySnapshot::build(
            {.users = users,
             .departments = {{.id = u"d-sales"_s, .title = u"Продажи"_s},
                             {.id = u"d-sales-north"_s, .title = u"Север"_s, .parentId = u"d-sales"_s},
                             {.id = u"d-support"_s, .title = u"Поддержка"_s},
                             {.id = u"d-audit"_s, .title = u"Аудит"_s}}},
            1));
        for (int i = 0; i < 40; ++i)
            entries.append({u"op-%1"_s.arg(i, 2, 10, QLatin1Char('0')), (i * 7) % 23, 5 + (i * 3) % 30});
        entries.append({u"op-audit"_s, 4, 10});
        entries.append({u"op-gone"_s, 2, 8});
    }
    void settle() {
        scheduler.flushMicrotasks();
        QCoreApplication::processEvents();
        scheduler.flushMicrotasks();
    }
    void open(VexoThemeScope &scope, ClientSupervisorRoute route) {
        auto bundle = fixture.dependencies();
        bundle.callLimits = limits;
        page = ClientSupervisorCallLimitsPage::create(
            {.route = std::move(route),
             .dependencies = bundle,
             .pageStateStore = &pageState,
             .onNavigate = [](const ClientApplicationRoute &) {},
             .localFiles = [this]() -> VexoLocalFileGateway & { return files; },
             .onFailure = [](const VexoClientFailure &) {}});
        scope.setChild(page);
        scope.resize(980, 640);
        scope.show();
        settle();
        fixture.departments->departmentLoads.back().complete(
            VexoClientSuccess(QStringList{u"d-sales"_s, u"d-sales-north"_s, u"d-support"_s}));
        limits->limitLoads.back().complete(VexoClientSuccess(callLimitsSnapshotOf(entries)));
        settle();
    }
    void save(QWidget *window, const QString &name) {
        settle();
        scheduler.advance(std::chrono::milliseconds(400));
        settle();
        window->grab().save(dir + u'/' + name + (GetParam() ? u"-dark.png"_s : u"-light.png"_s));
    }
    const VexoThemeData &theme() const {
        return GetParam() ? VexoThemeData::defaultDark() : VexoThemeData::defaultLight();
    }
    template <class T = QWidget>
    T *find(QWidget *root, const QString &key) const {
        for (T *w : root->findChildren<T *>(key))
            if (w->isVisibleTo(root)) return w;
        return nullptr;
    }
    // The shown widget whose key begins with `prefix`, the `skip`-th of them.
    template <class T = QWidget>
    T *findFirst(QWidget *root, const QString &prefix, int skip = 0) const {
        for (T *w : root->findChildren<T *>())
            if (w->objectName().startsWith(prefix) && w->isVisibleTo(root) && skip-- == 0) return w;
        return nullptr;
    }

    QString dir;
    async::FakeScheduler scheduler;
    SupervisorDependenciesFixture fixture;
    std::shared_ptr<FakeSupervisorCallLimitsRepository> limits =
        std::make_shared<FakeSupervisorCallLimitsRepository>();
    MemoryClientPageStateStore pageState;
    FakeLocalFileGateway files;
    QList<FakeCallLimit> entries;
    ClientSupervisorCallLimitsPage *page = nullptr;
};

TEST_P(Screenshots, TheOverview) {
    VexoThemeScope scope(theme());
    open(scope, ClientSupervisorRoute::root(ClientSupervisorSection::groupNumberLimits));
    save(&scope, u"call-limits-overview"_s);
}

TEST_P(Screenshots, TheEditorMidDrag) {
    VexoThemeScope scope(theme());
    open(scope, ClientSupervisorRoute::callLimitsEdit());
    auto *input = findFirst<VexoTextInput>(&scope, u"limit-input-op-"_s, 2);
    ASSERT_NE(input, nullptr);
    auto *line = qobject_cast<QLineEdit *>(input->editor());
    line->selectAll();
    line->insert(u"12a"_s);
    settle();
    QWidget *from = findFirst(&scope, u"limit-drag-false-op-"_s, 1);
    QWidget *to = find(&scope, u"call-limits-included"_s);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    const QPoint start = from->rect().center();
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    for (const QPoint global :
         {from->mapToGlobal(start + QPoint(12, 0)), to->mapToGlobal(QPoint(to->width() / 2 + 40, 200))}) {
        const QPointF local = from->mapFromGlobal(QPointF(global));
        QMouseEvent move(QEvent::MouseMove, local, QPointF(global), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(from, &move);
    }
    ASSERT_TRUE(VexoDragSession::of(page)->isActive());
    save(&scope, u"call-limits-editor-drag"_s);
    VexoDragSession::of(page)->cancel();
}

// A workbook with eight accepted rows and six rejected ones, of every kind.
QByteArray importWorkbook() {
    const QList<QStringList> table = {
        {u"ID пользователя"_s, u"ФИО"_s, u"Лимит звонков"_s},
        {u"op-00"_s, u""_s, u"12"_s},
        {u"op-01"_s, u""_s, u"8"_s},
        {u"op-02"_s, u""_s, u""_s},
        {u"op-03"_s, u""_s, u"1.5"_s},
        {u"op-04"_s, u""_s, u"20"_s},
        {u"op-audit"_s, u""_s, u"4"_s},
        {u""_s, u"Петрова Мария"_s, u"3"_s},
        {u"op-05"_s, u""_s, u"15"_s},
        {u"op-00"_s, u""_s, u"7"_s},
        {u""_s, u""_s, u"9"_s},
        {u"op-06"_s, u""_s, u"-1"_s},
        {u"op-07"_s, u""_s, u"30"_s},
        {u"op-08"_s, u""_s, u"25"_s},
        {u"op-09"_s, u""_s, u"2147483647"_s},
    };
    QByteArray rows;
    for (qsizetype r = 0; r < table.size(); ++r) {
        rows += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < table[r].size(); ++c) {
            if (table[r][c].isEmpty()) continue;
            rows += "<c r=\"" + QByteArray(1, char('A' + c)) + QByteArray::number(r + 1) +
                    "\" t=\"inlineStr\"><is><t>" + table[r][c].toHtmlEscaped().toUtf8() + "</t></is></c>";
        }
        rows += "</row>";
    }
    return testing::workbookWith(rows);
}

TEST_P(Screenshots, TheImportMappingAndPreview) {
    VexoThemeScope scope(theme());
    open(scope, ClientSupervisorRoute::callLimitsEdit());
    files.answerPick(VexoLocalFile(u"limits.xlsx"_s, importWorkbook()));
    page->importLimits().ignore();
    settle();
    save(&scope, u"call-limits-import-mapping"_s);
    auto *check = find<VexoButton>(
        &scope, QString::fromLatin1(ClientSupervisorCallLimitsImportMappingDialog::checkKey));
    ASSERT_NE(check, nullptr);
    QTest::mouseClick(check, Qt::LeftButton);
    settle();
    ASSERT_NE(find(&scope, QString::fromLatin1(ClientSupervisorCallLimitsImportPreviewDialog::key)), nullptr);
    save(&scope, u"call-limits-import-preview"_s);
}

INSTANTIATE_TEST_SUITE_P(Themes, Screenshots, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

}  // namespace
}  // namespace vexo
